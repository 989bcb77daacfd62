/*
 * Selects the whole name when the editor is filled, keeps the editor tall enough for its text, and
 * undoes in the line edit on Escape.
 */
#pragma once

#include <QStyledItemDelegate>

// Delegate of the scene list's in-place name editor.
class SceneRenameDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	explicit SceneRenameDelegate(QObject *parent);

	void setEditorData(QWidget *editor, const QModelIndex &index) const override;
	void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
				  const QModelIndex &index) const override;

protected:
	bool eventFilter(QObject *editor, QEvent *event) override;
};
