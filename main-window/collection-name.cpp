#include "main-window/collection-name.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

// Keeps only the top-level "name" string; everything else is checked and dropped.
class NameReader : public nlohmann::json_sax<nlohmann::json> {
public:
	std::string name;

	bool null() override { return value(); }
	bool boolean(bool) override { return value(); }
	bool number_integer(number_integer_t) override { return value(); }
	bool number_unsigned(number_unsigned_t) override { return value(); }
	bool number_float(number_float_t, const string_t &) override { return value(); }
	bool string(string_t &text) override
	{
		// A repeated key takes the last value, as when the whole file is read.
		if (depth == 1 && nameKey)
			name = text;
		return value();
	}
	bool binary(binary_t &) override { return value(); }
	bool start_object(std::size_t) override { return open(true); }
	bool key(string_t &text) override
	{
		nameKey = depth == 1 && text == "name";
		if (nameKey)
			name.clear();
		return true;
	}
	bool end_object() override { return close(); }
	bool start_array(std::size_t) override { return open(false); }
	bool end_array() override { return close(); }
	bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
	{
		return false;
	}

private:
	bool value() { return depth > 0; } // a bare value at the top level is no collection
	bool open(bool object)
	{
		if (depth == 0 && !object)
			return false;
		nameKey = false;
		depth++;
		return true;
	}
	bool close()
	{
		depth--;
		return true;
	}

	int depth = 0;
	bool nameKey = false;
};

std::optional<std::string> NameOf(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return std::nullopt;
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	NameReader reader;
	if (!nlohmann::json::sax_parse(text, &reader))
		return std::nullopt;
	return reader.name;
}

// What a file's name was when it had this size and modification time; a file that did not
// read as a collection is kept too, so that it is not parsed again on every refresh.
struct CachedName {
	off_t size = 0;
	timespec mtime{};
	std::optional<std::string> name;
};

std::mutex cacheMutex;
std::unordered_map<std::string, CachedName> cache;

bool Stamp(const std::string &path, off_t &size, timespec &mtime)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
		return false;
	size = st.st_size;
	mtime = st.st_mtim;
	return true;
}

std::optional<std::string> CachedNameOf(const std::string &path)
{
	CachedName entry;
	if (!Stamp(path, entry.size, entry.mtime)) {
		std::lock_guard lock(cacheMutex);
		cache.erase(path);
		return std::nullopt;
	}
	{
		std::lock_guard lock(cacheMutex);
		auto it = cache.find(path);
		if (it != cache.end() && it->second.size == entry.size &&
		    it->second.mtime.tv_sec == entry.mtime.tv_sec && it->second.mtime.tv_nsec == entry.mtime.tv_nsec)
			return it->second.name;
	}
	entry.name = NameOf(path);
	std::lock_guard lock(cacheMutex);
	cache[path] = entry;
	return entry.name;
}

} // namespace

std::string ReadCollectionName(const char *path)
{
	if (!path || !*path)
		return {};
	if (auto name = CachedNameOf(path))
		return *name;
	return CachedNameOf(std::string(path) + ".bak").value_or(std::string());
}

void RememberCollectionName(const char *path, const std::string &name)
{
	if (!path || !*path)
		return;
	CachedName entry;
	if (!Stamp(path, entry.size, entry.mtime))
		return;
	entry.name = name;
	std::lock_guard lock(cacheMutex);
	cache[path] = std::move(entry);
}
