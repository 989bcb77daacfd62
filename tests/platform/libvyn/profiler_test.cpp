/*
 * Drives the profiler API by hand and checks what it recorded, printed and dumped. The first test
 * opens two nested sections, takes a snapshot, then follows it through the log and into a gzipped
 * CSV read back with zlib. The second looks only at whether sections are balanced, across threads
 * and in closing order. Recorded events are global state, so the fixture resets them on both sides
 * of each test.
 */
#include "harness/temp-root.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <thread>

namespace {

class ProfilerTest : public TempRootTest {
protected:
	void SetUp() override { standin_reset(); }
	void TearDown() override { standin_reset(); }
};

// Returns the decompressed text, or a fixed marker when the file does not open, so that a
// comparison fails visibly. gzread gives 0 at the end and -1 on error, and both end the loop.
std::string readGzip(const std::string &path)
{
	gzFile file = gzopen(path.c_str(), "rb");
	if (!file)
		return "<unreadable>";
	std::string text;
	char buffer[4096];
	int n;
	while ((n = gzread(file, buffer, sizeof(buffer))) > 0)
		text.append(buffer, size_t(n));
	gzclose(file);
	return text;
}

TEST_F(ProfilerTest, RecordsSectionsPrintsAndDumps)
{
	profiler_name_store_t *names = profiler_name_store_create();
	profiler_start();
	profile_register_root("run_program_init", 0);
	profile_start("run_program_init");
	profile_start("VYNApp::AppInit");
	profile_end("VYNApp::AppInit");
	profile_end("run_program_init");
	profiler_stop();

	const standin_profiler_event *events = nullptr;
	// Two nested sections make four events: outer start, inner start, inner end, outer end. The
	// assertion stops the test before events[3] could be read out of range.
	ASSERT_EQ(standin_profiler_events(&events), 4u);
	EXPECT_TRUE(events[0].start);
	EXPECT_STREQ(events[0].name, "run_program_init");
	EXPECT_STREQ(events[1].name, "VYNApp::AppInit");
	EXPECT_FALSE(events[3].start);
	EXPECT_TRUE(standin_profiler_balanced());

	standin_log_capture_begin(LOG_INFO);
	profiler_snapshot_t *snap = profile_snapshot_create();
	profiler_print(snap);
	profiler_print_time_between_calls(snap);
	const standin_log_line *lines = nullptr;
	const size_t count = standin_log_lines(&lines);
	size_t sectionLines = 0;
	for (size_t i = 0; i < count; i++) {
		const std::string text = lines[i].text;
		// Searching backwards from position 0 can match only at the very start, so this is a
		// prefix test.
		EXPECT_EQ(text.rfind("[standin] ", 0), 0u) << text;
		if (text.find("run_program_init:") != std::string::npos ||
		    text.find("VYNApp::AppInit:") != std::string::npos)
			sectionLines++;
	}
	EXPECT_EQ(sectionLines, 2u);

	const std::string path = root.home().toStdString() + "/profiler.csv.gz";
	ASSERT_TRUE(profiler_snapshot_dump_csv_gz(snap, path.c_str()));
	const std::string csv = readGzip(path);
	EXPECT_EQ(csv.rfind("id,name,calls,total_ns\n", 0), 0u) << csv;
	EXPECT_NE(csv.find(",VYNApp::AppInit,1,"), std::string::npos) << csv;

	EXPECT_FALSE(profiler_snapshot_dump_csv_gz(snap, (root.home().toStdString() + "/no/such/dir/p.gz").c_str()));
	// The path was writable a moment ago, so the refusal below comes from this switch alone.
	standin_fail_writes_under(root.home().toUtf8().constData());
	EXPECT_FALSE(profiler_snapshot_dump_csv_gz(snap, path.c_str()));
	EXPECT_EQ(readGzip(path), csv) << "the earlier dump is untouched";

	profile_snapshot_free(snap);
	profiler_free();
	profiler_name_store_free(names);
}

TEST_F(ProfilerTest, BalanceIsCheckedPerThread)
{
	profile_start("VYNBasic::ResetOutputs");
	EXPECT_FALSE(standin_profiler_balanced()) << "a section left open";
	std::thread([] {
		profile_start("worker");
		profile_end("worker");
	}).join();
	profile_end("VYNBasic::ResetOutputs");
	EXPECT_TRUE(standin_profiler_balanced());

	// Starts and ends match in number, but a closes while b is still the innermost section, so
	// counting alone would miss it.
	profile_start("a");
	profile_start("b");
	profile_end("a");
	profile_end("b");
	EXPECT_FALSE(standin_profiler_balanced()) << "closed out of order";

	standin_reset();
	EXPECT_EQ(standin_profiler_events(nullptr), 0u);
	EXPECT_TRUE(standin_profiler_balanced());
}

} // namespace
