#include "shell/dialog-utils.hpp"

#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>

void DeleteLayoutRecursively(QLayout *layout)
{
	if (!layout)
		return;

	while (QLayoutItem *item = layout->takeAt(0)) {
		if (QLayout *inner = item->layout()) {
			// A nested layout is its own item; deleting it deletes the item.
			DeleteLayoutRecursively(inner);
			continue;
		}
		delete item->widget();
		delete item;
	}
	delete layout;
}

bool LineEditCanceled(QEvent *event)
{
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
	auto *model = qobject_cast<QStandardItemModel *>(combo->model());
	if (!model)
		return;
	QStandardItem *item = model->item(index, 0);
	if (!item)
		return;
	item->setFlags(enabled ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
}

void SetThemeID(QWidget *widget, const QString &themeID)
{
	if (widget->property("themeID").toString() == themeID)
		return;

	widget->setProperty("themeID", themeID);
	// Setting the same sheet again is a no-op for Qt; a different one in between forces the re-match.
	QString sheet = widget->styleSheet();
	widget->setStyleSheet("/* */");
	widget->setStyleSheet(sheet);
}

QString OpenDirectoryDialog(QWidget *parent, const QString &caption, const QString &startFolder)
{
	return QFileDialog::getExistingDirectory(parent, caption, startFolder,
						 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString SaveFileDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
	return QFileDialog::getSaveFileName(parent, caption, startPath, filter);
}

QString OpenFileDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
	return QFileDialog::getOpenFileName(parent, caption, startPath, filter);
}

QStringList OpenFilesDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter)
{
	return QFileDialog::getOpenFileNames(parent, caption, startPath, filter);
}

void TruncateLabelText(QLabel *label, QString text, int limit)
{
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
		widget->style()->unpolish(widget);
		widget->style()->polish(widget);
	}
}
