#pragma once

#include <QPlainTextEdit>

// A plain-text edit whose inserted rich text keeps runs of blanks, optionally in the system's
// fixed-width font.
class VYNPlainTextEdit : public QPlainTextEdit {
	Q_OBJECT

public:
	explicit VYNPlainTextEdit(QWidget *parent = nullptr, bool monospace = true);
	~VYNPlainTextEdit() override;
};
