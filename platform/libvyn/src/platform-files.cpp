/*
 * Gives C callers their file-system calls: config paths, directories, globbing, renames, copies
 * and whole-file text. Text or lists handed back come from the bmem allocators and are the
 * caller's to release, a glob result through os_globfree. Null paths get the call's failure value
 * and are not passed on to the system. Directory reading is the one part with state: os_opendir
 * makes the handle, os_readdir refills one entry inside it, and os_closedir ends both.
 */
#include "util/platform.h"

#include "util/bmem.h"
#include "standin-internal.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The entry lives inside the handle, so what os_readdir returns is overwritten by the next read
// and gone after os_closedir.
struct os_dir {
	DIR *dir;
	std::string path;
	os_dirent entry;
};

namespace {

// Names "cfg" and "/cfg" give the same path, since a slash is added only where name lacks one. A
// null or empty name gives the root itself; an empty result means there is no root.
std::string joinedConfigPath(const char *name)
{
	std::string root = standin::configRoot();
	if (root.empty())
		return {};
	if (name && *name) {
		if (name[0] != '/')
			root += '/';
		root += name;
	}
	return root;
}

bool isDirectory(const std::string &path)
{
	struct stat st;
	return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

extern "C" {

int os_get_config_path(char *dst, size_t size, const char *name)
{
	const std::string path = joinedConfigPath(name);
	// The + 1 is the terminating zero: a 10-character path needs size 11. A path that does not fit
	// is refused whole, not cut short.
	if (!dst || path.empty() || path.size() + 1 > size)
		return -1;
	std::memcpy(dst, path.c_str(), path.size() + 1);
	return int(path.size());
}

char *os_get_config_path_ptr(const char *name)
{
	const std::string path = joinedConfigPath(name);
	return path.empty() ? nullptr : bstrdup(path.c_str());
}

int os_mkdir(const char *path)
{
	if (!path || !*path)
		return MKDIR_ERROR;
	if (::mkdir(path, 0755) == 0)
		return MKDIR_SUCCESS;
	return errno == EEXIST ? MKDIR_EXISTS : MKDIR_ERROR;
}

int os_mkdirs(const char *path)
{
	if (!path || !*path)
		return MKDIR_ERROR;
	if (isDirectory(path))
		return MKDIR_EXISTS;
	std::error_code error;
	fs::create_directories(path, error);
	// create_directories also returns false when the directory was already there, so success is
	// judged by the error code and a fresh look at the path.
	return !error && isDirectory(path) ? MKDIR_SUCCESS : MKDIR_ERROR;
}

os_dir_t *os_opendir(const char *path)
{
	if (!path)
		return nullptr;
	DIR *dir = ::opendir(path);
	if (!dir)
		return nullptr;
	return new os_dir{dir, path, {}};
}

struct os_dirent *os_readdir(os_dir_t *dir)
{
	if (!dir)
		return nullptr;
	while (dirent *entry = ::readdir(dir->dir)) {
		if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
			continue;
		const size_t length = std::min(std::strlen(entry->d_name), sizeof(dir->entry.d_name) - 1);
		std::memcpy(dir->entry.d_name, entry->d_name, length);
		dir->entry.d_name[length] = 0;
		dir->entry.directory = entry->d_type == DT_DIR;
		// The type of a link does not tell what it points to, and some file systems report no
		// type, so both cases ask stat. The path uses the full name, not the copy that may have
		// been cut.
		if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
			dir->entry.directory = isDirectory(dir->path + "/" + entry->d_name);
		return &dir->entry;
	}
	return nullptr;
}

void os_closedir(os_dir_t *dir)
{
	if (!dir)
		return;
	::closedir(dir->dir);
	delete dir;
}

int os_glob(const char *pattern, int, struct os_glob_info **out)
{
	if (!out)
		return -1;
	*out = nullptr;
	if (!pattern)
		return -1;
	glob_t found{};
	const int result = ::glob(pattern, 0, nullptr, &found);
	// No match is a success with an empty list; other glob errors return -1.
	if (result != 0 && result != GLOB_NOMATCH) {
		::globfree(&found);
		return -1;
	}
	auto *info = static_cast<os_glob_info *>(bzalloc(sizeof(os_glob_info)));
	const size_t count = result == 0 ? found.gl_pathc : 0;
	info->gl_pathc = count;
	info->gl_pathv = count ? static_cast<os_globent *>(bzalloc(count * sizeof(os_globent))) : nullptr;
	for (size_t i = 0; i < count; i++) {
		// Copied because globfree below releases glob's own strings.
		info->gl_pathv[i].path = bstrdup(found.gl_pathv[i]);
		info->gl_pathv[i].directory = isDirectory(found.gl_pathv[i]);
	}
	::globfree(&found);
	*out = info;
	return 0;
}

void os_globfree(struct os_glob_info *info)
{
	if (!info)
		return;
	for (size_t i = 0; i < info->gl_pathc; i++)
		bfree(info->gl_pathv[i].path);
	bfree(info->gl_pathv);
	bfree(info);
}

int os_unlink(const char *path)
{
	return path ? ::unlink(path) : -1;
}

int os_rename(const char *from, const char *to)
{
	return from && to ? ::rename(from, to) : -1;
}

int os_rmdir(const char *path)
{
	return path ? ::rmdir(path) : -1;
}

int os_copyfile(const char *src, const char *dst)
{
	if (!src || !dst)
		return -1;
	std::error_code error;
	// With copy_options::none an existing dst is an error, so nothing is overwritten.
	return fs::copy_file(src, dst, fs::copy_options::none, error) && !error ? 0 : -1;
}

bool os_file_exists(const char *path)
{
	return path && ::access(path, F_OK) == 0;
}

bool os_quick_write_utf8_file(const char *path, const char *text, size_t len, bool marker)
{
	if (!path || (!text && len))
		return false;
	std::string data;
	if (marker)
		data = "\xEF\xBB\xBF";
	if (text)
		data.append(text, len);
	return standin::writeFileSafe(path, data, "tmp", nullptr);
}

char *os_name_inside_folder(const char *name)
{
	const std::string text = name ? name : "";
	std::string result;
	size_t start = 0;
	// Either slash separates parts, and empty, "." and ".." parts are dropped: "../a\b//c" becomes
	// "a/b/c". At the last part end equals text.size(), so start moves past it and the loop ends.
	while (start <= text.size()) {
		size_t end = text.find_first_of("/\\", start);
		if (end == std::string::npos)
			end = text.size();
		const std::string part = text.substr(start, end - start);
		if (!part.empty() && part != "." && part != "..") {
			if (!result.empty())
				result += '/';
			result += part;
		}
		start = end + 1;
	}
	// A name with no usable part, such as "" or "../..", becomes "_".
	return bstrdup(result.empty() ? "_" : result.c_str());
}

char *os_quick_read_utf8_file(const char *path)
{
	if (!path || isDirectory(path))
		return nullptr;
	auto read = standin::readFile(path);
	if (!read)
		return nullptr;
	std::string text = std::move(*read);
	if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
		text.erase(0, 3);
	return bstrdup_n(text.data(), text.size());
}

// Works on the text alone: the path need not exist and links are not resolved, so "/a/./b/../c"
// becomes "/a/c". The result is the length without the terminating zero, or 0 on failure, which
// includes a buffer that is too small.
size_t os_get_abs_path(const char *path, char *abspath, size_t size)
{
	if (!path || !*path || !abspath || !size)
		return 0;
	std::string full = path;
	if (full[0] != '/') {
		std::error_code error;
		const fs::path cwd = fs::current_path(error);
		if (error)
			return 0;
		full = cwd.string() + "/" + full;
	}

	std::vector<std::string> parts;
	std::stringstream in(full);
	std::string part;
	while (std::getline(in, part, '/')) {
		if (part.empty() || part == ".")
			continue;
		if (part == "..") {
			// At the root ".." has nothing to remove, so "/../a" becomes "/a".
			if (!parts.empty())
				parts.pop_back();
			continue;
		}
		parts.push_back(part);
	}
	std::string result;
	for (const std::string &p : parts)
		result += "/" + p;
	if (result.empty())
		result = "/";
	if (result.size() + 1 > size)
		return 0;
	std::memcpy(abspath, result.c_str(), result.size() + 1);
	return result.size();
}
}
