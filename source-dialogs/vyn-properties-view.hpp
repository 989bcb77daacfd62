#pragma once

#include "shell/v-scroll-area.hpp"
#include "shell/vyn-refs.hpp"

#include <vyn-properties.h>
#include <vyn-source.h>

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QFormLayout;
class QLabel;
class WidgetInfo;

// The generic editor of a property set: one form row per visible property, every control read from
// and written to one settings object. Over an engine object (sources, filters, transitions) it tells
// its owner about edits through two functions; over a type identifier it only edits the settings.
class VYNPropertiesView : public VScrollArea {
	Q_OBJECT

	friend class WidgetInfo;

public:
	using ReloadPropertiesFunc = vyn_properties_t *(*)(const vyn_source_t *object);
	using ReloadTypePropertiesFunc = vyn_properties_t *(*)(const char *typeId);
	// oldSettings: the settings before the burst of edits, or null.
	using SettingsUpdateFunc = void (*)(vyn_source_t *object, vyn_data_t *oldSettings, vyn_data_t *settings);
	using VisualUpdateFunc = void (*)(vyn_source_t *object, vyn_data_t *settings);

	// Object view. The rows appear on the next turn of the event loop.
	VYNPropertiesView(vyn_data_t *settings, vyn_source_t *object, ReloadPropertiesFunc reloadFunc,
			  SettingsUpdateFunc updateFunc, VisualUpdateFunc visualUpdateFunc, int labelMinWidth = 0);
	// Type-id view: no update functions.
	VYNPropertiesView(vyn_data_t *settings, const char *typeId, ReloadTypePropertiesFunc reloadFunc,
			  int labelMinWidth = 0);
	~VYNPropertiesView() override;

	// While true the view calls neither update function; its owner applies the settings.
	bool IsUpdateDeferred() const { return updatesDeferred; }
	// How long after the last edit of a burst its update reaches the owner.
	void SetUpdateDelay(int ms) { updateDelayMs = ms; }
	// Empty in the type-id view and once the object is gone.
	VYNSource EditedObject() const;
	void ApplySettingsNow();

	vyn_data_t *Settings() const { return editedSettings; }
	// The form of the current rows; null until the first rebuild.
	QFormLayout *Form() const;

public slots:
	void ReloadProperties();
	void RefreshProperties();
	void SignalChanged();

signals:
	void PropertiesResized();
	void Changed();
	void PropertiesRefreshed();

protected:
	void resizeEvent(QResizeEvent *event) override;

private:
	struct PropertiesDeleter {
		void operator()(vyn_properties_t *props) const { vyn_properties_destroy(props); }
	};
	using PropertySet = std::unique_ptr<vyn_properties_t, PropertiesDeleter>;

	void Init();
	void DestroyControllers();
	WidgetInfo *AddController(vyn_property_t *property, QWidget *control);
	QString HelpIconFile() const;

	void BuildPropertyRow(vyn_property_t *property, QFormLayout *form);
	void AddGroup(vyn_property_t *property, QFormLayout *form);

	// Builders: they return the row's field widget, or add the row themselves and hand back its label.
	QWidget *AddCheckbox(vyn_property_t *property);
	void AddInt(vyn_property_t *property, QFormLayout *form, QLabel **label);
	void AddFloat(vyn_property_t *property, QFormLayout *form, QLabel **label);
	QWidget *AddText(vyn_property_t *property, QFormLayout *form, QLabel **label);
	void AddPath(vyn_property_t *property, QFormLayout *form, QLabel **label);
	QWidget *AddList(vyn_property_t *property, bool &warning);
	QWidget *AddButton(vyn_property_t *property);
	void AddColor(vyn_property_t *property, QFormLayout *form, QLabel **label, bool alpha);
	void AddFont(vyn_property_t *property, QFormLayout *form, QLabel **label);
	void AddEditableList(vyn_property_t *property, QFormLayout *form, QLabel **label);
	void AddFrameRate(vyn_property_t *property, bool &warning, QFormLayout *form, QLabel **label);

	QWidget *contentWidget = nullptr;
	PropertySet propertySet;
	VYNData editedSettings;
	VYNWeakSource objectRef;
	std::string typeId;
	ReloadPropertiesFunc reloadFunc = nullptr;
	ReloadTypePropertiesFunc reloadTypeFunc = nullptr;
	SettingsUpdateFunc updateFunc = nullptr;
	VisualUpdateFunc visualUpdateFunc = nullptr;
	int labelMinWidth = 0;
	std::vector<std::unique_ptr<WidgetInfo>> rowControllers;
	std::string focusPropertyName;
	QPointer<QWidget> focusRowWidget;
	bool updatesDeferred = false;
	int updateDelayMs = 500;
};
