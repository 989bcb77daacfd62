/*
 * Limits files and folders to their owner, calling chmod only where the mode needs it. Single
 * files are handled together with their backup copy, while a whole folder is walked with nftw.
 */
#include "shell/owner-only-file.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr mode_t ownerOnly = S_IRUSR | S_IWUSR;

bool RestrictOne(const char *path)
{
	struct stat st;
	// lstat looks at a link itself, not at its target. A missing file needs no change and counts
	// as success.
	if (::lstat(path, &st) != 0)
		return errno == ENOENT;
	// A link could point anywhere: its target is not ours to change.
	if (!S_ISREG(st.st_mode))
		return false;
	return (st.st_mode & 07777) == ownerOnly || ::chmod(path, ownerOnly) == 0;
}

} // namespace

bool RestrictToOwner(const char *path)
{
	if (!path || !*path)
		return false;
	// With ok on the right of &&, the backup is handled even when the main file failed.
	const bool ok = RestrictOne(path);
	return RestrictOne((std::string(path) + ".bak").c_str()) && ok;
}

bool MakeOwnerOnlyFile(const char *path)
{
	if (!path || !*path)
		return false;
	// O_EXCL makes a new file or fails, and a new one has the narrow mode from its first moment.
	const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly);
	if (fd >= 0) {
		::close(fd);
		return true;
	}
	return errno == EEXIST && RestrictToOwner(path);
}

namespace {

// nftw hands its callback no user data, so failures are collected here.
bool treeRestricted = true;

int RestrictEntry(const char *path, const struct stat *st, int kind, struct FTW *)
{
	if (kind == FTW_SL || kind == FTW_SLN || !(S_ISREG(st->st_mode) || S_ISDIR(st->st_mode)))
		return 0;
	// The owner's bits stay: 0755 becomes 0700 and 0644 becomes 0600. After a failure the walk
	// still goes on.
	if ((st->st_mode & 077) != 0 && ::chmod(path, st->st_mode & 07700) != 0)
		treeRestricted = false;
	return 0;
}

} // namespace

bool RestrictTreeToOwner(const char *folder)
{
	if (!folder || !*folder)
		return false;
	// Called once at start, on the UI thread.
	treeRestricted = true;
	return ::nftw(folder, RestrictEntry, 16, FTW_PHYS) == 0 && treeRestricted;
}
