#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

// Drops blanks and tabs at both ends; other white space stays.
void TrimNameWhitespace(std::string &name);

// The modal one-line name prompt, with an optional check box below the line edit.
class NameDialog : public QDialog {
	Q_OBJECT

public:
	explicit NameDialog(QWidget *parent);

	// True when OK was pressed; the name is then trimmed. A maximum length of 0 gives the default.
	static bool PromptForName(QWidget *parent, const QString &title, const QString &text,
				  std::string &userTextInput, const QString &placeHolder = QString(),
				  unsigned int maxSize = 0);

	static bool PromptForNameWithOption(QWidget *parent, const QString &title, const QString &text,
					    std::string &userTextInput, const QString &optionLabel, bool &optionChecked,
					    const QString &placeHolder = QString());

protected:
	// Keeps the dialog wide enough for its title.
	void changeEvent(QEvent *event) override;

private:
	QLabel *label;
	QLineEdit *userText;
	QCheckBox *checkBox;
};
