#include "widgets/scene-rename-delegate.hpp"

#include <QKeyEvent>
#include <QLineEdit>

SceneRenameDelegate::SceneRenameDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void SceneRenameDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
	QStyledItemDelegate::setEditorData(editor, index);
	if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
		lineEdit->selectAll();
}

bool SceneRenameDelegate::eventFilter(QObject *editor, QEvent *event)
{
	// Escape ends the edit without taking the text.
	if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
		if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
			lineEdit->undo();
	}
	return QStyledItemDelegate::eventFilter(editor, event);
}
