/*
 * Ties a list row to one source in both directions. A click on the box sets the source's state,
 * while the source's signals reach the static callbacks, which pass the values on to the slots
 * that update the box and the label.
 */
#include "widgets/visibility-item-widget.hpp"

#include "shell/visibility-check-box.hpp"

#include <vyn.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>

VisibilityItemWidget::VisibilityItemWidget(vyn_source_t *source_) : source(source_)
{
	signal_handler_t *handler = vyn_source_get_signal_handler(source);
	enabledSignal = VYNSignal(handler, "enable", OnEnable, this);
	renamedSignal = VYNSignal(handler, "rename", OnRename, this);

	vis = new VisibilityCheckBox;
	vis->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
	vis->setChecked(vyn_source_enabled(source));

	const char *name = vyn_source_get_name(source);
	label = new QLabel(QString::fromUtf8(name ? name : ""));
	label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

	auto *layout = new QHBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(vis);
	layout->addWidget(label);

	// The list paints the row's background, selection included.
	setStyleSheet("background-color: rgba(255, 255, 255, 0);");

	// A click only: showing the engine's state sets the box without a click, so nothing echoes back.
	connect(vis, &QCheckBox::clicked, this, [this](bool checked) { vyn_source_set_enabled(source, checked); });
}

VisibilityItemWidget::~VisibilityItemWidget()
{
	// The engine holds this object as callback data, so both signals are cut before any member is
	// destroyed.
	enabledSignal.Disconnect();
	renamedSignal.Disconnect();
}

void VisibilityItemWidget::SetColor(const QColor &color, bool active_, bool selected_)
{
	// The delegate calls this from its paint; returning early keeps a repaint from setting palette
	// and style sheet again, which would ask for yet another repaint.
	if (active_ == active && selected_ == selected)
		return;

	QPalette pal = vis->palette();
	for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
		pal.setBrush(group, QPalette::WindowText, color);
	vis->setPalette(pal);
	label->setStyleSheet(QString("color: %1;").arg(color.name(QColor::HexRgb)));

	active = active_;
	selected = selected_;
}

void VisibilityItemWidget::SourceEnabled(bool enabled)
{
	if (vis->isChecked() != enabled)
		vis->setChecked(enabled);
}

void VisibilityItemWidget::SourceRenamed(QString name)
{
	if (label && label->text() != name)
		label->setText(name);
}

void VisibilityItemWidget::OnEnable(void *data, calldata_t *params)
{
	// The value is read now because the parameters belong to the emitter, while the slot may run
	// later.
	const bool enabled = calldata_get_bool(params, "enabled");
	// Runs the slot at once in the widget's own thread and queues it when the signal comes from
	// another.
	QMetaObject::invokeMethod(static_cast<VisibilityItemWidget *>(data), "SourceEnabled", Q_ARG(bool, enabled));
}

void VisibilityItemWidget::OnRename(void *data, calldata_t *params)
{
	const char *name = calldata_get_string(params, "new_name");
	// The name is copied into a QString, so a queued call does not depend on the emitter's text.
	QMetaObject::invokeMethod(static_cast<VisibilityItemWidget *>(data), "SourceRenamed",
				  Q_ARG(QString, QString::fromUtf8(name ? name : "")));
}

void SetupVisibilityItem(QListWidget *list, QListWidgetItem *item, vyn_source_t *source)
{
	// The list owns the widget from here on.
	list->setItemWidget(item, new VisibilityItemWidget(source));
}
