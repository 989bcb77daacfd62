#include "locale-text.hpp"

QString LocaleText(const char *key)
{
	return QString::fromUtf8(key);
}
