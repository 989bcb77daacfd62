#pragma once

#include <QStyledItemDelegate>

// Cell editor of the import dialog's path column: a line edit, a browse button for one or more
// collection files and, on rows that hold a file, a button that removes the row.
class ImporterEntryPathItemDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	explicit ImporterEntryPathItemDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}

	void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
	QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
			      const QModelIndex &index) const override;
	void setEditorData(QWidget *editor, const QModelIndex &index) const override;
	void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

	// "Importer.Collection" followed by the collection file patterns.
	static QString CollectionFilter();

private slots:
	void updateText();

private:
	void browse(QWidget *container) const;
	void clear(QWidget *container) const;

	const char *pathListProperty = "pathList";
};
