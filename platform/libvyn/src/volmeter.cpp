// Volume meters, faders, monitoring devices and dB maths. Meters hear their source's samples
// from the mixer, block by block; meters of sources that are not heard get silence.
#include "audio-internal.hpp"
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "vyn-audio-controls.h"
#include "vyn-engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace {

constexpr float minusInf = -std::numeric_limits<float>::infinity();

std::mutex metersMutex; // guards the meter list and every meter's fields but its callbacks
std::vector<vyn_volmeter *> meters;

} // namespace

// The source, the level in dB and the callback list are guarded by mutex. Code that needs both
// locks takes callbackMutex first, as faderNotify and vyn_fader_remove_callback do; the other
// order could deadlock.
struct vyn_fader {
	std::mutex mutex;
	// Held while callbacks run, so that one removed is never called afterwards.
	std::recursive_mutex callbackMutex;
	vyn_source_t *source = nullptr; // weak: detached on "destroy"
	float db = 0.0f;
	std::vector<std::pair<vyn_fader_changed_t, void *>> callbacks;
};

// callbacks is guarded by callbackMutex, the other fields by metersMutex. The mixer's levels reach
// a meter only while it is in the meters list and has a source.
struct vyn_volmeter {
	// Held while callbacks run and by removal, so that one removed is never called afterwards.
	std::recursive_mutex callbackMutex;
	vyn_source_t *source = nullptr;
	std::vector<std::pair<vyn_volmeter_updated_t, void *>> callbacks;
	// Zero or less means no override: vyn_volmeter_get_nr_channels then goes by the engine's audio
	// settings.
	int channels = 0;
	int peakType = VYN_SAMPLE_PEAK_METER;
	int kind = VYN_VOLMETER_POST_FADER;
	uint64_t heardRound = 0; // the mixer's last block that reached it
};

namespace {

float dbToDeflection(float db)
{
	if (db == minusInf)
		return 0.0f;
	if (db >= 0.0f)
		return 1.0f;
	// A square-root curve over 96 dB: -24 dB gives 1 - sqrt(0.25) = 0.5, and anything below -96 dB
	// is clamped to 0.
	return std::clamp(1.0f - std::sqrt(-db / 96.0f), 0.0f, 1.0f);
}

void faderNotify(vyn_fader *fader, float db)
{
	std::lock_guard callbackLock(fader->callbackMutex);
	std::vector<std::pair<vyn_fader_changed_t, void *>> callbacks;
	{
		// The level is stored before the callbacks run, so one that calls vyn_fader_get_db reads
		// the new value. This mutex is not recursive, so it is released first and the loop works
		// on a copy of the list.
		std::lock_guard lock(fader->mutex);
		fader->db = db;
		callbacks = fader->callbacks;
	}
	for (auto &[cb, data] : callbacks)
		cb(data, db);
}

void faderVolumeChanged(void *data, calldata_t *cd)
{
	faderNotify(static_cast<vyn_fader *>(data), vyn_mul_to_db(float(calldata_get_float(cd, "volume"))));
}

void faderSourceGone(void *data, calldata_t *)
{
	vyn_fader_detach_source(static_cast<vyn_fader *>(data));
}

void meterSourceGone(void *data, calldata_t *)
{
	vyn_volmeter_detach_source(static_cast<vyn_volmeter *>(data));
}

void deliver(vyn_volmeter *meter, const float *magnitude, const float *peak, const float *inputPeak)
{
	std::unique_lock lock(metersMutex);
	// The caller collected its meters under an earlier lock, so this one may have been destroyed
	// since; the pointer is only compared until it is found.
	if (std::find(meters.begin(), meters.end(), meter) == meters.end())
		return;
	// Taken before the list lock is let go: destruction waits for this delivery.
	std::lock_guard callbackLock(meter->callbackMutex);
	// A callback may add or remove callbacks on this thread, as the mutex is recursive; the copy
	// keeps the loop's iterators valid.
	std::vector<std::pair<vyn_volmeter_updated_t, void *>> callbacks = meter->callbacks;
	// Released before the callbacks run, as one that calls vyn_volmeter_get_nr_channels would
	// otherwise block on a lock its own thread holds.
	lock.unlock();
	for (auto &[cb, data] : callbacks)
		cb(data, magnitude, peak, inputPeak);
}

// Monitoring as the test controls set it; until they do, the sound server's devices.
struct Monitoring {
	bool scripted = false;
	bool available = true;
	std::vector<std::pair<std::string, std::string>> devices{{"Default", "default"}};
	bool result = true;
	std::optional<std::pair<std::string, std::string>> last;
};
std::mutex monitoringMutex;
Monitoring monitoring;

bool levelsEnabled = true;  // under metersMutex
// Number of the last block closed by deliverSilence. With it at 5, deliverLevels stamps its meters
// with 6, then deliverSilence raises it to 6 and treats an attached meter with another stamp as
// unheard.
uint64_t deliveryRound = 0; // under metersMutex

// deliveryRound is left alone: meters survive a reset, and counting from 0 again could match an
// old heardRound and hold back silence.
void resetAudioControls()
{
	{
		std::lock_guard lock(metersMutex);
		levelsEnabled = true;
	}
	std::lock_guard lock(monitoringMutex);
	monitoring = Monitoring{};
}

// The comma expression registers the hook while static objects are initialised; the value itself
// is not used.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetAudioControls), true);

} // namespace

namespace standin::audio {

// Must run for a block's sources before deliverSilence closes that block. The callbacks run after
// the list lock is released, because deliver takes it again.
void deliverLevels(vyn_source_t *source, const Levels *levels[3])
{
	std::vector<std::pair<vyn_volmeter *, const Levels *>> targets;
	{
		std::lock_guard lock(metersMutex);
		if (!levelsEnabled)
			return;
		for (vyn_volmeter *m : meters)
			if (m->source == source) {
				m->heardRound = deliveryRound + 1;
				// The meter's kind picks the level set, and the clamp keeps the index inside the
				// array: a kind of 5 reads levels[2].
				targets.emplace_back(m, levels[std::clamp(m->kind, 0, 2)]);
			}
	}
	for (auto &[m, l] : targets)
		deliver(m, l->magnitude, l->peak, l->inputPeak);
}

void deliverSilence()
{
	std::vector<vyn_volmeter *> targets;
	{
		std::lock_guard lock(metersMutex);
		// Raised even with levels switched off, so that a stamp made just before the switch-off
		// cannot pass for a later block.
		const uint64_t round = ++deliveryRound;
		if (!levelsEnabled)
			return;
		for (vyn_volmeter *m : meters)
			if (m->source && m->heardRound != round)
				targets.push_back(m);
	}
	float silence[MAX_AUDIO_CHANNELS];
	std::fill_n(silence, MAX_AUDIO_CHANNELS, minusInf);
	for (vyn_volmeter *m : targets)
		deliver(m, silence, silence, silence);
}

void scriptMonitoring(bool available, std::vector<std::pair<std::string, std::string>> devices)
{
	std::lock_guard lock(monitoringMutex);
	monitoring.scripted = true;
	monitoring.available = available;
	monitoring.devices = std::move(devices);
}

bool lastMonitoringDevice(const char **name, const char **id)
{
	std::lock_guard lock(monitoringMutex);
	if (!monitoring.last)
		return false;
	if (name)
		*name = monitoring.last->first.c_str();
	if (id)
		*id = monitoring.last->second.c_str();
	return true;
}

void setMonitoringDeviceResult(bool ok)
{
	std::lock_guard lock(monitoringMutex);
	monitoring.result = ok;
}

// Takes either a meter or a source, which can have several meters. Null would match every
// unattached meter, so callers must rule it out.
std::vector<vyn_volmeter *> metersOf(const void *meterOrSource)
{
	std::vector<vyn_volmeter *> found;
	std::lock_guard lock(metersMutex);
	for (vyn_volmeter *m : meters)
		if (m == meterOrSource || m->source == meterOrSource)
			found.push_back(m);
	return found;
}

void deliverToMeter(vyn_volmeter *meter, const float *magnitude, const float *peak, const float *inputPeak)
{
	deliver(meter, magnitude, peak, inputPeak);
}

void setMeterChannels(vyn_volmeter *meter, int channels)
{
	std::lock_guard lock(metersMutex);
	meter->channels = channels;
}

int meterPeakType(vyn_volmeter *meter)
{
	std::lock_guard lock(metersMutex);
	return meter->peakType;
}

void enableLevels(bool enabled)
{
	std::lock_guard lock(metersMutex);
	levelsEnabled = enabled;
}

} // namespace standin::audio

extern "C" {

float vyn_mul_to_db(float mul)
{
	// A multiplier of 0.1 gives -20 dB. Zero and below have no usable logarithm and become minus
	// infinity, which vyn_db_to_mul turns back into 0.
	return mul <= 0.0f ? minusInf : 20.0f * std::log10(mul);
}

float vyn_db_to_mul(float db)
{
	return db == minusInf ? 0.0f : std::pow(10.0f, db / 20.0f);
}

vyn_fader_t *vyn_fader_create(enum vyn_fader_type type)
{
	return type == VYN_FADER_LOG ? new vyn_fader : nullptr;
}

void vyn_fader_destroy(vyn_fader_t *fader)
{
	if (!fader)
		return;
	// Detaching first disconnects the volume signal; taking callbackMutex once then waits for a
	// callback still running on another thread.
	vyn_fader_detach_source(fader);
	{
		std::lock_guard callbackLock(fader->callbackMutex);
	}
	delete fader;
}

bool vyn_fader_attach_source(vyn_fader_t *fader, vyn_source_t *source)
{
	if (!fader || !source)
		return false;
	vyn_fader_detach_source(fader);
	signal_handler_t *sh = vyn_source_get_signal_handler(source);
	signal_handler_connect(sh, "volume", faderVolumeChanged, fader);
	signal_handler_connect(sh, "destroy", faderSourceGone, fader);
	{
		std::lock_guard lock(fader->mutex);
		fader->source = source;
		// The fader starts from the source's present volume, and the callbacks are not told of it.
		fader->db = vyn_mul_to_db(vyn_source_get_volume(source));
	}
	return true;
}

void vyn_fader_detach_source(vyn_fader_t *fader)
{
	if (!fader)
		return;
	vyn_source_t *source;
	{
		std::lock_guard lock(fader->mutex);
		// The exchange lets only one of two simultaneous detaches see the source, so the handlers
		// are disconnected once.
		source = std::exchange(fader->source, nullptr);
	}
	if (!source)
		return;
	signal_handler_t *sh = vyn_source_get_signal_handler(source);
	signal_handler_disconnect(sh, "volume", faderVolumeChanged, fader);
	signal_handler_disconnect(sh, "destroy", faderSourceGone, fader);
}

void vyn_fader_add_callback(vyn_fader_t *fader, vyn_fader_changed_t callback, void *data)
{
	if (!fader || !callback)
		return;
	std::lock_guard lock(fader->mutex);
	fader->callbacks.emplace_back(callback, data);
}

void vyn_fader_remove_callback(vyn_fader_t *fader, vyn_fader_changed_t callback, void *data)
{
	if (!fader)
		return;
	std::lock_guard callbackLock(fader->callbackMutex);
	std::lock_guard lock(fader->mutex);
	// Both function and data must match; a pair added twice is removed altogether by one call.
	std::erase(fader->callbacks, std::make_pair(callback, data));
}

bool vyn_fader_set_db(vyn_fader_t *fader, float db)
{
	if (!fader)
		return false;
	vyn_source_t *source;
	{
		std::lock_guard lock(fader->mutex);
		source = fader->source;
	}
	if (source)
		vyn_source_set_volume(source, vyn_db_to_mul(db)); // "volume" reaches the callbacks
	else
		faderNotify(fader, db);
	std::lock_guard lock(fader->mutex);
	// Keeps the requested level exactly, as the trip to a multiplier and back can round it.
	fader->db = db;
	return true;
}

bool vyn_fader_set_deflection(vyn_fader_t *fader, float def)
{
	def = std::clamp(def, 0.0f, 1.0f);
	// The inverse of dbToDeflection: 0.5 gives -96 * 0.25 = -24 dB. Zero is handled apart because
	// the curve would end at -96 dB and not at silence.
	const float db = def == 0.0f ? minusInf : -96.0f * (1.0f - def) * (1.0f - def);
	return vyn_fader_set_db(fader, db);
}

float vyn_fader_get_deflection(const vyn_fader_t *fader)
{
	return fader ? dbToDeflection(vyn_fader_get_db(fader)) : 0.0f;
}

float vyn_fader_get_db(const vyn_fader_t *fader)
{
	if (!fader)
		return 0.0f;
	std::lock_guard lock(const_cast<vyn_fader *>(fader)->mutex);
	return fader->db;
}

vyn_volmeter_t *vyn_volmeter_create(enum vyn_fader_type type)
{
	if (type != VYN_FADER_LOG)
		return nullptr;
	auto *meter = new vyn_volmeter;
	std::lock_guard lock(metersMutex);
	meters.push_back(meter);
	return meter;
}

void vyn_volmeter_destroy(vyn_volmeter_t *volmeter)
{
	if (!volmeter)
		return;
	// The order matters: the source is let go first, then the meter leaves the list so that
	// deliver cannot find it, and the memory goes last.
	vyn_volmeter_detach_source(volmeter);
	{
		std::lock_guard lock(metersMutex);
		std::erase(meters, volmeter);
	}
	// A level already on its way finds the meter gone, or has finished before this lock.
	{
		std::lock_guard callbackLock(volmeter->callbackMutex);
	}
	delete volmeter;
}

bool vyn_volmeter_attach_source(vyn_volmeter_t *volmeter, vyn_source_t *source)
{
	if (!volmeter || !source)
		return false;
	vyn_volmeter_detach_source(volmeter);
	signal_handler_connect(vyn_source_get_signal_handler(source), "destroy", meterSourceGone, volmeter);
	{
		std::lock_guard lock(metersMutex);
		volmeter->source = source;
	}
	standin::audio::ensureMixing();
	return true;
}

void vyn_volmeter_detach_source(vyn_volmeter_t *volmeter)
{
	if (!volmeter)
		return;
	vyn_source_t *source;
	{
		std::lock_guard lock(metersMutex);
		source = std::exchange(volmeter->source, nullptr);
	}
	if (source)
		signal_handler_disconnect(vyn_source_get_signal_handler(source), "destroy", meterSourceGone, volmeter);
}

void vyn_volmeter_add_callback(vyn_volmeter_t *volmeter, vyn_volmeter_updated_t callback, void *data)
{
	// deliver calls its entries unchecked, so a null callback is refused here.
	if (!volmeter || !callback)
		return;
	std::lock_guard callbackLock(volmeter->callbackMutex);
	volmeter->callbacks.emplace_back(callback, data);
}

void vyn_volmeter_remove_callback(vyn_volmeter_t *volmeter, vyn_volmeter_updated_t callback, void *data)
{
	if (!volmeter)
		return;
	std::lock_guard callbackLock(volmeter->callbackMutex);
	std::erase(volmeter->callbacks, std::make_pair(callback, data));
}

int vyn_volmeter_get_nr_channels(vyn_volmeter_t *volmeter)
{
	if (!volmeter)
		return 0;
	{
		std::lock_guard lock(metersMutex);
		if (volmeter->channels > 0)
			return volmeter->channels;
	}
	vyn_audio_info2 ai{};
	// Mono gives 1; another layout, or no audio settings at all, gives 2.
	return vyn_get_audio_info(&ai) && ai.speakers == SPEAKERS_MONO ? 1 : 2;
}

void vyn_volmeter_set_kind(vyn_volmeter_t *volmeter, enum vyn_volmeter_kind kind)
{
	if (!volmeter)
		return;
	std::lock_guard lock(metersMutex);
	volmeter->kind = kind;
}

void vyn_volmeter_set_peak_meter_type(vyn_volmeter_t *volmeter, enum vyn_peak_meter_type type)
{
	if (!volmeter)
		return;
	std::lock_guard lock(metersMutex);
	// Only stored for meterPeakType to report; delivery does not depend on it.
	volmeter->peakType = type;
}

bool vyn_audio_monitoring_available(void)
{
	std::lock_guard lock(monitoringMutex);
	return monitoring.available;
}

void vyn_enum_audio_monitoring_devices(vyn_enum_audio_device_cb cb, void *data)
{
	if (!cb)
		return;
	// Copied so that the callback runs without monitoringMutex and may itself choose a device.
	std::vector<std::pair<std::string, std::string>> devices;
	bool scripted;
	{
		std::lock_guard lock(monitoringMutex);
		devices = monitoring.devices;
		scripted = monitoring.scripted;
	}
	// The server's devices follow the built-in default entry; a scripted list stands alone.
	if (!scripted)
		for (auto &device : standin::audio::serverDevices())
			devices.push_back(std::move(device));
	for (const auto &[name, id] : devices)
		if (!cb(data, name.c_str(), id.c_str()))
			break;
}

bool vyn_set_audio_monitoring_device(const char *name, const char *id)
{
	{
		std::lock_guard lock(monitoringMutex);
		// Recorded before the result is checked, so a refused request still shows up in
		// lastMonitoringDevice.
		monitoring.last = std::make_pair(std::string(name ? name : ""), std::string(id ? id : ""));
		if (!monitoring.result)
			return false;
	}
	standin::audio::setMonitoringDevice(id ? id : "default");
	return true;
}

} // extern "C"
