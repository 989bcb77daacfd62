#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Start-up and configuration-file failures: a critical box titled "Error" with Qt's own OK button.
void ErrorBox(QWidget *parent, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// The modal boxes every window uses. Title and text come translated; the button texts are looked
// up in the locale here.
QMessageBox::StandardButton QuestionBox(QWidget *parent, const QString &title, const QString &text,
					QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
					QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
void InformationBox(QWidget *parent, const QString &title, const QString &text);
void WarningBox(QWidget *parent, const QString &title, const QString &text, bool enableRichText = false);
void CriticalBox(QWidget *parent, const QString &title, const QString &text);
