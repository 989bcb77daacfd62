// The page slots that the dialog's construction calls and that no page of its own holds yet.
#include "settings/vyn-basic-settings.hpp"
#include "ui_VYNBasicSettings.h"

#include <vyn.h>

#include <QTimer>

void VYNBasicSettings::FillNetworkLists()
{
	// Without properties, or without the named list in them, the count is zero and the combo
	// simply gains no entries.
	vyn_properties_t *props = vyn_get_output_properties("rtmp_output");
	auto fill = [props](const char *name, QComboBox *combo) {
		vyn_property_t *list = props ? vyn_properties_get(props, name) : nullptr;
		const size_t count = list ? vyn_property_list_item_count(list) : 0;
		for (size_t i = 0; i < count; i++)
			combo->addItem(QString::fromUtf8(vyn_property_list_item_name(list, i)),
				       QString::fromUtf8(vyn_property_list_item_string(list, i)));
	};
	fill("bind_ip", ui->bindToIP);
	fill("ip_family", ui->ipFamily);
	vyn_properties_destroy(props);
}

void VYNBasicSettings::on_listWidget_itemSelectionChanged()
{
	const int row = ui->listWidget->currentRow();
	// Changes made while pages load, or a repeat of the current row, must not start the work
	// below.
	if (pagesLoading || row == currentPage)
		return;
	// The hotkey page is built on first visit only, one millisecond later, so that the event loop
	// can show the busy cursor first.
	if (row == 5 && !hotkeyPageBuilt) {
		setCursor(Qt::BusyCursor);
		QTimer::singleShot(1, this, [this] {
			BuildHotkeyPage();
			unsetCursor();
		});
	}
	currentPage = row;
}
