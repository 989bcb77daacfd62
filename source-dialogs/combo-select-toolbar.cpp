/*
 * Connects one combo box to one list property of a source, in both directions. A subclass calls
 * BindProperty first, which stores the property name and value type; FillDeviceCombo then lists
 * the items, and a later selection is written back with an undo record. Values travel as text in
 * the item data, also for integer properties, so one code path serves both types.
 */
#include "source-dialogs/combo-select-toolbar.hpp"

#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "ui_DeviceSelectToolbar.h"

#include <vyn.h>

#include <QComboBox>

#include <cerrno>
#include <climits>
#include <cstdlib>

// The result counts list items, so it is also the combo row only if the combo was empty before.
// With duplicate values the last one wins: for values 1, 2, 2 and current 2 it returns 2.
int AddListItemsToCombo(QComboBox *combo, vyn_property_t *prop, const QByteArray &current, bool isInt)
{
	const size_t count = vyn_property_list_item_count(prop);
	int found = -1;
	for (size_t i = 0; i < count; i++) {
		QByteArray value;
		if (isInt) {
			value = QByteArray::number(qlonglong(vyn_property_list_item_int(prop, i)));
		} else {
			const char *text = vyn_property_list_item_string(prop, i);
			value = text ? QByteArray(text) : QByteArray();
		}
		if (value == current)
			found = int(i);
		combo->addItem(QString::fromUtf8(vyn_property_list_item_name(prop, i)), QString::fromUtf8(value));
	}
	return found;
}

void FillSourceCombo(QComboBox *combo, vyn_source_t *source, vyn_properties_t *props, const char *propName, bool isInt)
{
	VYNData settings = Adopt(vyn_source_get_settings(source));
	QByteArray current;
	if (isInt) {
		current = QByteArray::number(qlonglong(vyn_data_get_int(settings, propName)));
	} else {
		const char *text = vyn_data_get_string(settings, propName);
		current = text ? QByteArray(text) : QByteArray();
	}

	// Adding items and setting the index would otherwise emit currentIndexChanged and write a
	// value back to the source while the combo is being filled.
	QSignalBlocker blocker(combo);
	vyn_property_t *prop = vyn_properties_get(props, propName);
	int index = prop ? AddListItemsToCombo(combo, prop, current, isInt) : -1;
	// The current value is not in the list, as with a device that is gone. A disabled row without
	// data stands for it, so that no other device looks selected.
	if (index == -1) {
		combo->insertItem(0, LocaleText("Basic.Settings.Audio.UnknownAudioDevice"));
		SetComboItemEnabled(combo, 0, false);
		index = 0;
	} else if (vyn_property_list_item_disabled(prop, size_t(index))) {
		SetComboItemEnabled(combo, index, false);
	}
	combo->setCurrentIndex(index);
}

void ApplyComboValue(QComboBox *combo, vyn_source_t *source, int index, const char *propName, bool isInt)
{
	const QByteArray value = combo->itemData(index).toString().toUtf8();
	VYNData settings = Adopt(vyn_data_create());
	// Only a complete decimal number in int range is used: "42" gives 42, while empty text, "4x"
	// and "3000000000" give 0. errno is cleared first because strtoll sets it on overflow but does
	// not reset it.
	if (isInt) {
		errno = 0;
		char *end = nullptr;
		const long long number = std::strtoll(value.constData(), &end, 10);
		const bool usable =
		    !value.isEmpty() && end && *end == '\0' && errno == 0 && number >= INT_MIN && number <= INT_MAX;
		vyn_data_set_int(settings, propName, usable ? number : 0);
	} else {
		vyn_data_set_string(settings, propName, value.constData());
	}
	vyn_source_update(source, settings);
}

ComboSelectToolbar::ComboSelectToolbar(QWidget *parent, VYNSource source)
    : SourceToolbar(parent, std::move(source)), ui(new Ui::DeviceSelectToolbar)
{
	ui->setupUi(this);
}

ComboSelectToolbar::~ComboSelectToolbar() = default;

QComboBox *ComboSelectToolbar::Combo() const
{
	return ui->device;
}

bool ComboSelectToolbar::BindProperty(const char *module, const char *labelKey, const char *name, bool integer,
				      bool moduleRequired)
{
	// The form is shared with the device capture toolbar, which keeps the button and drops the
	// combo instead.
	delete ui->activateButton;
	ui->activateButton = nullptr;

	vyn_module_t *mod = vyn_get_module(module);
	if (!mod && moduleRequired)
		return false;
	if (const char *label = vyn_module_get_locale_text(mod, labelKey))
		ui->deviceLabel->setText(QString::fromUtf8(label));
	// Just the pointer is kept, so name must outlive the toolbar; a string literal does.
	propName = name;
	isInt = integer;
	return true;
}

void ComboSelectToolbar::FillDeviceCombo()
{
	VYNSource source = GetSource();
	if (!source)
		return;
	FillSourceCombo(ui->device, source, props, propName, isInt);
}

void ComboSelectToolbar::on_device_currentIndexChanged(int index)
{
	VYNSource source = GetSource();
	if (index == -1 || !source)
		return;
	SaveOldSettings(source);
	ApplyComboValue(ui->device, source, index, propName, isInt);
	SetUndoProperties(source);
}
