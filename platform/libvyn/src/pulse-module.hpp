#pragma once

// The sound server's users (audio capture of devices and outputs, monitoring) live in a module of
// their own (libvyn-pulse), opened the first time one of them is needed, so that a start without
// them never maps the sound server's client libraries.

#include "audio-internal.hpp"
#include "capture-internal.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct PulseModule {
	capture::List (*devices)(bool monitors);
	std::unique_ptr<capture::Capture> (*makeAudioCapture)(vyn_source_t *source, bool output);
	void (*monitorBlock)(const float *const *planes, uint32_t frames, const audio::MixFormat &format);
	void (*setMonitoringDevice)(const std::string &id);
	std::vector<std::pair<std::string, std::string>> (*serverDevices)();
};

} // namespace standin

// The module's one entry point.
extern "C" const standin::PulseModule *vyn_pulse_module(void);
