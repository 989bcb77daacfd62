// Test controls of transitions and channels: runs ended or stopped from a chosen thread, a manual
// run's time, a start refused, the calls a transition was sent and the channels' history.
#include "scene-internal.hpp"
#include "standin-internal.hpp"
#include "transition-internal.hpp"

#include "standin/scene-control.h"

#include <functional>

using namespace scenegraph;

namespace {

void onThread(vyn_source_t *transition, int thread, std::function<void(vyn_source_t *)> fn)
{
	// Anything but a transition is ignored before a reference is taken or work is queued.
	if (!isTransition(transition))
		return;
	// The task may run after the caller has let go of the transition, so it holds its own
	// reference and drops it once fn returns.
	vyn_source_addref(transition);
	standin::runOn(thread, [transition, fn = std::move(fn)] {
		fn(transition);
		vyn_source_release(transition);
	});
}

} // namespace

extern "C" {

void standin_transition_finish(vyn_source_t *transition, int thread)
{
	onThread(transition, thread, completeTransition);
}

void standin_transition_video_stop(vyn_source_t *transition, int thread)
{
	// Sends the signal by itself, without going through completeTransition or stopTransition.
	onThread(transition, thread, [](vyn_source_t *t) { emitSource(t, "transition_video_stop"); });
}

void standin_transition_stop(vyn_source_t *transition, int thread)
{
	onThread(transition, thread, stopTransition);
}

void standin_transition_set_time(vyn_source_t *transition, float time)
{
	// Acts on the calling thread, unlike the three controls above, which go through onThread.
	setTransitionTime(transition, time);
}

void standin_transition_refuse_next_start(void)
{
	refuseNextTransitionStart();
}

size_t standin_transition_call_count(vyn_source_t *transition)
{
	return transitionCallCount(transition);
}

bool standin_transition_call_get(vyn_source_t *transition, size_t index, struct standin_transition_call *call)
{
	// The null check comes first because transitionCall takes the record by reference.
	return call && transitionCall(transition, index, *call);
}

size_t standin_channel_history_count(void)
{
	return channelHistorySize();
}

bool standin_channel_history_get(size_t index, uint32_t *channel, vyn_source_t **source)
{
	// The source handed back carries no reference, so the caller must not release it.
	return channelHistoryEntry(index, channel, source);
}

void standin_channel_history_clear(void)
{
	clearChannelHistory();
}
}
