/*
 * Makes a save fail by locking the folder, then checks the result, the reported cause, the log
 * line and the untouched file before the same save is repeated with the folder writable.
 */
#include "harness/log-capture.hpp"
#include "harness/read-only-folder.hpp"
#include "shell/config-save.hpp"

#include <util/config-file.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(ConfigSaveTest, AFailedSaveLogsTheFileAndItsCauseAndKeepsTheOldFile)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	const QString folder = dir.path();
	const QString path = folder + "/global.ini";
	{
		// The block closes the file, so its content is on disk before config_open() reads it.
		QFile file(path);
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write("[General]\nName=old\n");
	}

	config_t *config = nullptr;
	ASSERT_EQ(config_open(&config, path.toUtf8().constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	config_set_string(config, "General", "Name", "new");

	// Taken from the system, since the wording differs between platforms.
	const std::string permission = strerror(EACCES);
	LogCapture log;
	std::string cause;
	{
		ReadOnlyFolder locked(folder);
		// If the lock did not take hold, the save could succeed and the checks below would mean
		// nothing.
		ASSERT_TRUE(locked.held());
		EXPECT_FALSE(SaveConfig(config, "global.ini", &cause));
	}
	EXPECT_EQ(cause, permission);
	EXPECT_TRUE(log.contains("Could not save global.ini: " + permission, LOG_WARNING));
	QFile file(path);
	ASSERT_TRUE(file.open(QIODevice::ReadOnly));
	EXPECT_EQ(file.readAll(), "[General]\nName=old\n");

	// Writable again, the same save goes through and leaves no cause.
	cause.clear();
	EXPECT_TRUE(SaveConfig(config, "global.ini", &cause));
	EXPECT_TRUE(cause.empty());
	config_close(config);
}
