/*
 * Stores secrets as nested JSON objects: profile, then section, then key. Each operation takes the
 * mutex, loads the whole document, and reads or changes it in memory; a change then goes through
 * Save, which writes the whole document again. When Load refuses the file, the operation ends
 * there with no value or false, so Save never replaces a file that could not be understood.
 * Nothing is kept between calls, so a change made to the file from outside shows at the next call.
 */
#include "file-credential-store.hpp"

#include <util/base.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

using json = nlohmann::json;

namespace {

// Every level must be an object and every secret a text; anything else is not our file.
bool WellFormed(const json &doc)
{
	if (!doc.is_object())
		return false;
	for (const auto &[profile, sections] : doc.items()) {
		if (!sections.is_object())
			return false;
		for (const auto &[section, keys] : sections.items()) {
			if (!keys.is_object())
				return false;
			for (const auto &[key, value] : keys.items())
				if (!value.is_string())
					return false;
		}
	}
	return true;
}

// A missing file is an empty store; an unreadable or malformed one is refused.
bool Load(const std::string &path, json &doc)
{
	// An empty path means that no configuration path was found.
	if (path.empty())
		return false;
	struct stat info;
	// Only ENOENT counts as missing. Another failure, such as a folder that may not be entered,
	// goes on to the open below and is refused there, so it is not mistaken for an empty store.
	if (stat(path.c_str(), &info) != 0 && errno == ENOENT) {
		doc = json::object();
		return true;
	}
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		blog(LOG_WARNING, "[standin] Credential store '%s' cannot be opened", path.c_str());
		return false;
	}
	std::stringstream text;
	text << file.rdbuf();
	// With exceptions off, bad JSON gives a discarded value instead of a throw. A file of zero
	// bytes does not parse either and is refused, unlike a missing one.
	doc = json::parse(text.str(), nullptr, false);
	if (doc.is_discarded() || !WellFormed(doc)) {
		blog(LOG_WARNING, "[standin] Credential store '%s' is not readable and is left as it is", path.c_str());
		return false;
	}
	return true;
}

bool WriteAll(int fd, const std::string &text)
{
	// write may take fewer bytes than asked: of 100 bytes it may take 60, and the next round sends
	// the other 40 from offset 60.
	size_t done = 0;
	while (done < text.size()) {
		const ssize_t written = write(fd, text.data() + done, text.size() - done);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		done += static_cast<size_t>(written);
	}
	return true;
}

// The secrets never exist in a file that others may read: the temporary file is made 0600
// before anything is written, then renamed over the store.
bool Save(const std::string &path, const json &doc)
{
	const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
	if (!QDir().mkpath(folder))
		return false;

	// The temporary file sits in the store's own folder because rename replaces a file atomically
	// only within one file system. mkstemp fills in the six X in place.
	std::string temp = path + ".XXXXXX";
	const int fd = mkstemp(temp.data());
	if (fd < 0)
		return false;
	// The order matters: mode first, then the text, then fsync, so that the data is on disk before
	// the rename makes it the store. A failing step skips the later ones.
	const bool written =
	    fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, doc.dump(1, '\t') + "\n") && fsync(fd) == 0;
	const bool closed = close(fd) == 0;
	// close can report a late write error, so it must succeed too before the old store is
	// replaced. On failure the old store stays and the temporary file is removed.
	if (!written || !closed || rename(temp.c_str(), path.c_str()) != 0) {
		unlink(temp.c_str());
		blog(LOG_WARNING, "[standin] Credential store '%s' could not be written", path.c_str());
		return false;
	}
	return true;
}

} // namespace

FileCredentialStore::FileCredentialStore(std::string path) : fixedPath(std::move(path)) {}

std::string FileCredentialStore::Path() const
{
	if (!fixedPath.empty())
		return fixedPath;
	char *path = os_get_config_path_ptr("vyn-studio/credentials.json");
	std::string result = path ? path : "";
	bfree(path);
	return result;
}

std::optional<std::string> FileCredentialStore::Get(const std::string &profile, const std::string &section,
						    const std::string &key)
{
	std::lock_guard lock(mutex);
	json doc;
	if (!Load(Path(), doc))
		return std::nullopt;
	const auto p = doc.find(profile);
	if (p == doc.end())
		return std::nullopt;
	const auto s = p->find(section);
	if (s == p->end())
		return std::nullopt;
	const auto k = s->find(key);
	if (k == s->end())
		return std::nullopt;
	return k->get<std::string>();
}

bool FileCredentialStore::Set(const std::string &profile, const std::string &section, const std::string &key,
			      const std::string &value)
{
	std::lock_guard lock(mutex);
	const std::string path = Path();
	json doc;
	if (!Load(path, doc))
		return false;
	// The index operator creates a missing profile or section on the way.
	doc[profile][section][key] = value;
	return Save(path, doc);
}

bool FileCredentialStore::Delete(const std::string &profile, const std::string &section, const std::string &key)
{
	std::lock_guard lock(mutex);
	const std::string path = Path();
	json doc;
	if (!Load(path, doc))
		return false;
	const auto p = doc.find(profile);
	if (p == doc.end())
		return true;
	const auto s = p->find(section);
	if (s == p->end() || !s->contains(key))
		return true;
	s->erase(key);
	// Emptied levels go too. When A holds just the section Chat with the key Token, deleting that
	// key removes Chat and then A, leaving an empty object.
	if (s->empty())
		p->erase(section);
	if (p->empty())
		doc.erase(profile);
	return Save(path, doc);
}

bool FileCredentialStore::CopyProfile(const std::string &from, const std::string &to)
{
	std::lock_guard lock(mutex);
	const std::string path = Path();
	json doc;
	if (!Load(path, doc))
		return false;
	if (from == to)
		return true;
	// A source without entries makes the target empty as well, and the file is written only if
	// there was a target to remove.
	const auto source = doc.find(from);
	if (source == doc.end()) {
		if (!doc.contains(to))
			return true;
		doc.erase(to);
	} else {
		// The JSON objects are ordered maps, so adding to leaves the source iterator valid.
		doc[to] = *source;
	}
	return Save(path, doc);
}

bool FileCredentialStore::DeleteProfile(const std::string &profile)
{
	std::lock_guard lock(mutex);
	const std::string path = Path();
	json doc;
	if (!Load(path, doc))
		return false;
	if (!doc.contains(profile))
		return true;
	doc.erase(profile);
	return Save(path, doc);
}

std::vector<FileCredentialStore::Entry> FileCredentialStore::Entries()
{
	std::lock_guard lock(mutex);
	json doc;
	std::vector<Entry> entries;
	if (!Load(Path(), doc))
		return entries;
	// Load has checked the shape, so the nested walks and the text conversion cannot meet another
	// type.
	for (const auto &[profile, sections] : doc.items())
		for (const auto &[section, keys] : sections.items())
			for (const auto &[key, value] : keys.items())
				entries.push_back({profile, section, key, value.get<std::string>()});
	return entries;
}
