#pragma once

// Between media playback (the clock, the file) and the renderer (the pictures).

#include "vyn-source.h"

#include <cstdint>
#include <string>

namespace scenegraph {

// What a media source reads: a local file or a network input, set again (a new generation)
// each time its settings name one.
struct MediaInput {
	std::string path; // empty: none
	bool local = true;
	int reconnectDelaySec = 10; // network inputs: the pause before they are opened again
	uint64_t serial = 0;
	uint64_t generation = 0;
};
MediaInput mediaInput(vyn_source_t *source);

struct MediaPicture {
	MediaInput input;
	int64_t timeMs = 0;
	bool shown = false; // playing, paused, or failed (its decoder is kept so it is not retried)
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

// What opening an input of the given generation gave, from the thread that opened it. An
// error is logged and kept for the source's properties once per generation.
struct MediaOpened {
	bool ok = false;
	int64_t durationMs = 0; // 0: unknown or live
	int width = 0, height = 0;
	std::string error; // FFmpeg's reason or ours
};
void mediaOpened(vyn_source_t *source, uint64_t generation, const MediaOpened &opened);

struct MediaSound {
	std::string path;
	bool playing = false;
	int64_t timeUs = 0; // into the file
	int64_t loopUs = 0; // > 0: the file plays again from its start there
};
// Where a media source's sound is at the given steady time.
MediaSound mediaSound(vyn_source_t *source, uint64_t steadyNs);

// Shown or not (active in the program or showing in a view): a source's decoder opens its input
// when it is first shown and ends when it is no longer (media-module.cpp forwards to the module).
void mediaShownChanged(vyn_source_t *source);

} // namespace scenegraph

namespace standin {

// Counts opens of media inputs for the tests (media-playback-control.cpp).
void countMediaOpen(const std::string &path);

} // namespace standin

namespace standin::graphics {

// Draws the media source's current frame over (0, 0)-(cx, cy); under the graphics lock. Never
// opens, seeks or decodes: that is done by the source's decoder on its own thread.
void renderMedia(vyn_source_t *source, float cx, float cy);
// Starts (wanted) or ends the source's decoder; never waits for a file or a thread.
void mediaWanted(vyn_source_t *source, bool wanted);
// Whether the source's next draw shows the frame due at its time (standin_media_frame_ready).
bool mediaFrameReady(vyn_source_t *source);
// Whether the shown source's first draw would show its picture (or it has none to show): its
// input tried and a first frame decoded. Never waits.
bool mediaPrimed(vyn_source_t *source);

} // namespace standin::graphics
