#include "harness/log-capture.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

class LogTest : public ::testing::Test {
protected:
	void SetUp() override { standin_reset(); }
	void TearDown() override { standin_reset(); }
};

TEST_F(LogTest, DefaultHandlerWritesEveryLevelToStandardError)
{
	log_handler_t handler = nullptr;
	// Starts non-null, so the null check below proves that the getter wrote it.
	void *param = reinterpret_cast<void *>(1);
	base_get_log_handler(&handler, &param);
	ASSERT_NE(handler, nullptr);
	EXPECT_EQ(param, nullptr);

	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	blog(LOG_INFO, "info %d", 1);
	blog(LOG_DEBUG, "debug %s", "two");
	const std::string out = testing::internal::GetCapturedStdout();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "info 1\ndebug two\n");
	EXPECT_EQ(out, "");
}

TEST_F(LogTest, InstalledHandlerGetsTheFormatAndNullRestoresTheDefault)
{
	log_handler_t defaultHandler = nullptr;
	base_get_log_handler(&defaultHandler, nullptr);
	{
		LogCapture capture;
		log_handler_t installed = nullptr;
		void *param = nullptr;
		base_get_log_handler(&installed, &param);
		EXPECT_NE(installed, defaultHandler);
		EXPECT_EQ(param, &capture);
		blog(LOG_WARNING, "value %d of %s", 3, "x");
		ASSERT_EQ(capture.lines().size(), 1u);
		EXPECT_EQ(capture.lines()[0].text, "value 3 of x");
		EXPECT_EQ(capture.lines()[0].level, LOG_WARNING);
	}
	// A null handler brings back the default, and the parameter given with it is dropped: 1 goes
	// in, null comes out.
	base_set_log_handler(nullptr, reinterpret_cast<void *>(1));
	log_handler_t restored = nullptr;
	void *param = reinterpret_cast<void *>(1);
	base_get_log_handler(&restored, &param);
	EXPECT_EQ(restored, defaultHandler);
	EXPECT_EQ(param, nullptr);
}

namespace {
int silentCalls = 0;
void silentHandler(int, const char *, va_list, void *)
{
	silentCalls++;
}
} // namespace

TEST_F(LogTest, CaptureSeesLinesWhateverHandlerIsInstalledAndFromAnyThread)
{
	log_handler_t previous = nullptr;
	void *previousParam = nullptr;
	base_get_log_handler(&previous, &previousParam);
	base_set_log_handler(silentHandler, nullptr);
	silentCalls = 0;

	standin_log_capture_begin(LOG_INFO);
	blog(LOG_ERROR, "error %d", 1);
	blog(LOG_DEBUG, "debug is below the level");
	std::thread([] { blog(LOG_INFO, "from %s", "a worker"); }).join();

	// The capture level filters only what is captured. All three lines reach the handler, while
	// LOG_DEBUG stays out of the capture begun at LOG_INFO.
	EXPECT_EQ(silentCalls, 3) << "the handler still runs";
	EXPECT_TRUE(standin_log_find(LOG_ERROR, "error 1"));
	EXPECT_TRUE(standin_log_find(0, "from a worker"));
	EXPECT_FALSE(standin_log_find(LOG_WARNING, "error 1"));
	EXPECT_FALSE(standin_log_find(0, "debug is below the level"));
	// A search compares the whole text, so the start of "from a worker" is no match. Level 0
	// accepts a line of another level, here LOG_INFO.
	EXPECT_FALSE(standin_log_find(0, "from a"));

	standin_log_capture_end();
	blog(LOG_ERROR, "after the end");
	const standin_log_line *lines = nullptr;
	ASSERT_EQ(standin_log_lines(&lines), 2u) << "the lines stay readable after the end";
	EXPECT_STREQ(lines[0].text, "error 1");
	EXPECT_EQ(lines[1].level, LOG_INFO);

	standin_log_capture_begin(LOG_DEBUG);
	EXPECT_EQ(standin_log_lines(&lines), 0u) << "begin starts empty";
	// Puts back the handler read at the start, so silentHandler does not stay installed.
	base_set_log_handler(previous, previousParam);
}

} // namespace
