// Activation: a source is active while the program shows it. The output channels are the
// roots; a source's 0 <-> 1 edge carries on to its own children only (a transition's scenes,
// a scene's visible items, filters), so a change costs the subtree it touches.
#include "audio-internal.hpp"
#include "media-frames.hpp"
#include "scene-internal.hpp"

using namespace scenegraph;

namespace {

void emitActive(vyn_source_t *source, bool active)
{
	emitSource(source, active ? "activate" : "deactivate");
	if (!source->isPrivate)
		emitGlobal(active ? "source_activate" : "source_deactivate",
			   [source](calldata_t *cd) { calldata_set_data(cd, "source", source); });
}

void syncChildren(vyn_source_t *source, After &after)
{
	if (source->scene)
		for (auto *item : source->scene->items)
			syncItemActive(item, after);
	for (auto *filter : source->filters)
		syncFilterActive(filter, after);
	if (source->transition)
		syncTransitionActive(source, after);
}

} // namespace

namespace scenegraph {

void changeActive(vyn_source_t *source, bool on, After &after)
{
	if (!source)
		return;
	Guard guard(graphLock());
	if (!on && source->activeCount == 0)
		return;
	const bool edge = on ? source->activeCount++ == 0 : --source->activeCount == 0;
	if (!edge)
		return;
	vyn_source_addref(source);
	after([source, on] {
		standin::audio::activeChanged(source, on);
		mediaShownChanged(source);
		emitActive(source, on);
		vyn_source_release(source);
	});
	syncChildren(source, after);
}

void syncItemActive(vyn_sceneitem_t *item, After &after)
{
	Guard guard(graphLock());
	const bool want = item->parent && item->visible && item->parent->source->activeCount > 0;
	if (want == item->activeHeld)
		return;
	item->activeHeld = want;
	changeActive(item->source, want, after);
}

void syncFilterActive(vyn_source_t *filter, After &after)
{
	Guard guard(graphLock());
	const bool want = filter->filterParent && filter->filterParent->activeCount > 0;
	if (want == filter->filterActiveHeld)
		return;
	filter->filterActiveHeld = want;
	changeActive(filter, want, after);
}

} // namespace scenegraph

extern "C" {

void vyn_source_inc_active(vyn_source_t *source)
{
	After after;
	changeActive(source, true, after);
}

void vyn_source_dec_active(vyn_source_t *source)
{
	After after;
	changeActive(source, false, after);
}
}
