#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// One entry of an editable list, typed or (with Browse) picked from the files.
class EditableItemDialog : public QDialog {
	Q_OBJECT

public:
	EditableItemDialog(QWidget *parent, const QString &text, bool browse = true, const QString &filter = QString(),
			   const QString &defaultPath = QString());

	QString EnteredText() const;

private:
	void OnBrowse();

	QLineEdit *lineEdit;
	QString fileFilter;
	QString startFolder;
};
