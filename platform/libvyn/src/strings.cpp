/*
 * Gives C callers string comparison, splitting of text into a list, and a growable string buffer.
 * The exported comparisons only choose length and case handling for two shared loops. Appending,
 * plain or formatted, goes through reserve, which keeps room for a terminator that len does not
 * count. A dstr must be initialised or zeroed before its first use, because growing and freeing
 * read its fields.
 */
#include "util/bmem.h"
#include "util/dstr.h"
#include "util/strref.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

int lowerAscii(unsigned char c)
{
	// Bytes outside A to Z pass unchanged whatever the locale, so UTF-8 sequences compare byte by
	// byte.
	return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int compareBytes(const char *a, const char *b, size_t n, bool ignoreCase)
{
	// Null sorts before any string, even an empty one, and equals only null.
	if (!a || !b)
		return a == b ? 0 : (a ? 1 : -1);
	for (size_t i = 0; i < n; i++) {
		int ca = static_cast<unsigned char>(a[i]);
		int cb = static_cast<unsigned char>(b[i]);
		if (ignoreCase) {
			ca = lowerAscii(static_cast<unsigned char>(ca));
			cb = lowerAscii(static_cast<unsigned char>(cb));
		}
		if (ca != cb)
			return ca < cb ? -1 : 1;
		// Both bytes are equal here, so a zero ends both strings. astrcmpi passes SIZE_MAX and
		// relies on this stop.
		if (!ca)
			break;
	}
	return 0;
}

int compareRef(const strref *ref, const char *text, bool ignoreCase)
{
	// A reference without an array counts as null, while one with an array and length 0 equals "".
	const bool refEmpty = !ref || !ref->array;
	if (refEmpty || !text)
		return refEmpty == !text ? 0 : (refEmpty ? -1 : 1);
	for (size_t i = 0; i < ref->len; i++) {
		int ca = static_cast<unsigned char>(ref->array[i]);
		int cb = static_cast<unsigned char>(text[i]);
		if (!cb)
			return 1;
		if (ignoreCase) {
			ca = lowerAscii(static_cast<unsigned char>(ca));
			cb = lowerAscii(static_cast<unsigned char>(cb));
		}
		if (ca != cb)
			return ca < cb ? -1 : 1;
	}
	// The whole reference matched, so leftover text makes it the shorter one: "ab" against "abc"
	// gives -1.
	return text[ref->len] ? -1 : 0;
}

void reserve(dstr *str, size_t needed)
{
	if (needed + 1 <= str->capacity)
		return;
	// Doubling keeps repeated appends cheap. With capacity 16 and 40 bytes needed, it goes to 32,
	// then 64, since 41 must fit.
	size_t capacity = str->capacity ? str->capacity * 2 : 16;
	while (capacity < needed + 1)
		capacity *= 2;
	str->array = static_cast<char *>(brealloc(str->array, capacity));
	str->capacity = capacity;
}

} // namespace

extern "C" {

int astrcmpi(const char *a, const char *b)
{
	return compareBytes(a, b, SIZE_MAX, true);
}

int astrcmp_n(const char *a, const char *b, size_t n)
{
	return compareBytes(a, b, n, false);
}

int strref_cmp(const struct strref *ref, const char *text)
{
	return compareRef(ref, text, false);
}

int strref_cmpi(const struct strref *ref, const char *text)
{
	return compareRef(ref, text, true);
}

char **strlist_split(const char *text, char separator, bool include_empty)
{
	std::vector<std::string_view> parts;
	if (text) {
		std::string_view rest(text);
		for (;;) {
			const size_t at = rest.find(separator);
			// On the last round at is npos, and substr then takes all that is left. "a,,b" gives
			// "a", "", "b" with include_empty, else "a", "b".
			const std::string_view part = rest.substr(0, at);
			if (include_empty || !part.empty())
				parts.push_back(part);
			if (at == std::string_view::npos)
				break;
			rest.remove_prefix(at + 1);
		}
	}

	// Pointer table first, then the texts, all in one block.
	size_t size = (parts.size() + 1) * sizeof(char *);
	for (std::string_view part : parts)
		size += part.size() + 1;
	char **list = static_cast<char **>(bmalloc(size));
	// The texts start right after the table's closing null, so the single bfree in strlist_free
	// releases everything.
	char *out = reinterpret_cast<char *>(list + parts.size() + 1);
	for (size_t i = 0; i < parts.size(); i++) {
		list[i] = out;
		std::memcpy(out, parts[i].data(), parts[i].size());
		out[parts[i].size()] = 0;
		out += parts[i].size() + 1;
	}
	list[parts.size()] = nullptr;
	return list;
}

void strlist_free(char **list)
{
	bfree(list);
}

void dstr_init(struct dstr *str)
{
	if (!str)
		return;
	str->array = nullptr;
	str->len = 0;
	str->capacity = 0;
}

void dstr_free(struct dstr *str)
{
	if (!str)
		return;
	bfree(str->array);
	dstr_init(str);
}

void dstr_ncat(struct dstr *str, const char *text, size_t len)
{
	if (!str || !text || !len)
		return;
	reserve(str, str->len + len);
	std::memcpy(str->array + str->len, text, len);
	str->len += len;
	str->array[str->len] = 0;
}

void dstr_cat(struct dstr *str, const char *text)
{
	if (text)
		dstr_ncat(str, text, std::strlen(text));
}

void dstr_copy(struct dstr *str, const char *text)
{
	if (!str)
		return;
	if (!text || !*text) {
		// Copying nothing releases the buffer, leaving array null rather than "".
		dstr_free(str);
		return;
	}
	str->len = 0;
	dstr_cat(str, text);
}

static void dstr_vcatf(struct dstr *str, const char *format, va_list args)
{
	// The measuring pass uses up its argument list, so it works on a copy and leaves args for the
	// writing pass.
	va_list copy;
	va_copy(copy, args);
	const int n = std::vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	if (n <= 0)
		return;
	reserve(str, str->len + size_t(n));
	std::vsnprintf(str->array + str->len, size_t(n) + 1, format, args);
	str->len += size_t(n);
}

void dstr_vprintf(struct dstr *str, const char *format, va_list args)
{
	if (!str || !format)
		return;
	str->len = 0;
	// dstr_vcatf returns early when the result is empty or formatting fails, so the old text must
	// be cut off first.
	if (str->array)
		str->array[0] = 0;
	dstr_vcatf(str, format, args);
}

void dstr_printf(struct dstr *str, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	dstr_vprintf(str, format, args);
	va_end(args);
}

void dstr_catf(struct dstr *str, const char *format, ...)
{
	if (!str || !format)
		return;
	va_list args;
	va_start(args, format);
	dstr_vcatf(str, format, args);
	va_end(args);
}
}
