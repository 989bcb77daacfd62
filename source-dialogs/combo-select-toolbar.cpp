#include "source-dialogs/combo-select-toolbar.hpp"

#include <QComboBox>
#include <QHBoxLayout>

ComboSelectToolbar::ComboSelectToolbar(QWidget *parent, VYNSource source)
    : SourceToolbar(parent, std::move(source)), device(new QComboBox(this))
{
	setObjectName("DeviceSelectToolbar");
	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(device);
}

void ComboSelectToolbar::FillDeviceCombo()
{
	VYNSource source = GetSource();
	vyn_property_t *prop = vyn_properties_get(props, propName);
	device->clear();
	if (!source || !prop)
		return;

	VYNData settings = Adopt(vyn_source_get_settings(source));
	size_t count = vyn_property_list_item_count(prop);
	for (size_t i = 0; i < count; i++) {
		QString name = QString::fromUtf8(vyn_property_list_item_name(prop, i));
		if (isInt)
			device->addItem(name, QVariant::fromValue(vyn_property_list_item_int(prop, i)));
		else
			device->addItem(name, QString::fromUtf8(vyn_property_list_item_string(prop, i)));
	}
	QVariant current = isInt ? QVariant::fromValue(vyn_data_get_int(settings, propName))
				 : QVariant(QString::fromUtf8(vyn_data_get_string(settings, propName)));
	int index = device->findData(current);
	if (index >= 0)
		device->setCurrentIndex(index);
}
