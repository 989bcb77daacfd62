#include "shell/vyn-translator.hpp"

#include "shell/app-locale.hpp"

#include <string>

bool VYNTranslator::isEmpty() const
{
	return false;
}

QString VYNTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
	// Form texts are locale keys; Qt's own texts are looked up with their blanks removed.
	std::string key;
	for (const char *c = sourceText; c && *c; c++) {
		if (*c != ' ')
			key += *c;
	}

	const char *text = nullptr;
	bool found = false;
	if (AppLocale *locale = AppLocale::Current()) {
		for (AppLocale::TranslateFunc hook : locale->TranslationHooks()) {
			if (hook(key.c_str(), &text)) {
				found = true;
				break;
			}
		}
		if (!found)
			found = locale->Find(key.c_str(), &text);
	}

	return found && text ? QString::fromUtf8(text) : QString::fromUtf8(sourceText);
}
