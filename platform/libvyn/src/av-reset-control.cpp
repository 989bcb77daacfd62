// Test controls of the audio and video resets: their results, what they were given, and the
// statistics and channel count they report.
#include "runtime-internal.hpp"

#include "standin/runtime-control.h"

using namespace standin;

extern "C" {

// With false, vyn_reset_audio2 still records what it was given but returns false and leaves the
// current audio settings alone.
void standin_set_reset_audio_result(bool ok)
{
	setResetAudioResult(ok);
}

// vyn_reset_video hands back a code other than VYN_VIDEO_SUCCESS unchanged, though active video is
// answered first with VYN_VIDEO_CURRENTLY_ACTIVE.
void standin_set_reset_video_result(int code)
{
	setResetVideoResult(code);
}

void standin_set_video_active(bool active)
{
	setVideoActiveByHand(active);
}

bool standin_last_reset_audio(struct vyn_audio_info2 *ai)
{
	return lastResetAudio(ai);
}

bool standin_last_reset_video(struct vyn_video_info *ovi)
{
	return lastResetVideo(ovi);
}

// Refused resets count too; a call with a null pointer does not.
size_t standin_reset_video_calls(void)
{
	return resetVideoCalls();
}

void standin_clear_video_info(void)
{
	clearVideoInfo();
}

void standin_last_video_levels(float *sdr_white_level, float *hdr_nominal_peak_level)
{
	lastVideoLevels(sdr_white_level, hdr_nominal_peak_level);
}

void standin_set_video_stats(double active_fps, uint64_t avg_frame_time_ns, uint32_t total_frames,
			     uint32_t lagged_frames, uint32_t video_total_frames, uint32_t skipped_frames,
			     enum video_format format)
{
	setVideoStats(active_fps, avg_frame_time_ns, total_frames, lagged_frames, video_total_frames, skipped_frames,
		      format);
}

// Zero gives the choice back to the speaker layout of the current audio settings.
void standin_set_audio_channels(size_t channels)
{
	setAudioChannels(channels);
}
}
