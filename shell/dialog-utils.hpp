#pragma once

#include <QString>
#include <Qt>
#include <QStringList>

class QComboBox;
class QEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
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

// An empty start opens the dialogs in the user's home folder.
QString DialogStart(const QString &start);
QString OpenDirectoryDialog(QWidget *parent, const QString &caption, const QString &startFolder);
QString SaveFileDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);
QString OpenFileDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);
QStringList OpenFilesDialog(QWidget *parent, const QString &caption, const QString &startPath, const QString &filter);

// Shows at most `limit` characters followed by "...", the whole text in the tooltip.
void TruncateLabelText(QLabel *label, QString text, int limit);

// Sizes a dialog that is about to be shown and places it centred on its parent's window (on the
// parent's screen when it has none), instead of where the window system would put it.
void CenterOnParentWindow(QWidget *dialog);

// Sets one edge (top or bottom) of a layout's contents margins, keeping the others.
void SetLayoutEdgeMargin(QLayout *layout, Qt::Edge edge, int value);

// A form caption followed by the help picture that suits the current theme, for a label with a
// tool tip.
QString HelpLabelText(const char *key);

// The Show/Hide button of a secret field: reveals or masks the field and names the next step.
void ToggleMaskedField(QLineEdit *field, QPushButton *button);

// Re-applies property-dependent style rules to the buttons of a tool bar.
void RepolishToolBar(QToolBar *toolBar);
// A tool button takes its action's icon again whenever the action changes, dropping the icon the
// theme gave it (with its disabled picture); this re-applies the theme's after every change.
void KeepToolBarThemeIcons(QToolBar *toolBar);
