/*
 * Prepares a text edit for log lines, styling inserted rich text and the font separately.
 */
#include "vyn-plain-text-edit.hpp"

#include <QFontDatabase>

VYNPlainTextEdit::VYNPlainTextEdit(QWidget *parent, bool monospace) : QPlainTextEdit(parent)
{
	// Applies only inside font tags, so VYNLogViewer::AddLine needs one around uncoloured lines
	// too.
	document()->setDefaultStyleSheet("font { white-space: pre; }");

	if (monospace) {
		const QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
		setStyleSheet(
		    QString("font-family: %1; font-size: %2pt;").arg(fixedFont.family()).arg(fixedFont.pointSize()));
	}
}

VYNPlainTextEdit::~VYNPlainTextEdit() = default;
