#include "shell/path-item-editor.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

PathItemEditor CreatePathItemEditor(QWidget *parent, bool withClearButton)
{
	PathItemEditor editor{new QWidget(parent), nullptr, nullptr, nullptr};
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
	editor.browseButton = new QToolButton(editor.container);
	editor.browseButton->setText(QStringLiteral("..."));
	editor.browseButton->setSizePolicy(buttonPolicy);
	layout->addWidget(editor.browseButton);

	if (withClearButton) {
		editor.clearButton = new QToolButton(editor.container);
		editor.clearButton->setText(QStringLiteral("X"));
		editor.clearButton->setSizePolicy(buttonPolicy);
		layout->addWidget(editor.clearButton);
	}
	editor.container->setFocusProxy(editor.text);
	return editor;
}
