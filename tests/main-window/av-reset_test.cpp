/*
 * Checks how the profile and the global config turn into the audio and video records the engine is
 * reset with. A test writes config keys, calls ResetAudio or ResetVideo on the window, and reads
 * the last record back through the standin_ functions. The table tests share one window and one
 * profile across their rows, so values from an earlier row stay until they are overwritten, and a
 * row has to write the keys its result depends on. Other tests make the engine refuse or fail, and
 * check the return codes, the log and the texts for the user.
 */
#include "harness/english-locale.hpp"
#include "harness/log-capture.hpp"
#include "main-window/profile-test-window.hpp"
#include "outputs/basic-output-handler.hpp"
#include "ui_VYNBasic.h"

#include <vyn-engine.h>

#include <QTemporaryDir>

#include <string>

namespace {

// Adds an open window with a loaded profile to ProfileTest. The profile pointer comes from the
// window and is not closed here, so it must not be used once the window has been reset.
struct AVResetTest : ProfileTest {
	std::unique_ptr<ProfileTestWindow> window;
	config_t *profile = nullptr;

	void SetUp() override
	{
		ProfileTest::SetUp();
		window = MakeWindow();
		ASSERT_TRUE(window->InitBasicConfig());
		profile = window->Config();
	}
	void TearDown() override
	{
		// The window goes before the base class tears down, the reverse of the order in SetUp.
		window.reset();
		ProfileTest::TearDown();
	}

	// Uses EXPECT because ASSERT works only in functions that return void. If no record is
	// available the test is marked failed and the zeroed struct is returned, so callers still read
	// defined values.
	vyn_video_info LastVideo()
	{
		vyn_video_info ovi{};
		EXPECT_TRUE(standin_last_reset_video(&ovi));
		return ovi;
	}
};

} // namespace

// The last table row shows that the match is case-sensitive: "mono" is not recognised and gives
// stereo. The sample rate is read from the profile, 48000 unless set, while low-latency buffering
// counts only in the global config.
TEST_F(AVResetTest, AudioRecordComesFromTheProfileAndBufferingFromGlobal)
{
	struct Case {
		const char *setup;
		speaker_layout speakers;
	};
	for (const Case &c : {
		 Case{"Mono", SPEAKERS_MONO}, Case{"Stereo", SPEAKERS_STEREO}, Case{"2.1", SPEAKERS_2POINT1},
		 Case{"4.0", SPEAKERS_4POINT0}, Case{"4.1", SPEAKERS_4POINT1}, Case{"5.1", SPEAKERS_5POINT1},
		 Case{"7.1", SPEAKERS_7POINT1}, Case{"mono", SPEAKERS_STEREO}, // compared exactly
	     }) {
		config_set_string(profile, "Audio", "ChannelSetup", c.setup);
		ASSERT_TRUE(window->ResetAudio()) << c.setup;
		vyn_audio_info2 ai{};
		ASSERT_TRUE(standin_last_reset_audio(&ai));
		EXPECT_EQ(ai.speakers, c.speakers) << c.setup;
		EXPECT_EQ(ai.samples_per_sec, 48000u);
		EXPECT_EQ(ai.max_buffering_ms, 0u);
		EXPECT_FALSE(ai.fixed_buffering);
	}

	// The profile's own key of that name means nothing.
	config_set_bool(profile, "Audio", "LowLatencyAudioBuffering", true);
	config_set_uint(profile, "Audio", "SampleRate", 44100);
	ASSERT_TRUE(window->ResetAudio());
	vyn_audio_info2 ai{};
	ASSERT_TRUE(standin_last_reset_audio(&ai));
	EXPECT_EQ(ai.samples_per_sec, 44100u);
	// Still false although the profile key was just set to true.
	EXPECT_FALSE(ai.fixed_buffering);

	config_set_bool(global, "Audio", "LowLatencyAudioBuffering", true);
	ASSERT_TRUE(window->ResetAudio());
	ASSERT_TRUE(standin_last_reset_audio(&ai));
	// The global switch changes two fields together: the limit goes from 0 to 20 ms and buffering
	// becomes fixed.
	EXPECT_EQ(ai.max_buffering_ms, 20u);
	EXPECT_TRUE(ai.fixed_buffering);

	// A refusal by the engine must come back to the caller as false.
	standin_set_reset_audio_result(false);
	EXPECT_FALSE(window->ResetAudio());
}

// Base and output sizes all differ, so a swapped width and height, or base and output, would show
// up. The frame rate, format, colour and scale keys are not written here, so those checks cover
// what an untouched profile gives.
TEST_F(AVResetTest, VideoRecordComesFromTheProfile)
{
	config_set_uint(profile, "Video", "BaseCX", 2560);
	config_set_uint(profile, "Video", "BaseCY", 1440);
	config_set_uint(profile, "Video", "OutputCX", 1280);
	config_set_uint(profile, "Video", "OutputCY", 720);
	config_set_uint(profile, "Video", "SdrWhiteLevel", 203);
	config_set_uint(profile, "Video", "HdrNominalPeakLevel", 600);
	// The adapter index is written to the global config, unlike the other keys here.
	config_set_uint(global, "Video", "AdapterIdx", 1);

	ASSERT_EQ(window->ResetVideo(), 0);
	const vyn_video_info ovi = LastVideo();
	// The fallback keeps std::string from being built from a null pointer, which is undefined
	// behaviour.
	EXPECT_EQ(std::string(ovi.graphics_module ? ovi.graphics_module : "(null)"), "");
	EXPECT_EQ(ovi.fps_num, 30u);
	EXPECT_EQ(ovi.fps_den, 1u);
	EXPECT_EQ(ovi.base_width, 2560u);
	EXPECT_EQ(ovi.base_height, 1440u);
	EXPECT_EQ(ovi.output_width, 1280u);
	EXPECT_EQ(ovi.output_height, 720u);
	EXPECT_EQ(ovi.output_format, VIDEO_FORMAT_NV12);
	EXPECT_EQ(ovi.adapter, 1u);
	EXPECT_TRUE(ovi.gpu_conversion);
	EXPECT_EQ(ovi.colorspace, VIDEO_CS_709);
	EXPECT_EQ(ovi.range, VIDEO_RANGE_PARTIAL);
	EXPECT_EQ(ovi.scale_type, VYN_SCALE_BICUBIC);

	float sdr = 0, hdr = 0;
	// The white and peak levels are not part of the video record, so they are read back
	// separately.
	standin_last_video_levels(&sdr, &hdr);
	EXPECT_EQ(sdr, 203.0f);
	EXPECT_EQ(hdr, 600.0f);
}

// The preview scaling menu's entries carry the sizes before the menu is first opened.
TEST_F(AVResetTest, ScalingMenuNamesTheSizesOfTheVideo)
{
	// Declared before the locale object that is built on its path, so the folder is removed only
	// after that object is gone.
	QTemporaryDir localeFolder;
	EnglishLocale english{localeFolder.path()};
	ASSERT_TRUE(english.loaded());
	config_set_uint(profile, "Video", "BaseCX", 2560);
	config_set_uint(profile, "Video", "BaseCY", 1440);
	config_set_uint(profile, "Video", "OutputCX", 1280);
	config_set_uint(profile, "Video", "OutputCY", 720);
	ASSERT_EQ(window->ResetVideo(), 0);
	EXPECT_EQ(window->ui->actionScaleCanvas->text().toStdString(), "Canvas (2560x1440)");
	EXPECT_EQ(window->ui->actionScaleOutput->text().toStdString(), "Output (1280x720)");
}

// Format, range and scale names are matched without regard to case: "i010", "full" and "LANCZOS"
// all work. Colour spaces are matched exactly, so "2100pq" and "709 " with its trailing space both
// fall back to sRGB. An unknown scale such as "point" becomes bicubic, and a range other than full
// becomes partial.
TEST_F(AVResetTest, ColourAndScaleSettingsMapToEngineValues)
{
	struct Case {
		const char *format, *space, *range, *scale;
		video_format outFormat;
		video_colorspace outSpace;
		video_range_type outRange;
		vyn_scale_type outScale;
	};
	for (const Case &c : {
		 Case{"I420", "601", "Full", "bilinear", VIDEO_FORMAT_I420, VIDEO_CS_601, VIDEO_RANGE_FULL,
		      VYN_SCALE_BILINEAR},
		 Case{"nv12", "709", "full", "LANCZOS", VIDEO_FORMAT_NV12, VIDEO_CS_709, VIDEO_RANGE_FULL,
		      VYN_SCALE_LANCZOS},
		 Case{"I444", "2100PQ", "Partial", "area", VIDEO_FORMAT_I444, VIDEO_CS_2100_PQ, VIDEO_RANGE_PARTIAL,
		      VYN_SCALE_AREA},
		 Case{"i010", "2100HLG", "", "point", VIDEO_FORMAT_I010, VIDEO_CS_2100_HLG, VIDEO_RANGE_PARTIAL,
		      VYN_SCALE_BICUBIC},
		 Case{"P010", "709 ", "x", "bicubic", VIDEO_FORMAT_P010, VIDEO_CS_SRGB, VIDEO_RANGE_PARTIAL,
		      VYN_SCALE_BICUBIC},
		 Case{"P216", "2100pq", "Full", "Area", VIDEO_FORMAT_P216, VIDEO_CS_SRGB, VIDEO_RANGE_FULL,
		      VYN_SCALE_AREA},
		 Case{"P416", "sRGB", "Full", "", VIDEO_FORMAT_P416, VIDEO_CS_SRGB, VIDEO_RANGE_FULL,
		      VYN_SCALE_BICUBIC},
		 Case{"RGB", "601", "Full", "", VIDEO_FORMAT_BGRA, VIDEO_CS_601, VIDEO_RANGE_FULL, VYN_SCALE_BICUBIC},
	     }) {
		config_set_string(profile, "Video", "ColorFormat", c.format);
		config_set_string(profile, "Video", "ColorSpace", c.space);
		config_set_string(profile, "Video", "ColorRange", c.range);
		config_set_string(profile, "Video", "ScaleType", c.scale);
		ASSERT_EQ(window->ResetVideo(), 0);
		const vyn_video_info ovi = LastVideo();
		EXPECT_EQ(ovi.output_format, c.outFormat) << c.format;
		// The quotes make a trailing space visible in the failure message.
		EXPECT_EQ(ovi.colorspace, c.outSpace) << "'" << c.space << "'";
		EXPECT_EQ(ovi.range, c.outRange) << c.range;
		EXPECT_EQ(ovi.scale_type, c.outScale) << c.scale;
	}
}

// Type 0 looks up the common name, type 1 uses the integer over 1, and type 2 uses the numerator
// and denominator. An unknown type acts like 0: the row with type 7 gives 48/1 and ignores both
// 144 and 50000/1001. NTSC rates are kept as exact fractions, so "29.97" becomes 30000/1001. An
// unknown name, or "60 " with a trailing space, gives 30/1.
TEST_F(AVResetTest, FrameRateByType)
{
	struct Case {
		int type;
		const char *common;
		uint32_t integer, num, den;
		uint32_t outNum, outDen;
	};
	for (const Case &c : {
		 Case{0, "10", 0, 0, 0, 10, 1},
		 Case{0, "20", 0, 0, 0, 20, 1},
		 Case{0, "24 NTSC", 0, 0, 0, 24000, 1001},
		 Case{0, "25 PAL", 0, 0, 0, 25, 1},
		 Case{0, "29.97", 0, 0, 0, 30000, 1001},
		 Case{0, "30", 0, 0, 0, 30, 1},
		 Case{0, "48", 0, 0, 0, 48, 1},
		 Case{0, "50 PAL", 0, 0, 0, 50, 1},
		 Case{0, "59.94", 0, 0, 0, 60000, 1001},
		 Case{0, "60", 0, 0, 0, 60, 1},
		 Case{0, "60 ", 0, 0, 0, 30, 1},
		 Case{0, "unknown", 0, 0, 0, 30, 1},
		 Case{1, "60", 144, 0, 0, 144, 1},
		 Case{2, "60", 144, 50000, 1001, 50000, 1001},
		 Case{7, "48", 144, 50000, 1001, 48, 1},
	     }) {
		// All five keys are written in each row, including those the type should ignore, so a
		// value taken from the wrong key would be noticed.
		config_set_uint(profile, "Video", "FPSType", c.type);
		config_set_string(profile, "Video", "FPSCommon", c.common);
		config_set_uint(profile, "Video", "FPSInt", c.integer);
		config_set_uint(profile, "Video", "FPSNum", c.num);
		config_set_uint(profile, "Video", "FPSDen", c.den);
		ASSERT_EQ(window->ResetVideo(), 0);
		const vyn_video_info ovi = LastVideo();
		EXPECT_EQ(ovi.fps_num, c.outNum) << c.type << " '" << c.common << "'";
		EXPECT_EQ(ovi.fps_den, c.outDen) << c.type << " '" << c.common << "'";
	}
}

// Width and height are replaced as a pair when either is below 32. A base of 1280x31 becomes
// 1920x1080 while its 640x360 output stays, and an output of 31x360 takes the base size, 1280x720.
// The base is settled first: in the first row the 0x0 output ends up as the replaced 1920x1080.
// Exactly 32 is accepted.
TEST_F(AVResetTest, SizesBelow32PixelsAreReplacedAndStored)
{
	struct Case {
		uint32_t baseCX, baseCY, outCX, outCY;
		uint32_t expBaseCX, expBaseCY, expOutCX, expOutCY;
	};
	for (const Case &c : {
		 Case{0, 720, 0, 0, 1920, 1080, 1920, 1080},
		 Case{1280, 31, 640, 360, 1920, 1080, 640, 360},
		 Case{1280, 720, 31, 360, 1280, 720, 1280, 720},
		 Case{32, 32, 32, 32, 32, 32, 32, 32},
	     }) {
		config_set_uint(profile, "Video", "BaseCX", c.baseCX);
		config_set_uint(profile, "Video", "BaseCY", c.baseCY);
		config_set_uint(profile, "Video", "OutputCX", c.outCX);
		config_set_uint(profile, "Video", "OutputCY", c.outCY);
		ASSERT_EQ(window->ResetVideo(), 0);
		const vyn_video_info ovi = LastVideo();
		const uint32_t got[] = {ovi.base_width, ovi.base_height, ovi.output_width, ovi.output_height};
		// Reads the profile again after the reset, because the corrected sizes must also be
		// written back and not just passed to the engine.
		const uint64_t stored[] = {
		    config_get_uint(profile, "Video", "BaseCX"), config_get_uint(profile, "Video", "BaseCY"),
		    config_get_uint(profile, "Video", "OutputCX"), config_get_uint(profile, "Video", "OutputCY")};
		const uint32_t expected[] = {c.expBaseCX, c.expBaseCY, c.expOutCX, c.expOutCY};
		// The field number in a failure message follows the array order: 0 and 1 are the base
		// width and height, 2 and 3 the output's.
		for (int i = 0; i < 4; ++i) {
			EXPECT_EQ(got[i], expected[i]) << c.baseCX << "x" << c.baseCY << " field " << i;
			EXPECT_EQ(stored[i], expected[i]) << c.baseCX << "x" << c.baseCY << " field " << i;
		}
	}
}

// A hand-edited profile: what is no whole number, or lies outside what the settings allow, is
// replaced, and one line says which key held what and what is used.
TEST_F(AVResetTest, UnusableVideoNumbersAreReplacedWithALineEach)
{
	struct Case {
		const char *key, *value;
		int fpsType;
		// A pointer to member lets each row name the record field it checks, so one table can
		// cover sizes and frame rates alike.
		uint32_t vyn_video_info::*field;
		uint32_t expected;
		const char *line; // empty: no line
	};
	// The BaseCY row checks the width on purpose: a bad height also replaces the valid 1280 with
	// 1920. A bad output side takes the matching base side, so "wide" gives 720 and "-640" gives
	// 1280.
	const Case cases[] = {
	    {"BaseCX", "0", 0, &vyn_video_info::base_width, 1920, "Video/BaseCX '0' is not usable: using 1920"},
	    {"BaseCY", "99999", 0, &vyn_video_info::base_width, 1920, "Video/BaseCY '99999' is not usable: using 1080"},
	    {"BaseCX", "1280 ", 0, &vyn_video_info::base_width, 1920, "Video/BaseCX '1280 ' is not usable: using 1920"},
	    {"OutputCY", "wide", 0, &vyn_video_info::output_height, 720,
	     "Video/OutputCY 'wide' is not usable: using 720"},
	    {"OutputCX", "-640", 0, &vyn_video_info::output_width, 1280,
	     "Video/OutputCX '-640' is not usable: using 1280"},
	    {"OutputCX", "16384", 0, &vyn_video_info::output_width, 16384, ""},
	    {"FPSInt", "0", 1, &vyn_video_info::fps_num, 30, "Video/FPSInt '0' is not usable: using 30"},
	    {"FPSInt", "60", 1, &vyn_video_info::fps_num, 60, ""},
	    {"FPSNum", "1000000000", 2, &vyn_video_info::fps_num, 30,
	     "Video/FPSNum '1000000000' is not usable: using 30"},
	    {"FPSNum", "1e9", 2, &vyn_video_info::fps_num, 30, "Video/FPSNum '1e9' is not usable: using 30"},
	    {"FPSDen", "0", 2, &vyn_video_info::fps_den, 1, "Video/FPSDen '0' is not usable: using 1"},
	    {"FPSCommon", "0", 0, &vyn_video_info::fps_num, 30, "Video/FPSCommon '0' is not usable: using 30"},
	    {"FPSCommon", "30", 0, &vyn_video_info::fps_num, 30, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.key) + "=" + c.value);
		// Every row starts again from the same usable values, so only the key under test is wrong.
		// The frame rate values, 25, 50/2 and "60", differ from the fallbacks of 30 and 1, so a
		// replaced value cannot be mistaken for a kept one.
		config_set_uint(profile, "Video", "BaseCX", 1280);
		config_set_uint(profile, "Video", "BaseCY", 720);
		config_set_uint(profile, "Video", "OutputCX", 1280);
		config_set_uint(profile, "Video", "OutputCY", 720);
		config_set_uint(profile, "Video", "FPSType", uint64_t(c.fpsType));
		config_set_uint(profile, "Video", "FPSInt", 25);
		config_set_uint(profile, "Video", "FPSNum", 50);
		config_set_uint(profile, "Video", "FPSDen", 2);
		config_set_string(profile, "Video", "FPSCommon", "60");
		// Written last, and as a string, so it overrides the value above and can hold text that is
		// not a number.
		config_set_string(profile, "Video", c.key, c.value);
		// A new capture for each row, so lines logged for earlier rows are not counted.
		LogCapture log;
		ASSERT_EQ(window->ResetVideo(), 0);
		EXPECT_EQ(LastVideo().*c.field, c.expected);
		int lines = 0;
		// Adds one for each matching line, as the comparison converts to 0 or 1. The count is used
		// only by rows that expect no line at all.
		for (const std::string &line : log.texts())
			lines += line.find("is not usable") != std::string::npos;
		if (*c.line) {
			EXPECT_TRUE(log.contains(std::string("Profile value ") + c.line, LOG_WARNING));
		} else {
			EXPECT_EQ(lines, 0);
		}
	}
}

TEST_F(AVResetTest, VideoInUseIsRefusedBeforeTheEngineOrReportedByIt)
{
	LogCapture log;

	// An active output of the window's own: the engine is not asked and nothing is logged.
	window->ReplaceOutputHandler(std::unique_ptr<BasicOutputHandler>(CreateSimpleOutputHandler(window.get())));
	// The flag is set by hand to make the output look active; no recording is started.
	window->OutputHandler()->recordingActive = true;
	// Remembered so that the test can tell a refusal made before the engine is called, where the
	// count stays the same, from the engine's own, where it rises by one.
	const size_t calls = standin_reset_video_calls();
	EXPECT_EQ(window->ResetVideo(), VYN_VIDEO_CURRENTLY_ACTIVE);
	EXPECT_EQ(standin_reset_video_calls(), calls);
	EXPECT_FALSE(log.contains("Tried to reset when already active"));
	// Cleared so that the next call gets past the window's own check and reaches the engine.
	window->OutputHandler()->recordingActive = false;

	// The engine's own refusal is logged, and nothing of a successful reset follows.
	standin_set_video_active(true);
	EXPECT_EQ(window->ResetVideo(), VYN_VIDEO_CURRENTLY_ACTIVE);
	EXPECT_EQ(standin_reset_video_calls(), calls + 1);
	EXPECT_TRUE(log.contains("Tried to reset when already active", LOG_WARNING));
	// Starting from -1 shows that the 0 checked below was really read back, meaning that no white
	// level was set after the failed reset.
	float sdr = -1, hdr = -1;
	standin_last_video_levels(&sdr, &hdr);
	EXPECT_EQ(sdr, 0.0f);
	standin_set_video_active(false);
	// Drops the handler while the window it was created for still exists.
	window->ReplaceOutputHandler(nullptr);
}

// The engine is made to return each code in turn; ResetVideo must pass it on unchanged, and the
// text is then looked up from that code. VYN_VIDEO_FAIL and VYN_VIDEO_CURRENTLY_ACTIVE share one
// text, so only the code tells them apart.
TEST_F(AVResetTest, EveryFailureCodeBecomesItsStartupText)
{
	struct Case {
		int code;
		const char *text;
	};
	for (const Case &c : {
		 Case{VYN_VIDEO_NOT_SUPPORTED, "Failed to initialize video:\n\nRequired graphics API functionality not "
					       "found.  Your GPU may not be supported."},
		 Case{VYN_VIDEO_INVALID_PARAM, "Failed to initialize video:  Invalid parameters"},
		 Case{VYN_VIDEO_MODULE_NOT_FOUND, "Failed to initialize video:  Graphics module not found"},
		 Case{VYN_VIDEO_FAIL, "Failed to initialize video.  Your GPU may not be supported, or your graphics "
				      "drivers may need to be updated."},
		 Case{VYN_VIDEO_CURRENTLY_ACTIVE, "Failed to initialize video.  Your GPU may not be supported, or your "
						  "graphics drivers may need to be updated."},
	     }) {
		standin_set_reset_video_result(c.code);
		const int result = window->ResetVideo();
		EXPECT_EQ(result, c.code);
		// Compares the characters, not the pointers, and prints the code when a text differs.
		EXPECT_STREQ(VYNBasic::VideoResetFailureText(result), c.text) << c.code;
	}
}
