#pragma once

#include <QStyledItemDelegate>

class ExtraBrowsersModel;

// Line editors for the title and address columns: Escape puts the stored text back; focus-out,
// Tab, Backtab, Return and Enter commit, and Tab and Backtab move to the next or previous cell.
class ExtraBrowsersDelegate : public QStyledItemDelegate {
	Q_OBJECT

public:
	explicit ExtraBrowsersDelegate(ExtraBrowsersModel *model, QObject *parent = nullptr)
	    : QStyledItemDelegate(parent), model(model)
	{
	}

	QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
			      const QModelIndex &index) const override;
	void setEditorData(QWidget *editor, const QModelIndex &index) const override;

protected:
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	ExtraBrowsersModel *model;
};
