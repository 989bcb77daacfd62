/*
 * Drives the vyn C API with outcomes scripted through the standin calls and checks what the API
 * then reports. A typical test scripts a result or state, calls the public function, and compares
 * its answer with the recorded request and with the settings still in force. The engine and its
 * scripted state are global to the process, so the fixture shuts down and resets after each test.
 * Callbacks get their probe through a void pointer, or keep static state where the pointer belongs
 * to someone else.
 */
#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

class RuntimeEngineTest : public ::testing::Test {
protected:
	// Runs even when an ASSERT ends a test early, so a started engine does not leak into the next
	// test. Tests that never start the engine come through here too, so shutting down without a
	// start has to be accepted.
	void TearDown() override
	{
		vyn_shutdown();
		standin_reset();
	}
};

} // namespace

TEST_F(RuntimeEngineTest, StartupIsScriptedAndShutdownOnlyFollowsASuccessfulStart)
{
	standin_set_startup_result(false);
	EXPECT_FALSE(vyn_startup("en-US", nullptr, nullptr));
	EXPECT_FALSE(vyn_initialized());
	vyn_shutdown(); // harmless without a start

	standin_set_startup_result(true);
	// Taken after the failed start and compared after shutdown, so everything allocated in between
	// has to be released, including the failure info and whatever the refused second start
	// touched.
	const long before = bnum_allocs();
	ASSERT_TRUE(vyn_startup("de-DE", "/tmp/module-config", nullptr));
	EXPECT_TRUE(standin_engine_started());
	EXPECT_STREQ(vyn_get_locale(), "de-DE");
	EXPECT_FALSE(vyn_startup("en-US", nullptr, nullptr)) << "a second start is refused";

	// Zeroed first so that the free below works on defined fields. It is freed before the
	// allocation count is compared.
	vyn_module_failure_info info{};
	vyn_load_all_modules2(&info);
	vyn_module_failure_info_free(&info);
	vyn_shutdown();
	EXPECT_FALSE(vyn_initialized());
	EXPECT_EQ(bnum_allocs(), before) << "nothing the engine handed out is left over";
}

TEST_F(RuntimeEngineTest, CommandLineIsRecordedUnchanged)
{
	// The empty last argument shows that entries are kept by count and not dropped for having no
	// text.
	const char *argv[] = {"vyn-studio", "--safe-mode", ""};
	vyn_set_cmdline_args(3, argv);
	const char *const *args = nullptr;
	// The count has to be asserted first because args[1] and args[2] are read next.
	ASSERT_EQ(standin_cmdline_args(&args), 3u);
	EXPECT_STREQ(args[1], "--safe-mode");
	EXPECT_STREQ(args[2], "");
}

TEST_F(RuntimeEngineTest, VersionStringAndPackedForm)
{
	EXPECT_STREQ(vyn_get_version_string(), "30.0.1");
	// The packed form carries the major number in its top byte: 30 is 0x1E. The minor number 0
	// leaves the middle empty and the patch number 1 is the lowest bit.
	EXPECT_EQ(vyn_get_version(), 0x1E000001u);
	EXPECT_EQ(vyn_get_version(), LIBVYN_API_VER);
	// Changing the text has to change the packed number as well, so both forms follow one version:
	// 31.2.7 reads back as the packed 31, 2, 7.
	standin_set_version("31.2.7");
	EXPECT_STREQ(vyn_get_version_string(), "31.2.7");
	EXPECT_EQ(vyn_get_version(), MAKE_SEMANTIC_VERSION(31, 2, 7));
}

TEST_F(RuntimeEngineTest, PrivateDataIsACopyBothWays)
{
	// Each get hands out a reference that the caller releases. Fetching again after the release is
	// what tells a private copy from shared data.
	vyn_data_t *pd = vyn_get_private_data();
	EXPECT_FALSE(vyn_data_get_bool(pd, "vcamEnabled"));
	vyn_data_set_bool(pd, "vcamEnabled", true); // changing the copy changes nothing
	vyn_data_release(pd);
	pd = vyn_get_private_data();
	EXPECT_FALSE(vyn_data_get_bool(pd, "vcamEnabled"));
	vyn_data_release(pd);

	standin_set_private_data(R"({"vcamEnabled":true})");
	pd = vyn_get_private_data();
	EXPECT_TRUE(vyn_data_get_bool(pd, "vcamEnabled"));
	vyn_data_release(pd);

	// Nothing has been applied in this test yet, so the record is null and not an empty object.
	EXPECT_EQ(standin_last_private_data(), nullptr);
	vyn_data_t *applied = vyn_data_create();
	vyn_data_set_bool(applied, "BrowserHWAccel", true);
	vyn_apply_private_data(applied);
	// Flipped after the apply: the record must still say true, which shows that it was taken at
	// the moment of the call.
	vyn_data_set_bool(applied, "BrowserHWAccel", false);
	vyn_data_release(applied);
	vyn_data_t *seen = vyn_data_create_from_json(standin_last_private_data());
	EXPECT_TRUE(vyn_data_get_bool(seen, "BrowserHWAccel"));
	vyn_data_release(seen);
}

namespace {

// Passed as the task's own parameter. The fields have no lock, so a test reads them only after a
// waiting post or after standin_wait_async.
struct TaskProbe {
	std::thread::id ranOn;
	int runs = 0;
	static void task(void *param)
	{
		auto *p = static_cast<TaskProbe *>(param);
		p->ranOn = std::this_thread::get_id();
		++p->runs;
	}
};

// The handler receives the task's parameter and none of its own, so what it observes has to live
// in statics. These outlast a test, which is why the call count is set back to zero before the
// handler is installed.
struct HandlerProbe {
	static inline std::thread::id calledOn;
	static inline bool lastWait = false;
	static inline int calls = 0;
	// Runs the task in place, on whichever thread called the handler, and only records the wait
	// flag.
	static void handler(vyn_task_t task, void *param, bool wait)
	{
		calledOn = std::this_thread::get_id();
		lastWait = wait;
		++calls;
		task(param);
	}
};

} // namespace

TEST_F(RuntimeEngineTest, UiTasksGoThroughTheInstalledHandlerFromTheChosenThread)
{
	TaskProbe direct;
	// Waiting makes it sound to read the probe straight after the call.
	standin_post_ui_task(&TaskProbe::task, &direct, true, STANDIN_WORKER);
	EXPECT_EQ(direct.runs, 1) << "without a handler the task runs where it was posted";
	EXPECT_NE(direct.ranOn, std::this_thread::get_id());

	HandlerProbe::calls = 0;
	vyn_set_ui_task_handler(&HandlerProbe::handler);
	TaskProbe viaHandler;
	standin_post_ui_task(&TaskProbe::task, &viaHandler, true, STANDIN_OUTPUT);
	EXPECT_EQ(HandlerProbe::calls, 1);
	EXPECT_TRUE(HandlerProbe::lastWait);
	EXPECT_NE(HandlerProbe::calledOn, std::this_thread::get_id());
	EXPECT_EQ(viaHandler.runs, 1);

	// Posted without waiting, so standin_wait_async has to come before the checks. The probe is
	// reused: its run count goes from 1 to 2, and lastWait has to change from the true left by the
	// earlier post.
	standin_post_ui_task(&TaskProbe::task, &viaHandler, false, STANDIN_HOTKEY | STANDIN_ASYNC);
	standin_wait_async();
	EXPECT_FALSE(HandlerProbe::lastWait);
	EXPECT_EQ(viaHandler.runs, 2);
}

namespace {

// Only the base size varies between calls, so base_width tells which request a record came from.
// The module name is a string literal and stays valid after the return.
vyn_video_info videoInfo(uint32_t baseW, uint32_t baseH)
{
	vyn_video_info ovi{};
	ovi.graphics_module = "libvyn-opengl.dylib";
	ovi.fps_num = 60;
	ovi.fps_den = 1;
	ovi.base_width = baseW;
	ovi.base_height = baseH;
	ovi.output_width = 1280;
	ovi.output_height = 720;
	ovi.output_format = VIDEO_FORMAT_I420;
	ovi.colorspace = VIDEO_CS_709;
	ovi.range = VIDEO_RANGE_PARTIAL;
	ovi.scale_type = VYN_SCALE_LANCZOS;
	return ovi;
}

} // namespace

TEST_F(RuntimeEngineTest, VideoResetResultsAndTheCurrentRecord)
{
	vyn_video_info current{};
	EXPECT_FALSE(vyn_get_video_info(&current)) << "no settings before the first reset";

	vyn_video_info ovi = videoInfo(1920, 1080);
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	ASSERT_TRUE(vyn_get_video_info(&current));
	EXPECT_EQ(current.base_width, 1920u);
	EXPECT_EQ(current.scale_type, VYN_SCALE_LANCZOS);
	EXPECT_STREQ(current.graphics_module, "libvyn-opengl.dylib");
	EXPECT_EQ(video_output_get_format(vyn_get_video()), VIDEO_FORMAT_I420);

	// Each failing request asks for 640x480 while 1920x1080 is in force. Afterwards the current
	// settings must still say 1920 and the last request must say 640, so the two records are kept
	// apart.
	for (int code :
	     {VYN_VIDEO_FAIL, VYN_VIDEO_NOT_SUPPORTED, VYN_VIDEO_INVALID_PARAM, VYN_VIDEO_MODULE_NOT_FOUND}) {
		standin_set_reset_video_result(code);
		vyn_video_info other = videoInfo(640, 480);
		EXPECT_EQ(vyn_reset_video(&other), code);
		ASSERT_TRUE(vyn_get_video_info(&current));
		EXPECT_EQ(current.base_width, 1920u) << "a failed reset keeps the settings in force";
		vyn_video_info asked{};
		ASSERT_TRUE(standin_last_reset_video(&asked));
		EXPECT_EQ(asked.base_width, 640u);
	}

	standin_set_reset_video_result(VYN_VIDEO_SUCCESS);
	// The scripted result is success again, so the refusal below can come only from the active
	// state, which takes precedence.
	standin_set_video_active(true);
	EXPECT_TRUE(vyn_video_active());
	vyn_video_info busy = videoInfo(800, 600);
	EXPECT_EQ(vyn_reset_video(&busy), VYN_VIDEO_CURRENTLY_ACTIVE);
	standin_set_video_active(false);
	// One successful reset, four failed ones and the one refused while active make six: refused
	// calls are counted too.
	EXPECT_EQ(standin_reset_video_calls(), 6u);

	standin_clear_video_info();
	EXPECT_FALSE(vyn_get_video_info(&current));
}

TEST_F(RuntimeEngineTest, AudioResetAndChannelCount)
{
	vyn_audio_info2 ai{48000, SPEAKERS_MONO, 20, true};
	vyn_audio_info2 got{};
	EXPECT_FALSE(vyn_get_audio_info(&got));
	// Before any reset there are no audio settings to read, yet the audio output exists and
	// reports two channels.
	EXPECT_EQ(audio_output_get_channels(vyn_get_audio()), 2u);

	standin_set_reset_audio_result(false);
	EXPECT_FALSE(vyn_reset_audio2(&ai));
	ASSERT_TRUE(standin_last_reset_audio(&got)) << "the record is kept even when the reset fails";
	EXPECT_EQ(got.max_buffering_ms, 20u);
	// The failed request is on record, but it did not become the current settings.
	EXPECT_FALSE(vyn_get_audio_info(&got));

	standin_set_reset_audio_result(true);
	// The low-frequency channel counts as a full one: 2.1 gives 3 channels, 5.1 gives 6 and 7.1
	// gives 8.
	struct Case {
		speaker_layout layout;
		size_t channels;
	};
	for (Case c : {Case{SPEAKERS_MONO, 1}, Case{SPEAKERS_STEREO, 2}, Case{SPEAKERS_2POINT1, 3},
		       Case{SPEAKERS_5POINT1, 6}, Case{SPEAKERS_7POINT1, 8}}) {
		ai.speakers = c.layout;
		ASSERT_TRUE(vyn_reset_audio2(&ai));
		ASSERT_TRUE(vyn_get_audio_info(&got));
		EXPECT_EQ(got.speakers, c.layout);
		EXPECT_EQ(audio_output_get_channels(vyn_get_audio()), c.channels);
	}
	// The explicit count wins over the layout: the loop ended on 7.1 with 8 channels, and now 4
	// are reported.
	standin_set_audio_channels(4);
	EXPECT_EQ(audio_output_get_channels(vyn_get_audio()), 4u);
	EXPECT_EQ(audio_output_get_channels(nullptr), 0u);
}

TEST_F(RuntimeEngineTest, RenderStatisticsAndLevels)
{
	// The numbers all differ, so a mixed-up counter would show: 1000 total and 7 lagged belong to
	// rendering, 900 total and 3 skipped to the video output.
	standin_set_video_stats(59.94, 16000000, 1000, 7, 900, 3, VIDEO_FORMAT_P010);
	EXPECT_DOUBLE_EQ(vyn_get_active_fps(), 59.94);
	EXPECT_EQ(vyn_get_average_frame_time_ns(), 16000000u);
	EXPECT_EQ(vyn_get_total_frames(), 1000u);
	EXPECT_EQ(vyn_get_lagged_frames(), 7u);
	EXPECT_EQ(video_output_get_total_frames(vyn_get_video()), 900u);
	EXPECT_EQ(video_output_get_skipped_frames(vyn_get_video()), 3u);
	EXPECT_EQ(video_output_get_format(vyn_get_video()), VIDEO_FORMAT_P010);
	EXPECT_EQ(video_output_get_total_frames(nullptr), 0u);

	vyn_set_video_levels(300.0f, 1000.0f);
	// Both start at zero so that a level which is not written back fails the comparison.
	float sdr = 0, hdr = 0;
	standin_last_video_levels(&sdr, &hdr);
	EXPECT_FLOAT_EQ(sdr, 300.0f);
	EXPECT_FLOAT_EQ(hdr, 1000.0f);
}
