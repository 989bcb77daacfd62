/*
 * Converts between UTF-8 and wide characters, and builds file names from a format string. The
 * converters work one code point at a time through decodeUtf8 and encodeUtf8, which hold the rules
 * of the encoding. A file name uses one Clock and one video description taken at the start, so its
 * specifiers all agree on the moment; the format is then walked once, with expand replacing the
 * specifiers it knows.
 */
#include "util/platform.h"

#include "util/bmem.h"
#include "standin-internal.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace standin {

// Decoded by hand: the user's locale must not change how names are read.
bool decodeUtf8(const unsigned char *&p, const unsigned char *end, char32_t &out)
{
	// The caller must make sure that p is before end. On failure p stays where it was; on success
	// it moves past the whole sequence.
	const unsigned char c = *p;
	int extra;
	char32_t value;
	if (c < 0x80) {
		out = c;
		p++;
		return true;
	} else if ((c & 0xE0) == 0xC0) {
		extra = 1;
		value = c & 0x1F;
	} else if ((c & 0xF0) == 0xE0) {
		extra = 2;
		value = c & 0x0F;
	} else if ((c & 0xF8) == 0xF0) {
		extra = 3;
		value = c & 0x07;
	} else {
		return false;
	}
	// The lead byte and its extra bytes must all lie before end: a three-byte lead with two bytes
	// left gives 2 <= 2 and fails.
	if (end - p <= extra)
		return false;
	for (int i = 1; i <= extra; i++) {
		if ((p[i] & 0xC0) != 0x80)
			return false;
		value = (value << 6) | (p[i] & 0x3F);
	}
	static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
	// Refuses overlong forms, surrogates and values past U+10FFFF. The bytes C0 AF decode to 0x2F,
	// below the two-byte minimum of 0x80, so they do not pass as a slash.
	if (value < minimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
		return false;
	p += extra + 1;
	out = value;
	return true;
}

// Writes one to four bytes without a terminating zero and returns how many, so out needs room for
// four. The range of c is left to the caller. U+20AC gives E2 82 AC.
size_t encodeUtf8(char32_t c, char *out)
{
	if (c < 0x80) {
		out[0] = char(c);
		return 1;
	}
	if (c < 0x800) {
		out[0] = char(0xC0 | (c >> 6));
		out[1] = char(0x80 | (c & 0x3F));
		return 2;
	}
	if (c < 0x10000) {
		out[0] = char(0xE0 | (c >> 12));
		out[1] = char(0x80 | ((c >> 6) & 0x3F));
		out[2] = char(0x80 | (c & 0x3F));
		return 3;
	}
	out[0] = char(0xF0 | (c >> 18));
	out[1] = char(0x80 | ((c >> 12) & 0x3F));
	out[2] = char(0x80 | ((c >> 6) & 0x3F));
	out[3] = char(0x80 | (c & 0x3F));
	return 4;
}

} // namespace standin

namespace {

const char *const weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
			      "July",    "August",   "September", "October", "November", "December"};

std::string twoDigits(int value)
{
	char text[16];
	std::snprintf(text, sizeof(text), "%02d", value);
	return text;
}

// 60/1 gives "60", 30000/1001 gives "29.97", and a zero denominator gives "0" without dividing.
std::string fpsText(uint32_t num, uint32_t den)
{
	if (!den)
		return "0";
	if (num % den == 0)
		return std::to_string(num / den);
	char text[32];
	std::snprintf(text, sizeof(text), "%.2f", double(num) / double(den));
	// %.2f uses "." only in the C locale, which the engine never changes; make sure anyway.
	for (char *c = text; *c; c++)
		if (*c == ',')
			*c = '.';
	return text;
}

struct Clock {
	tm local{};
	time_t epoch = 0;
	int offset = 0; // seconds east of UTC
	std::string zone;
};

Clock currentClock()
{
	Clock clock;
	if (standin::wallTime(clock.epoch, clock.offset)) {
		// Adding the offset first lets gmtime_r produce the local fields without using the
		// machine's time zone.
		const time_t shifted = clock.epoch + clock.offset;
		gmtime_r(&shifted, &clock.local);
		// The sign is printed apart, so the division works on the absolute value: -12600 seconds
		// is 210 minutes, which gives "UTC-0330".
		const int minutes = (clock.offset < 0 ? -clock.offset : clock.offset) / 60;
		char zone[16];
		std::snprintf(zone, sizeof(zone), "UTC%c%02d%02d", clock.offset < 0 ? '-' : '+', minutes / 60,
			      minutes % 60);
		clock.zone = clock.offset ? zone : "UTC";
	} else {
		clock.epoch = time(nullptr);
		localtime_r(&clock.epoch, &clock.local);
		clock.offset = int(clock.local.tm_gmtoff);
		clock.zone = clock.local.tm_zone ? clock.local.tm_zone : "";
	}
	return clock;
}

// One specifier at text (which starts after the "%"); false when it is not one.
bool expand(const char *&text, const Clock &c, const standin::VideoNameInfo &video, std::string &out)
{
	const tm &t = c.local;
	const auto take = [&text](const char *word) {
		const size_t n = std::strlen(word);
		if (std::strncmp(text, word, n) != 0)
			return false;
		text += n;
		return true;
	};

	// Whole words are tried before single letters; otherwise "%MM" would be read as "%M", the
	// minutes, followed by a plain M. take moves text only on a match, so a failed try leaves it
	// in place for the next.
	if (take("CCYY")) {
		out += std::to_string(t.tm_year + 1900);
	} else if (take("YY")) {
		out += twoDigits((t.tm_year + 1900) % 100);
	} else if (take("MM")) {
		out += twoDigits(t.tm_mon + 1);
	} else if (take("DD")) {
		out += twoDigits(t.tm_mday);
	} else if (take("hh")) {
		out += twoDigits(t.tm_hour);
	} else if (take("mm")) {
		out += twoDigits(t.tm_min);
	} else if (take("ss")) {
		out += twoDigits(t.tm_sec);
	} else if (take("FPS")) {
		out += fpsText(video.fpsNum, video.fpsDen);
	} else if (take("CRES")) {
		out += std::to_string(video.baseWidth) + "x" + std::to_string(video.baseHeight);
	} else if (take("ORES")) {
		out += std::to_string(video.outputWidth) + "x" + std::to_string(video.outputHeight);
	} else if (take("VF")) {
		out += video.format;
	} else if (take("%")) {
		out += '%';
	} else {
		// The strftime letters, spelt out here so that names and numbers never follow the
		// user's locale.
		const char letter = *text;
		// Hours 0 and 12 both show as 12, and 13 shows as 01.
		const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
		switch (letter) {
		case 'a':
			out += std::string(weekdays[t.tm_wday], 3);
			break;
		case 'A':
			out += weekdays[t.tm_wday];
			break;
		case 'b':
			out += std::string(months[t.tm_mon], 3);
			break;
		case 'B':
			out += months[t.tm_mon];
			break;
		case 'd':
			out += twoDigits(t.tm_mday);
			break;
		case 'H':
			out += twoDigits(t.tm_hour);
			break;
		case 'I':
			out += twoDigits(hour12);
			break;
		case 'm':
			out += twoDigits(t.tm_mon + 1);
			break;
		case 'M':
			out += twoDigits(t.tm_min);
			break;
		case 'p':
			out += t.tm_hour < 12 ? "AM" : "PM";
			break;
		case 's':
			out += std::to_string((long long)c.epoch);
			break;
		case 'S':
			out += twoDigits(t.tm_sec);
			break;
		case 'y':
			out += twoDigits((t.tm_year + 1900) % 100);
			break;
		case 'Y':
			out += std::to_string(t.tm_year + 1900);
			break;
		case 'z': {
			const int minutes = (c.offset < 0 ? -c.offset : c.offset) / 60;
			char zone[16];
			std::snprintf(zone, sizeof(zone), "%c%02d%02d", c.offset < 0 ? '-' : '+', minutes / 60,
				      minutes % 60);
			out += zone;
			break;
		}
		case 'Z':
			out += c.zone;
			break;
		default:
			// Also reached at the end of the format, so a lone final "%" does not step past the
			// terminating zero.
			return false;
		}
		text++;
	}
	return true;
}

} // namespace

extern "C" {

size_t os_utf8_to_wcs(const char *text, size_t len, wchar_t *out, size_t out_len)
{
	if (!text)
		return 0;
	if (!len)
		len = std::strlen(text);
	const auto *p = reinterpret_cast<const unsigned char *>(text);
	const auto *end = p + len;
	size_t count = 0;
	while (p < end) {
		char32_t c;
		if (!standin::decodeUtf8(p, end, c))
			return 0;
		if (out) {
			// Keeps one place for the terminating zero: out_len 4 takes at most 3 characters.
			// Without out this check is skipped and the full count comes back, which tells the
			// caller the size needed.
			if (count + 1 >= out_len)
				break;
			out[count] = wchar_t(c);
		}
		count++;
	}
	if (out && out_len)
		out[count < out_len ? count : out_len - 1] = 0;
	return count;
}

size_t os_wcs_to_utf8(const wchar_t *text, size_t len, char *out, size_t out_len)
{
	if (!text)
		return 0;
	if (!len)
		len = std::wcslen(text);
	size_t count = 0;
	for (size_t i = 0; i < len; i++) {
		const char32_t c = char32_t(text[i]);
		if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
			return 0;
		char bytes[4];
		const size_t n = standin::encodeUtf8(c, bytes);
		if (out) {
			// The whole character and the terminating zero must fit, so cutting the text short
			// does not split a UTF-8 sequence.
			if (count + n + 1 > out_len)
				break;
			std::memcpy(out + count, bytes, n);
		}
		count += n;
	}
	if (out && out_len)
		out[count < out_len ? count : out_len - 1] = 0;
	return count;
}

char *os_generate_formatted_filename(const char *extension, bool allow_spaces, const char *format)
{
	if (!format)
		return nullptr;
	const Clock clock = currentClock();
	const standin::VideoNameInfo video = standin::currentVideoNameInfo();

	std::string name;
	for (const char *p = format; *p;) {
		if (*p == '%') {
			const char *at = p + 1;
			// An unknown specifier is not an error: p stays on the "%", which is then copied like
			// any other character, so "%q" stays "%q".
			if (expand(at, clock, video, name)) {
				p = at;
				continue;
			}
		}
		name += *p++;
	}
	// Done once the name is complete, so spaces from inserted values are replaced too, but before
	// the extension is added, which keeps its own.
	if (!allow_spaces)
		for (char &c : name)
			if (c == ' ')
				c = '_';
	if (extension && *extension)
		name += std::string(".") + extension;
	return bstrdup(name.c_str());
}
}
