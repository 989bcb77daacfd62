/*
 * Turns the current locale's UTF-8 text, or the bare key when there is no current locale, into a
 * QString.
 */
#include "shell/locale-text.hpp"

#include "shell/app-locale.hpp"

QString LocaleText(const char *key)
{
	AppLocale *locale = AppLocale::Current();
	return QString::fromUtf8(locale ? locale->Lookup(key) : key);
}
