/*
 * Leads the wizard to its test page, lets the automatic tests run, and checks the result rows, the
 * choices left in the wizard and the state of the video output. RunTo steps through the pages and
 * fills in the stream page; WaitForTests then waits for the run to end. The page's stack shows 0
 * during a run, 1 for results and 2 for an error. Step length, encoder types, encoder speed and
 * output failures are set from outside the wizard, so they have to be in place before the page is
 * entered.
 */
#include "wizard-fixture.hpp"

#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"

#include <standin/runtime-control.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>

#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a test cannot distort the limits.
int64_t MsSince(Clock::time_point start)
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

struct TestPageTest : WizardTest {
	LogCapture log;

	// Opens the wizard for the type and goes to the test page; stream is run on the stream page.
	void RunTo(const char *radio, const std::function<void()> &stream = {}, int fpsIndex = -1)
	{
		main->SetVirtualCamAvailable(true);
		Open();
		wizard->show();
		W<QRadioButton>(radio)->click();
		// The number of pages depends on the type, so the loop looks for the page and does not
		// count steps. The limit of five turns a page that refuses to move on into a failed
		// assertion, not an endless loop.
		for (int guard = 0; guard < 5 && wizard->currentId() != AutoConfig::TestPage; guard++) {
			if (wizard->currentId() == AutoConfig::VideoPage && fpsIndex >= 0)
				W<QComboBox>("fps")->setCurrentIndex(fpsIndex);
			if (wizard->currentId() == AutoConfig::StreamPage) {
				// Defaults come first so that the callback can override them. With the test off,
				// no stream is tried and no confirmation dialog opens.
				W<QLineEdit>("key")->setText("sekrit_key");
				W<QCheckBox>("doBandwidthTest")->setChecked(false);
				if (stream)
					stream();
			}
			wizard->next();
		}
		ASSERT_EQ(wizard->currentId(), AutoConfig::TestPage);
	}

	// Looked up on each call, because another visit to the page builds a new form.
	QFormLayout *Results() const { return TestPage()->findChild<QFormLayout *>("results"); }
	QString Row(const char *key) const
	{
		auto *label = TestPage()->findChild<QLabel *>(key);
		return label ? label->text() : QStringLiteral("<none>");
	}
	bool FinishEnabled() const { return wizard->button(QWizard::FinishButton)->isEnabled(); }
};

TEST_F(TestPageTest, EachTypeRunsItsStagesAndShowsItsResults)
{
	struct Case {
		const char *radio;
		bool bandwidthRowsShown;
		const char *qualityText;
		size_t banners; // the virtual camera tests nothing
	};
	const Case cases[] = {
	    {"prioritizeVirtualCam", false, "Same as stream", 0},
	    {"prioritizeRecording", false, "High Quality, Medium File Size", 1},
	    {"prioritizeStreaming", true, "Same as stream", 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.radio);
		// The fixture's log spans the whole loop, so it is emptied to make the counts below belong
		// to one case.
		log.clear();
		RunTo(c.radio);
		ASSERT_TRUE(WaitForTests());
		EXPECT_EQ(Stack()->currentIndex(), 1);
		EXPECT_TRUE(FinishEnabled());
		EXPECT_EQ(Row("Basic.Settings.Output.Simple.RecordingQuality"), c.qualityText);
		EXPECT_EQ(Row("Basic.Settings.Video.BaseResolution"), "1920x1080");
		EXPECT_EQ(Row("Basic.Settings.Output.VideoBitrate") != "<none>", c.bandwidthRowsShown);
		// Without the bandwidth test no stream was tried.
		EXPECT_FALSE(log.contains("Connecting to RTMP URL"));
		EXPECT_EQ(log.count("Auto-config wizard testing commencing"), c.banners);
		// The stopping line is written when the page goes away, so the wizard is destroyed before
		// it is counted.
		wizard.reset();
		EXPECT_EQ(log.count("Auto-config wizard testing stopping"), c.banners);
	}
	// The virtual camera runs no test: the canvas at 30 fps, no encoder row.
	RunTo("prioritizeVirtualCam");
	EXPECT_TRUE(FinishEnabled()) << "finished without waiting for a thread";
	EXPECT_EQ(Row("Basic.Settings.Video.ScaledResolution"), "1920x1080");
	EXPECT_EQ(Row("Basic.Settings.Video.FPS"), "30");
	EXPECT_EQ(Row("Basic.AutoConfig.TestPage.Result.RecordingEncoder"), "<none>");
}

TEST_F(TestPageTest, BackStopsTheRunningTestAndTheNextVisitStartsAfresh)
{
	// A step of a minute ensures that Back arrives while the test is still running.
	AutoConfigTestTiming::resolutionStepMs = 60000;
	RunTo("prioritizeRecording");
	// Let the first step start encoding.
	ASSERT_EVENTUALLY(vyn_video_active(), 10000);
	const auto before = Clock::now();
	wizard->back();
	// Well below the 60000 ms of a step, so staying under it means that the step was interrupted.
	EXPECT_LT(MsSince(before), 5000) << "the wait was cut short";
	EXPECT_FALSE(vyn_video_active());
	EXPECT_NE(Stack()->currentIndex(), 2) << "a cancel is not a failure";

	// Shortened again so that the second run can reach its end quickly.
	AutoConfigTestTiming::resolutionStepMs = 10;
	wizard->next();
	EXPECT_EQ(Stack()->currentIndex(), 0);
	EXPECT_EQ(Results()->rowCount(), 0) << "a new, empty results form";
	ASSERT_TRUE(WaitForTests());
	EXPECT_TRUE(FinishEnabled());
	EXPECT_EQ(Results()->rowCount(), 5);
	EXPECT_EQ(log.count("Auto-config wizard testing commencing"), 1u) << "once per page life";
}

TEST_F(TestPageTest, EveryExitPutsTheVideoAndOutputChannelsBack)
{
	// A known source on channel 0 makes the restoring visible; an empty channel would look the
	// same if nothing were put back.
	VYNSource colour = Adopt(vyn_source_create("color_source", "kept", nullptr, nullptr));
	ASSERT_TRUE(colour);
	vyn_set_output_source(0, colour);
	vyn_video_info before{};
	ASSERT_TRUE(vyn_get_video_info(&before));

	const std::function<void()> exits[] = {
	    [&] { ASSERT_TRUE(WaitForTests()); }, // finished
	    [&] { wizard->back(); },              // back during the test
	    [&] { wizard->reject(); },            // cancel
	    [&] { wizard.reset(); },              // the window goes
	};
	for (size_t i = 0; i < std::size(exits); i++) {
		SCOPED_TRACE(i);
		// The first exit waits for the end and needs short steps, while the others must find the
		// test still running, which steps of a minute ensure.
		AutoConfigTestTiming::resolutionStepMs = i == 0 ? 10 : 60000;
		RunTo("prioritizeRecording");
		const auto start = Clock::now();
		exits[i]();
		EXPECT_LT(MsSince(start), 10000);
		vyn_video_info after{};
		ASSERT_TRUE(vyn_get_video_info(&after));
		EXPECT_EQ(after.output_width, before.output_width);
		EXPECT_EQ(after.output_height, before.output_height);
		EXPECT_EQ(after.fps_num, before.fps_num);
		VYNSource channel = Adopt(vyn_get_output_source(0));
		EXPECT_EQ(channel.Get(), colour.Get());
		// Channel 0 holds the source set above; channels 1 to 5 must not keep anything the test
		// put there.
		for (uint32_t c = 1; c < 6; c++)
			EXPECT_EQ(VYNSource(Adopt(vyn_get_output_source(c))).Get(), nullptr);
		wizard.reset();
	}
	// The channel would hold the source beyond this test, so it is emptied.
	vyn_set_output_source(0, nullptr);
}

TEST_F(TestPageTest, AnEncoderThatCannotStartShowsTheErrorPage)
{
	// The steps send their encoder into an output of type "null", so a failing start of that
	// output appears to the page as an encoder that cannot start.
	standin_output_behaviour fails{};
	fails.fail_start = true;
	standin_output_script("null", &fails);
	RunTo("prioritizeRecording");
	ASSERT_TRUE(WaitForTests());
	EXPECT_EQ(Stack()->currentIndex(), 2);
	EXPECT_EQ(TestPage()->findChild<QLabel *>("errorLabel")->text(), "Failed to start up encoder");
	EXPECT_FALSE(FinishEnabled());
	// The script is not tied to the wizard and would also fail the tests that follow.
	standin_output_script("null", nullptr);
}

// Each step encodes the canvas for real. This machine keeps up with 720p at 30 fps; made slower
// (an encoder that manages three 720p frames a second), the steps whose frames it cannot take
// skip frames, are not accepted, and a smaller size is chosen.
TEST_F(TestPageTest, ASlowerMachineGetsASmallerResolution)
{
	ResetCanvas(1280, 720, 30, 1);
	AutoConfigTestTiming::resolutionStepMs = 1000;
	RunTo("prioritizeRecording", {}, 3); // 30 fps
	ASSERT_TRUE(WaitForTests());
	EXPECT_EQ(Row("Basic.Settings.Video.ScaledResolution"), "1280x720");
	EXPECT_EQ(wizard->idealFPSNum, 30);
	EXPECT_TRUE(log.contains("Output 'null' stopped: ")) << "the steps encoded the program";
	EXPECT_EQ(log.count(" 0 frames encoded"), 0u);

	// The limit is in pixels a second: 1280 x 720 x 3 is 2764800, a tenth of the 27648000 that
	// 720p at 30 fps needs.
	standin_slow_encoders(1280ULL * 720 * 3);
	AutoConfigTestTiming::resolutionStepMs = 3000;
	wizard.reset();
	RunTo("prioritizeRecording", {}, 3);
	// With steps of three seconds and several sizes to try, this run gets a longer wait.
	ASSERT_TRUE(WaitForTests(120000));
	EXPECT_LT(wizard->idealCY, 720) << wizard->idealCX << "x" << wizard->idealCY;
	EXPECT_GT(wizard->idealCY, 0);
}

TEST_F(TestPageTest, ACanvasUnderTheSmallestStepIsKeptAt30Fps)
{
	RunTo("prioritizeRecording");
	ASSERT_TRUE(WaitForTests());
	// The video page offers no canvas this small; the record can still hold one.
	wizard->baseCX = 320;
	wizard->baseCY = 200;
	// Called directly so that the new run reads the changed canvas without passing the video page.
	// With no step small enough, the result falls back to the canvas itself, 320x200 at 30 fps.
	TestPage()->initializePage();
	ASSERT_TRUE(WaitForTests());
	EXPECT_TRUE(FinishEnabled());
	EXPECT_EQ(wizard->idealCX, 320);
	EXPECT_EQ(wizard->idealCY, 200);
	EXPECT_EQ(wizard->idealFPSNum, 30);
	EXPECT_EQ(wizard->idealFPSDen, 1);
}

TEST_F(TestPageTest, TheResultsApplyTheServiceLimits)
{
	ASSERT_TRUE(standin_service_catalogue_load(R"({"services": [
		{"name": "Capped", "common": true, "protocol": "RTMP", "max_fps": 30, "max_video_bitrate": 4000,
		 "supported_resolutions": ["1280x720", "854x480"],
		 "servers": [{"name": "Local", "url": "rtmp://127.0.0.1:9/live"}]}]})"));
	// Stored before the wizard opens, because the bitrate starts from the profile. It exceeds the
	// service's 4000, just as 60 fps exceeds 30 and 1920x1080 is not on its list, so each of these
	// results has to be changed.
	config_set_int(profile, "SimpleOutput", "VBitrate", 6000);
	RunTo(
	    "prioritizeStreaming", [&] { W<QComboBox>("service")->setCurrentText("Capped"); }, 4); // 60 fps
	ASSERT_TRUE(WaitForTests());
	EXPECT_EQ(Row("Basic.AutoConfig.StreamPage.Service"), "Capped");
	EXPECT_EQ(Row("Basic.Settings.Video.ScaledResolution"), "1280x720") << "nearest allowed to 1920x1080";
	EXPECT_EQ(Row("Basic.Settings.Video.FPS"), "30");
	EXPECT_EQ(Row("Basic.Settings.Output.VideoBitrate"), "4000");
	EXPECT_EQ(wizard->idealBitrate, 4000);
}

TEST_F(TestPageTest, HardwareEncodersDecideTheEncoderChoice)
{
	struct Case {
		const char *radio;
		const char *encoderType;
		bool preferHardware;
		AutoConfig::Encoder streaming;
		AutoConfig::Encoder recording;
		AutoConfig::Quality quality;
	};
	using E = AutoConfig::Encoder;
	using Q = AutoConfig::Quality;
	// For streaming, hardware is taken where it is preferred: vyn_qsv11 gives QSV with the box
	// checked and x264 without. Recording takes AMD although the box is not checked. When
	// streaming uses NVENC, the recording gets its own NVENC encoder at Small quality, while with
	// QSV or AMD it shares the stream's encoder and quality.
	const Case cases[] = {
	    {"prioritizeStreaming", "ffmpeg_nvenc", true, E::NVENC, E::NVENC, Q::Small},
	    {"prioritizeStreaming", "vyn_qsv11", true, E::QSV, E::Stream, Q::Stream},
	    {"prioritizeStreaming", "h264_texture_amf", true, E::AMD, E::Stream, Q::Stream},
	    {"prioritizeStreaming", "vyn_qsv11", false, E::x264, E::Stream, Q::Stream},
	    {"prioritizeRecording", "h264_texture_amf", false, E::x264, E::AMD, Q::Small},
	    {"prioritizeStreaming", nullptr, false, E::x264, E::Stream, Q::Stream},
	    {"prioritizeRecording", nullptr, false, E::x264, E::x264, Q::Small},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.radio << " " << (c.encoderType ? c.encoderType : "none"));
		// Removes the platform's own hardware encoder, so that the outcome depends on the type the
		// case registers and not on the machine.
		standin_unregister_encoder_type("com.apple.videotoolbox.videoencoder.ave.avc");
		if (c.encoderType) {
			standin_encoder_type type{};
			type.id = c.encoderType;
			type.type = VYN_ENCODER_VIDEO;
			type.codec = "h264";
			standin_register_encoder_type(&type);
		}
		RunTo(c.radio, [&] {
			// The box may be absent from the page, in which case there is no preference to set.
			if (auto *box = W<QCheckBox>("preferHardware"))
				box->setChecked(c.preferHardware);
		});
		ASSERT_TRUE(WaitForTests());
		EXPECT_TRUE(FinishEnabled());
		// A recording run is not judged by its streaming encoder, so the table's value for it is
		// not compared.
		if (std::string(c.radio) == "prioritizeStreaming") {
			EXPECT_EQ(wizard->streamingEncoder, c.streaming);
		}
		EXPECT_EQ(wizard->recordingEncoder, c.recording);
		EXPECT_EQ(wizard->recordingQuality, c.quality);
		// The wizard goes before the encoder type is unregistered, so no page is left that could
		// still refer to it.
		wizard.reset();
		if (c.encoderType)
			standin_unregister_encoder_type(c.encoderType);
	}
}
