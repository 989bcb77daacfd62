// Opens the sound server module beside the engine on first use, and the engine's entry points
// that go there.
#include "pulse-module.hpp"

#include "engine-module.hpp"

#include <atomic>
#include <mutex>
#include <optional>

namespace standin {

namespace {

std::atomic<const PulseModule *> opened{nullptr};
std::mutex openMutex;
// The monitoring device chosen before the module was open; handed to it when it opens.
std::optional<std::string> chosenDevice;

const PulseModule &pulseModule()
{
	if (const PulseModule *m = opened.load(std::memory_order_acquire))
		return *m;
	std::lock_guard lock(openMutex);
	if (const PulseModule *m = opened.load(std::memory_order_acquire))
		return *m;
	const auto *table = static_cast<const PulseModule *>(
	    openEngineModule("libvyn-pulse.so", "vyn_pulse_module", "pulse", "Sound server module"));
	if (chosenDevice)
		table->setMonitoringDevice(*chosenDevice);
	opened.store(table, std::memory_order_release);
	return *table;
}

} // namespace

namespace audio {

void monitorBlock(const float *const *planes, uint32_t frames, const MixFormat &format)
{
	pulseModule().monitorBlock(planes, frames, format);
}

void setMonitoringDevice(const std::string &id)
{
	{
		std::lock_guard lock(openMutex);
		if (!opened.load(std::memory_order_acquire)) {
			chosenDevice = id;
			return;
		}
	}
	pulseModule().setMonitoringDevice(id);
}

std::vector<std::pair<std::string, std::string>> serverDevices()
{
	return pulseModule().serverDevices();
}

} // namespace audio

} // namespace standin

namespace capture {

List pulseDevices(bool monitors)
{
	return standin::pulseModule().devices(monitors);
}

std::unique_ptr<Capture> makeAudioCapture(vyn_source_t *source, bool output)
{
	return standin::pulseModule().makeAudioCapture(source, output);
}

} // namespace capture
