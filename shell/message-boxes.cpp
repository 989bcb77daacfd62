/*
 * Builds modal message boxes on the stack, fits each to its title once its buttons are added, and
 * blocks in exec() until it is closed. Information, warning and critical notices share one helper
 * with a single OK button, while a question offers the buttons in its mask and returns the one
 * chosen.
 */
#include "shell/message-boxes.hpp"

#include "shell/locale-text.hpp"
#include "shell/message-box-title-fit.hpp"

#include <QPushButton>

#include <cstdarg>
#include <cstdio>

void ErrorBox(QWidget *parent, const char *format, ...)
{
	char buffer[4096];
	va_list args;
	va_start(args, format);
	// Longer messages are cut to 4095 bytes plus the terminator.
	vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);

	QMessageBox box(QMessageBox::Critical, "Error", QString::fromUtf8(buffer), QMessageBox::Ok, parent);
	MessageBoxTitleFit::Fit(&box);
	box.exec();
}

QMessageBox::StandardButton QuestionBox(QWidget *parent, const QString &title, const QString &text,
					QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
	struct ButtonText {
		QMessageBox::StandardButton button;
		const char *key;
	};
	// Walked in this order, so the buttons are always added the same way whatever the mask.
	static const ButtonText table[] = {
	    {QMessageBox::Ok, "OK"},         {QMessageBox::Open, "Open"},   {QMessageBox::Save, "Save"},
	    {QMessageBox::Cancel, "Cancel"}, {QMessageBox::Close, "Close"}, {QMessageBox::Discard, "Discard"},
	    {QMessageBox::Apply, "Apply"},   {QMessageBox::Reset, "Reset"}, {QMessageBox::Yes, "Yes"},
	    {QMessageBox::No, "No"},         {QMessageBox::Abort, "Abort"}, {QMessageBox::Retry, "Retry"},
	    {QMessageBox::Ignore, "Ignore"},
	};

	QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
	for (const ButtonText &entry : table) {
		// Only the label is replaced; the button keeps its standard identity, which the return
		// value below relies on.
		if (buttons.testFlag(entry.button))
			box.addButton(entry.button)->setText(LocaleText(entry.key));
	}
	if (defaultButton != QMessageBox::NoButton) {
		// A default that is not among the added buttons is ignored.
		if (box.button(defaultButton))
			box.setDefaultButton(defaultButton);
	}

	MessageBoxTitleFit::Fit(&box);
	box.exec();
	return box.standardButton(box.clickedButton());
}

static void OkBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
		  bool richText = false)
{
	QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
	// Without the flag the box keeps Qt's automatic format, which still shows text that looks like
	// rich text as such.
	if (richText)
		box.setTextFormat(Qt::RichText);
	// As the only button, it is also what Escape triggers.
	box.addButton(LocaleText("OK"), QMessageBox::AcceptRole);
	MessageBoxTitleFit::Fit(&box);
	box.exec();
}

void InformationBox(QWidget *parent, const QString &title, const QString &text)
{
	OkBox(parent, QMessageBox::Information, title, text);
}

void WarningBox(QWidget *parent, const QString &title, const QString &text, bool enableRichText)
{
	OkBox(parent, QMessageBox::Warning, title, text, enableRichText);
}

void CriticalBox(QWidget *parent, const QString &title, const QString &text)
{
	OkBox(parent, QMessageBox::Critical, title, text);
}
