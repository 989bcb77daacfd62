// The sound server module's table of entry points, handed to the engine when it opens the module.
#include "pulse-module.hpp"

namespace {

const standin::PulseModule table = {
    capture::pulseDevices,         capture::makeAudioCapture,
    standin::audio::monitorBlock,  standin::audio::setMonitoringDevice,
    standin::audio::serverDevices,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const standin::PulseModule *vyn_pulse_module(void)
{
	return &table;
}
