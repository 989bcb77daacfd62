/*
 * Describes a push button to assistive technology and carries out its action as a user's click
 * would. Factory creates the interface for QPushButton objects and returns null for others. Role,
 * text, state and action are read from the live button at each call, so later changes to it show.
 * mainAction names the action to offer, and doAction decides anew from the button's menu what to
 * do.
 */
#include "widgets/button-accessible-interface.hpp"

#include <QKeySequence>
#include <QPushButton>

namespace {

// "&Record" reads "Record"; "&&" is a plain ampersand.
QString WithoutMnemonic(const QString &text)
{
	QString out;
	out.reserve(text.size());
	for (qsizetype i = 0; i < text.size(); ++i) {
		if (text[i] == u'&') {
			// For "A && B" the first ampersand is skipped and ++i adds the second; a lone one,
			// even at the end, is dropped.
			if (i + 1 < text.size() && text[i + 1] == u'&')
				out += text[++i];
			continue;
		}
		out += text[i];
	}
	return out;
}

} // namespace

ButtonAccessibleInterface::ButtonAccessibleInterface(QPushButton *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QPushButton *ButtonAccessibleInterface::button() const
{
	return static_cast<QPushButton *>(object());
}

QAccessible::Role ButtonAccessibleInterface::role() const
{
	// Read at each call: the form makes a button checkable after it was created.
	const QPushButton *b = button();
	// The menu is tested before checkable here and in mainAction, so role and action agree.
	if (b->menu())
		return QAccessible::ButtonMenu;
	if (b->isCheckable())
		return b->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
	return QAccessible::Button;
}

QString ButtonAccessibleInterface::text(QAccessible::Text type) const
{
	QString text;
	// A name set through accessibleName goes to the base class instead of the caption.
	if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
		text = WithoutMnemonic(button()->text());
	else if (type == QAccessible::Accelerator)
		text = button()->isDefault()
			   ? QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText)
			   : QKeySequence::mnemonic(button()->text()).toString(QKeySequence::NativeText);
	return text.isEmpty() ? QAccessibleWidget::text(type) : text;
}

QAccessible::State ButtonAccessibleInterface::state() const
{
	QAccessible::State state = QAccessibleWidget::state();
	const QPushButton *b = button();
	state.checkable = b->isCheckable();
	state.checked = b->isChecked();
	state.pressed = b->isDown();
	state.defaultButton = b->isDefault();
	state.hasPopup = b->menu() != nullptr;
	return state;
}

QString ButtonAccessibleInterface::mainAction() const
{
	if (button()->menu())
		return showMenuAction();
	return button()->isCheckable() ? toggleAction() : pressAction();
}

QStringList ButtonAccessibleInterface::actionNames() const
{
	QStringList names;
	// A disabled button does not offer its main action, but the base class's names still follow.
	if (widget()->isEnabled())
		names << mainAction();
	return names + QAccessibleWidget::actionNames();
}

void ButtonAccessibleInterface::doAction(const QString &actionName)
{
	// The three names are interchangeable here: a press request on a checkable button toggles it
	// through click().
	if (actionName != pressAction() && actionName != toggleAction() && actionName != showMenuAction()) {
		QAccessibleWidget::doAction(actionName);
		return;
	}
	if (!widget()->isEnabled())
		return;
	if (button()->menu())
		button()->showMenu();
	else
		button()->click();
}

QAccessibleInterface *ButtonAccessibleInterface::Factory(const QString &, QObject *object)
{
	// Asked for each class of the object from the most derived one up; the first answer wins.
	auto *button = qobject_cast<QPushButton *>(object);
	return button ? new ButtonAccessibleInterface(button) : nullptr;
}
