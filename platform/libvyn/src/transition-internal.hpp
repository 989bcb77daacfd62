#pragma once

// Between the transitions' state (transition.cpp) and their drawing (transition-render.cpp).

#include "vyn-scene.h"
#include "vyn-source.h"
#include "standin/scene-control.h"

#include <cstddef>
#include <cstdint>

namespace scenegraph {

// What a transition shows now. The sources are new references (null when none); release
// them with releaseFrame.
struct TransitionFrame {
	vyn_source_t *active = nullptr;
	vyn_source_t *dest = nullptr;
	float time = 1.0f;
	bool running = false;
	double durationMs = 0.0;
	vyn_source_t *media = nullptr; // the stinger's file, played over the switch
};
bool transitionFrame(vyn_source_t *transition, TransitionFrame &frame);
void releaseFrame(TransitionFrame &frame);

// A stinger's settings were applied: its file is opened ahead of its first start.
void stingerSettingsUpdated(vyn_source_t *transition);

// Starts the item's show or hide transition, if it has one, after its visibility changed.
void playItemTransition(vyn_sceneitem_t *item, bool show);
// The item's show or hide transition while it plays (new reference), else null.
vyn_source_t *playingItemTransition(vyn_sceneitem_t *item);

bool isTransition(vyn_source_t *source);
// Ends a running transition (its destination shown) with both of its stop signals.
void completeTransition(vyn_source_t *transition);
// The same with only "transition_stop".
void stopTransition(vyn_source_t *transition);
// The time a manual run shows, 0 to 1.
void setTransitionTime(vyn_source_t *transition, float time);
// The next start of any transition fails.
void refuseNextTransitionStart();
// The calls a transition was sent, in order.
size_t transitionCallCount(vyn_source_t *transition);
bool transitionCall(vyn_source_t *transition, size_t index, standin_transition_call &call);
// Every source set on an output channel, in order, as (channel, source); not held.
size_t channelHistorySize();
bool channelHistoryEntry(size_t index, uint32_t *channel, vyn_source_t **source);
void clearChannelHistory();

} // namespace scenegraph

namespace standin::graphics {

// Draws the transition over (0, 0)-(cx, cy) of the bound target: its active source, or while it
// runs the blend of both at its time. Under the graphics lock.
void renderTransition(vyn_source_t *transition, uint32_t cx, uint32_t cy);

// Registers the transition types beyond fade, cut, stinger and swipe.
void registerTransitionTypes();

} // namespace standin::graphics
