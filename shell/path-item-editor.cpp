/*
 * Builds the in-cell editor for a path and decides whether a finished edit should be committed by
 * the delegate. The two functions share state through dynamic properties: the container holds the
 * edited index, and the line edit holds a mark that Return was pressed. PathItemEditorCommits
 * reads both, so it works only for a line edit made by CreatePathItemEditor.
 */
#include "shell/path-item-editor.hpp"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

const char *const editedIndexProperty = "editedIndex";
const char *const returnPressedProperty = "returnPressed";

} // namespace

PathItemEditor CreatePathItemEditor(QWidget *parent, bool withClearButton, const QModelIndex &index)
{
	PathItemEditor editor{new QWidget(parent), nullptr, nullptr, nullptr};
	// A persistent index follows its cell when rows move and turns invalid when the row is
	// removed.
	editor.container->setProperty(editedIndexProperty, QVariant::fromValue(QPersistentModelIndex(index)));
	auto *layout = new QHBoxLayout(editor.container);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->setSpacing(0);

	editor.text = new QLineEdit(editor.container);
	editor.text->setObjectName(QStringLiteral("text"));
	editor.text->setSizePolicy(
	    QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::ControlType::LineEdit));
	layout->addWidget(editor.text);

	const QSizePolicy buttonPolicy(QSizePolicy::Minimum, QSizePolicy::Expanding,
				       QSizePolicy::ControlType::PushButton);
	auto addButton = [&](const QString &text) {
		auto *button = new QToolButton(editor.container);
		button->setText(text);
		button->setSizePolicy(buttonPolicy);
		layout->addWidget(button);
		return button;
	};
	editor.browseButton = addButton(QStringLiteral("..."));
	if (withClearButton)
		editor.clearButton = addButton(QStringLiteral("X"));
	editor.container->setFocusProxy(editor.text);
	QLineEdit *text = editor.text;
	// Return finishes the edit right after this signal.
	QObject::connect(text, &QLineEdit::returnPressed, text,
			 [text]() { text->setProperty(returnPressedProperty, true); });
	return editor;
}

bool PathItemEditorCommits(QLineEdit *text)
{
	if (!text)
		return false;
	if (text->property(returnPressedProperty).toBool()) {
		// The mark covers one finished edit; left in place, it would block later commits too.
		text->setProperty(returnPressedProperty, QVariant());
		return false;
	}
	// The editor sits in the view's viewport.
	const QWidget *container = text->parentWidget();
	// The parents run from line edit to container, viewport and view. A break in that chain leaves
	// view null and gives false.
	const QWidget *viewport = container ? container->parentWidget() : nullptr;
	auto *view = qobject_cast<const QAbstractItemView *>(viewport ? viewport->parentWidget() : nullptr);
	const auto index = container ? container->property(editedIndexProperty).value<QPersistentModelIndex>()
				     : QPersistentModelIndex();
	// The view names this container for the cell only while the editor is still open there.
	return view && index.isValid() && view->indexWidget(index) == container;
}
