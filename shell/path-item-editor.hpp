#pragma once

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

PathItemEditor CreatePathItemEditor(QWidget *parent, bool withClearButton);
