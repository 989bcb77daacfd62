#pragma once

#include <QStyledItemDelegate>

// Cell editor for the source and target columns of the remux queue: a line edit with a browse
// button and, for sources, a clear button.
class RemuxEntryPathItemDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	RemuxEntryPathItemDelegate(bool isOutput, const QString &defaultPath, QObject *parent = nullptr);

	QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
			      const QModelIndex &index) const override;
	void setEditorData(QWidget *editor, const QModelIndex &index) const override;
	void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
	void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private slots:
	void updateText();

private:
	void browse(QWidget *container) const;
	void clear(QWidget *container) const;

	bool forTarget;
	QString startFolder;
	const char *pathListProperty = "pathList";
};
