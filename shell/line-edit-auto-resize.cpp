/*
 * Two signals drive the widget: each text change runs the length check, and each change of the
 * document's laid-out size sets a new maximum height. Keys pass a filter before QTextEdit sees
 * them, while pasted or programmatic text is cut only afterwards, by the length check.
 */
#include "line-edit-auto-resize.hpp"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextCursor>

LineEditAutoResize::LineEditAutoResize()
{
	connect(this, &QTextEdit::textChanged, this, &LineEditAutoResize::checkTextLength);
	connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
		&LineEditAutoResize::resizeVertically);
}

void LineEditAutoResize::checkTextLength()
{
	const QString text = QTextEdit::toPlainText();
	if (text.length() <= m_maxLength)
		return;

	// This emits textChanged and so re-enters this method; the text fits by then, so the nested
	// call returns at once. With a limit of 5, "abcdefg" becomes "abcde".
	setPlainText(text.left(m_maxLength));
	QTextCursor cursor = textCursor();
	// Replacing the text sends the cursor to the start, so it is put back at the end.
	cursor.setPosition(m_maxLength);
	setTextCursor(cursor);
}

void LineEditAutoResize::resizeVertically(const QSizeF &newSize)
{
	const QMargins margins = contentsMargins();
	setMaximumHeight(int(newSize.height() + margins.top() + margins.bottom()));
}

void LineEditAutoResize::keyPressEvent(QKeyEvent *event)
{
	// Shift alone does not count here. The keypad flag does, so keypad digits take this path and
	// are held to the limit by checkTextLength.
	if (event->modifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier)) {
		QTextEdit::keyPressEvent(event);
		return;
	}

	switch (event->key()) {
	case Qt::Key_Backspace:
	case Qt::Key_Delete:
	case Qt::Key_Left:
	case Qt::Key_Up:
	case Qt::Key_Right:
	case Qt::Key_Down:
	case Qt::Key_PageUp:
	case Qt::Key_PageDown:
		QTextEdit::keyPressEvent(event);
		break;
	case Qt::Key_Return:
		// Not typed: the owner sends the line, and the key goes on to the parent.
		event->ignore();
		emit returnPressed();
		break;
	default:
		// At the limit a plain key is dropped, unless a selection is there for it to replace.
		if (toPlainText().length() >= m_maxLength && event->modifiers() == Qt::NoModifier &&
		    !textCursor().hasSelection())
			event->ignore();
		else
			QTextEdit::keyPressEvent(event);
		break;
	}
}

void LineEditAutoResize::SetPlainText(const QString &text)
{
	setPlainText(text);
}

void LineEditAutoResize::PostPlainText(const QString &text)
{
	QMetaObject::invokeMethod(this, "SetPlainText", Qt::QueuedConnection, Q_ARG(QString, text));
}
