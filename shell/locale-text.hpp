#pragma once

#include <QString>

// The translated text of a locale key; the key itself when the locale has no entry.
QString LocaleText(const char *key);
