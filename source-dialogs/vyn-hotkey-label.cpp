/*
 * Hovering a label marks it and its pairPartner through a dynamic property, and a tooltip set here
 * is passed on to the live edits of the attached widget.
 */
#include "source-dialogs/vyn-hotkey-label.hpp"

#include "source-dialogs/vyn-hotkey-widget.hpp"

#include <QEnterEvent>
#include <QStyle>

namespace {

void SetHover(QLabel *label, bool hover)
{
	// A style sheet does not re-evaluate its property selectors when a property changes, hence the
	// unpolish and polish.
	label->setProperty("hotkeyPairHover", hover);
	label->style()->unpolish(label);
	label->style()->polish(label);
	label->update();
}

} // namespace

void VYNHotkeyLabel::HighlightPair(bool highlight)
{
	if (!pairPartner)
		return;
	SetHover(pairPartner, highlight);
	SetHover(this, highlight);
}

void VYNHotkeyLabel::enterEvent(QEnterEvent *event)
{
	if (!pairPartner)
		return;
	event->accept();
	HighlightPair(true);
}

void VYNHotkeyLabel::leaveEvent(QEvent *event)
{
	if (!pairPartner)
		return;
	event->accept();
	HighlightPair(false);
}

void VYNHotkeyLabel::ApplyToolTip(const QString &tip)
{
	setToolTip(tip);
	if (!widget)
		return;
	// Kept for rows inserted later.
	widget->toolTip = tip;
	for (const QPointer<VYNHotkeyEdit> &edit : widget->edits)
		if (edit)
			edit->setToolTip(tip);
}
