#pragma once

#include <QModelIndex>

class QLineEdit;
class QToolButton;
class QWidget;

// The editor of a path cell: a line edit named "text" (the focus proxy), a "..." browse button
// and, when asked for, an "X" clear button. The delegate connects them.
struct PathItemEditor {
	QWidget *container;
	QLineEdit *text;
	QToolButton *browseButton;
	QToolButton *clearButton; // null without one
};

// The editor remembers the cell it edits, for PathItemEditorCommits.
PathItemEditor CreatePathItemEditor(QWidget *parent, bool withClearButton, const QModelIndex &index = {});

// Whether a finished edit of the editor's line edit is the delegate's to commit. Not after
// Return: the view commits and closes the editor for that key itself, and a second commit from
// inside the first one (which may read a file under an event loop) would see the editor closed.
// Nor when the line edit loses its focus as the view closes the editor: it is no longer the view's.
bool PathItemEditorCommits(QLineEdit *text);
