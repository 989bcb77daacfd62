#pragma once

#include "source-dialogs/source-toolbar.hpp"

#include <memory>

class QComboBox;
struct vyn_property;
typedef struct vyn_property vyn_property_t;
namespace Ui {
class DeviceSelectToolbar;
}

// Appends one item per list item; returns the index of the (last) item whose value is current, or -1.
int AddListItemsToCombo(QComboBox *combo, vyn_property_t *prop, const QByteArray &current, bool isInt);
// Fills the combo from the source's list property and selects its current value.
void FillSourceCombo(QComboBox *combo, vyn_source_t *source, vyn_properties_t *props, const char *propName, bool isInt);
// Writes the value of one combo item into the source's settings.
void ApplyComboValue(QComboBox *combo, vyn_source_t *source, int index, const char *propName, bool isInt);

// A toolbar whose one combo box picks the value of one list property of the source.
class ComboSelectToolbar : public SourceToolbar {
	Q_OBJECT

public:
	ComboSelectToolbar(QWidget *parent, VYNSource source);
	~ComboSelectToolbar() override;

	// Fills the combo box from the list property and selects the source's value.
	virtual void FillDeviceCombo();

	QComboBox *Combo() const;

public slots:
	void on_device_currentIndexChanged(int index);

protected:
	// The subclasses' set-up: drops the activate button, names the label and binds the property.
	// Returns false when the module is required but not loaded.
	bool BindProperty(const char *module, const char *labelKey, const char *name, bool integer,
			  bool moduleRequired);

	std::unique_ptr<Ui::DeviceSelectToolbar> ui;
	const char *propName = "";
	bool isInt = false;
};
