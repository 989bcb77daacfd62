#include "widgets/scene-rename-delegate.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRect>

SceneRenameDelegate::SceneRenameDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void SceneRenameDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
	QStyledItemDelegate::setEditorData(editor, index);
	if (auto *lineEdit = qobject_cast<QLineEdit *>(editor))
		lineEdit->selectAll();
}

void SceneRenameDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
					       const QModelIndex &index) const
{
	QStyledItemDelegate::updateEditorGeometry(editor, option, index);
	// A row (or grid tile) lower than the line edit would cut its text: the editor keeps its own
	// height, centred on the row and inside the list's visible area.
	const int needed = editor->sizeHint().height();
	QRect rect = editor->geometry();
	if (rect.height() >= needed)
		return;
	rect.setTop(rect.center().y() - needed / 2);
	rect.setHeight(needed);
	if (QWidget *area = editor->parentWidget()) {
		if (rect.bottom() > area->height() - 1)
			rect.moveBottom(area->height() - 1);
		if (rect.top() < 0)
			rect.moveTop(0);
	}
	editor->setGeometry(rect);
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
