#include "importers/importer-entry-path-item-delegate.hpp"

#include "importers/importer-model.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"

#include <QApplication>
#include <QHBoxLayout>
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
	const bool empty =
	    index.model()
		? index.model()->index(index.row(), int(ImporterColumn::Path)).data(ImporterModel::EmptyRole).toBool()
		: true;

	auto *container = new QWidget(parent);
	auto *layout = new QHBoxLayout();
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);

	auto *text = new QLineEdit(container);
	text->setObjectName(QStringLiteral("text"));
	text->setSizePolicy(
	    QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::ControlType::LineEdit));
	connect(text, &QLineEdit::editingFinished, this, &ImporterEntryPathItemDelegate::updateText);
	layout->addWidget(text);

	const QSizePolicy buttonPolicy(QSizePolicy::Minimum, QSizePolicy::Expanding,
				       QSizePolicy::ControlType::PushButton);
	auto *browseButton = new QToolButton(container);
	browseButton->setText(QStringLiteral("..."));
	browseButton->setSizePolicy(buttonPolicy);
	connect(browseButton, &QToolButton::clicked, this, [this, container]() { browse(container); });
	layout->addWidget(browseButton);

	if (!empty) {
		auto *clearButton = new QToolButton(container);
		clearButton->setText(QStringLiteral("X"));
		clearButton->setSizePolicy(buttonPolicy);
		connect(clearButton, &QToolButton::clicked, this, [this, container]() { clear(container); });
		layout->addWidget(clearButton);
	}

	container->setLayout(layout);
	container->setFocusProxy(text);
	return container;
}

void ImporterEntryPathItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
	if (auto *text = editor->findChild<QLineEdit *>())
		text->setText(index.data().toString());
	editor->setProperty(pathListProperty, QVariant());
}

void ImporterEntryPathItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
						 const QModelIndex &index) const
{
	const QVariant pathList = editor->property(pathListProperty);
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
	auto *text = qobject_cast<QLineEdit *>(sender());
	if (text && text->parentWidget())
		emit commitData(text->parentWidget());
}

void ImporterEntryPathItemDelegate::browse(QWidget *container) const
{
	auto *text = container->findChild<QLineEdit *>();
	const QString start = text ? text->text() : QString();
	const QStringList chosen =
	    OpenFilesDialog(container, LocaleText("Importer.SelectCollection"), start, CollectionFilter());
	if (chosen.isEmpty())
		return;
	container->setProperty(pathListProperty, chosen);
	emit const_cast<ImporterEntryPathItemDelegate *>(this)->commitData(container);
}

void ImporterEntryPathItemDelegate::clear(QWidget *container) const
{
	container->setProperty(pathListProperty, QStringList());
	emit const_cast<ImporterEntryPathItemDelegate *>(this)->commitData(container);
}
