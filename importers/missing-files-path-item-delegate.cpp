/*
 * Edits the new path of a missing file through a container widget that carries a choice in a
 * dynamic property. Browsing and clearing each store a list of one text there and commit it. When
 * the delegate was made with a clear button, setModelData writes the first text to the row;
 * otherwise it passes the list on to insert a row. Without a list it writes the line edit's text.
 */
#include "importers/missing-files-path-item-delegate.hpp"

#include "shell/path-item-editor.hpp"
#include "importers/missing-files-model.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

MissingFilesPathItemDelegate::MissingFilesPathItemDelegate(bool isOutput, const QString &path, QObject *parent)
    : QStyledItemDelegate(parent), showClearButton(isOutput), defaultPath(path)
{
}

QWidget *MissingFilesPathItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
						    const QModelIndex &) const
{
	const PathItemEditor editor = CreatePathItemEditor(parent, showClearButton);
	QWidget *container = editor.container;
	connect(editor.browseButton, &QToolButton::clicked, this, [this, container]() { browse(container); });
	if (editor.clearButton)
		connect(editor.clearButton, &QToolButton::clicked, this, [this, container]() { clear(container); });
	editor.text->setFocus();
	return container;
}

void MissingFilesPathItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
	if (auto *text = editor->findChild<QLineEdit *>(QStringLiteral("text")))
		text->setText(index.data().toString());
	// Removes the property, so that the next commit takes the typed text unless a button sets a
	// new list.
	editor->setProperty(pathListProperty, QVariant());
}

void MissingFilesPathItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
						const QModelIndex &index) const
{
	const QVariant pathList = editor->property(pathListProperty);
	if (pathList.isValid()) {
		// A valid but empty list gives an empty text below, which the model takes as missing.
		const QStringList list = pathList.toStringList();
		if (showClearButton)
			model->setData(index, list.value(0), Qt::EditRole);
		else
			model->setData(index, list, MissingFilesModel::InsertRole);
		return;
	}
	// The role does not matter to MissingFilesModel, which singles out only InsertRole when
	// writing.
	if (auto *text = editor->findChild<QLineEdit *>(QStringLiteral("text")))
		model->setData(index, text->text(), Qt::DisplayRole);
}

void MissingFilesPathItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
					 const QModelIndex &index) const
{
	// The option passed in is const, and initStyleOption has to fill in the cell's text and look.
	QStyleOptionViewItem styled(option);
	initStyleOption(&styled, index);
	QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &styled, painter);
}

void MissingFilesPathItemDelegate::browse(QWidget *container) const
{
	// A delegate without a clear button inserts rows on commit, so browsing does nothing there.
	if (!showClearButton)
		return;
	auto *text = container->findChild<QLineEdit *>(QStringLiteral("text"));
	QString start = text ? text->text() : QString();
	// The clear text is a marker and no path, so the dialog starts at the default path, as for an
	// empty field.
	if (start.isEmpty() || start == LocaleText("MissingFiles.Clear"))
		start = defaultPath;

	const QString chosen = OpenFileDialog(container, LocaleText("MissingFiles.SelectFile"), start, QString());
	container->window()->raise();
	// Committing an empty text would set the row back to missing, so a cancelled dialog changes
	// nothing.
	if (chosen.isEmpty())
		return;
	container->setProperty(pathListProperty, QStringList{chosen});
	emit const_cast<MissingFilesPathItemDelegate *>(this)->commitData(container);
}

void MissingFilesPathItemDelegate::clear(QWidget *container) const
{
	// Sent as a list like a chosen file; the model recognises the text and sets the state to
	// cleared.
	container->setProperty(pathListProperty, QStringList{LocaleText("MissingFiles.Clear")});
	if (auto *text = container->findChild<QLineEdit *>(QStringLiteral("text")))
		text->clearFocus();
	if (container->parentWidget())
		container->parentWidget()->setFocus();
	emit const_cast<MissingFilesPathItemDelegate *>(this)->commitData(container);
}
