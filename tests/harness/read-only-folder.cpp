#include "harness/read-only-folder.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Sets or clears the overriding capabilities in the calling thread's effective set.
bool SetOverrides(bool on)
{
	__user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
	__user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
	if (syscall(SYS_capget, &header, data) != 0)
		return false;
	if (on)
		data[0].effective |= data[0].permitted & kOverrides;
	else
		data[0].effective &= ~kOverrides;
	return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &folder) : path(folder)
{
	const QByteArray name = path.toLocal8Bit();
	struct stat info {};
	if (::stat(name.constData(), &info) != 0)
		return;
	mode = info.st_mode & 07777;
	if (::chmod(name.constData(), mode & ~mode_t(0222)) != 0)
		return;
	if (::geteuid() == 0) {
		capsDropped = SetOverrides(false);
		if (!capsDropped)
			return;
	}
	// Checked with the effective rights: access() would lend root its whole permitted set.
	isHeld = ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
	if (capsDropped)
		SetOverrides(true);
	::chmod(path.toLocal8Bit().constData(), mode);
}
