#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn-properties.h>

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class VYNPropertiesView;

// The controller of one editable row: writes the control's value into the view's settings, opens
// a burst of edits whose update reaches the owner the view's update delay after the last edit,
// and lets the engine react to the change.
class WidgetInfo : public QObject {
	Q_OBJECT

public:
	WidgetInfo(VYNPropertiesView *view, vyn_property_t *property, QWidget *control);
	~WidgetInfo() override;

	QWidget *Control() const { return control; }
	vyn_property_t *Property() const { return engineProperty; }

	// Editable lists: the list widget's whole content into the settings, then the usual change steps.
	void StoreListItems();

	// Opens an http or https address in the browser after asking; anything else is left alone.
	static void AskToOpenWebAddress(QWidget *parent, const QString &address);

public slots:
	void ControlChanged();
	// Path rows: the path typed into the field, checked and then taken as a browsed one is.
	void PathTyped();
	void EditListAdd();
	void EditListAddText();
	void EditListAddFiles();
	void EditListAddDir();
	void EditListRemove();
	void EditListEdit();
	void EditListUp();
	void EditListDown();

private:
	void DeliverUpdate();
	void WriteList(const char *name);
	bool PathChanged(const char *name);
	bool TypedPathChanged(const char *name);
	bool ColorChanged(const char *name, bool alpha);
	bool FontChanged(const char *name);
	void ButtonClicked();
	void RaiseControlWindow();

	VYNPropertiesView *ownerView;
	vyn_property_t *engineProperty;
	QWidget *control;
	QPointer<QTimer> updateTimer;
	bool pendingUpdate = false;
	bool pathTyped = false;
	VYNData settingsBefore;
};
