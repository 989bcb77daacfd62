#pragma once

#include <QString>

#include <sys/types.h>

// Takes the write rights of a folder away while it lives, for the calling thread also when the
// tests run as root: root's right to override file permissions is dropped from this thread's
// effective set (capabilities are per thread) and given back at the end.
class ReadOnlyFolder {
public:
	explicit ReadOnlyFolder(const QString &path);
	~ReadOnlyFolder();
	ReadOnlyFolder(const ReadOnlyFolder &) = delete;
	ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

	// False when the folder could not be made read-only for this thread.
	bool held() const { return isHeld; }

private:
	QString path;
	mode_t mode = 0755;
	bool capsDropped = false;
	bool isHeld = false;
};
