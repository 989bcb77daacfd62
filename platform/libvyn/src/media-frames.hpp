#pragma once

// Between media playback (the clock, the file) and the renderer (the pictures).

#include "vyn-source.h"

#include <cstdint>
#include <string>

namespace scenegraph {

struct MediaPicture {
	std::string path; // the open local file; empty: none
	uint64_t serial = 0;
	int64_t timeMs = 0;
	bool shown = false; // playing, paused, or ended without clearing
};
// What a media source shows now (media-playback.cpp), or at the time of the frame being drawn.
MediaPicture mediaPicture(vyn_source_t *source);
// The steady time of the clock's frame drawn on this thread, 0 when none: a frame drawn late
// shows the pictures due at its own time, as its sound is.
void setFrameTimeNs(uint64_t steadyNs);
// Media time on the engine's manual time from atNs of the steady clock, moved on by hand, or
// back on the steady clock.
void setManualMediaClock(bool on, uint64_t atNs);
void advanceManualMediaClock(uint64_t ns);
bool mediaClockManual();

struct MediaSound {
	std::string path;
	bool playing = false;
	int64_t timeUs = 0; // into the file
};
// Where a media source's sound is at the given steady time.
MediaSound mediaSound(vyn_source_t *source, uint64_t steadyNs);

} // namespace scenegraph

namespace standin {

// A local file's length and picture size; false when FFmpeg cannot read it.
bool probeMediaFile(const std::string &path, int64_t &durationMs, int &width, int &height);

} // namespace standin

namespace standin::graphics {

// Draws the media source's current frame over (0, 0)-(cx, cy); under the graphics lock.
void renderMedia(vyn_source_t *source, float cx, float cy);

} // namespace standin::graphics
