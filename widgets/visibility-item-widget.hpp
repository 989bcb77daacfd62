#pragma once

#include "shell/vyn-refs.hpp"

#include <QColor>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class VisibilityCheckBox;

// A list row for a source that can be switched on and off: a box that follows and sets whether
// the source is enabled, and its name, which follows renames.
class VisibilityItemWidget : public QWidget {
	Q_OBJECT

public:
	explicit VisibilityItemWidget(vyn_source_t *source);
	~VisibilityItemWidget() override;

	// The text colour for a selection state; nothing is touched while the state stays the same.
	void SetColor(const QColor &color, bool active, bool selected);

	vyn_source_t *GetSource() const { return source; }
	QLabel *Label() const { return label; }
	VisibilityCheckBox *Box() const { return vis; }

public slots:
	void SourceEnabled(bool enabled);
	void SourceRenamed(QString name);

private:
	static void OnEnable(void *data, calldata_t *params);
	static void OnRename(void *data, calldata_t *params);

	VYNSource source;
	QLabel *label = nullptr;
	VisibilityCheckBox *vis = nullptr;
	VYNSignal enabledSignal;
	VYNSignal renamedSignal;
	bool active = false;
	bool selected = false;
};

// Makes a row for the source the widget of that list item.
void SetupVisibilityItem(QListWidget *list, QListWidgetItem *item, vyn_source_t *source);
