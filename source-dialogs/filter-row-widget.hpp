#pragma once

#include "shell/vyn-refs.hpp"

#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

// Row of a filter in the filters dialog: a check box that shows and sets the filter's enabled
// state and a label that follows its name. It records no undo entry.
class FilterRowWidget : public QWidget {
	Q_OBJECT

public:
	FilterRowWidget(vyn_source_t *filter, QWidget *parent = nullptr);

	QCheckBox *EnabledBox() const { return enabled; }
	QLabel *NameLabel() const { return name; }

public slots:
	void SetEnabledState(bool on);
	void SetName(const QString &text);

private:
	static void OnEnable(void *data, calldata_t *params);
	static void OnRename(void *data, calldata_t *params);

	VYNWeakSource weakFilter;
	QCheckBox *enabled;
	QLabel *name;
	VYNSignal enableSignal;
	VYNSignal renameSignal;
};

// Gives the list row its filter row widget.
void SetupFilterRow(QListWidget *list, QListWidgetItem *item, vyn_source_t *filter);
