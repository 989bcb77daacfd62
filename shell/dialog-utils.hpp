#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QEvent;
class QLabel;
class QLayout;
class QToolBar;
class QWidget;

// Deletes every widget and nested layout of a layout, then the layout itself.
void DeleteLayoutRecursively(QLayout *layout);

// Key tests of in-place rename editors: Escape cancels; focus-out, Tab, Backtab, Return and Enter commit.
bool LineEditCanceled(QEvent *event);
bool LineEditChanged(QEvent *event);

// Works on the combo box's own (standard item) model.
void SetComboItemEnabled(QComboBox *combo, int index, bool enabled);

// Sets the "themeID" property and makes the style sheet evaluate it anew.
void SetThemeID(QWidget *widget, const QString &themeID);

QString OpenDirectoryDialog(QWidget *parent, const QString &caption, const QString &startFolder);
QString SaveFileDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);
QString OpenFileDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);
QStringList OpenFilesDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);

// Shows at most `limit` characters followed by "...", the whole text in the tooltip.
void TruncateLabelText(QLabel *label, QString text, int limit);

// Re-applies property-dependent style rules to the buttons of a tool bar.
void RepolishToolBar(QToolBar *toolBar);
