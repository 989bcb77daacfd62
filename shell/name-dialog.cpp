/*
 * Asks the user for one line of text in a modal dialog and hands back the trimmed result. Both
 * static prompts build a dialog on the stack, fill the widgets that the constructor made, run
 * exec() and write to the caller's references only after OK, so Cancel leaves them untouched. A
 * blank entry confirmed with OK comes back as true with an empty name.
 */
#include "shell/name-dialog.hpp"

#include "shell/message-box-title-fit.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

static constexpr int kDefaultMaxLength = 170;
static constexpr int kWidth = 555;

void TrimNameWhitespace(std::string &name)
{
	auto isBlank = [](char c) { return c == ' ' || c == '\t'; };

	// For an all-blank name end drops to 0 and start stays there, so the result is empty. For " a
	// b\t" end stops at 4 and start at 1, which leaves "a b".
	size_t end = name.size();
	while (end > 0 && isBlank(name[end - 1]))
		end--;
	size_t start = 0;
	while (start < end && isBlank(name[start]))
		start++;
	name = name.substr(start, end - start);
}

NameDialog::NameDialog(QWidget *parent) : QDialog(parent)
{
	// Hotkeys keep working while the prompt is open.
	VYNEventFilter *shortcutFilter = CreateShortcutFilter();
	// As a child of the dialog the filter is deleted with it.
	shortcutFilter->setParent(this);
	installEventFilter(shortcutFilter);

	setModal(true);
	setWindowModality(Qt::WindowModal);
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	setFixedWidth(kWidth);
	setMinimumHeight(100);

	auto *layout = new QVBoxLayout(this);

	label = new QLabel("Set Text", this);
	layout->addWidget(label);

	userText = new QLineEdit(this);
	layout->addWidget(userText);

	checkBox = new QCheckBox(this);
	layout->addWidget(checkBox);

	auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
	buttons->setCenterButtons(true);
	layout->addWidget(buttons);
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void NameDialog::changeEvent(QEvent *event)
{
	// With a TitleWidth of 700 the dialog becomes 700 wide, with 400 it gets kWidth.
	if (event->type() == QEvent::WindowTitleChange)
		setFixedWidth(qMax(kWidth, MessageBoxTitleFit::TitleWidth(this)));
	QDialog::changeEvent(event);
}

bool NameDialog::PromptForName(QWidget *parent, const QString &title, const QString &text, std::string &userTextInput,
			       const QString &placeHolder, unsigned int maxSize)
{
	NameDialog dialog(parent);
	dialog.setWindowTitle(title);
	dialog.checkBox->setHidden(true);
	dialog.label->setText(text);

	// Lengths from 1 to 32767 are taken as given, while a larger one gives the default of 170, as
	// 0 does. The limit comes before setText, so a longer placeHolder is cut to it.
	dialog.userText->setMaxLength(maxSize >= 1 && maxSize <= 32767 ? int(maxSize) : kDefaultMaxLength);
	dialog.userText->setText(placeHolder);
	dialog.userText->selectAll();

	if (dialog.exec() != QDialog::Accepted)
		return false;

	userTextInput = dialog.userText->text().toStdString();
	TrimNameWhitespace(userTextInput);
	return true;
}

bool NameDialog::PromptForNameWithOption(QWidget *parent, const QString &title, const QString &text,
					 std::string &userTextInput, const QString &optionLabel, bool &optionChecked,
					 const QString &placeHolder)
{
	NameDialog dialog(parent);
	dialog.setWindowTitle(title);
	dialog.label->setText(text);
	dialog.userText->setMaxLength(kDefaultMaxLength);
	dialog.userText->setText(placeHolder);
	dialog.checkBox->setText(optionLabel);
	// optionChecked sets the initial state here and receives the final one only after OK.
	dialog.checkBox->setChecked(optionChecked);

	if (dialog.exec() != QDialog::Accepted)
		return false;

	userTextInput = dialog.userText->text().toStdString();
	TrimNameWhitespace(userTextInput);
	optionChecked = dialog.checkBox->isChecked();
	return true;
}
