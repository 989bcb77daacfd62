/*
 * Reads and changes the audio settings of a source, largely through two templates, and passes
 * mouse, key and focus input on to it. A setter compares and stores under graphLock(), then
 * signals the source once its guard is gone; an equal value ends the call without a signal. Input
 * goes two ways: a copy is appended to the source's interaction log, which the standin_interaction
 * functions read back, and then the matching browser hook runs if one is set. A null source yields
 * a fallback on reads and stores nothing on writes.
 */
#include "runtime-internal.hpp"
#include "scene-internal.hpp"
#include "standin-internal.hpp"

using namespace scenegraph;

namespace {

// Stores the value and signals only on a change.
template <typename T, typename Fill>
void setValue(vyn_source_t *source, T vyn_source::*field, T value, const char *signal, Fill fill)
{
	if (!source)
		return;
	{
		// Comparison and store share one guard, so two threads setting the same new value cannot
		// both see a change and signal twice.
		Guard guard(graphLock());
		if (source->*field == value)
			return;
		source->*field = value;
	}
	// Sent after the guard's scope ends, so handlers do not run inside it. The signal carries the
	// value passed in, not one read again from the source, which another thread may have changed
	// by then.
	emitSource(source, signal, [&](calldata_t *cd) { fill(cd, value); });
}

// Writers hold graphLock(); readers on other threads (audio, meters) take it too.
template <typename T> T getValue(const vyn_source_t *source, T vyn_source::*field, T fallback)
{
	// The fallback stands in for a missing source only; a field that still has its initial value
	// is returned as it is.
	if (!source)
		return fallback;
	Guard guard(graphLock());
	return source->*field;
}

void record(vyn_source_t *source, standin_interaction_call call, const char *text = nullptr)
{
	if (!source)
		return;
	Guard guard(graphLock());
	// The text is copied into the entry as a string of its own, with null stored as an empty
	// string, so the log does not depend on the caller's memory.
	source->interactions.push_back({call, text ? text : ""});
}

} // namespace

extern "C" {

float vyn_source_get_volume(const vyn_source_t *source)
{
	return getValue(source, &vyn_source::volume, 0.0f);
}

void vyn_source_set_volume(vyn_source_t *source, float volume)
{
	// The value is stored as given, without clamping. Setting 0.5 over 0.5 signals nothing; 0.5
	// over 0.4 stores it and sends "volume" with 0.5.
	setValue(source, &vyn_source::volume, volume, "volume",
		 [](calldata_t *cd, float v) { calldata_set_float(cd, "volume", v); });
}

bool vyn_source_muted(const vyn_source_t *source)
{
	return getValue(source, &vyn_source::muted, false);
}

void vyn_source_set_muted(vyn_source_t *source, bool muted)
{
	// The signal is named "mute" while its parameter is "muted"; handlers must use both spellings
	// as they are.
	setValue(source, &vyn_source::muted, muted, "mute",
		 [](calldata_t *cd, bool v) { calldata_set_bool(cd, "muted", v); });
}

uint32_t vyn_source_get_flags(const vyn_source_t *source)
{
	// The fallback needs the field's exact type: T is deduced from both arguments, and a plain 0
	// would be an int and fail to compile.
	return getValue(source, &vyn_source::flags, uint32_t(0));
}

void vyn_source_set_flags(vyn_source_t *source, uint32_t flags)
{
	setValue(source, &vyn_source::flags, flags, "update_flags",
		 [](calldata_t *cd, uint32_t v) { calldata_set_int(cd, "flags", v); });
}

float vyn_source_get_balance_value(const vyn_source_t *source)
{
	// Without a source the answer is 0.5, not 0 as for the volume.
	return getValue(source, &vyn_source::balance, 0.5f);
}

void vyn_source_set_balance_value(vyn_source_t *source, float balance)
{
	setValue(source, &vyn_source::balance, balance, "audio_balance",
		 [](calldata_t *cd, float v) { calldata_set_float(cd, "balance", v); });
}

int64_t vyn_source_get_sync_offset(const vyn_source_t *source)
{
	return getValue(source, &vyn_source::syncOffset, int64_t(0));
}

void vyn_source_set_sync_offset(vyn_source_t *source, int64_t offset)
{
	setValue(source, &vyn_source::syncOffset, offset, "audio_sync",
		 [](calldata_t *cd, int64_t v) { calldata_set_int(cd, "offset", v); });
}

enum vyn_monitoring_type vyn_source_get_monitoring_type(const vyn_source_t *source)
{
	// The field is a plain int, so the enum is cast on the way out here and on the way in by the
	// setter, to let T match.
	return vyn_monitoring_type(getValue(source, &vyn_source::monitoring, int(VYN_MONITORING_TYPE_NONE)));
}

void vyn_source_set_monitoring_type(vyn_source_t *source, enum vyn_monitoring_type type)
{
	setValue(source, &vyn_source::monitoring, int(type), "audio_monitoring",
		 [](calldata_t *cd, int v) { calldata_set_int(cd, "type", v); });
}

uint32_t vyn_source_get_audio_mixers(const vyn_source_t *source)
{
	return getValue(source, &vyn_source::mixers, uint32_t(0));
}

void vyn_source_set_audio_mixers(vyn_source_t *source, uint32_t mixers)
{
	setValue(source, &vyn_source::mixers, mixers, "audio_mixers",
		 [](calldata_t *cd, uint32_t v) { calldata_set_int(cd, "mixers", v); });
}

int vyn_source_get_speaker_layout(vyn_source_t *source)
{
	// Read straight from the field that standin_source_set_speaker_layout writes; that setter
	// sends no signal.
	return source ? source->speakerLayout : 0;
}

bool vyn_source_push_to_mute_enabled(vyn_source_t *source)
{
	return getValue(source, &vyn_source::pushToMute, false);
}

void vyn_source_enable_push_to_mute(vyn_source_t *source, bool enabled)
{
	setValue(source, &vyn_source::pushToMute, enabled, "push_to_mute_changed",
		 [](calldata_t *cd, bool v) { calldata_set_bool(cd, "enabled", v); });
}

uint64_t vyn_source_get_push_to_mute_delay(vyn_source_t *source)
{
	return getValue(source, &vyn_source::pushToMuteDelay, uint64_t(0));
}

void vyn_source_set_push_to_mute_delay(vyn_source_t *source, uint64_t delay)
{
	// The field stays unsigned; the signal carries the delay cast to a signed 64-bit integer.
	setValue(source, &vyn_source::pushToMuteDelay, delay, "push_to_mute_delay",
		 [](calldata_t *cd, uint64_t v) { calldata_set_int(cd, "delay", int64_t(v)); });
}

bool vyn_source_push_to_talk_enabled(vyn_source_t *source)
{
	return getValue(source, &vyn_source::pushToTalk, false);
}

void vyn_source_enable_push_to_talk(vyn_source_t *source, bool enabled)
{
	setValue(source, &vyn_source::pushToTalk, enabled, "push_to_talk_changed",
		 [](calldata_t *cd, bool v) { calldata_set_bool(cd, "enabled", v); });
}

uint64_t vyn_source_get_push_to_talk_delay(vyn_source_t *source)
{
	return getValue(source, &vyn_source::pushToTalkDelay, uint64_t(0));
}

void vyn_source_set_push_to_talk_delay(vyn_source_t *source, uint64_t delay)
{
	setValue(source, &vyn_source::pushToTalkDelay, delay, "push_to_talk_delay",
		 [](calldata_t *cd, uint64_t v) { calldata_set_int(cd, "delay", int64_t(v)); });
}

void vyn_source_send_mouse_click(vyn_source_t *source, const struct vyn_mouse_event *event, int32_t type, bool mouse_up,
				 uint32_t click_count)
{
	if (!event)
		return;
	// Zero-initialised, so the members that this kind of interaction does not use read as zero in
	// the log.
	standin_interaction_call call{};
	call.kind = STANDIN_MOUSE_CLICK;
	call.mouse = *event;
	call.button = type;
	call.up = mouse_up;
	call.click_count = click_count;
	// Logged before the hook runs, so the interaction is on record even when no hook is set, and a
	// hook that looks at the log already finds it.
	record(source, call);
	if (const auto *hooks = standin::browserHooks(source); hooks && hooks->mouse_click)
		hooks->mouse_click(source, event, type, mouse_up, click_count);
}

void vyn_source_send_mouse_move(vyn_source_t *source, const struct vyn_mouse_event *event, bool mouse_leave)
{
	if (!event)
		return;
	standin_interaction_call call{};
	call.kind = STANDIN_MOUSE_MOVE;
	call.mouse = *event;
	// There is no member of its own for leaving: for a move, up holds mouse_leave.
	call.up = mouse_leave;
	record(source, call);
	if (const auto *hooks = standin::browserHooks(source); hooks && hooks->mouse_move)
		hooks->mouse_move(source, event, mouse_leave);
}

void vyn_source_send_mouse_wheel(vyn_source_t *source, const struct vyn_mouse_event *event, int x_delta, int y_delta)
{
	if (!event)
		return;
	standin_interaction_call call{};
	call.kind = STANDIN_MOUSE_WHEEL;
	call.mouse = *event;
	call.x_delta = x_delta;
	call.y_delta = y_delta;
	record(source, call);
	if (const auto *hooks = standin::browserHooks(source); hooks && hooks->mouse_wheel)
		hooks->mouse_wheel(source, event, x_delta, y_delta);
}

void vyn_source_send_focus(vyn_source_t *source, bool focus)
{
	standin_interaction_call call{};
	call.kind = STANDIN_FOCUS;
	// Here up holds the focus state: true for focus gained, false for focus lost.
	call.up = focus;
	record(source, call);
	if (const auto *hooks = standin::browserHooks(source); hooks && hooks->focus)
		hooks->focus(source, focus);
}

void vyn_source_send_key_click(vyn_source_t *source, const struct vyn_key_event *event, bool key_up)
{
	if (!event)
		return;
	standin_interaction_call call{};
	call.kind = STANDIN_KEY_CLICK;
	call.key = *event;
	// The copied event still points at the caller's text, which may be gone when the log is read.
	// The pointer is cleared and the text goes to record() separately; standin_interaction_get
	// points it at the stored copy.
	call.key.text = nullptr;
	call.up = key_up;
	record(source, call, event->text);
	// The hook gets the caller's event, whose text pointer is still set.
	if (const auto *hooks = standin::browserHooks(source); hooks && hooks->key_click)
		hooks->key_click(source, event, key_up);
}
}
