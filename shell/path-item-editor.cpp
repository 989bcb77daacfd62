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
	return editor;
}
