// Test controls of sources: a size, hidden and speaker layout set by hand, the showing and active
// counts, the colour that sources without a drawing of their own fill with, the interactions
// they were sent, and activation and release from a chosen thread.
#include "scene-internal.hpp"
#include "standin-internal.hpp"

#include "standin/scene-control.h"

using namespace scenegraph;

extern "C" {

void standin_source_set_size(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	if (!source)
		return;
	// Both numbers are kept as signed ints, and no signal is sent.
	source->sizeOverrideW = int(cx);
	source->sizeOverrideH = int(cy);
}

int standin_source_showing_count(vyn_source_t *source)
{
	return source ? source->showingCount.load() : 0;
}

int standin_source_active_count(vyn_source_t *source)
{
	return source ? source->activeCount.load() : 0;
}

void standin_source_set_hidden(vyn_source_t *source, bool hidden)
{
	if (source)
		source->hidden = hidden;
}

void standin_source_set_speaker_layout(vyn_source_t *source, int layout)
{
	if (source)
		source->speakerLayout = layout;
}

void standin_source_set_color(vyn_source_t *source, uint32_t color)
{
	if (source)
		source->color = color;
}

uint32_t standin_source_get_color(vyn_source_t *source)
{
	if (!source)
		return 0;
	return scenegraph::testColor(source);
}

size_t standin_interaction_count(vyn_source_t *source)
{
	if (!source)
		return 0;
	Guard guard(graphLock());
	return source->interactions.size();
}

// Entries are numbered from 0 in the order they were sent. On false, *call is left untouched.
bool standin_interaction_get(vyn_source_t *source, size_t index, struct standin_interaction_call *call)
{
	if (!source || !call)
		return false;
	Guard guard(graphLock());
	if (index >= source->interactions.size())
		return false;
	const auto &entry = source->interactions[index];
	*call = entry.call;
	// The stored event has a null text, so it is pointed at the entry's own string. That string
	// belongs to the log: copy it before standin_interaction_clear is called.
	if (entry.call.kind == STANDIN_KEY_CLICK)
		call->key.text = entry.text.c_str();
	return true;
}

void standin_interaction_clear(vyn_source_t *source)
{
	if (!source)
		return;
	Guard guard(graphLock());
	source->interactions.clear();
}

void standin_source_set_active(vyn_source_t *source, bool active, int thread)
{
	if (!source)
		return;
	// The job may run after the caller has dropped its reference, so it holds one of its own,
	// given back at the job's end.
	vyn_source_addref(source);
	standin::runOn(thread, [source, active] {
		if (active) {
			// Counted when the job runs, not when it is queued. Activating adds one only from
			// zero; deactivating undoes every activation, so a count of 3 takes three decrements.
			if (source->activeCount == 0)
				vyn_source_inc_active(source);
		} else
			while (source->activeCount > 0)
				vyn_source_dec_active(source);
		vyn_source_release(source);
	});
}

void standin_source_set_audio_active(vyn_source_t *source, bool active, int thread)
{
	if (!source)
		return;
	vyn_source_addref(source);
	standin::runOn(thread, [source, active] {
		// exchange() returns the old state, so the global signal goes out only on a real change;
		// true over true sends nothing. The release comes after it, which keeps the source alive
		// for the handlers.
		if (source->audioActive.exchange(active) != active)
			emitGlobal(active ? "source_audio_activate" : "source_audio_deactivate",
				   [source](calldata_t *cd) { calldata_set_data(cd, "source", source); });
		vyn_source_release(source);
	});
}

// Takes no reference: the caller's own one is given up on the chosen thread, so the caller must
// not count on it after this call.
void standin_release_from_thread(vyn_source_t *source, int thread)
{
	if (source)
		standin::runOn(thread, [source] { vyn_source_release(source); });
}
}
