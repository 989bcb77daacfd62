#pragma once

#include <QTranslator>

// Answers Qt's own translation requests (form texts, Qt's dialogs) from the plug-in hooks and
// the locale texts of the run.
class VYNTranslator : public QTranslator {
	Q_OBJECT

public:
	using QTranslator::QTranslator;

	bool isEmpty() const override;
	QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
			  int n = -1) const override;
};
