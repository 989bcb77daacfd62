#pragma once

#include <QTextEdit>

// A one-paragraph text input that grows with its text up to its document's height, keeps to a
// length limit and reports Return instead of inserting a line break.
class LineEditAutoResize : public QTextEdit {
	Q_OBJECT
	Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)

public:
	LineEditAutoResize();

	int maxLength() const { return m_maxLength; }
	// Does not trim the current text; the next change does.
	void setMaxLength(int length) { m_maxLength = length; }

	QString toPlainText() const { return QTextEdit::toPlainText(); }
	// Safe from any thread: the text is set on the widget's thread.
	void PostPlainText(const QString &text);

signals:
	void returnPressed();

private slots:
	void checkTextLength();
	void resizeVertically(const QSizeF &newSize);
	void SetPlainText(const QString &text);

protected:
	void keyPressEvent(QKeyEvent *event) override;

private:
	int m_maxLength = 32767;
};
