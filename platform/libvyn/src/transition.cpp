/*
 * Runs the switch of a transition from its active source to a destination, and keeps the table of
 * output channel sources. vyn_transition_start stores the destination and, for an automatic run,
 * lists the transition in the clocked list. advanceTransitions then steps that list: it first ends
 * holds whose media is ready, then adds the elapsed time, and hands finished runs to complete,
 * which makes the destination the active source and sends the stop signals. State is changed under
 * the graph lock, while replaced references are released and signals sent after it is dropped. A
 * change to active, dest or running must be followed by syncTransitionActive under the same lock,
 * so that the active counts follow.
 */
#include "media-frames.hpp"
#include "scene-internal.hpp"
#include "standin-internal.hpp"
#include "transition-internal.hpp"

#include <algorithm>
#include <array>

using namespace scenegraph;

namespace scenegraph {

// active and dest own one reference each. The entries of activeHeld own further references of
// their own, so the two sets are released separately.
struct TransitionState {
	vyn_source_t *active = nullptr; // held
	vyn_source_t *dest = nullptr;   // held while running
	bool running = false;
	// Runs from 0 at the start to 1 at the end. It is stored as given, so a manual time may lie
	// outside that range; transitionFrame clamps it for drawing.
	float time = 0.0f;
	// An automatic run advances with the video clock; a manual one follows its manual time.
	bool automatic = false;
	// 0 ends the run at its first step after the hold.
	double durationMs = 0.0;
	double elapsedMs = 0.0;
	std::vector<standin_transition_call> calls;
	// The scenes this transition keeps active (held): what it plays, and the destination too
	// while it runs.
	std::array<vyn_source_t *, 2> activeHeld{};
	// Stingers: a private media source of the file they play (held), and that file.
	vyn_source_t *media = nullptr;
	std::string mediaPath;
	// An automatic run waits at its start for what it switches to, until this steady time.
	bool held = false;
	uint64_t heldUntilNs = 0;
};

TransitionState *createTransitionState()
{
	return new TransitionState;
}

// Only the state is at hand here, not its transition, so the active holds are dropped directly
// instead of through syncTransitionActive.
void destroyTransitionState(TransitionState *state)
{
	{
		// Declared before the guard, and so destroyed after it: what it has collected outlives the
		// lock.
		After after;
		Guard guard(graphLock());
		for (auto *held : state->activeHeld) {
			changeActive(held, false, after);
			after.release(held);
		}
	}
	vyn_source_release(state->active);
	vyn_source_release(state->dest);
	vyn_source_release(state->media);
	delete state;
}

// Compares the sources that should be active now with those held, and applies the difference.
// Callers already hold the graph lock when they call this, so the lock has to allow nested locking
// by one thread.
void syncTransitionActive(vyn_source_t *transition, After &after)
{
	Guard guard(graphLock());
	TransitionState *state = transition->transition;
	const bool on = transition->activeCount > 0;
	// With the transition active and A switching to B this is {A, B}. Once finished it is {B,
	// null}: B is counted up again before the old A and B are counted down, so B goes 1, 2, 1 and
	// A ends at 0 from here. An inactive transition wants neither, which drops both holds.
	const std::array<vyn_source_t *, 2> want{on ? state->active : nullptr,
						 on && state->running ? state->dest : nullptr};
	if (want == state->activeHeld)
		return;
	const auto old = state->activeHeld;
	state->activeHeld = want;
	// New holds first, so a scene kept across the change never sees a 1 -> 0 -> 1 flicker.
	for (auto *source : want)
		if (source) {
			vyn_source_addref(source);
			changeActive(source, true, after);
		}
	for (auto *source : old)
		if (source) {
			changeActive(source, false, after);
			after.release(source);
		}
}

} // namespace scenegraph

namespace {

struct Channels {
	vyn_source_t *sources[MAX_CHANNELS] = {};
	// Transitions with an automatic run in progress, each held once.
	std::vector<vyn_source_t *> clocked;
	// Gets an entry for each set call with a valid channel, even if the channel already carries
	// that source. Entries hold no reference.
	std::vector<std::pair<uint32_t, vyn_source_t *>> history;
	bool refuseNext = false;
};

Channels &channels()
{
	static Channels c;
	return c;
}

// Null both for a null source and for a source that is no transition, so callers use it as their
// type check.
TransitionState *stateOf(vyn_source_t *transition)
{
	return transition ? transition->transition : nullptr;
}

// Reads the state without a check, so callers must have tested stateOf first.
void recordCall(vyn_source_t *transition, standin_transition_call call)
{
	Guard guard(graphLock());
	transition->transition->calls.push_back(call);
}

standin_transition_call makeCall(standin_transition_call_kind kind, vyn_source_t *source = nullptr)
{
	standin_transition_call call{};
	call.kind = kind;
	call.source = source;
	return call;
}

// Ends a running transition: dest becomes the active source.
bool finishState(vyn_source_t *transition)
{
	TransitionState *state = stateOf(transition);
	vyn_source_t *old = nullptr;
	{
		After after;
		Guard guard(graphLock());
		// Whoever clears running first gets true and later callers get false. complete relies on
		// this to send the stop signals once per run.
		if (!state || !state->running)
			return false;
		state->running = false;
		state->time = 1.0f;
		old = state->active;
		// The reference moves along with the pointer, so no count changes here; only the reference
		// of the old active source is left to release.
		state->active = state->dest;
		state->dest = nullptr;
		syncTransitionActive(transition, after);
	}
	vyn_source_release(old);
	return true;
}

bool isStinger(vyn_source_t *transition)
{
	return transition->unversionedId == "vyn_stinger_transition";
}

// Opens the stinger's file as a private media source when it changed, or when it could not be
// read before (it may be there now). Its decoder opens the file on a thread of its own: nothing
// here waits for it.
void openStinger(vyn_source_t *transition)
{
	TransitionState *state = stateOf(transition);
	if (!state || !isStinger(transition))
		return;
	const char *setting = vyn_data_get_string(transition->settings, "path");
	const std::string path = setting ? setting : "";
	vyn_source_t *old = nullptr;
	bool open = false;
	{
		Guard guard(graphLock());
		// The failed state is checked even for an unchanged path, which is how a file that appears
		// later gets opened at the next start or settings change.
		if (state->mediaPath != path || (state->media && state->media->mediaState == VYN_MEDIA_STATE_ERROR)) {
			old = state->media;
			state->media = nullptr;
			state->mediaPath = path;
		}
		// An empty path has dropped the old media above and opens nothing; a source that is still
		// usable is kept.
		open = !path.empty() && !state->media;
	}
	vyn_source_release(old);
	if (!open)
		return;
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "is_local_file", true);
	vyn_data_set_string(settings, "local_file", path.c_str());
	vyn_source_t *media = vyn_source_create_private("ffmpeg_source", "stinger media", settings);
	vyn_data_release(settings);
	{
		// The transition sets its time as it plays; its first frames are decoded from the start.
		Guard guard(graphLock());
		media->mediaState = VYN_MEDIA_STATE_PAUSED;
		media->mediaTime = 0;
	}
	vyn_source_inc_showing(media);
	{
		Guard guard(graphLock());
		// The lock was free while the source was created, so another call may have stored its own
		// media or changed the path. If so, the new source stays in media and is released below.
		// On success the swap leaves null there and the state owns the reference.
		if (!state->media && state->mediaPath == path)
			std::swap(media, state->media);
	}
	vyn_source_release(media);
}

// Under the graph lock. The stinger's length once its file opened; 0 while unknown.
double stingerMs(const TransitionState *state)
{
	// A negative duration counts as 0, which callers read as unknown.
	return state->media && state->media->mediaOpenedOk ? double(std::max<int64_t>(state->media->mediaDuration, 0))
							   : 0.0;
}

// Under the graph lock: the media sources a frame of source draws, each held once, through
// visible items of nested scenes and groups.
void collectMedia(vyn_source_t *source, std::vector<vyn_source_t *> &out, int depth = 0)
{
	// The depth limit also ends the walk if scenes contain each other.
	if (!source || depth > 32)
		return;
	if (source->type && source->type->def.media) {
		// The duplicate check comes first, so a reference is taken only for a source that is
		// added. The caller must release each entry of out.
		if (std::find(out.begin(), out.end(), source) == out.end() && tryGetRef(source))
			out.push_back(source);
		return;
	}
	if (source->scene)
		for (vyn_sceneitem_t *item : source->scene->items)
			if (item->visible)
				collectMedia(item->source, out, depth + 1);
}

// A started transition holds at its start until what it switches to can be drawn: the media
// sources of the destination and the stinger's file have their first frame. Each frame looks
// once; a source that takes longer than holdLimitNs is not waited for.
constexpr uint64_t holdLimitNs = 1000000000ull;

// Works in two passes: it gathers references under the lock, asks about the media without it, then
// takes the lock again to end each hold.
void releaseHolds()
{
	struct Held {
		vyn_source_t *transition;
		std::vector<vyn_source_t *> media;
		bool late;
	};
	std::vector<Held> held;
	const uint64_t now = standin::steadyNs();
	{
		Guard guard(graphLock());
		for (vyn_source_t *transition : channels().clocked) {
			TransitionState *state = transition->transition;
			if (!state->running || !state->held || !tryGetRef(transition))
				continue;
			// A late entry gathers no media, so its hold ends in this pass whatever the decoders
			// have done.
			Held entry{transition, {}, now >= state->heldUntilNs};
			if (!entry.late) {
				collectMedia(state->dest, entry.media);
				collectMedia(state->media, entry.media);
			}
			held.push_back(std::move(entry));
		}
	}
	for (Held &entry : held) {
		bool ready = true;
		for (vyn_source_t *media : entry.media) {
			// The loop goes on after the first source that is not ready, because each one still
			// has to be released. Media that is not local does not delay the start, and with no
			// media at all ready stays true, so the hold ends on the first look.
			ready = ready && (!media->mediaLocal || standin::graphics::mediaPrimed(media));
			vyn_source_release(media);
		}
		if (ready || entry.late) {
			Guard guard(graphLock());
			TransitionState *state = entry.transition->transition;
			// The state may have changed while the lock was free, so held is read again.
			if (state->held) {
				state->held = false;
				// At the start the file's length may have been unknown. A run started with 300 ms
				// whose file proves to last 1200 ms now gets 1200; no time has elapsed yet, since
				// held runs are not stepped. With the length still unknown, the 300 ms stay.
				if (const double ms = stingerMs(state); ms > 0.0 && isStinger(entry.transition))
					state->durationMs = ms;
			}
		}
		vyn_source_release(entry.transition);
	}
}

void emitTransition(vyn_source_t *transition, const char *signal)
{
	emitSource(transition, signal);
}

// Must be called without the graph lock, since signal handlers run from here. If nothing was
// running, no signal is sent.
void complete(vyn_source_t *transition)
{
	if (!finishState(transition))
		return;
	emitTransition(transition, "transition_video_stop");
	emitTransition(transition, "transition_stop");
}

} // namespace

namespace scenegraph {

bool isTransition(vyn_source_t *source)
{
	return stateOf(source) != nullptr;
}

void completeTransition(vyn_source_t *transition)
{
	complete(transition);
}

// Unlike complete, this sends transition_stop even if no run was in progress, and it sends no
// transition_video_stop.
void stopTransition(vyn_source_t *transition)
{
	finishState(transition);
	emitTransition(transition, "transition_stop");
}

// Only stores the value: reaching 1 here does not end the run, as it does in
// vyn_transition_set_manual_time. The next step of an automatic run that is not held overwrites it
// from the elapsed time.
void setTransitionTime(vyn_source_t *transition, float time)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return;
	Guard guard(graphLock());
	state->time = time;
}

// Applies once, to whichever transition is started next; vyn_transition_start clears it as it
// refuses.
void refuseNextTransitionStart()
{
	Guard guard(graphLock());
	channels().refuseNext = true;
}

size_t transitionCallCount(vyn_source_t *transition)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return 0;
	Guard guard(graphLock());
	return state->calls.size();
}

bool transitionCall(vyn_source_t *transition, size_t index, standin_transition_call &call)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return false;
	Guard guard(graphLock());
	if (index >= state->calls.size())
		return false;
	call = state->calls[index];
	return true;
}

size_t channelHistorySize()
{
	Guard guard(graphLock());
	return channels().history.size();
}

// Either output may be null if it is not wanted. The source comes without a reference, so the
// caller must not release it.
bool channelHistoryEntry(size_t index, uint32_t *channel, vyn_source_t **source)
{
	Guard guard(graphLock());
	auto &history = channels().history;
	if (index >= history.size())
		return false;
	if (channel)
		*channel = history[index].first;
	if (source)
		*source = history[index].second;
	return true;
}

void clearChannelHistory()
{
	Guard guard(graphLock());
	channels().history.clear();
}

// Opening the file on a settings change gives its decoder a head start on the next
// vyn_transition_start.
void stingerSettingsUpdated(vyn_source_t *transition)
{
	openStinger(transition);
}

// Empties the table under the lock and releases the references after it, so that what a release
// sets off does not run with the lock held.
void resetChannels()
{
	vyn_source_t *held[MAX_CHANNELS];
	std::vector<vyn_source_t *> clocked;
	{
		Guard guard(graphLock());
		auto &c = channels();
		std::copy(std::begin(c.sources), std::end(c.sources), held);
		std::fill(std::begin(c.sources), std::end(c.sources), nullptr);
		c.history.clear();
		c.refuseNext = false;
		clocked.swap(c.clocked);
	}
	for (auto *source : held)
		vyn_source_release(source);
	for (auto *source : clocked)
		vyn_source_release(source);
}

void advanceTransitions(float seconds)
{
	// Comes before the stepping, so a run whose hold ends now also advances in this same call.
	releaseHolds();
	std::vector<vyn_source_t *> due;
	std::vector<vyn_source_t *> done;
	{
		Guard guard(graphLock());
		auto &clocked = channels().clocked;
		const double stepMs = std::max(double(seconds), 0.0) * 1000.0;
		for (auto it = clocked.begin(); it != clocked.end();) {
			TransitionState *state = (*it)->transition;
			// Runs ended by vyn_transition_set, a clear or a stop, and those restarted in manual
			// mode, are still listed; this is where they leave the list. The list's reference
			// passes to done.
			if (!state->running || !state->automatic) {
				done.push_back(*it);
				it = clocked.erase(it);
				continue;
			}
			if (state->held) {
				++it;
				continue;
			}
			state->elapsedMs += stepMs;
			// With a duration of 1000 ms and steps of 0.25 s, t goes 0.25, 0.5, 0.75, 1.0, and the
			// fourth step puts the transition in due. A duration of 0 gives 1 at once and avoids a
			// division by zero.
			const double t = state->durationMs > 0.0 ? state->elapsedMs / state->durationMs : 1.0;
			state->time = float(std::min(t, 1.0));
			if (t >= 1.0) {
				// The list's reference moves to due and keeps the transition alive until its
				// signals have been sent.
				due.push_back(*it);
				it = clocked.erase(it);
				continue;
			}
			++it;
		}
	}
	// Signals go out without the graph lock: their handlers may call back into the engine.
	for (vyn_source_t *transition : due) {
		complete(transition);
		vyn_source_release(transition);
	}
	for (vyn_source_t *transition : done)
		vyn_source_release(transition);
}

// Takes a snapshot that can be drawn without the lock. The sources in it carry references, so a
// call that returns true must be paired with releaseFrame.
bool transitionFrame(vyn_source_t *transition, TransitionFrame &frame)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return false;
	Guard guard(graphLock());
	frame.active = tryGetRef(state->active) ? state->active : nullptr;
	frame.dest = state->running && tryGetRef(state->dest) ? state->dest : nullptr;
	// A manual time of -0.1 is drawn as 0, though vyn_transition_get_time still returns -0.1.
	frame.time = std::clamp(state->time, 0.0f, 1.0f);
	frame.running = state->running;
	frame.durationMs = state->durationMs;
	frame.media = tryGetRef(state->media) ? state->media : nullptr;
	return true;
}

void releaseFrame(TransitionFrame &frame)
{
	vyn_source_release(frame.active);
	vyn_source_release(frame.dest);
	vyn_source_release(frame.media);
	frame = {};
}

void playItemTransition(vyn_sceneitem_t *item, bool show)
{
	vyn_source_t *transition = nullptr, *other = nullptr, *source = nullptr;
	uint32_t duration = 0;
	{
		Guard guard(graphLock());
		transition = show ? item->showTransition : item->hideTransition;
		other = show ? item->hideTransition : item->showTransition;
		source = item->source;
		duration = show ? item->showDuration : item->hideDuration;
		if (!transition || !stateOf(transition) || !tryGetRef(transition))
			return;
		if (other && !tryGetRef(other))
			other = nullptr;
		// The item may change once the lock is dropped, so the source is held until the transition
		// has taken its own references.
		vyn_source_addref(source);
	}
	// Showing while the hide still plays (or the reverse) ends that one first.
	if (other) {
		// Uses finishState rather than complete, so the interrupted transition sends no stop
		// signals.
		finishState(other);
		vyn_source_release(other);
	}
	// Showing runs from nothing to the source, hiding from the source to nothing. The set comes
	// first because it fixes the starting side and ends an earlier run of this transition.
	vyn_transition_set(transition, show ? nullptr : source);
	vyn_transition_start(transition, VYN_TRANSITION_MODE_AUTO, duration, show ? source : nullptr);
	vyn_source_release(source);
	vyn_source_release(transition);
}

// Looks at the show transition first. The result carries a reference that the caller must release.
vyn_source_t *playingItemTransition(vyn_sceneitem_t *item)
{
	Guard guard(graphLock());
	for (vyn_source_t *transition : {item->showTransition, item->hideTransition})
		if (transition && stateOf(transition) && transition->transition->running && tryGetRef(transition))
			return transition;
	return nullptr;
}

} // namespace scenegraph

extern "C" {

void vyn_set_output_source(uint32_t channel, vyn_source_t *source)
{
	if (channel >= MAX_CHANNELS)
		return;
	vyn_source_t *prev;
	{
		Guard guard(graphLock());
		auto &c = channels();
		c.history.emplace_back(channel, source);
		// The table's reference to the old source passes to this function, which keeps it valid
		// until the signal has been sent.
		prev = c.sources[channel];
		if (prev == source)
			return;
		vyn_source_addref(source);
		c.sources[channel] = source;
	}
	// What an output channel carries is active: it is heard and metered.
	vyn_source_inc_active(source);
	vyn_source_dec_active(prev);
	emitGlobal("channel_change", [&](calldata_t *cd) {
		calldata_set_int(cd, "channel", channel);
		calldata_set_data(cd, "source", source);
		calldata_set_data(cd, "prev_source", prev);
	});
	vyn_source_release(prev);
}

// The result carries a reference for the caller to release; it is null for an empty channel or one
// out of range.
vyn_source_t *vyn_get_output_source(uint32_t channel)
{
	if (channel >= MAX_CHANNELS)
		return nullptr;
	Guard guard(graphLock());
	vyn_source_t *source = channels().sources[channel];
	return tryGetRef(source) ? source : nullptr;
}

// Ends any run without a signal. The transition may stay in the clocked list until
// advanceTransitions finds it no longer running.
void vyn_transition_set(vyn_source_t *transition, vyn_source_t *source)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return;
	recordCall(transition, makeCall(STANDIN_TRANSITION_SET, source));
	// Taken before the old reference is released, so setting the source that is already active
	// does not let its count reach zero.
	vyn_source_addref(source);
	vyn_source_t *oldActive, *oldDest;
	{
		After after;
		Guard guard(graphLock());
		oldActive = state->active;
		oldDest = state->dest;
		state->active = source;
		state->dest = nullptr;
		state->running = false;
		state->time = 1.0f;
		syncTransitionActive(transition, after);
	}
	vyn_source_release(oldActive);
	vyn_source_release(oldDest);
}

bool vyn_transition_start(vyn_source_t *transition, enum vyn_transition_mode mode, uint32_t duration_ms,
			  vyn_source_t *dest)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return false;
	// Done before the hold begins, so that releaseHolds finds the stinger's media and waits for
	// it.
	openStinger(transition);
	standin_transition_call call = makeCall(STANDIN_TRANSITION_START, dest);
	call.mode = mode;
	call.duration_ms = duration_ms;
	recordCall(transition, call);
	vyn_source_t *oldDest;
	{
		After after;
		Guard guard(graphLock());
		// The call has been logged by now, but a refused start leaves the current run and its
		// destination as they were and sends no signal.
		if (channels().refuseNext) {
			channels().refuseNext = false;
			return false;
		}
		vyn_source_addref(dest);
		// Starting again during a run replaces the destination and goes back to time 0, with the
		// active source unchanged.
		oldDest = state->dest;
		state->dest = dest;
		state->running = true;
		state->time = 0.0f;
		state->automatic = mode == VYN_TRANSITION_MODE_AUTO;
		state->held = state->automatic;
		state->heldUntilNs = standin::steadyNs() + holdLimitNs;
		// A fixed-duration transition (a cut) ends at the next frame once its hold ends.
		// A stinger lasts as long as its file, known by the end of the hold at the latest.
		const double fileMs = isStinger(transition) ? stingerMs(state) : 0.0;
		// A fixed transition wins over the file's length, and that over the argument: with
		// duration_ms 300 and a known file of 1200 ms, a stinger gets 1200.
		state->durationMs = vyn_transition_fixed(transition) ? 0.0
				    : fileMs > 0.0                   ? fileMs
								     : double(duration_ms);
		state->elapsedMs = 0.0;
		auto &clocked = channels().clocked;
		// A restarted run may still be listed. A second entry would step it twice per frame, so it
		// is added, with one reference, only if absent.
		if (state->automatic && std::find(clocked.begin(), clocked.end(), transition) == clocked.end()) {
			vyn_source_addref(transition);
			clocked.push_back(transition);
		}
		syncTransitionActive(transition, after);
	}
	vyn_source_release(oldDest);
	emitTransition(transition, "transition_start");
	return true;
}

float vyn_transition_get_time(vyn_source_t *transition)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return 0.0f;
	Guard guard(graphLock());
	return state->time;
}

// During a run this is still the source being left; the destination takes its place when the run
// finishes. The caller must release the result.
vyn_source_t *vyn_transition_get_active_source(vyn_source_t *transition)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return nullptr;
	Guard guard(graphLock());
	return tryGetRef(state->active) ? state->active : nullptr;
}

bool vyn_transition_fixed(vyn_source_t *transition)
{
	return transition && transition->type && transition->type->def.fixed;
}

// Only logs the call; the values do not influence the run.
void vyn_transition_set_manual_torque(vyn_source_t *transition, float torque, float clamp)
{
	if (!stateOf(transition))
		return;
	standin_transition_call call = makeCall(STANDIN_TRANSITION_MANUAL_TORQUE);
	call.value = torque;
	call.clamp = clamp;
	recordCall(transition, call);
}

void vyn_transition_set_manual_time(vyn_source_t *transition, float time)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return;
	standin_transition_call call = makeCall(STANDIN_TRANSITION_MANUAL_TIME);
	call.value = time;
	recordCall(transition, call);
	bool done;
	{
		Guard guard(graphLock());
		state->time = time;
		// A time of 0.5 is just stored, while 1.0 ends a running transition. If none is running,
		// the time is stored and no signal follows.
		done = state->running && time >= 1.0f;
	}
	if (done)
		complete(transition);
}

void vyn_transition_swap_begin(vyn_source_t *tr_dest, vyn_source_t *tr_source)
{
	if (stateOf(tr_dest))
		recordCall(tr_dest, makeCall(STANDIN_TRANSITION_SWAP_BEGIN, tr_source));
	if (stateOf(tr_source))
		recordCall(tr_source, makeCall(STANDIN_TRANSITION_SWAP_BEGIN, tr_dest));
	if (!stateOf(tr_dest) || !stateOf(tr_source) || tr_dest == tr_source)
		return;
	// Already carries a reference, which passes to tr_dest below. tr_source keeps its own active
	// source.
	vyn_source_t *taken = vyn_transition_get_active_source(tr_source);
	vyn_source_t *old;
	{
		After after;
		Guard guard(graphLock());
		old = tr_dest->transition->active;
		tr_dest->transition->active = taken;
		syncTransitionActive(tr_dest, after);
	}
	vyn_source_release(old);
}

// Only logs the call on both sides; the source was handed over in vyn_transition_swap_begin.
void vyn_transition_swap_end(vyn_source_t *tr_dest, vyn_source_t *tr_source)
{
	if (stateOf(tr_dest))
		recordCall(tr_dest, makeCall(STANDIN_TRANSITION_SWAP_END, tr_source));
	if (stateOf(tr_source))
		recordCall(tr_source, makeCall(STANDIN_TRANSITION_SWAP_END, tr_dest));
}

// Drops both sources and ends the run without signals, leaving the time as it is.
void vyn_transition_clear(vyn_source_t *transition)
{
	TransitionState *state = stateOf(transition);
	if (!state)
		return;
	recordCall(transition, makeCall(STANDIN_TRANSITION_CLEAR));
	vyn_source_t *a, *d;
	{
		After after;
		Guard guard(graphLock());
		a = state->active;
		d = state->dest;
		state->active = state->dest = nullptr;
		state->running = false;
		syncTransitionActive(transition, after);
	}
	vyn_source_release(a);
	vyn_source_release(d);
}

// Jumps to the destination through complete, so the stop signals go out only if a run was in
// progress.
void vyn_transition_force_stop(vyn_source_t *transition)
{
	if (!stateOf(transition))
		return;
	recordCall(transition, makeCall(STANDIN_TRANSITION_FORCE_STOP));
	complete(transition);
}
}
