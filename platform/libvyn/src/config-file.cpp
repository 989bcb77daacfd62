/*
 * Holds settings as text under section and key names, in two layers: user values, which come from
 * the file and the plain setters, and defaults, which only the default setters fill and which are
 * not saved. Getters look in the user layer first, then in the defaults, and convert the text to
 * the wanted type on each read. Once a config is open, its mutex guards both layers. Saving turns
 * the user layer back into text and hands it to standin::writeFileSafe.
 */
#include "util/config-file.h"

#include "util/base.h"
#include "standin-internal.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

struct Item {
	std::string name;
	std::string value;
};

struct Section {
	std::string name;
	// Items are held by pointer so that a value handed out stays put while others are added.
	std::vector<std::unique_ptr<Item>> items;
};

using Sections = std::vector<std::unique_ptr<Section>>;

// Names are compared exactly, case included, and must not be null. The returned pointer survives
// later additions, because the list holds its sections by pointer.
Section *findSection(Sections &sections, const char *name, bool create)
{
	for (auto &section : sections)
		if (section->name == name)
			return section.get();
	if (!create)
		return nullptr;
	sections.push_back(std::make_unique<Section>());
	sections.back()->name = name;
	return sections.back().get();
}

Item *findItem(Sections &sections, const char *section, const char *name)
{
	Section *s = findSection(sections, section, false);
	if (!s)
		return nullptr;
	for (auto &item : s->items)
		if (item->name == name)
			return item.get();
	return nullptr;
}

// Setting an existing key keeps its place in the section but replaces its text, which ends the
// life of a pointer handed out for the old value.
void setItem(Sections &sections, const char *section, const char *name, std::string value)
{
	Section *s = findSection(sections, section, true);
	for (auto &item : s->items)
		if (item->name == name) {
			item->value = std::move(value);
			return;
		}
	s->items.push_back(std::make_unique<Item>(Item{name, std::move(value)}));
}

// These characters would not survive the file format: key "a=b" with value 1 would be written as
// "a=b=1" and read back as key "a" with value "b=1". A null name is refused without a warning.
bool nameUsable(const char *text, const char *what)
{
	if (!text)
		return false;
	if (std::strpbrk(text, "=[]\r\n")) {
		blog(LOG_WARNING, "[standin] config: refused %s '%s': it holds '=', '[', ']' or a line break", what,
		     text);
		return false;
	}
	return true;
}

// A line break would cut the value short on the next load and make a separate line of the rest.
// Each break character becomes one blank, so "a\r\nb" turns into a and b with two blanks between.
// A null value becomes an empty one.
std::string cleanValue(const char *section, const char *name, const char *value)
{
	std::string text = value ? value : "";
	bool replaced = false;
	for (char &c : text)
		if (c == '\n' || c == '\r') {
			c = ' ';
			replaced = true;
		}
	if (replaced)
		blog(LOG_WARNING, "[standin] config: line break in the value of [%s] %s replaced by blanks", section,
		     name);
	return text;
}

std::string trim(const std::string &text)
{
	const size_t first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return {};
	const size_t last = text.find_last_not_of(" \t");
	return text.substr(first, last - first + 1);
}

// std::to_chars ignores the locale, so a double is written with a point everywhere, and in the
// shortest form that reads back as the same value. It adds no terminating NUL, hence the string
// built from the two pointers.
template <typename T> std::string numberText(T value)
{
	char buffer[64];
	const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
	return std::string(buffer, result.ptr);
}

// The result stays 0 when there is no text, no number at its start, or a number out of range for
// T. Text behind the number is ignored: "12abc" gives 12. A negative text read as unsigned gives
// 0.
template <typename T> T parseNumber(const char *text)
{
	T value{};
	if (!text)
		return value;
	// std::from_chars skips no blanks itself, and values keep those written after the "=".
	while (*text == ' ' || *text == '\t')
		text++;
	if constexpr (std::is_unsigned_v<T>) {
		if (*text == '+')
			text++;
	}
	std::from_chars(text, text + std::strlen(text), value);
	return value;
}

} // namespace

// The user layer is what load fills and text writes out; defaults stay apart so that a save does
// not turn them into user values.
struct config_data {
	std::mutex mutex;
	std::string path;
	Sections user;
	Sections defaults;

	// Takes no lock, as config_open calls it before anyone else has the config. Comments and lines
	// that are no key are dropped, so the next save writes the file without them. Sections of the
	// same name are merged, and the last of several equal keys wins.
	bool load(const std::string &text)
	{
		std::istringstream in(text);
		std::string line;
		Section *current = nullptr;
		bool first = true;
		while (std::getline(in, line)) {
			// With a byte order mark left in place, a header on the first line would not start
			// with "[" and its section would be lost.
			if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
				line.erase(0, 3);
			first = false;
			// std::getline leaves the CR of a CR LF ending, which would otherwise become part of
			// the value.
			if (!line.empty() && line.back() == '\r')
				line.pop_back();
			const std::string t = trim(line);
			if (t.empty() || t[0] == ';' || t[0] == '#')
				continue;
			if (t[0] == '[') {
				// A header without "]" clears the current section, so the keys below it are
				// skipped rather than added to the section before.
				const size_t end = t.find(']');
				current = end == std::string::npos
					      ? nullptr
					      : findSection(user, t.substr(1, end - 1).c_str(), true);
				continue;
			}
			const size_t eq = t.find('=');
			if (!current || eq == std::string::npos)
				continue;
			// Only the key is trimmed: "  name = x" gives key "name" and value " x".
			const std::string key = trim(t.substr(0, eq));
			if (key.empty())
				continue;
			// The value is kept as written after the "=", blanks included.
			std::string value = line.substr(line.find('=') + 1);
			setItem(user, current->name.c_str(), key.c_str(), std::move(value));
		}
		return true;
	}

	// The caller must hold the mutex. Sections without items, such as those emptied by
	// config_remove_value, are not written.
	std::string text()
	{
		std::string out;
		for (const auto &section : user) {
			if (section->items.empty())
				continue;
			if (!out.empty())
				out += "\n";
			out += "[" + section->name + "]\n";
			for (const auto &item : section->items)
				out += item->name + "=" + item->value + "\n";
		}
		return out;
	}
};

namespace {

// A null config or an unusable name leaves the config unchanged; the caller gets no result to
// tell.
void setUser(config_t *config, const char *section, const char *name, std::string value)
{
	if (!config || !nameUsable(section, "section") || !nameUsable(name, "key"))
		return;
	std::lock_guard lock(config->mutex);
	setItem(config->user, section, name, std::move(value));
}

void setDefault(config_t *config, const char *section, const char *name, std::string value)
{
	if (!config || !nameUsable(section, "section") || !nameUsable(name, "key"))
		return;
	std::lock_guard lock(config->mutex);
	setItem(config->defaults, section, name, std::move(value));
}

// Caller holds the lock.
const char *lookup(config_t *config, const char *section, const char *name)
{
	// The pointer returned below belongs to the item: it lasts until that value is set again or
	// removed, or the config is closed.
	if (!section || !name)
		return nullptr;
	if (Item *item = findItem(config->user, section, name))
		return item->value.c_str();
	if (Item *item = findItem(config->defaults, section, name))
		return item->value.c_str();
	return nullptr;
}

int save(config_t *config, const char *tempExt, const char *backupExt)
{
	if (!config)
		return CONFIG_ERROR;
	std::string path;
	{
		// The lock covers only the copy of the path. produce locks the same mutex, which is not
		// recursive, so it must be free again before the write.
		std::lock_guard lock(config->mutex);
		path = config->path;
	}
	const auto produce = [config] {
		std::lock_guard lock(config->mutex);
		return config->text();
	};
	if (!standin::writeFileSafe(path, produce, tempExt, backupExt)) {
		// The caller reads the cause from errno once this returns.
		const int cause = errno;
		blog(LOG_WARNING, "[standin] config: could not save '%s'", path.c_str());
		// Logging may have changed errno in the meantime.
		errno = cause;
		return CONFIG_ERROR;
	}
	return CONFIG_SUCCESS;
}

} // namespace

extern "C" {

// On failure *config is null, provided config itself is not. On success the caller owns the config
// and ends it with config_close.
int config_open(config_t **config, const char *path, enum config_open_type open_type)
{
	if (!config)
		return CONFIG_ERROR;
	*config = nullptr;
	if (!path || !*path)
		return CONFIG_ERROR;

	auto data = std::make_unique<config_data>();
	data->path = path;
	struct stat st;
	if (::stat(path, &st) != 0) {
		// With CONFIG_OPEN_ALWAYS a missing file gives an empty config; nothing is written to the
		// path until a save.
		if (open_type != CONFIG_OPEN_ALWAYS)
			return CONFIG_FILENOTFOUND;
	} else {
		if (!S_ISREG(st.st_mode))
			return CONFIG_ERROR;
		const auto text = standin::readFile(path);
		if (!text)
			return CONFIG_ERROR;
		data->load(*text);
	}
	*config = data.release();
	return CONFIG_SUCCESS;
}

void config_close(config_t *config)
{
	delete config;
}

int config_save(config_t *config)
{
	return save(config, "tmp", nullptr);
}

int config_save_safe(config_t *config, const char *temp_ext, const char *backup_ext)
{
	return save(config, temp_ext, backup_ext);
}

// Counts user sections only, including those whose last value was removed; sections known just
// from defaults are left out.
size_t config_num_sections(config_t *config)
{
	if (!config)
		return 0;
	std::lock_guard lock(config->mutex);
	return config->user.size();
}

// Sections are not removed while the config is open, so both the index and the returned name hold
// until config_close.
const char *config_get_section(config_t *config, size_t index)
{
	if (!config)
		return nullptr;
	std::lock_guard lock(config->mutex);
	return index < config->user.size() ? config->user[index]->name.c_str() : nullptr;
}

void config_set_string(config_t *config, const char *section, const char *name, const char *value)
{
	setUser(config, section, name, cleanValue(section, name, value));
}

void config_set_int(config_t *config, const char *section, const char *name, int64_t value)
{
	setUser(config, section, name, numberText(value));
}

void config_set_uint(config_t *config, const char *section, const char *name, uint64_t value)
{
	setUser(config, section, name, numberText(value));
}

void config_set_bool(config_t *config, const char *section, const char *name, bool value)
{
	setUser(config, section, name, value ? "true" : "false");
}

void config_set_double(config_t *config, const char *section, const char *name, double value)
{
	setUser(config, section, name, numberText(value));
}

void config_set_default_string(config_t *config, const char *section, const char *name, const char *value)
{
	setDefault(config, section, name, cleanValue(section, name, value));
}

void config_set_default_int(config_t *config, const char *section, const char *name, int64_t value)
{
	setDefault(config, section, name, numberText(value));
}

void config_set_default_uint(config_t *config, const char *section, const char *name, uint64_t value)
{
	setDefault(config, section, name, numberText(value));
}

void config_set_default_bool(config_t *config, const char *section, const char *name, bool value)
{
	setDefault(config, section, name, value ? "true" : "false");
}

void config_set_default_double(config_t *config, const char *section, const char *name, double value)
{
	setDefault(config, section, name, numberText(value));
}

// Null means that neither layer has the key; a value set to null reads as an empty string instead.
const char *config_get_string(config_t *config, const char *section, const char *name)
{
	if (!config)
		return nullptr;
	std::lock_guard lock(config->mutex);
	return lookup(config, section, name);
}

int64_t config_get_int(config_t *config, const char *section, const char *name)
{
	if (!config)
		return 0;
	std::lock_guard lock(config->mutex);
	// Parsed under the lock, because the text still belongs to the item.
	return parseNumber<int64_t>(lookup(config, section, name));
}

uint64_t config_get_uint(config_t *config, const char *section, const char *name)
{
	if (!config)
		return 0;
	std::lock_guard lock(config->mutex);
	return parseNumber<uint64_t>(lookup(config, section, name));
}

bool config_get_bool(config_t *config, const char *section, const char *name)
{
	if (!config)
		return false;
	std::lock_guard lock(config->mutex);
	const char *value = lookup(config, section, name);
	if (!value)
		return false;
	const std::string t = trim(value);
	// Only "1" and "true" in any case count as true, with blanks around them ignored; "yes" or "2"
	// reads as false.
	return t == "1" || strcasecmp(t.c_str(), "true") == 0;
}

double config_get_double(config_t *config, const char *section, const char *name)
{
	if (!config)
		return 0.0;
	std::lock_guard lock(config->mutex);
	return parseNumber<double>(lookup(config, section, name));
}

// Tells a value that was loaded or set from one that a getter would take from the defaults.
bool config_has_user_value(config_t *config, const char *section, const char *name)
{
	if (!config || !section || !name)
		return false;
	std::lock_guard lock(config->mutex);
	return findItem(config->user, section, name) != nullptr;
}

// Removes the user value only, so a default shows again: with user value 5 and default 3,
// config_get_int returns 3 afterwards. False means there was no user value to remove.
bool config_remove_value(config_t *config, const char *section, const char *name)
{
	if (!config || !section || !name)
		return false;
	std::lock_guard lock(config->mutex);
	Section *s = findSection(config->user, section, false);
	if (!s)
		return false;
	for (auto it = s->items.begin(); it != s->items.end(); ++it)
		if ((*it)->name == name) {
			s->items.erase(it);
			return true;
		}
	return false;
}
}
