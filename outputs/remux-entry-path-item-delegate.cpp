/*
 * Edits and paints the path cells of the remux queue. A typed path is read from the line edit,
 * while browse and clear leave a list in a property of the editor and then emit commitData, which
 * makes the view call setModelData. That method tells the cases apart by whether the property is
 * set. The state from RemuxQueueModel decides whether a cell may be edited at all.
 */
#include "outputs/remux-entry-path-item-delegate.hpp"

#include "shell/path-item-editor.hpp"
#include "outputs/remux-queue-model.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

// The save dialog uses this as it is; the open dialog puts a label in front.
static const char *const remuxFilter = "(*.mp4 *.flv *.mov *.mkv *.ts *.m3u8)";

RemuxEntryPathItemDelegate::RemuxEntryPathItemDelegate(bool isOutput, const QString &defaultPath, QObject *parent)
    : QStyledItemDelegate(parent), forTarget(isOutput), startFolder(defaultPath)
{
}

// Returning null keeps the cell closed. Waiting and running entries are locked, a target can be
// changed only while Ready, and a source no longer once Done.
QWidget *RemuxEntryPathItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
						  const QModelIndex &index) const
{
	// The model's trailing empty row has no data, so its state reads as 0.
	const int state = index.model() ? index.data(RemuxQueueModel::EntryStateRole).toInt() : 0;
	if (state == Pending || state == Running)
		return nullptr;
	if (forTarget && state != Ready)
		return nullptr;
	if (!forTarget && state == Done)
		return nullptr;

	// The clear button is for sources that hold something.
	const PathItemEditor editor = CreatePathItemEditor(parent, !forTarget && state != Empty, index);
	QWidget *container = editor.container;
	connect(editor.text, &QLineEdit::editingFinished, this, &RemuxEntryPathItemDelegate::updateText);
	connect(editor.browseButton, &QToolButton::clicked, this, [this, container]() { browse(container); });
	if (editor.clearButton)
		connect(editor.clearButton, &QToolButton::clicked, this, [this, container]() { clear(container); });
	return container;
}

void RemuxEntryPathItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
	if (auto *text = editor->findChild<QLineEdit *>(QStringLiteral("text")))
		text->setText(index.data().toString());
	// An invalid value removes the property, so an old choice cannot override text typed later.
	editor->setProperty(pathListProperty, QVariant());
}

void RemuxEntryPathItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
					      const QModelIndex &index) const
{
	const QVariant pathList = editor->property(pathListProperty);
	// An empty list is still a valid value. That is how clear differs from plain typing: for a
	// source the model receives the empty list and removes the entry, while for a target it is
	// ignored.
	if (pathList.isValid()) {
		const QStringList list = pathList.toStringList();
		if (!forTarget)
			model->setData(index, list, RemuxQueueModel::AddPathsRole);
		else if (!list.isEmpty())
			model->setData(index, list);
		return;
	}
	if (auto *text = editor->findChild<QLineEdit *>(QStringLiteral("text")))
		model->setData(index, text->text());
}

void RemuxEntryPathItemDelegate::updateText()
{
	auto *text = qobject_cast<QLineEdit *>(sender());
	// The signal needs the editor that createEditor returned, so the line edit must stay a direct
	// child of the container.
	if (PathItemEditorCommits(text))
		emit commitData(text->parentWidget());
}

void RemuxEntryPathItemDelegate::browse(QWidget *container) const
{
	auto *text = container->findChild<QLineEdit *>(QStringLiteral("text"));
	const QString start = text && !text->text().isEmpty() ? text->text() : startFolder;
	// createEditor is const and so is this method, but commitData is a signal and needs a
	// non-const object.
	auto *self = const_cast<RemuxEntryPathItemDelegate *>(this);
	if (forTarget) {
		const QString chosen = SaveFileDialog(container, LocaleText("Remux.SelectTarget"), start,
						      QString::fromLatin1(remuxFilter));
		// A cancelled dialog leaves both the property and the model as they were.
		if (chosen.isEmpty())
			return;
		container->setProperty(pathListProperty, QStringList{chosen});
		emit self->commitData(container);
		return;
	}
	const QStringList chosen =
	    OpenFilesDialog(container, LocaleText("Remux.SelectRecording"), start,
			    LocaleText("Remux.VYNRecording") + QStringLiteral(" ") + QString::fromLatin1(remuxFilter));
	if (chosen.isEmpty())
		return;
	container->setProperty(pathListProperty, chosen);
	container->window()->raise();
	emit self->commitData(container);
}

void RemuxEntryPathItemDelegate::clear(QWidget *container) const
{
	container->setProperty(pathListProperty, QStringList());
	emit const_cast<RemuxEntryPathItemDelegate *>(this)->commitData(container);
}

void RemuxEntryPathItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
				       const QModelIndex &index) const
{
	QStyleOptionViewItem styled(option);
	initStyleOption(&styled, index);
	// Greys the target cells for which createEditor gives no editor.
	if (forTarget && index.data(RemuxQueueModel::EntryStateRole).toInt() != Ready)
		styled.backgroundBrush = QBrush(styled.palette.color(QPalette::Disabled, QPalette::Window));
	QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &styled, painter);
}
