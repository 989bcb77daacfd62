/*
 * Edits a path cell through a container widget that carries the user's choice in a dynamic
 * property. Browsing stores the chosen files there and clearing stores an empty list, and both
 * then commit. On a commit setModelData passes such a list to the model under PathListRole, or
 * writes the typed text when there is none.
 */
#include "importers/importer-entry-path-item-delegate.hpp"

#include "shell/path-item-editor.hpp"
#include "importers/importer-model.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

QString ImporterEntryPathItemDelegate::CollectionFilter()
{
	return LocaleText("Importer.Collection") + QStringLiteral(" (*.json *.bpres *.xml *.xconfig)");
}

QWidget *ImporterEntryPathItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
						     const QModelIndex &index) const
{
	// The flag is read from the path column of the same row. Without a model the row counts as
	// empty.
	const bool empty =
	    index.model()
		? index.model()->index(index.row(), int(ImporterColumn::Path)).data(ImporterModel::EmptyRole).toBool()
		: true;

	const PathItemEditor editor = CreatePathItemEditor(parent, !empty, index);
	QWidget *container = editor.container;
	connect(editor.text, &QLineEdit::editingFinished, this, &ImporterEntryPathItemDelegate::updateText);
	connect(editor.browseButton, &QToolButton::clicked, this, [this, container]() { browse(container); });
	if (editor.clearButton)
		connect(editor.clearButton, &QToolButton::clicked, this, [this, container]() { clear(container); });
	return container;
}

void ImporterEntryPathItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
	if (auto *text = editor->findChild<QLineEdit *>())
		text->setText(index.data().toString());
	// An invalid variant removes the dynamic property, so a list from an earlier choice cannot
	// take the place of text typed later.
	editor->setProperty(pathListProperty, QVariant());
}

void ImporterEntryPathItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
						 const QModelIndex &index) const
{
	const QVariant pathList = editor->property(pathListProperty);
	// An empty list is still a valid variant. That is how clearing, which removes the row, differs
	// from having no list.
	if (pathList.isValid()) {
		model->setData(index, pathList.toStringList(), ImporterModel::PathListRole);
		return;
	}
	if (auto *text = editor->findChild<QLineEdit *>())
		model->setData(index, text->text(), Qt::EditRole);
}

void ImporterEntryPathItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
					  const QModelIndex &index) const
{
	QStyleOptionViewItem styled(option);
	initStyleOption(&styled, index);
	QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &styled, painter);
}

void ImporterEntryPathItemDelegate::updateText()
{
	// One slot serves the line edits of all open editors, so the sender tells which one finished.
	auto *text = qobject_cast<QLineEdit *>(sender());
	if (PathItemEditorCommits(text))
		emit commitData(text->parentWidget());
}

void ImporterEntryPathItemDelegate::browse(QWidget *container) const
{
	auto *text = container->findChild<QLineEdit *>();
	const QString start = text ? text->text() : QString();
	const QStringList chosen =
	    OpenFilesDialog(container, LocaleText("Importer.SelectCollection"), start, CollectionFilter());
	// An empty list would remove the row, so a dialog closed without a choice must not commit.
	if (chosen.isEmpty())
		return;
	container->setProperty(pathListProperty, chosen);
	// Signals are not const, while this method is called from the const createEditor's lambdas.
	emit const_cast<ImporterEntryPathItemDelegate *>(this)->commitData(container);
}

void ImporterEntryPathItemDelegate::clear(QWidget *container) const
{
	container->setProperty(pathListProperty, QStringList());
	emit const_cast<ImporterEntryPathItemDelegate *>(this)->commitData(container);
}
