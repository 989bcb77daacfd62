/*
 * Edits title and address cells in line editors and turns their key and focus events into calls on
 * the model. createEditor hooks this object in as event filter; eventFilter then stores the text
 * through CommitText, which may refuse it, and moves the table's current cell on Tab or Backtab.
 */
#include "services/extra-browsers-delegate.hpp"

#include "services/extra-browsers-edit-widget.hpp"
#include "services/extra-browsers-model.hpp"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTableView>

QWidget *ExtraBrowsersDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
					     const QModelIndex &index) const
{
	auto *edit = new EditWidget(parent, index);
	edit->installEventFilter(const_cast<ExtraBrowsersDelegate *>(this));
	edit->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::LineEdit));
	return edit;
}

void ExtraBrowsersDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
	auto *edit = qobject_cast<QLineEdit *>(editor);
	if (!edit)
		return;
	QSignalBlocker block(edit);
	// Reads the display role, because the model gives nothing for the edit role that the base
	// class would ask for.
	edit->setText(index.data().toString());
}

bool ExtraBrowsersDelegate::eventFilter(QObject *object, QEvent *event)
{
	auto *edit = qobject_cast<EditWidget *>(object);
	if (!edit)
		return false;

	const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
	if (key && key->key() == Qt::Key_Escape) {
		model->RestoreText(edit);
		return false;
	}

	const bool move = key && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab);
	const bool commit = event->type() == QEvent::FocusOut ||
			    (key && (move || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter));
	if (!commit)
		return false;

	const int row = edit->index.row();
	const int column = edit->index.column();
	// Taken before CommitText, which can turn the spare row into an item and append another: with
	// two items, Tab in row 2, column 1 stays put even though row 3 may now exist.
	const bool onSpareRow = row == model->rowCount() - 1;
	if (model->CommitText(edit))
		emit commitData(edit);

	QTableView *table = model->Table();
	if (!move || !table || !table->selectionModel())
		return true;

	QModelIndex target;
	if (key->key() == Qt::Key_Tab) {
		if (column == 0)
			target = model->index(row, 1);
		else if (!onSpareRow)
			target = model->index(row + 1, 0);
	} else {
		if (column == 1)
			target = model->index(row, 0);
		else if (row > 0)
			target = model->index(row - 1, 1);
	}
	if (target.isValid())
		table->selectionModel()->setCurrentIndex(target, QItemSelectionModel::Clear);
	return true;
}
