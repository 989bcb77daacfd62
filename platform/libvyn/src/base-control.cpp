#include "standin-internal.hpp"

#include "standin/base-control.h"
#include "standin/data-control.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex stateMutex;
std::optional<std::string> configRootOverride;
std::optional<std::string> bundleRootOverride;
std::string bundleRootText;

// One mutex per path ever written; they are few and live as long as the process.
std::mutex &pathMutex(const std::string &path)
{
	static std::mutex mapMutex;
	static std::map<std::string, std::unique_ptr<std::mutex>> mutexes;
	std::lock_guard lock(mapMutex);
	auto &slot = mutexes[path];
	if (!slot)
		slot = std::make_unique<std::mutex>();
	return *slot;
}

std::string envText(const char *name)
{
	const char *value = std::getenv(name);
	return value ? value : "";
}

bool writeAll(int fd, std::string_view data)
{
	while (!data.empty()) {
		const ssize_t n = ::write(fd, data.data(), data.size());
		if (n < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		data.remove_prefix(size_t(n));
	}
	return true;
}

// Keeps the current file as the backup without a moment in which path is missing.
bool keepBackup(const std::string &path, const std::string &backup)
{
	struct stat st;
	if (::stat(path.c_str(), &st) != 0)
		return errno == ENOENT;
	::unlink(backup.c_str());
	if (::link(path.c_str(), backup.c_str()) == 0)
		return true;
	FILE *in = std::fopen(path.c_str(), "rb");
	if (!in)
		return false;
	FILE *out = std::fopen(backup.c_str(), "wb");
	bool ok = out != nullptr && ::fchmod(fileno(out), st.st_mode & 0777) == 0;
	char buffer[65536];
	size_t n;
	while (ok && (n = std::fread(buffer, 1, sizeof(buffer), in)) > 0)
		ok = std::fwrite(buffer, 1, n, out) == n;
	ok = ok && !std::ferror(in);
	std::fclose(in);
	if (out && std::fclose(out) != 0)
		ok = false;
	if (!ok)
		::unlink(backup.c_str());
	return ok;
}

// Makes a rename inside dir survive a power cut; a folder that cannot be synced costs nothing.
void syncFolder(const std::string &path)
{
	const size_t slash = path.find_last_of('/');
	const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
	const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return;
	::fsync(fd);
	::close(fd);
}

void resetBase()
{
	{
		std::lock_guard lock(stateMutex);
		configRootOverride.reset();
		bundleRootOverride.reset();
	}
	standin::resetMemory();
	standin::resetLog();
	standin::resetPlatform();
	standin::resetProfiler();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetBase), true);

} // namespace

namespace standin {

namespace {

// The text to the temporary file, kept as the file once it is on the disk; the path's lock is held.
bool writeLocked(const std::string &path, const std::string &temp, std::string_view data, const char *backupExt)
{
	// A replaced file keeps its access rights: a file the user keeps private stays private. A new
	// one is the user's alone, as what is saved can hold addresses with their tokens.
	struct stat target;
	const bool replacing = ::stat(path.c_str(), &target) == 0;
	const mode_t mode = replacing ? (target.st_mode & 0777) : 0600;
	const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
	if (fd < 0)
		return false;
	errno = 0;
	bool ok = (!replacing || ::fchmod(fd, mode) == 0) && writeAll(fd, data) && ::fsync(fd) == 0;
	if (::close(fd) != 0)
		ok = false;
	if (ok && backupExt && *backupExt)
		ok = keepBackup(path, path + "." + backupExt);
	if (ok)
		ok = ::rename(temp.c_str(), path.c_str()) == 0;
	if (!ok) {
		// The cause (a full disk, a file-size limit) outlives the clean-up for the caller's log.
		const int cause = errno;
		::unlink(temp.c_str());
		errno = cause;
	} else {
		syncFolder(path);
	}
	return ok;
}

// The temporary file's path; empty when nothing may be written (a refusal on cue sets errno).
std::string tempPathFor(const std::string &path, const char *tempExt)
{
	if (path.empty())
		return {};
	const std::string temp = path + "." + (tempExt && *tempExt ? tempExt : "tmp");
	// A refusal on cue fails the way a broken disk would.
	if (standin_write_fails(path.c_str()) || standin_write_fails(temp.c_str())) {
		errno = EIO;
		return {};
	}
	return temp;
}

} // namespace

// The text as it is: a collection's is tens of megabytes, not copied again here.
bool writeFileSafe(const std::string &path, std::string_view data, const char *tempExt, const char *backupExt)
{
	const std::string temp = tempPathFor(path, tempExt);
	if (temp.empty())
		return false;
	std::lock_guard pathLock(pathMutex(path));
	return writeLocked(path, temp, data, backupExt);
}

bool writeFileSafe(const std::string &path, const std::function<std::string()> &produce, const char *tempExt,
		   const char *backupExt)
{
	const std::string temp = tempPathFor(path, tempExt);
	if (temp.empty())
		return false;
	std::lock_guard pathLock(pathMutex(path));
	const std::string data = produce();
	return writeLocked(path, temp, data, backupExt);
}

namespace {

// Pipes and other files without a size: read as a stream.
std::optional<std::string> readStream(const char *path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return std::nullopt;
	std::ostringstream text;
	text << in.rdbuf();
	if (in.bad())
		return std::nullopt;
	return std::move(text).str();
}

} // namespace

// The file in one read into a buffer of its size: a collection is tens of megabytes, and a
// buffer grown while reading would be copied over and over.
std::optional<std::string> readFile(const char *path)
{
	const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return std::nullopt;
	struct stat info {};
	if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		::close(fd);
		return readStream(path);
	}
	// One byte more than the size, so that a file that grew meanwhile shows and is read on.
	std::string text(size_t(info.st_size) + 1, '\0');
	size_t done = 0;
	for (;;) {
		if (done == text.size())
			text.resize(text.size() * 2);
		const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			::close(fd);
			return std::nullopt;
		}
		if (n == 0)
			break;
		done += size_t(n);
	}
	::close(fd);
	text.resize(done);
	return text;
}

std::string configRoot()
{
	{
		std::lock_guard lock(stateMutex);
		if (configRootOverride)
			return *configRootOverride;
	}
	std::string root = envText("VYN_STANDIN_CONFIG_ROOT");
	if (root.empty())
		root = envText("XDG_CONFIG_HOME");
	if (root.empty()) {
		const std::string home = envText("HOME");
		if (!home.empty())
			root = home + "/.config";
	}
	while (root.size() > 1 && root.back() == '/')
		root.pop_back();
	return root;
}

} // namespace standin

extern "C" {

void standin_set_config_root(const char *path)
{
	std::lock_guard lock(stateMutex);
	if (path)
		configRootOverride = path;
	else
		configRootOverride.reset();
}

void standin_set_bundle_root(const char *path)
{
	std::lock_guard lock(stateMutex);
	if (path)
		bundleRootOverride = path;
	else
		bundleRootOverride.reset();
}

const char *standin_get_bundle_root(void)
{
	std::lock_guard lock(stateMutex);
	bundleRootText = bundleRootOverride ? *bundleRootOverride : envText("VYN_BUNDLE_PATH");
	return bundleRootText.empty() ? nullptr : bundleRootText.c_str();
}
}
