#include "outputs/remux-entry-path-item-delegate.hpp"

#include "outputs/remux-queue-model.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

static const char *const remuxFilter = "(*.mp4 *.flv *.mov *.mkv *.ts *.m3u8)";

RemuxEntryPathItemDelegate::RemuxEntryPathItemDelegate(bool isOutput, const QString &defaultPath, QObject *parent)
    : QStyledItemDelegate(parent), forTarget(isOutput), startFolder(defaultPath)
{
}

QWidget *RemuxEntryPathItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
						  const QModelIndex &index) const
{
	const int state = index.model() ? index.data(RemuxQueueModel::EntryStateRole).toInt() : 0;
	if (state == Pending || state == Running)
		return nullptr;
	if (forTarget && state != Ready)
		return nullptr;
	if (!forTarget && state == Done)
		return nullptr;

	auto *container = new QWidget(parent);
	auto *layout = new QHBoxLayout(container);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);

	auto *text = new QLineEdit(container);
	text->setObjectName(QStringLiteral("text"));
	text->setSizePolicy(
	    QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::ControlType::LineEdit));
	connect(text, &QLineEdit::editingFinished, this, &RemuxEntryPathItemDelegate::updateText);
	layout->addWidget(text);

	const QSizePolicy buttonPolicy(QSizePolicy::Minimum, QSizePolicy::Expanding,
				       QSizePolicy::ControlType::PushButton);
	auto *browseButton = new QToolButton(container);
	browseButton->setText(QStringLiteral("..."));
	browseButton->setSizePolicy(buttonPolicy);
	connect(browseButton, &QToolButton::clicked, this, [this, container]() { browse(container); });
	layout->addWidget(browseButton);

	if (!forTarget && state != Empty) {
		auto *clearButton = new QToolButton(container);
		clearButton->setText(QStringLiteral("X"));
		clearButton->setSizePolicy(buttonPolicy);
		connect(clearButton, &QToolButton::clicked, this, [this, container]() { clear(container); });
		layout->addWidget(clearButton);
	}
	container->setFocusProxy(text);
	return container;
}

void RemuxEntryPathItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
	if (auto *text = editor->findChild<QLineEdit *>(QStringLiteral("text")))
		text->setText(index.data().toString());
	editor->setProperty(pathListProperty, QVariant());
}

void RemuxEntryPathItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
					      const QModelIndex &index) const
{
	const QVariant pathList = editor->property(pathListProperty);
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
	if (text && text->parentWidget())
		emit commitData(text->parentWidget());
}

void RemuxEntryPathItemDelegate::browse(QWidget *container) const
{
	auto *text = container->findChild<QLineEdit *>(QStringLiteral("text"));
	const QString start = text && !text->text().isEmpty() ? text->text() : startFolder;
	auto *self = const_cast<RemuxEntryPathItemDelegate *>(this);
	if (forTarget) {
		const QString chosen = SaveFileDialog(container, LocaleText("Remux.SelectTarget"), start,
						      QString::fromLatin1(remuxFilter));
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
	if (forTarget && index.data(RemuxQueueModel::EntryStateRole).toInt() != Ready)
		styled.backgroundBrush = QBrush(styled.palette.color(QPalette::Disabled, QPalette::Window));
	QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &styled, painter);
}
