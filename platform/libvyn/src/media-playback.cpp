// Media sources play on a real clock: the time runs while playing, stops at the file's end and
// the state goes through the media signals.
#include "media-frames.hpp"
#include "scene-internal.hpp"
#include "standin-internal.hpp"

#include "util/base.h"
#include "vyn-properties.h"

#include <algorithm>
#include <atomic>
#include <chrono>

using namespace scenegraph;

namespace {

// Added to the manual and the steady clock alike, so a skip moves media time in both modes.
std::atomic<int64_t> clockOffsetMs{0};
// Each thread has its own frame time, and 0 means none is set; mediaPicture then uses the current
// clock time unadjusted.
thread_local uint64_t frameTimeNs = 0;
// While the engine's clocks run on a manual time, media plays on it too (its steady-clock
// nanoseconds); -1 otherwise.
std::atomic<int64_t> manualNs{-1};

// Milliseconds on the clock that every mediaAnchor is measured against. With a manual time of
// 2500000000 ns and an offset of 300 ms it returns 2800.
int64_t mediaClock()
{
	const int64_t manual = manualNs.load();
	if (manual >= 0)
		return manual / 1000000 + clockOffsetMs.load();
	const auto now = std::chrono::steady_clock::now().time_since_epoch();
	return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + clockOffsetMs.load();
}

void resetMediaClock()
{
	manualNs = -1;
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetMediaClock), true);

bool isMedia(vyn_source_t *source)
{
	return source && source->type && source->type->def.media;
}

bool looping(vyn_source_t *source)
{
	return source->settings && vyn_data_get_bool(source->settings, "looping");
}

// Brings a playing source's time up to the clock; true when it has just reached its end.
bool advance(vyn_source_t *source)
{
	// Only a playing source moves. In other states the anchor goes stale, so code that returns a
	// source to playing has to set it again.
	if (source->mediaState != VYN_MEDIA_STATE_PLAYING)
		return false;
	const int64_t now = mediaClock();
	// Adds the time since the last anchor and moves the anchor to now, so no stretch is counted
	// twice. With time 9900, anchor 5000 and now 5300 the time becomes 10200.
	source->mediaTime += now - source->mediaAnchor;
	source->mediaAnchor = now;
	// A duration of 0 means the length is not known, and such a source runs on without ending.
	if (source->mediaDuration <= 0 || source->mediaTime < source->mediaDuration)
		return false;
	if (looping(source)) {
		// The overshoot is kept, so 10200 ms in a looping file of 10000 ms continues at 200. A
		// loop does not count as an end, hence false.
		source->mediaTime %= source->mediaDuration;
		return false;
	}
	source->mediaTime = source->mediaDuration;
	source->mediaState = VYN_MEDIA_STATE_ENDED;
	return true;
}

// Reads the state under the lock and raises the end outside it.
void settle(vyn_source_t *source)
{
	bool ended;
	{
		Guard guard(graphLock());
		ended = advance(source);
	}
	if (ended)
		emitSource(source, "media_ended");
}

// Either count is enough: a source that is showing without being active still needs its decoder.
bool shown(vyn_source_t *source)
{
	return source->activeCount > 0 || source->showingCount > 0;
}

} // namespace

namespace scenegraph {

// A media source given a new input starts playing it; the file is opened by its decoder when
// the source is first shown, which hands over its length and size. Set again after a failure,
// the same input is tried again.
void mediaSettingsUpdated(vyn_source_t *source)
{
	if (!isMedia(source) || !source->settings)
		return;
	const bool local = vyn_data_get_bool(source->settings, "is_local_file");
	const char *file = vyn_data_get_string(source->settings, local ? "local_file" : "input");
	const std::string path = file ? file : "";
	const int delay = int(std::clamp<long long>(vyn_data_get_int(source->settings, "reconnect_delay_sec"), 1, 60));
	{
		Guard guard(graphLock());
		// Stored before the comparison below, so a changed delay takes effect even when the input
		// stays the same.
		source->mediaReconnectDelay = delay;
		// The same input in the same mode keeps its position and its open decoder, so updating
		// unrelated settings does not restart playback.
		if (path == source->mediaFile && local == source->mediaLocal &&
		    source->mediaState != VYN_MEDIA_STATE_ERROR)
			return;
		source->mediaFile = path;
		source->mediaLocal = local;
		// Marks results for the previous input as outdated; mediaOpened drops a report that
		// carries an older number.
		source->mediaGeneration++;
		source->mediaOpenedOk = false;
		source->mediaError.clear();
		source->mediaWidth = source->mediaHeight = 0;
		source->mediaTime = 0;
		source->mediaAnchor = mediaClock();
		source->mediaDuration = 0;
		// The source counts as playing before its file is open. Length and size stay 0 until
		// mediaOpened supplies them.
		source->mediaState = path.empty() ? VYN_MEDIA_STATE_NONE : VYN_MEDIA_STATE_PLAYING;
	}
	// Called after the guard's scope has closed, because it takes the graph lock itself.
	mediaShownChanged(source);
}

MediaInput mediaInput(vyn_source_t *source)
{
	MediaInput input;
	if (!isMedia(source))
		return input;
	Guard guard(graphLock());
	input.path = source->mediaFile;
	input.local = source->mediaLocal;
	input.reconnectDelaySec = source->mediaReconnectDelay;
	input.serial = source->serial;
	input.generation = source->mediaGeneration;
	return input;
}

void mediaShownChanged(vyn_source_t *source)
{
	if (!isMedia(source))
		return;
	bool wanted;
	{
		Guard guard(graphLock());
		// Decided under the lock but passed on after it is released. A removed source or one
		// without a file gives up its decoder even while shown.
		wanted = !source->mediaFile.empty() && shown(source) && !source->removed;
	}
	standin::graphics::mediaWanted(source, wanted);
}

void mediaOpened(vyn_source_t *source, uint64_t generation, const MediaOpened &opened)
{
	bool started = false, failed = false;
	std::string name, path;
	{
		Guard guard(graphLock());
		// The input changed while this one was being opened, so the result belongs to a file no
		// longer set.
		if (generation != source->mediaGeneration)
			return;
		name = source->name;
		path = source->mediaFile;
		if (opened.ok) {
			// Read before the flag is set, so media_started is raised on the first success and
			// again after a failure, but not on repeated successes.
			started = !source->mediaOpenedOk;
			source->mediaOpenedOk = true;
			source->mediaError.clear();
			source->mediaWidth = opened.width;
			source->mediaHeight = opened.height;
			source->mediaDuration = std::max<int64_t>(opened.durationMs, 0);
			// Recovery from an error resumes at the stored time. The new anchor keeps the time
			// spent failing from being counted as played.
			if (source->mediaState == VYN_MEDIA_STATE_ERROR) {
				source->mediaState = VYN_MEDIA_STATE_PLAYING;
				source->mediaAnchor = mediaClock();
			}
		} else {
			// Only the first failure in a row is logged, since a stored error marks the later ones
			// as repeats. The text put in place below is never empty, which this test relies on.
			failed = source->mediaError.empty();
			source->mediaOpenedOk = false;
			source->mediaError = opened.error.empty() ? "unknown error" : opened.error;
			source->mediaState = VYN_MEDIA_STATE_ERROR;
		}
	}
	if (failed)
		blog(LOG_WARNING, "Media source '%s' cannot play '%s': %s", name.c_str(), path.c_str(),
		     opened.error.c_str());
	if (started)
		emitSource(source, "media_started");
}

void addMediaStatus(vyn_properties_t *props, const vyn_source_t *source)
{
	if (!props || !source->type || !source->type->def.media)
		return;
	std::string error;
	{
		// The message is built under the lock, because the file name and the error can be replaced
		// by an update or a new open result.
		Guard guard(graphLock());
		if (!source->mediaError.empty())
			error = "Cannot play \"" + source->mediaFile + "\": " + source->mediaError;
	}
	if (error.empty())
		return;
	vyn_property_t *status = vyn_properties_add_text(props, "media_status", error.c_str(), VYN_TEXT_INFO);
	vyn_property_text_set_info_type(status, VYN_TEXT_INFO_ERROR);
}

MediaPicture mediaPicture(vyn_source_t *source)
{
	MediaPicture picture;
	if (!isMedia(source))
		return picture;
	// Brings the time up to date first, which may end the source. This and mediaInput take the
	// lock themselves, so both run before the guard below.
	settle(source);
	picture.input = mediaInput(source);
	Guard guard(graphLock());
	picture.timeMs = source->mediaTime;
	if (frameTimeNs && source->mediaState == VYN_MEDIA_STATE_PLAYING) {
		// How far the frame being drawn lies behind the clock. The offset is added to the frame
		// time because mediaClock includes it too, so the two cancel out.
		const int64_t behindMs = mediaClock() - (int64_t(frameTimeNs / 1000000) + clockOffsetMs.load());
		if (behindMs > 0) {
			int64_t at = source->mediaTime - behindMs;
			if (at < 0)
				at = source->mediaDuration > 0 && looping(source)
					 ? (at % source->mediaDuration + source->mediaDuration) % source->mediaDuration
					 : 0;
			picture.timeMs = at;
		}
	}
	// Stopped and ended sources clear their picture.
	picture.shown = source->mediaState == VYN_MEDIA_STATE_PLAYING || source->mediaState == VYN_MEDIA_STATE_PAUSED ||
			source->mediaState == VYN_MEDIA_STATE_ERROR;
	return picture;
}

void setFrameTimeNs(uint64_t steadyNs)
{
	frameTimeNs = steadyNs;
}

void setManualMediaClock(bool on, uint64_t atNs)
{
	// Turning it off stores -1, which sends mediaClock back to the steady clock.
	manualNs = on ? int64_t(atNs) : -1;
}

void advanceManualMediaClock(uint64_t ns)
{
	int64_t now = manualNs.load();
	// A failed exchange reloads now, so an advance made by another thread is kept. The loop also
	// ends once the manual clock is off, leaving -1 untouched.
	while (now >= 0 && !manualNs.compare_exchange_weak(now, now + int64_t(ns))) {
	}
}

void setMediaPosition(vyn_source_t *source, vyn_media_state state, int64_t timeMs, int64_t durationMs)
{
	Guard guard(graphLock());
	source->mediaState = state;
	source->mediaTime = timeMs;
	source->mediaDuration = durationMs;
	// Without a new anchor, a source set to playing would at once add the time since its old one
	// to timeMs.
	source->mediaAnchor = mediaClock();
}

void skipMediaClock(int64_t ms)
{
	clockOffsetMs += ms;
}

bool mediaClockManual()
{
	return manualNs.load() >= 0;
}

MediaSound mediaSound(vyn_source_t *source, uint64_t steadyNs)
{
	MediaSound sound;
	if (!isMedia(source))
		return sound;
	Guard guard(graphLock());
	// Only a local file that opened is read for its sound: a network input or a path that
	// cannot be opened would hold up the mix.
	if (source->mediaState != VYN_MEDIA_STATE_PLAYING || source->mediaFile.empty() || !source->mediaLocal ||
	    !source->mediaOpenedOk)
		return sound;
	// The position is worked out for the caller's time instead of the present, with the same
	// offset that mediaClock adds.
	const int64_t clockUs = int64_t(steadyNs / 1000) + clockOffsetMs.load() * 1000;
	// Computed without changing the source, so asking for sound never ends it. Time 2000 ms,
	// anchor 10000 ms and a clock of 10500 ms give 2500000 us.
	int64_t us = source->mediaTime * 1000 + clockUs - source->mediaAnchor * 1000;
	const int64_t durationUs = source->mediaDuration * 1000;
	// The requested time lies before the start of the file, so there is nothing to play yet.
	if (us < 0)
		return sound;
	if (durationUs > 0 && us >= durationUs) {
		if (!looping(source))
			return sound;
		us %= durationUs;
	}
	// Stays unset for a file that does not loop or whose length is unknown.
	if (durationUs > 0 && looping(source))
		sound.loopUs = durationUs;
	sound.path = source->mediaFile;
	sound.playing = true;
	sound.timeUs = us;
	return sound;
}

} // namespace scenegraph

enum vyn_media_state vyn_source_media_get_state(vyn_source_t *source)
{
	if (!source)
		return VYN_MEDIA_STATE_NONE;
	// Settles first, so a source that ran past its end since the last query reports ended and
	// raises its signal here.
	settle(source);
	Guard guard(graphLock());
	return vyn_media_state(source->mediaState);
}

int64_t vyn_source_media_get_time(vyn_source_t *source)
{
	if (!source)
		return 0;
	settle(source);
	Guard guard(graphLock());
	return source->mediaTime;
}

int64_t vyn_source_media_get_duration(vyn_source_t *source)
{
	if (!source)
		return 0;
	Guard guard(graphLock());
	return source->mediaDuration;
}

void vyn_source_media_set_time(vyn_source_t *source, int64_t ms)
{
	if (!isMedia(source))
		return;
	Guard guard(graphLock());
	// The upper limit applies only when the length is known; negative times become 0 either way.
	if (source->mediaDuration > 0 && ms > source->mediaDuration)
		ms = source->mediaDuration;
	source->mediaTime = ms < 0 ? 0 : ms;
	source->mediaAnchor = mediaClock();
}

void vyn_source_media_play_pause(vyn_source_t *source, bool pause)
{
	if (!isMedia(source))
		return;
	{
		Guard guard(graphLock());
		// Adds the time played up to now before the state changes, since a paused source no longer
		// advances.
		advance(source);
		source->mediaState = pause ? VYN_MEDIA_STATE_PAUSED : VYN_MEDIA_STATE_PLAYING;
		// On resuming, counting begins here, so the length of the pause is left out.
		source->mediaAnchor = mediaClock();
	}
	emitSource(source, pause ? "media_pause" : "media_play");
}

void vyn_source_media_restart(vyn_source_t *source)
{
	if (!isMedia(source))
		return;
	{
		Guard guard(graphLock());
		source->mediaTime = 0;
	}
	// Sent between two separate lock scopes: listeners find the time already at 0, and
	// media_started follows once the source is playing.
	emitSource(source, "media_restart");
	{
		Guard guard(graphLock());
		source->mediaState = VYN_MEDIA_STATE_PLAYING;
		source->mediaAnchor = mediaClock();
	}
	emitSource(source, "media_started");
}

void vyn_source_media_stop(vyn_source_t *source)
{
	if (!isMedia(source))
		return;
	{
		Guard guard(graphLock());
		source->mediaState = VYN_MEDIA_STATE_STOPPED;
		source->mediaTime = 0;
	}
	emitSource(source, "media_stopped");
}

void vyn_source_media_next(vyn_source_t *source)
{
	// Only raises the signal; state and time stay as they are, and choosing another item is left
	// to the listeners.
	if (isMedia(source))
		emitSource(source, "media_next");
}

void vyn_source_media_previous(vyn_source_t *source)
{
	if (isMedia(source))
		emitSource(source, "media_previous");
}
