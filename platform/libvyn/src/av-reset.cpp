// Audio and video reset, the main video and audio handles and their statistics.
#include "audio-internal.hpp"
#include "graphics-internal.hpp"
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "vyn-engine.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

// Completes the type so that one static object can exist: its address is the handle, and the
// functions here only test that handle for null.
struct video_output {
	int unused;
};
struct audio_output {
	int unused;
};

namespace {

// Owns the module name that vyn_video_info holds as a bare pointer. After store(),
// info.graphics_module points into this record's own string, so a record outlives the caller's
// buffer.
struct VideoRecord {
	vyn_video_info info{};
	std::string graphicsModule;
	void store(const vyn_video_info &from)
	{
		info = from;
		// A null name becomes an empty string, so a stored record hands out a non-null pointer.
		graphicsModule = from.graphics_module ? from.graphics_module : "";
		info.graphics_module = graphicsModule.c_str();
	}
	VideoRecord() = default;
	// A memberwise copy would leave the pointer in the other record's string; going through
	// store() points it at this one's.
	VideoRecord(const VideoRecord &other) { store(other.info); }
	VideoRecord &operator=(const VideoRecord &other)
	{
		if (this != &other)
			store(other.info);
		return *this;
	}
};

// setVideoStats fills this by position, so the order of the members must match its list.
struct Stats {
	double activeFps = 0;
	uint64_t avgFrameTimeNs = 0;
	uint32_t totalFrames = 0;
	uint32_t laggedFrames = 0;
	uint32_t videoTotalFrames = 0;
	uint32_t skippedFrames = 0;
	video_format format = VIDEO_FORMAT_NONE;
};

// Guards the plain variables below, but not activeVideoOutputs, which is atomic. It is not
// recursive: code holding it must not call vyn_video_active or another function that locks it.
std::mutex avMutex;
bool audioResult = true;
int videoResult = VYN_VIDEO_SUCCESS;
bool videoActiveByTest = false;
std::atomic<int> activeVideoOutputs{0};
// The "last" records hold what was asked for, even if refused; the "current" ones hold only what
// was accepted.
std::optional<vyn_audio_info2> lastAudio;
std::optional<vyn_audio_info2> currentAudio;
std::optional<VideoRecord> lastVideo;
std::optional<VideoRecord> currentVideo;
size_t videoCalls = 0;
// Frames rendered since the start of the current one-second window of vyn_get_active_fps, on the
// frames' own times: when a frame's render happened to finish says nothing about the rate.
uint64_t fpsWindowStartNs = 0;
uint32_t fpsWindowFrames = 0;
float sdrWhite = 0, hdrPeak = 0;
Stats stats;
// Zero means no count was set by hand.
size_t audioChannels = 0;
// Frames the encoders could not take in time on the current video; a video reset starts again.
uint32_t encoderSkipped = 0;

video_output mainVideo{};
audio_output mainAudio{};

const char *formatName(video_format f)
{
	switch (f) {
	case VIDEO_FORMAT_I420:
		return "I420";
	case VIDEO_FORMAT_NV12:
		return "NV12";
	case VIDEO_FORMAT_BGRA:
		return "BGRA";
	case VIDEO_FORMAT_RGBA:
		return "RGBA";
	case VIDEO_FORMAT_I444:
		return "I444";
	case VIDEO_FORMAT_I010:
		return "I010";
	case VIDEO_FORMAT_P010:
		return "P010";
	case VIDEO_FORMAT_P216:
		return "P216";
	case VIDEO_FORMAT_P416:
		return "P416";
	default:
		return "None";
	}
}

// File-name specifiers read the video values of the current settings.
standin::VideoNameInfo nameInfo()
{
	standin::VideoNameInfo v;
	std::lock_guard lock(avMutex);
	// Without a current video the provider returns the defaults of VideoNameInfo.
	if (!currentVideo)
		return v;
	const auto &i = currentVideo->info;
	v.fpsNum = i.fps_num;
	v.fpsDen = i.fps_den;
	v.baseWidth = i.base_width;
	v.baseHeight = i.base_height;
	v.outputWidth = i.output_width;
	v.outputHeight = i.output_height;
	v.format = formatName(i.output_format);
	return v;
}

// activeVideoOutputs is left out: it follows the paired calls of videoOutputActivated, and zeroing
// it under an active output would drive it to -1 when that output stops.
void resetAv()
{
	std::lock_guard lock(avMutex);
	audioResult = true;
	videoResult = VYN_VIDEO_SUCCESS;
	videoActiveByTest = false;
	lastAudio.reset();
	currentAudio.reset();
	lastVideo.reset();
	currentVideo.reset();
	videoCalls = 0;
	sdrWhite = hdrPeak = 0;
	stats = Stats{};
	fpsWindowStartNs = 0;
	fpsWindowFrames = 0;
	audioChannels = 0;
	encoderSkipped = 0;
}

// The comma expression registers both functions during static initialisation; the bool exists only
// to carry it.
[[maybe_unused]] const bool registered =
    (standin::addResetHook(resetAv), standin::setVideoNameInfoProvider(nameInfo), true);

} // namespace

namespace standin::audio {

size_t speakerChannels(speaker_layout layout)
{
	switch (layout) {
	case SPEAKERS_MONO:
		return 1;
	case SPEAKERS_2POINT1:
		return 3;
	case SPEAKERS_4POINT0:
		return 4;
	case SPEAKERS_4POINT1:
		return 5;
	case SPEAKERS_5POINT1:
		return 6;
	case SPEAKERS_7POINT1:
		return 8;
	// Stereo and every layout not listed count as two channels.
	default:
		return 2;
	}
}

} // namespace standin::audio

namespace standin {

// Each call with true needs one with false later, or vyn_video_active keeps answering true.
void videoOutputActivated(bool active)
{
	activeVideoOutputs += active ? 1 : -1;
}

void countEncoderSkips(uint32_t frames)
{
	std::lock_guard lock(avMutex);
	encoderSkipped += frames;
}

void countVideoTick(bool lagged)
{
	std::lock_guard lock(avMutex);
	stats.totalFrames++;
	if (lagged)
		stats.laggedFrames++;
}

void countVideoFrame(uint64_t frame_ns, uint64_t render_ns)
{
	std::lock_guard lock(avMutex);
	// Encoders take every rendered frame while an output uses video.
	if (activeVideoOutputs > 0)
		stats.videoTotalFrames++;
	// A running average in which a new frame weighs one sixteenth: an average of 16,000,000 ns and
	// a render of 32,000,000 give 17,000,000. Zero means no average yet, so the first time is
	// taken whole.
	stats.avgFrameTimeNs = stats.avgFrameTimeNs ? (stats.avgFrameTimeNs * 15 + render_ns) / 16 : render_ns;
	// The window counts the frames after its first one. A time that goes back is a new clock (a
	// new rate or a switch of time), whose frames start a window of their own.
	if (!fpsWindowStartNs || frame_ns < fpsWindowStartNs) {
		fpsWindowStartNs = frame_ns;
		fpsWindowFrames = 0;
		return;
	}
	fpsWindowFrames++;
	// Dividing by the real span keeps late frames from skewing the rate: 30 frames over 1.2 s give
	// 25. The frame that closes a window opens the next one and is not counted there again.
	if (frame_ns - fpsWindowStartNs >= 1000000000ULL) {
		stats.activeFps = double(fpsWindowFrames) * 1e9 / double(frame_ns - fpsWindowStartNs);
		fpsWindowStartNs = frame_ns;
		fpsWindowFrames = 0;
	}
}

} // namespace standin

extern "C" {

bool vyn_reset_audio2(const struct vyn_audio_info2 *ai)
{
	if (!ai)
		return false;
	std::lock_guard lock(avMutex);
	// Recorded before the result is looked at, so lastResetAudio also shows refused requests.
	lastAudio = *ai;
	if (!audioResult)
		return false;
	currentAudio = *ai;
	return true;
}

bool vyn_get_audio_info(struct vyn_audio_info2 *ai)
{
	std::lock_guard lock(avMutex);
	if (!ai || !currentAudio)
		return false;
	*ai = *currentAudio;
	return true;
}

int vyn_reset_video(struct vyn_video_info *ovi)
{
	if (!ovi)
		return VYN_VIDEO_INVALID_PARAM;
	// Asked before the lock is taken, because vyn_video_active may lock avMutex itself.
	const bool active = vyn_video_active();
	{
		// The inner scope ends the lock before ensurePump runs.
		std::lock_guard lock(avMutex);
		++videoCalls;
		lastVideo.emplace();
		lastVideo->store(*ovi);
		if (active)
			return VYN_VIDEO_CURRENTLY_ACTIVE;
		if (videoResult != VYN_VIDEO_SUCCESS)
			return videoResult;
		// Only an accepted reset gets here; a refused one leaves the earlier current video in
		// force.
		currentVideo = lastVideo;
		// A new video starts its own count.
		encoderSkipped = 0;
	}
	// A program run keeps the video clock going from the first reset on; tests drive it by hand.
	standin::graphics::ensurePump();
	return VYN_VIDEO_SUCCESS;
}

// The graphics_module handed out points into currentVideo's string, so it must not be kept past
// the next accepted reset, clearVideoInfo or resetAv.
bool vyn_get_video_info(struct vyn_video_info *ovi)
{
	std::lock_guard lock(avMutex);
	if (!ovi || !currentVideo)
		return false;
	*ovi = currentVideo->info;
	return true;
}

void vyn_set_video_levels(float sdr_white_level, float hdr_nominal_peak_level)
{
	std::lock_guard lock(avMutex);
	sdrWhite = sdr_white_level;
	hdrPeak = hdr_nominal_peak_level;
}

bool vyn_video_active(void)
{
	if (activeVideoOutputs > 0)
		return true;
	std::lock_guard lock(avMutex);
	return videoActiveByTest;
}

video_t *vyn_get_video(void)
{
	return &mainVideo;
}

audio_t *vyn_get_audio(void)
{
	return &mainAudio;
}

enum video_format video_output_get_format(const video_t *video)
{
	if (!video)
		return VIDEO_FORMAT_NONE;
	std::lock_guard lock(avMutex);
	// A format set through setVideoStats wins over the current video's; with neither, NV12 is
	// reported.
	if (stats.format != VIDEO_FORMAT_NONE)
		return stats.format;
	return currentVideo ? currentVideo->info.output_format : VIDEO_FORMAT_NV12;
}

uint32_t video_output_get_skipped_frames(const video_t *video)
{
	std::lock_guard lock(avMutex);
	if (!video)
		return 0;
	// The count set by hand is a base that encoder skips add to: 5 set and 3 counted give 8. A
	// video reset clears only the second part.
	return stats.skippedFrames + encoderSkipped;
}

uint32_t video_output_get_total_frames(const video_t *video)
{
	std::lock_guard lock(avMutex);
	return video ? stats.videoTotalFrames : 0;
}

size_t audio_output_get_channels(const audio_t *audio)
{
	if (!audio)
		return 0;
	std::lock_guard lock(avMutex);
	// The count set by hand comes first, then the current layout, then stereo. The mixer reads
	// this through mixFormat before each block.
	if (audioChannels)
		return audioChannels;
	return currentAudio ? standin::audio::speakerChannels(currentAudio->speakers) : 2;
}

// Stays zero until the first window closes, then keeps the last closed window's rate, even when
// frames stop coming.
double vyn_get_active_fps(void)
{
	std::lock_guard lock(avMutex);
	return stats.activeFps;
}

uint64_t vyn_get_average_frame_time_ns(void)
{
	std::lock_guard lock(avMutex);
	return stats.avgFrameTimeNs;
}

uint32_t vyn_get_total_frames(void)
{
	std::lock_guard lock(avMutex);
	return stats.totalFrames;
}

uint32_t vyn_get_lagged_frames(void)
{
	std::lock_guard lock(avMutex);
	return stats.laggedFrames;
}

} // extern "C"

namespace standin {

void setResetAudioResult(bool ok)
{
	std::lock_guard lock(avMutex);
	audioResult = ok;
}

void setResetVideoResult(int code)
{
	std::lock_guard lock(avMutex);
	videoResult = code;
}

void setVideoActiveByHand(bool active)
{
	std::lock_guard lock(avMutex);
	videoActiveByTest = active;
}

// A null pointer is allowed and only asks whether a reset was recorded.
bool lastResetAudio(vyn_audio_info2 *ai)
{
	std::lock_guard lock(avMutex);
	if (!lastAudio)
		return false;
	if (ai)
		*ai = *lastAudio;
	return true;
}

bool lastResetVideo(vyn_video_info *ovi)
{
	std::lock_guard lock(avMutex);
	if (!lastVideo)
		return false;
	if (ovi)
		*ovi = lastVideo->info;
	return true;
}

size_t resetVideoCalls()
{
	std::lock_guard lock(avMutex);
	return videoCalls;
}

// Makes vyn_get_video_info return false, while the last request and the call count stay.
void clearVideoInfo()
{
	std::lock_guard lock(avMutex);
	currentVideo.reset();
}

void lastVideoLevels(float *sdrWhiteLevel, float *hdrNominalPeakLevel)
{
	std::lock_guard lock(avMutex);
	if (sdrWhiteLevel)
		*sdrWhiteLevel = sdrWhite;
	if (hdrNominalPeakLevel)
		*hdrNominalPeakLevel = hdrPeak;
}

void setVideoStats(double activeFps, uint64_t avgFrameTimeNs, uint32_t totalFrames, uint32_t laggedFrames,
		   uint32_t videoTotalFrames, uint32_t skippedFrames, video_format format)
{
	std::lock_guard lock(avMutex);
	// Replaces every value at once, and later ticks and frames count on from here. The fps window
	// keeps running, so its next close overwrites activeFps.
	stats = Stats{activeFps, avgFrameTimeNs, totalFrames, laggedFrames, videoTotalFrames, skippedFrames, format};
}

// A change in the clamped count makes a running mixer start its blocks again in the new format.
void setAudioChannels(size_t channels)
{
	std::lock_guard lock(avMutex);
	audioChannels = channels;
}

} // namespace standin
