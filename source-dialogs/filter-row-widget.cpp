/*
 * Keeps a list row and a filter in step. A click on the check box writes to the filter and saves
 * the project; the filter's own signals come back through static callbacks that call the slots by
 * name. The filter is held weakly, so a click after it is gone does nothing.
 */
#include "source-dialogs/filter-row-widget.hpp"

#include "main-window/vyn-basic.hpp"

#include <callback/calldata.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>

FilterRowWidget::FilterRowWidget(vyn_source_t *filter, QWidget *parent)
    : QWidget(parent), weakFilter(GetWeakRef(filter)), enabled(new QCheckBox(this)), name(new QLabel(this))
{
	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(4, 0, 4, 0);
	layout->addWidget(enabled);
	layout->addWidget(name, 1);
	enabled->setChecked(vyn_source_enabled(filter));
	enabled->setAccessibleName(QStringLiteral("Visible"));
	name->setText(QString::fromUtf8(vyn_source_get_name(filter)));

	// The comparison skips the write and the save when the filter already has this state.
	connect(enabled, &QCheckBox::toggled, this, [this](bool on) {
		if (VYNSource f = GetStrongRef(weakFilter); f && vyn_source_enabled(f) != on) {
			vyn_source_set_enabled(f, on);
			if (VYNBasic *main = VYNBasic::Get())
				main->SaveProject();
		}
	});

	signal_handler_t *handler = vyn_source_get_signal_handler(filter);
	enableSignal = VYNSignal(handler, "enable", OnEnable, this);
	renameSignal = VYNSignal(handler, "rename", OnRename, this);
}

void FilterRowWidget::SetEnabledState(bool on)
{
	// Without the block, toggled would fire and treat a change reported by the filter as a click
	// by the user.
	const QSignalBlocker block(enabled);
	enabled->setChecked(on);
}

void FilterRowWidget::SetName(const QString &text)
{
	name->setText(text);
}

void FilterRowWidget::OnEnable(void *data, calldata_t *params)
{
	// Runs the slot directly on the widget's own thread and queues it from another one. The slot
	// is looked up at run time, so its name and argument type must match the string here.
	QMetaObject::invokeMethod(static_cast<FilterRowWidget *>(data), "SetEnabledState",
				  Q_ARG(bool, calldata_get_bool(params, "enabled")));
}

void FilterRowWidget::OnRename(void *data, calldata_t *params)
{
	QMetaObject::invokeMethod(static_cast<FilterRowWidget *>(data), "SetName",
				  Q_ARG(QString, QString::fromUtf8(calldata_get_string(params, "new_name"))));
}

void SetupFilterRow(QListWidget *list, QListWidgetItem *item, vyn_source_t *filter)
{
	// The list takes ownership of the widget, and the item must already be in the list.
	list->setItemWidget(item, new FilterRowWidget(filter));
}
