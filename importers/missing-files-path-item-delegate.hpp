#pragma once

#include <QStyledItemDelegate>

// Cell editor of the missing-files table: a line edit, a button that picks one file and, where
// rows can be cleared, a button that clears the row's file.
class MissingFilesPathItemDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	MissingFilesPathItemDelegate(bool isOutput, const QString &defaultPath, QObject *parent = nullptr);

	QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
			      const QModelIndex &index) const override;
	void setEditorData(QWidget *editor, const QModelIndex &index) const override;
	void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
	void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
	void browse(QWidget *container) const;
	void clear(QWidget *container) const;

	bool showClearButton;
	QString defaultPath;
	const char *pathListProperty = "pathList";
};
