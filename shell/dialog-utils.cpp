/*
 * Helpers for dialogs and their widgets, which act directly on what they are handed and share no
 * state. The file dialogs take their starting folder through DialogStart, and the theme helpers
 * make the style match its property-dependent rules again. Two helpers leave something behind:
 * KeepToolBarThemeIcons a connection per button, CenterOnParentWindow an event filter. Both end
 * with the widget they serve.
 */
#include "shell/dialog-utils.hpp"

#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-event-filter.hpp"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QWindow>

#include <memory>

void DeleteLayoutRecursively(QLayout *layout)
{
	if (!layout)
		return;

	// Takes from the front until nothing is left, because the remaining items move up after each
	// removal.
	while (QLayoutItem *item = layout->takeAt(0)) {
		if (QLayout *inner = item->layout()) {
			// A nested layout is its own item; deleting it deletes the item.
			DeleteLayoutRecursively(inner);
			continue;
		}
		// The item does not own its widget, so both are deleted. For a spacer the widget is null
		// and that delete does nothing.
		delete item->widget();
		delete item;
	}
	delete layout;
}

bool LineEditCanceled(QEvent *event)
{
	// The type is tested before the cast, as only key events are QKeyEvent objects.
	if (event->type() != QEvent::KeyPress)
		return false;
	return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

bool LineEditChanged(QEvent *event)
{
	if (event->type() == QEvent::FocusOut)
		return true;
	if (event->type() != QEvent::KeyPress)
		return false;

	switch (static_cast<QKeyEvent *>(event)->key()) {
	case Qt::Key_Tab:
	case Qt::Key_Backtab:
	case Qt::Key_Enter:
	case Qt::Key_Return:
		return true;
	default:
		return false;
	}
}

void SetComboItemEnabled(QComboBox *combo, int index, bool enabled)
{
	// A combo box with another kind of model, or an index without an item, is left unchanged.
	auto *model = qobject_cast<QStandardItemModel *>(combo->model());
	if (!model)
		return;
	QStandardItem *item = model->item(index, 0);
	if (!item)
		return;
	// Replaces all flags of the item; without any, it is shown greyed and cannot be picked.
	item->setFlags(enabled ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
}

void SetThemeID(QWidget *widget, const QString &themeID)
{
	// Skips the costly style pass when the ID is already set.
	if (widget->property("themeID").toString() == themeID)
		return;

	widget->setProperty("themeID", themeID);
	// Setting the same sheet again is a no-op for Qt; a different one in between forces the re-match.
	QString sheet = widget->styleSheet();
	widget->setStyleSheet("/* */");
	widget->setStyleSheet(sheet);
}

// Without a start, the dialogs would open in the program's working folder, which means nothing to
// the user; their home folder does.
QString DialogStart(const QString &start)
{
	return start.isEmpty() ? QDir::homePath() : start;
}

// This and the three dialogs below return an empty result when the user cancels.
QString OpenDirectoryDialog(QWidget *parent, const QString &caption, const QString &startFolder)
{
	return QFileDialog::getExistingDirectory(parent, caption, DialogStart(startFolder),
						 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString SaveFileDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
	return QFileDialog::getSaveFileName(parent, caption, DialogStart(startPath), filter);
}

QString OpenFileDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
	return QFileDialog::getOpenFileName(parent, caption, DialogStart(startPath), filter);
}

QStringList OpenFilesDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
	return QFileDialog::getOpenFileNames(parent, caption, DialogStart(startPath), filter);
}

void TruncateLabelText(QLabel *label, QString text, int limit)
{
	// With limit 5, "Camera" shows as "Camer..." with the full text as tip, while "Mic" shows
	// whole and loses any earlier tip.
	if (text.size() < limit) {
		label->setToolTip(QString());
	} else {
		label->setToolTip(text);
		text.truncate(limit);
		text += "...";
	}

	if (label->text() != text)
		label->setText(text);
}

void RepolishToolBar(QToolBar *toolBar)
{
	for (QAction *action : toolBar->actions()) {
		QWidget *widget = toolBar->widgetForAction(action);
		if (!widget)
			continue;
		// Polishing alone may keep rules matched earlier; unpolishing first makes the style read
		// the properties afresh.
		widget->style()->unpolish(widget);
		widget->style()->polish(widget);
	}
}

void KeepToolBarThemeIcons(QToolBar *toolBar)
{
	for (QAction *action : toolBar->actions()) {
		QPointer<QWidget> widget = toolBar->widgetForAction(action);
		if (!widget)
			continue;
		// The button handles the change before the signal, so the theme has the last word.
		QObject::connect(action, &QAction::changed, widget, [widget] {
			widget->style()->unpolish(widget);
			widget->style()->polish(widget);
		});
	}
}

namespace {

// A parent frame at (100,100) of 800x600 and a dialog frame of 400x200 put the dialog at
// (300,300). With neither a parent nor a screen it stays where it is.
void MoveToCenter(QWidget *dialog)
{
	QRect area;
	if (QWidget *parent = dialog->parentWidget())
		area = parent->window()->frameGeometry();
	else if (const QScreen *screen = dialog->screen())
		area = screen->availableGeometry();
	if (area.isEmpty())
		return;
	QRect frame = dialog->frameGeometry();
	frame.moveCenter(area.center());
	dialog->move(frame.topLeft());
}

} // namespace

void CenterOnParentWindow(QWidget *dialog)
{
	// Sized first, because the centred position depends on the final size.
	dialog->adjustSize();
	MoveToCenter(dialog);

	QWidget *parent = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
	// No follow-up is needed without a visible parent, or when the parent is already exposed on
	// screen.
	if (!parent || !parent->isVisible() || (parent->windowHandle() && parent->windowHandle()->isExposed()))
		return;
	// A window the window system has not placed yet still reports where it was asked to go; the
	// dialog follows the parent's first move once it is on screen. The filter goes with the dialog.
	QPointer<QWidget> guard(dialog);
	// The callback needs the filter's pointer, which exists only once the filter has been built
	// around the callback; this shared slot is filled in afterwards.
	auto self = std::make_shared<QPointer<QObject>>();
	auto *follow = new VYNEventFilter([guard, parent, self](QObject *, QEvent *event) {
		if (event->type() != QEvent::Move || !guard)
			return false;
		MoveToCenter(guard);
		// The first move with the parent on screen is the last one followed. deleteLater, because
		// the filter is still running its own callback here.
		if (parent->windowHandle() && parent->windowHandle()->isExposed() && *self)
			(*self)->deleteLater();
		// Never consumes the event, so the parent handles its move as usual.
		return false;
	});
	*self = follow;
	follow->setParent(dialog);
	parent->installEventFilter(follow);
}

void SetLayoutEdgeMargin(QLayout *layout, Qt::Edge edge, int value)
{
	// Starts from the present margins so the other edges survive; a left or right edge changes
	// nothing.
	QMargins margins = layout->contentsMargins();
	if (edge == Qt::TopEdge)
		margins.setTop(value);
	else if (edge == Qt::BottomEdge)
		margins.setBottom(value);
	layout->setContentsMargins(margins);
}

QString HelpLabelText(const char *key)
{
	VYNApp *app = App();
	// Without an application object the picture for bright themes is used.
	const char *icon = app && app->IsThemeDark() ? ":/res/images/help_light.svg" : ":/res/images/help.svg";
	return QStringLiteral("<html>%1 <img src='%2' style=' \t\t\t\tvertical-align: bottom;  \t\t\t\t' /></html>")
	    .arg(LocaleText(key), QString::fromUtf8(icon));
}

void ToggleMaskedField(QLineEdit *field, QPushButton *button)
{
	// The echo mode is the only state; any mode other than Password is masked next.
	if (field->echoMode() == QLineEdit::Password) {
		field->setEchoMode(QLineEdit::Normal);
		button->setText(LocaleText("Hide"));
	} else {
		field->setEchoMode(QLineEdit::Password);
		button->setText(LocaleText("Show"));
	}
}
