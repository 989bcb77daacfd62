// The stream- and recording-encoder stages: which encoder to use, and the output size and rate
// the machine sustains, found by encoding into a null output or, for hardware, by arithmetic.
#include "shell/locale-text.hpp"
#include "shell/vyn-refs.hpp"
#include "wizard/auto-config-test-page.hpp"
#include "wizard/auto-config-test-timing.hpp"
#include "wizard/auto-config-test-video-mode.hpp"
#include "wizard/auto-config.hpp"

#include <util/platform.h>
#include <vyn.h>

#include <chrono>

using AutoConfigRules::LadderStep;
using AutoConfigRules::ResolutionCandidate;

// State of one walk down the resolution steps. It lives on the stack of the method that runs the
// walk, and the page's ladder pointer refers to it just for that time. Hardware runs fill in the
// sizes, limit and candidates and leave the engine pointers null.
struct AutoConfigTestPage::Ladder {
	int workingCX = 0;
	int workingCY = 0;
	// Upper bound in pixels per second, compared with width * height * rate: 1920x1080 at 60 is
	// 124,416,000.
	uint64_t pixelLimit = 0;
	int step = 0;
	int stepCount = 0;
	std::vector<ResolutionCandidate> candidates;

	// The width of a step and its rate (0 stands for the user's specific one); false when the
	// step is passed over: taller than the working size, three sizes taken already, or no rate.
	bool StepSize(const AutoConfig &config, int height, int &fpsNum, int &fpsDen, int &width) const
	{
		// With a working height of 720 a 1080 step is passed over. Once three candidates are held,
		// later steps are passed over too, forced ones included.
		if (height > workingCY || candidates.size() >= 3)
			return false;
		// The rate arguments are in and out: a missing half replaces both with the user's pair,
		// and the caller goes on with those values.
		if (!fpsNum || !fpsDen) {
			fpsNum = config.specificFPSNum;
			fpsDen = config.specificFPSDen;
		}
		if (!fpsNum || !fpsDen)
			return false;
		width = AutoConfigRules::LadderWidth(workingCX, workingCY, height);
		return true;
	}

	// The software test's engine objects.
	vyn_output_t *output = nullptr;
	// Borrowed from the owning references in SoftwareEncodingTest, which are declared before the
	// run and so outlive it.
	vyn_encoder_t *videoEncoder = nullptr;
	vyn_encoder_t *audioEncoder = nullptr;
	vyn_data_t *videoSettings = nullptr;
	const vyn_video_info *saved = nullptr;
	// Set by the output's "deactivate" under the page's mutex.
	std::mutex *m = nullptr;
	std::condition_variable *cv = nullptr;
	bool deactivated = false;
};

namespace {

// Picks by fixed priority. AMD is the fallback without a check of its own, so call this only when
// hardwareAvailable is set, as both callers ensure.
AutoConfig::Encoder FirstHardwareEncoder(const AutoConfig &config)
{
	if (config.nvencAvailable)
		return AutoConfig::Encoder::NVENC;
	if (config.qsvAvailable)
		return AutoConfig::Encoder::QSV;
	if (config.appleAvailable)
		return AutoConfig::Encoder::Apple;
	return AutoConfig::Encoder::AMD;
}

} // namespace

// Tells the waiting test step that the output has really ended. It takes the page's mutex, so it
// can finish only while that step is inside its wait.
void AutoConfigTestPage::Deactivated(void *data, calldata_t *)
{
	auto *run = static_cast<Ladder *>(data);
	std::lock_guard lock(*run->m);
	run->deactivated = true;
	run->cv->notify_all();
}

// Takes one of two routes: the measured software test, or hardware sizes by arithmetic when
// hardware is both preferred and available. A software test that passed earlier is not repeated
// and keeps x264 chosen.
void AutoConfigTestPage::StreamEncoderThread()
{
	AutoConfig *config = Config();
	if (!softwareTested && (!config->preferHardware || !config->hardwareAvailable)) {
		// False means a cancel or a failure already posted, so "NextStage" must not follow.
		if (!SoftwareEncodingTest())
			return;
	}
	// Set before ChooseHardwareResolution, because TryHardwareResolution asks for a higher bitrate
	// when this is not NVENC.
	config->streamingEncoder = softwareTested ? AutoConfig::Encoder::x264 : FirstHardwareEncoder(*config);
	if (config->preferHardware && config->hardwareAvailable && !softwareTested)
		ChooseHardwareResolution();
	Post("NextStage");
}

// Settles encoder and quality for recording. The software test runs here only when there is no
// hardware encoder and it has not passed before; sizes are computed from hardware only for
// recording users, since streaming users had theirs chosen in the stream stage.
void AutoConfigTestPage::RecordingEncoderThread()
{
	AutoConfig *config = Config();
	if (!config->hardwareAvailable && !softwareTested) {
		if (!SoftwareEncodingTest())
			return;
	}
	if (config->type == AutoConfig::Type::Recording && config->hardwareAvailable)
		ChooseHardwareResolution();
	config->recordingQuality = AutoConfig::Quality::Small;
	config->recordingEncoder =
	    config->hardwareAvailable ? FirstHardwareEncoder(*config) : AutoConfig::Encoder::x264;
	// Streaming users record with the stream encoder unless NVENC is there.
	if (config->recordingEncoder != AutoConfig::Encoder::NVENC && config->type != AutoConfig::Type::Recording) {
		// For example, a streaming user with just QSV ends with Stream for both encoder and
		// quality, while one with NVENC keeps NVENC and Small.
		config->recordingEncoder = AutoConfig::Encoder::Stream;
		config->recordingQuality = AutoConfig::Quality::Stream;
	}
	Post("NextStage");
}

// Writes the result of a finished walk to the wizard's record. Needs ladder to be set, and takes
// the front of the list after PreferHighFPS has had its say on the order.
void AutoConfigTestPage::TakeFirstCandidate()
{
	AutoConfig *config = Config();
	AutoConfigRules::PreferHighFPS(ladder->candidates, config->specificFPSNum, config->preferHighFPS);
	if (ladder->candidates.empty()) {
		// A canvas under the smallest step: keep it as it is.
		config->idealCX = config->baseCX;
		config->idealCY = config->baseCY;
		config->idealFPSNum = 30;
		config->idealFPSDen = 1;
		return;
	}
	const ResolutionCandidate &first = ladder->candidates.front();
	config->idealCX = first.cx;
	config->idealCY = first.cy;
	config->idealFPSNum = first.fpsNum;
	config->idealFPSDen = first.fpsDen;
}

// Encodes the steps one after another into an output that discards the data, then stores the best
// fit. Returns false on a cancel or failure; softwareTested then stays false, so a later stage or
// run tests again.
bool AutoConfigTestPage::SoftwareEncodingTest()
{
	AutoConfig *config = Config();
	TestVideoMode videoMode;
	Post("UpdateMessage", QString());

	VYNEncoder videoEncoder = Adopt(vyn_video_encoder_create("vyn_x264", "test_x264", nullptr, nullptr));
	VYNEncoder audioEncoder = Adopt(vyn_audio_encoder_create("ffmpeg_aac", "test_aac", nullptr, 0, nullptr));
	VYNOutput output = Adopt(vyn_output_create("null_output", "null", nullptr, nullptr));
	if (!videoEncoder || !audioEncoder || !output) {
		Post("Failure", LocaleText("Basic.AutoConfig.TestPage.TestingRes.Fail"));
		return false;
	}
	VYNData audioSettings = Adopt(vyn_data_create());
	VYNData videoSettings = Adopt(vyn_data_create());
	vyn_data_set_int(audioSettings, "bitrate", 32);
	// Recording is tested at constant quality, without a bitrate. Streaming is tested at the
	// bitrate found so far, so the load resembles the real stream.
	if (config->type == AutoConfig::Type::Recording) {
		vyn_data_set_int(videoSettings, "crf", 20);
		vyn_data_set_string(videoSettings, "rate_control", "CRF");
		vyn_data_set_string(videoSettings, "profile", "high");
	} else {
		vyn_data_set_int(videoSettings, "keyint_sec", 2);
		vyn_data_set_int(videoSettings, "bitrate", config->idealBitrate);
		vyn_data_set_string(videoSettings, "rate_control", "CBR");
		vyn_data_set_string(videoSettings, "profile", "main");
	}
	vyn_data_set_string(videoSettings, "preset", "veryfast");
	vyn_encoder_update(videoEncoder, videoSettings);
	vyn_encoder_update(audioEncoder, audioSettings);
	vyn_output_set_video_encoder(output, videoEncoder);
	vyn_output_set_audio_encoder(output, audioEncoder, 0);

	// Must be declared before the signal object below, which passes its address to Deactivated; it
	// is then destroyed after that object.
	Ladder run;
	run.m = &m;
	run.cv = &cv;
	VYNSignal onDeactivate(vyn_output_get_signal_handler(output), "deactivate", Deactivated, &run);
	AutoConfigRules::WorkingSize(config->baseCX, config->baseCY, run.workingCX, run.workingCY);
	run.pixelLimit = AutoConfigRules::SoftwarePixelLimit(os_get_physical_cores(), os_get_logical_cores());
	run.output = output;
	run.videoEncoder = videoEncoder;
	run.audioEncoder = audioEncoder;
	run.videoSettings = videoSettings;
	run.saved = &videoMode.Saved();
	const std::vector<LadderStep> steps = AutoConfigRules::Ladder(config->specificFPSNum, config->specificFPSDen);
	run.stepCount = int(steps.size());
	// TrySoftwareResolution and TakeFirstCandidate reach the run through this pointer. No return
	// may be added before it is reset to null, or it would dangle.
	ladder = &run;
	bool completed = true;
	for (const LadderStep &s : steps) {
		if (!TrySoftwareResolution(s.height, s.fpsNum, s.fpsDen, s.forced)) {
			completed = false;
			break;
		}
	}
	if (completed) {
		TakeFirstCandidate();
		if (!run.candidates.empty()) {
			const int b = AutoConfigRules::ChosenBitrate(
			    run.candidates.front(), config->streamingEncoder == AutoConfig::Encoder::x264);
			// The bitrate is only ever lowered here. If the chosen size calls for 4500, a value of
			// 6000 becomes 4500 and one of 3000 stays.
			if (config->idealBitrate > b)
				config->idealBitrate = b;
		}
		softwareTested = true;
	}
	ladder = nullptr;
	return completed;
}

// Tests one step. True means "go on with the next step", also when this one was skipped or too
// slow; false ends the whole walk.
bool AutoConfigTestPage::TrySoftwareResolution(int height, int fpsNum, int fpsDen, bool forced)
{
	AutoConfig *config = Config();
	Ladder &run = *ladder;
	// Counted before the skips, so the progress reaches 100 even when later steps are passed over.
	// With five steps it moves by 20.
	run.step++;
	Post("Progress", run.step * 100 / run.stepCount);

	int width = 0;
	if (!run.StepSize(*config, height, fpsNum, fpsDen, width))
		return true;
	const double rate = double(fpsNum) / double(fpsDen);
	// Cheap checks before the real encode: a size the stream bitrate cannot carry, or one beyond
	// the pixel limit, is not worth testing. 1280x720 at 30 needs 27,648,000 pixels per second.
	// Forced steps skip both checks.
	if (!forced) {
		if (config->type != AutoConfig::Type::Recording &&
		    AutoConfigRules::MinimumBitrate(width, height, rate) > config->idealBitrate)
			return true;
		if (double(width) * double(height) * rate > double(run.pixelLimit))
			return true;
	}

	// Starts from the saved mode and not from the previous step's, so just the size and rate
	// differ between steps.
	vyn_video_info ovi = *run.saved;
	ovi.output_width = uint32_t(width);
	ovi.output_height = uint32_t(height);
	ovi.fps_num = uint32_t(fpsNum);
	ovi.fps_den = uint32_t(fpsDen);
	vyn_reset_video(&ovi);
	// Encoders and output are attached again after the reset, so that they work with the video of
	// this step.
	vyn_encoder_set_video(run.videoEncoder, vyn_get_video());
	vyn_encoder_set_audio(run.audioEncoder, vyn_get_audio());
	vyn_encoder_update(run.videoEncoder, run.videoSettings);
	vyn_output_set_media(run.output, vyn_get_video(), vyn_get_audio());

	Post("UpdateMessage", LocaleText("Basic.AutoConfig.TestPage.TestingRes.Resolution")
				  .arg(width)
				  .arg(height)
				  .arg(AutoConfigRules::FpsText(fpsNum, fpsDen)));

	// Held from the cancel check through the start and released only inside the waits, so the flag
	// reset below cannot wipe out this step's own event.
	std::unique_lock lock(m);
	if (cancel)
		return false;
	run.deactivated = false;
	if (!vyn_output_start(run.output)) {
		Post("Failure", LocaleText("Basic.AutoConfig.TestPage.TestingRes.Fail"));
		return false;
	}
	cv.wait_for(lock, std::chrono::milliseconds(AutoConfigTestTiming::resolutionStepMs.load()));
	// The deactivate callback takes m to wake this; it can only run while this waits.
	vyn_output_stop(run.output);
	// The time limit keeps the thread from hanging if the event does not come; the predicate makes
	// it go back to waiting after an unrelated wake-up.
	cv.wait_for(lock, std::chrono::seconds(10), [&] { return run.deactivated; });

	// Up to 10 skipped frames still pass, 11 do not. A forced step is taken whatever the count.
	if (forced || video_output_get_skipped_frames(vyn_get_video()) <= 10)
		run.candidates.push_back({width, height, fpsNum, fpsDen});
	return !cancel;
}

// The same walk as the software test but by calculation alone: nothing is encoded, so there is no
// waiting, no progress and no failure to report.
void AutoConfigTestPage::ChooseHardwareResolution()
{
	AutoConfig *config = Config();
	Ladder run;
	AutoConfigRules::WorkingSize(config->baseCX, config->baseCY, run.workingCX, run.workingCY);
	run.pixelLimit = AutoConfigRules::HardwarePixelLimit(os_get_physical_cores());
	ladder = &run;
	for (const LadderStep &s : AutoConfigRules::Ladder(config->specificFPSNum, config->specificFPSDen))
		TryHardwareResolution(s.height, s.fpsNum, s.fpsDen, s.forced);
	TakeFirstCandidate();
	ladder = nullptr;
}

void AutoConfigTestPage::TryHardwareResolution(int height, int fpsNum, int fpsDen, bool forced)
{
	AutoConfig *config = Config();
	Ladder &run = *ladder;
	int width = 0;
	if (!run.StepSize(*config, height, fpsNum, fpsDen, width))
		return;
	const double rate = double(fpsNum) / double(fpsDen);
	if (!forced && double(width) * double(height) * rate > double(run.pixelLimit))
		return;
	int minimum = AutoConfigRules::MinimumBitrate(width, height, rate);
	// Encoders other than NVENC must have 14 percent more bitrate for the same size. A minimum of
	// 4000 becomes 4560, so with 4500 available NVENC gets the step and QSV does not.
	if (config->streamingEncoder != AutoConfig::Encoder::NVENC)
		minimum = minimum * 114 / 100;
	if (!forced && config->type != AutoConfig::Type::Recording && config->idealBitrate < minimum)
		return;
	run.candidates.push_back({width, height, fpsNum, fpsDen});
}
