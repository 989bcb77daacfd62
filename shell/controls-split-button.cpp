/*
 * Lays a checkable main button and an optional square icon button side by side and places the pair
 * in the main window's "buttonsVLayout". insert() also chains the keyboard tab order from the
 * widget before, through both buttons, to the widget after; fixIconTabOrder() mends that chain
 * when an icon arrives later. An event filter on the main button sizes the icon to match its
 * height.
 */
#include "controls-split-button.hpp"
#include "elided-button-text.hpp"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

// Searches depth first, since a neighbour may itself be a nested layout. A spacer or a layout
// without widgets gives null.
QWidget *FirstWidget(QLayoutItem *item)
{
	if (!item)
		return nullptr;
	if (QWidget *widget = item->widget())
		return widget;
	if (QLayout *layout = item->layout())
		for (int i = 0; i < layout->count(); i++)
			if (QWidget *found = FirstWidget(layout->itemAt(i)))
				return found;
	return nullptr;
}

// The same search from the back: for a split button with an icon it finds the icon, from which
// tabbing has to go on.
QWidget *LastWidget(QLayoutItem *item)
{
	if (!item)
		return nullptr;
	if (QWidget *widget = item->widget())
		return widget;
	if (QLayout *layout = item->layout())
		for (int i = layout->count() - 1; i >= 0; i--)
			if (QWidget *found = LastWidget(layout->itemAt(i)))
				return found;
	return nullptr;
}

} // namespace

ControlsSplitButton::ControlsSplitButton(QWidget *mainWindow_, const QString &text, const QVariant &themeID)
    : mainWindow(mainWindow_)
{
	mainButton_ = new QPushButton(text);
	mainButton_->setCheckable(true);
	mainButton_->setProperty("themeID", themeID);
	// Ignored lets the button become narrower than its text, which is then drawn elided.
	mainButton_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
	mainButton_->installEventFilter(this);
	ElideButtonText(mainButton_);
	addWidget(mainButton_);
}

ControlsSplitButton::~ControlsSplitButton()
{
	// A layout does not own the widgets in it, so they are deleted here. If their parent widget
	// has destroyed them already, the QPointers are null and nothing happens.
	delete iconButton_;
	delete mainButton_;
}

QPushButton *ControlsSplitButton::makeIcon(const QString &name, const QVariant &themeID)
{
	// Deleting also nulls the QPointer, so adding an icon twice replaces the first one.
	delete iconButton_;

	auto *icon = new QPushButton();
	icon->setAccessibleName(name);
	icon->setToolTip(name);
	icon->setChecked(false);
	icon->setProperty("themeID", themeID);
	QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
	policy.setHeightForWidth(true);
	icon->setSizePolicy(policy);
	iconButton_ = icon;

	insertWidget(indexOf(mainButton_) + 1, icon);
	return icon;
}

void ControlsSplitButton::fixIconTabOrder()
{
	// Before the layout is placed its buttons have no window; insert() orders them then.
	if (!parentWidget())
		return;
	QWidget::setTabOrder(mainButton_, iconButton_);

	QBoxLayout *controls = controlsLayout();
	if (!controls)
		return;
	const int index = controls->indexOf(this);
	// -1 means this layout is not among the controls; the last entry has no successor to link to.
	if (index < 0 || index >= controls->count() - 1)
		return;
	if (QWidget *next = FirstWidget(controls->itemAt(index + 1)))
		QWidget::setTabOrder(iconButton_, next);
}

void ControlsSplitButton::removeIcon()
{
	delete iconButton_;
}

QBoxLayout *ControlsSplitButton::controlsLayout() const
{
	return mainWindow ? mainWindow->findChild<QBoxLayout *>("buttonsVLayout") : nullptr;
}

void ControlsSplitButton::insert(int index)
{
	QBoxLayout *controls = controlsLayout();
	if (!controls)
		return;
	// With 4 entries, 9 becomes 4 (append) and -1 becomes 0 (front).
	index = std::clamp(index, 0, controls->count());
	controls->insertLayout(index, this);

	// The button that tabbing leaves from: the icon if there is one, else the main button.
	QWidget *last = mainButton_;
	if (index > 0)
		if (QWidget *previous = LastWidget(controls->itemAt(index - 1)))
			QWidget::setTabOrder(previous, mainButton_);
	if (iconButton_) {
		QWidget::setTabOrder(mainButton_, iconButton_);
		last = iconButton_;
	}
	if (index + 1 < controls->count())
		if (QWidget *next = FirstWidget(controls->itemAt(index + 1)))
			QWidget::setTabOrder(last, next);
}

bool ControlsSplitButton::eventFilter(QObject *obj, QEvent *event)
{
	// The type first: the buttons filter their own destruction, when no pointer may be cast.
	if (event->type() == QEvent::Resize && obj == mainButton_ && iconButton_) {
		const int side = mainButton_->height();
		const QSize square(side, side);
		// Sets the limits only when the size differs, sparing the layout needless work.
		if (iconButton_->size() != square) {
			iconButton_->setMinimumSize(square);
			iconButton_->setMaximumSize(square);
		}
	}
	return QHBoxLayout::eventFilter(obj, event);
}
