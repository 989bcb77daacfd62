/*
 * Checks the profiler's part of program exit. The fixture opens a real log file, records one short
 * root and arms the guard, as a running program would have done. FinishProfiler then writes a
 * compressed file named after the log and puts a summary in the log. Both clean-up calls clear
 * their guard, so TearDown can repeat them.
 */
#include "harness/temp-root.hpp"
#include "shell/log-file.hpp"
#include "shell/profiler-data.hpp"

#include <QDir>
#include <gtest/gtest.h>

#include <fstream>

namespace {

class ProfilerDataTest : public TempRootTest {
protected:
	void SetUp() override
	{
		QDir().mkpath(root.userPath("logs"));
		QDir().mkpath(root.userPath("profiler_data"));
		KeepDefaultLogHandler();
		StartLogFile(logFile, 10);
		ASSERT_TRUE(logFile.is_open());

		nameStore.store = profiler_name_store_create();
		profiler_start();
		profile_register_root("run_program_init", 0);
		profile_start("run_program_init");
		profile_end("run_program_init");
		guard.armed = true;
	}

	void TearDown() override
	{
		// The profiler finishes first because it still writes to the log. The handler is reset
		// while logFile, a member, is still open.
		FinishProfiler(guard);
		ReleaseProfilerNameStore(nameStore);
		base_set_log_handler(nullptr, nullptr);
	}

	QString logText() const
	{
		return QString::fromUtf8(TempRoot::readFile(root.userPath("logs/") + CurrentLogFileName()));
	}
	QString profilerFile() const
	{
		// Only the last extension is replaced: a log "x.txt" gives "x.csv.gz".
		const QString name = CurrentLogFileName();
		return root.userPath("profiler_data/") + name.left(name.lastIndexOf('.')) + ".csv.gz";
	}

	std::fstream logFile;
	ProfilerGuard guard;
	ProfilerNameStoreGuard nameStore;
};

} // namespace

TEST_F(ProfilerDataTest, ExitWritesTheProfilerFileBesideTheLogOnce)
{
	FinishProfiler(guard);
	EXPECT_FALSE(guard.armed);

	const QByteArray data = TempRoot::readFile(profilerFile());
	ASSERT_GE(data.size(), 2);
	EXPECT_EQ(uint8_t(data[0]), 0x1f); // gzip
	EXPECT_EQ(uint8_t(data[1]), 0x8b);
	// The summary goes through the log like any other line.
	EXPECT_TRUE(logText().contains("run_program_init"));

	const qsizetype logSize = logText().size();
	// The guard is disarmed by now, so a second call must not add another summary.
	FinishProfiler(guard);
	EXPECT_EQ(logText().size(), logSize);

	ReleaseProfilerNameStore(nameStore);
	EXPECT_EQ(nameStore.store, nullptr);
	ReleaseProfilerNameStore(nameStore);
}

TEST_F(ProfilerDataTest, UnwritableProfilerFileIsReported)
{
	// Without its folder the file can't be created, and the failure must reach the log with the
	// full path.
	QDir(root.userPath("profiler_data")).removeRecursively();
	FinishProfiler(guard);
	EXPECT_FALSE(QFile::exists(profilerFile()));
	EXPECT_TRUE(logText().contains("Could not save profiler data to '" + profilerFile() + "'"));
}
