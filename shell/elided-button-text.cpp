/*
 * Takes over a push button's painting through an event filter while its text is too wide. When the
 * text fits, the paint event passes on and the button draws itself. Each call of ElideButtonText
 * adds a filter owned by the button, so it ends with it.
 */
#include "shell/elided-button-text.hpp"

#include <QEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

class ButtonTextElider : public QObject {
public:
	using QObject::QObject;

	bool eventFilter(QObject *watched, QEvent *event) override
	{
		auto *button = qobject_cast<QPushButton *>(watched);
		if (!button || event->type() != QEvent::Paint)
			return QObject::eventFilter(watched, event);

		// Rebuilt by hand from the button's public state, as its own initStyleOption is protected.
		QStyleOptionButton option;
		option.initFrom(button);
		option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
		if (button->isDown())
			option.state |= QStyle::State_Sunken;
		option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
		option.icon = button->icon();
		option.iconSize = button->iconSize();
		const QRect textArea = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
		const QString text = button->text();
		const bool fits = button->fontMetrics().horizontalAdvance(text) <= textArea.width();
		// The tip says the whole text only while it is cut.
		const QString tip = fits ? QString() : text;
		// Replaces only an empty tip or the one set here last, so a tip given by other code stays.
		if (button->toolTip() != tip && (button->toolTip().isEmpty() || button->toolTip() == lastTip))
			button->setToolTip(tip);
		lastTip = tip;
		if (fits)
			return QObject::eventFilter(watched, event);

		option.text = button->fontMetrics().elidedText(text, Qt::ElideMiddle, textArea.width());
		QStylePainter painter(button);
		painter.drawControl(QStyle::CE_PushButton, option);
		// True stops the button's own paint, which would draw the uncut text over this.
		return true;
	}

private:
	QString lastTip;
};

} // namespace

void ElideButtonText(QPushButton *button)
{
	if (button)
		button->installEventFilter(new ButtonTextElider(button));
}
