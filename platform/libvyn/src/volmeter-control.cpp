// Test controls of the meters and monitoring: levels handed to meters from a chosen thread, the
// mixer's levels switched off, and monitoring devices, their last request and its result.
#include "audio-internal.hpp"
#include "standin-internal.hpp"

#include "standin/runtime-control.h"
#include "vyn-audio-controls.h"

#include <algorithm>
#include <array>

using namespace standin::audio;

extern "C" {

void standin_set_monitoring(bool available, const char *const *names_ids)
{
	std::vector<std::pair<std::string, std::string>> devices;
	// Names and ids alternate, and the first null in either place ends the list: {"A", "a", "B",
	// null} gives one device. A null list gives no devices.
	for (auto *p = names_ids; p && p[0] && p[1]; p += 2)
		devices.emplace_back(p[0], p[1]);
	scriptMonitoring(available, std::move(devices));
}

bool standin_last_monitoring_device(const char **name, const char **id)
{
	return lastMonitoringDevice(name, id);
}

void standin_set_monitoring_device_result(bool ok)
{
	setMonitoringDeviceResult(ok);
}

void standin_volmeter_levels(void *meter_or_source, const float magnitude[8], const float peak[8],
			     const float input_peak[8], int thread)
{
	if (!meter_or_source || !magnitude || !peak || !input_peak)
		return;
	// A meter destroyed before the task below runs is skipped: deliver looks each pointer up in
	// the meter list before using it.
	std::vector<vyn_volmeter *> targets = metersOf(meter_or_source);
	// The levels are copied because an asynchronous run may outlast the caller's arrays.
	std::array<float, 8> mag, pk, in;
	std::copy_n(magnitude, 8, mag.begin());
	std::copy_n(peak, 8, pk.begin());
	std::copy_n(input_peak, 8, in.begin());
	// The async flag is masked out of the comparison but kept in thread; a request for the calling
	// thread gets the audio flag added.
	if ((thread & ~STANDIN_ASYNC) == STANDIN_CALLER)
		thread |= STANDIN_AUDIO;
	standin::runOn(thread, [targets, mag, pk, in] {
		for (vyn_volmeter *m : targets)
			deliverToMeter(m, mag.data(), pk.data(), in.data());
	});
}

void standin_volmeter_set_channels(vyn_volmeter_t *volmeter, int channels)
{
	if (volmeter)
		setMeterChannels(volmeter, channels);
}

int standin_volmeter_peak_meter_type(vyn_volmeter_t *volmeter)
{
	return volmeter ? meterPeakType(volmeter) : -1;
}

// Stops deliverLevels and deliverSilence, but not standin_volmeter_levels, which reaches the
// meters without that switch.
void standin_set_automatic_levels(bool enabled)
{
	enableLevels(enabled);
}
}
