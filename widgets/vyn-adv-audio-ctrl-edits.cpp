/*
 * Turns a changed widget value into an engine write plus an undo step. The slots share one order:
 * read the old value, write the new one, then pass AddStep two setters holding both values.
 * Reading comes first because the write replaces what undo has to restore. The setters capture
 * plain values, no row or source pointer, and go through WithSource when a step is run.
 */
#include "widgets/vyn-adv-audio-ctrl.hpp"

#include "main-window/scene-access.hpp"
#include "shell/locale-text.hpp"
#include "widgets/balance-slider.hpp"

#include <util/base.h>
#include <vyn-audio-controls.h>
#include <vyn.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

// What the user changes in a row: each edit is written to the engine and becomes one undo step.
// The steps find their source again by UUID, so they outlive the dialog.

namespace {

constexpr uint32_t monoFlag = 2;

// If the lookup finds no source, apply is not called and the step does nothing.
void WithSource(const std::string &uuid, const std::function<void(vyn_source_t *)> &apply)
{
	VYNSource source = Adopt(vyn_get_source_by_uuid(uuid.c_str()));
	if (source)
		apply(source);
}

undo_redo_callback SetVolume(float value)
{
	return [value](const std::string &uuid) {
		WithSource(uuid, [value](vyn_source_t *source) { vyn_source_set_volume(source, value); });
	};
}

undo_redo_callback SetMono(bool on)
{
	return [on](const std::string &uuid) {
		WithSource(uuid, [on](vyn_source_t *source) {
			// The flags are read again when the step runs, so other flags changed since the edit
			// survive. With flags 5, on gives 7, and off then gives 5.
			const uint32_t flags = vyn_source_get_flags(source);
			vyn_source_set_flags(source, on ? flags | monoFlag : flags & ~monoFlag);
		});
	};
}

undo_redo_callback SetBalance(float value)
{
	return [value](const std::string &uuid) {
		WithSource(uuid, [value](vyn_source_t *source) { vyn_source_set_balance_value(source, value); });
	};
}

undo_redo_callback SetSyncOffset(int64_t value)
{
	return [value](const std::string &uuid) {
		WithSource(uuid, [value](vyn_source_t *source) { vyn_source_set_sync_offset(source, value); });
	};
}

undo_redo_callback SetMonitoring(vyn_monitoring_type value)
{
	return [value](const std::string &uuid) {
		WithSource(uuid, [value](vyn_source_t *source) { vyn_source_set_monitoring_type(source, value); });
	};
}

undo_redo_callback SetMixers(uint32_t value)
{
	return [value](const std::string &uuid) {
		WithSource(uuid, [value](vyn_source_t *source) { vyn_source_set_audio_mixers(source, value); });
	};
}

// Call this after the new value has been written; it only records the step. Without a SceneAccess
// the edit stays in force but no step is recorded.
void AddStep(vyn_source_t *source, const char *nameKey, const undo_redo_callback &undo, const undo_redo_callback &redo,
	     bool repeatable)
{
	SceneAccess *scenes = SceneAccess::Get();
	if (!scenes)
		return;
	const char *name = vyn_source_get_name(source);
	const std::string uuid = vyn_source_get_uuid(source);
	scenes->UndoStack().add_action(LocaleText(nameKey).arg(QString::fromUtf8(name ? name : "")), undo, redo, uuid,
				       uuid, repeatable);
}

const char *MonitoringWord(int type)
{
	switch (type) {
	case VYN_MONITORING_TYPE_NONE:
		return "none";
	case VYN_MONITORING_TYPE_MONITOR_ONLY:
		return "monitor only";
	case VYN_MONITORING_TYPE_MONITOR_AND_OUTPUT:
		return "monitor and output";
	default:
		return "unknown";
	}
}

} // namespace

void VYNAdvAudioCtrl::volumeChanged(double db)
{
	// The box goes down to -96.1, one step below -96.0, and that lowest position stands for
	// silence. A value of -96.0 is still an ordinary level.
	if (db < -96.0) {
		volume->setSpecialValueText("-inf dB");
		db = -std::numeric_limits<double>::infinity();
	}

	const float prev = vyn_source_get_volume(source);
	const float next = vyn_db_to_mul(float(db));
	vyn_source_set_volume(source, next);
	AddStep(source, "Undo.Volume.Change", SetVolume(prev), SetVolume(next), true);
}

void VYNAdvAudioCtrl::percentChanged(int value)
{
	const float prev = vyn_source_get_volume(source);
	const float next = float(value) / 100.0f;
	vyn_source_set_volume(source, next);
	AddStep(source, "Undo.Volume.Change", SetVolume(prev), SetVolume(next), true);
}

void VYNAdvAudioCtrl::downmixMonoChanged(bool checked)
{
	const uint32_t flags = vyn_source_get_flags(source);
	// Returning here avoids an undo step that would change nothing.
	if (((flags & monoFlag) != 0) == checked)
		return;

	vyn_source_set_flags(source, checked ? flags | monoFlag : flags & ~monoFlag);
	AddStep(source, checked ? "Undo.ForceMono.On" : "Undo.ForceMono.Off", SetMono(!checked), SetMono(checked),
		false);
}

void VYNAdvAudioCtrl::balanceChanged(int val)
{
	float next = 0.5f;
	// Positions 41 to 59 count as centre: 59 is 9 away and gives 0.5, while 60 is 10 away and
	// gives 0.6.
	if (std::abs(val - 50) > 9) {
		next = float(val) / 100.0f;
	} else {
		// Close to the centre snaps to it.
		QSignalBlocker blocker(balance);
		// With signals on, this would enter the slot again and add a second step.
		balance->setValue(50);
	}

	const float prev = vyn_source_get_balance_value(source);
	vyn_source_set_balance_value(source, next);
	AddStep(source, "Undo.Balance.Change", SetBalance(prev), SetBalance(next), true);
}

void VYNAdvAudioCtrl::syncOffsetChanged(int milliseconds)
{
	const int64_t prev = vyn_source_get_sync_offset(source);
	// The engine counts nanoseconds, the box milliseconds. Comparing whole milliseconds keeps a
	// finer offset intact: with 20500000 stored, entering 20 changes nothing.
	if (prev / 1000000 == milliseconds)
		return;

	// Widened before multiplying, as 20000 times 1000000 overflows a 32-bit int.
	const int64_t next = int64_t(milliseconds) * 1000000;
	vyn_source_set_sync_offset(source, next);
	AddStep(source, "Undo.SyncOffset.Change", SetSyncOffset(prev), SetSyncOffset(next), true);
}

void VYNAdvAudioCtrl::monitoringTypeChanged(int index)
{
	const auto prev = vyn_source_get_monitoring_type(source);
	const auto next = vyn_monitoring_type(monitoringType->itemData(index).toInt());
	vyn_source_set_monitoring_type(source, next);

	const char *name = vyn_source_get_name(source);
	blog(LOG_INFO, "User changed audio monitoring for source '%s' to: %s", name ? name : "(null)",
	     MonitoringWord(next));

	AddStep(source, "Undo.MonitoringType.Change", SetMonitoring(prev), SetMonitoring(next), false);
}

void VYNAdvAudioCtrl::setMixer(vyn_source_t *target, int index, bool checked)
{
	const uint32_t prev = vyn_source_get_audio_mixers(target);
	// Index 0 is bit 0: with mask 3, checking index 2 gives 7.
	const uint32_t bit = 1u << index;
	const uint32_t next = checked ? prev | bit : prev & ~bit;
	vyn_source_set_audio_mixers(target, next);
	AddStep(target, "Undo.Mixers.Change", SetMixers(prev), SetMixers(next), false);
}

void VYNAdvAudioCtrl::ResetBalance()
{
	// The write and the undo step come from balanceChanged, reached through valueChanged. A slider
	// already at 50 emits nothing, so no step is added.
	balance->setValue(50);
}
