// Monitoring: the monitored sources' sum played to the chosen device of the sound server, and
// the server's list of devices. Without a server monitoring is off, said once in the log.
#include "audio-internal.hpp"
#include "standin-internal.hpp"

#include "util/base.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace standin::audio {

namespace {

// Connects a context on a plain main loop, for the short device query; false when no server
// answers within the time.
bool connectNow(pa_mainloop *loop, pa_context *context)
{
	if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
		return false;
	// The deadline covers a server that accepts the connection but never becomes ready.
	const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
	for (;;) {
		const pa_context_state_t state = pa_context_get_state(context);
		if (state == PA_CONTEXT_READY)
			return true;
		if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > until)
			return false;
		// The timeout is in microseconds: each poll waits at most 10 ms, so the deadline is
		// checked regularly.
		pa_mainloop_prepare(loop, 10000);
		pa_mainloop_poll(loop);
		pa_mainloop_dispatch(loop);
	}
}

// The mutex guards every member. The stream is opened lazily by the first block played, and a
// failed attempt is remembered so that later blocks don't each try to connect again.
class Monitor {
public:
	~Monitor() { close(); }

	void setDevice(const std::string &id)
	{
		std::lock_guard lock(mutex);
		// Choosing the working device again leaves playback undisturbed; choosing it after a
		// failure allows a new attempt.
		if (id == device && !failed)
			return;
		device = id;
		failed = false;
		// Only closes; the next block played opens the new device.
		closeLocked();
	}

	void play(const float *const *planes, uint32_t frames, const MixFormat &format)
	{
		std::lock_guard lock(mutex);
		if (failed)
			return;
		if ((!stream || rate != format.rate || channels != format.channels) && !open(format)) {
			failed = true;
			// Kept across device changes, so the message appears once until close() clears it.
			if (!told) {
				told = true;
				blog(LOG_INFO, "[pulse] No sound server answers: audio monitoring is off");
			}
			closeLocked();
			return;
		}
		// Planar to interleaved: in stereo, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
		interleaved.resize(size_t(frames) * size_t(format.channels));
		for (uint32_t i = 0; i < frames; i++)
			for (int c = 0; c < format.channels; c++)
				interleaved[size_t(i) * size_t(format.channels) + size_t(c)] = planes[c][i];
		// The loop's own thread works on the stream too, so its state is read and data written
		// only under the loop's lock. Until the stream is ready, blocks are dropped.
		pa_threaded_mainloop_lock(loop);
		// A server that cannot take it now loses this block rather than holding up the mix.
		if (pa_stream_get_state(stream) == PA_STREAM_READY &&
		    pa_stream_writable_size(stream) >= interleaved.size() * sizeof(float))
			pa_stream_write(stream, interleaved.data(), interleaved.size() * sizeof(float), nullptr, 0,
					PA_SEEK_RELATIVE);
		pa_threaded_mainloop_unlock(loop);
	}

	void close()
	{
		std::lock_guard lock(mutex);
		closeLocked();
		failed = false;
		told = false;
		device.clear();
	}

private:
	static void contextState(pa_context *, void *data)
	{
		// Runs on the loop's thread and wakes the wait in open(), which then reads the new state
		// itself.
		pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(data), 0);
	}

	// A false return can leave some objects created; play() releases them through closeLocked().
	bool open(const MixFormat &format)
	{
		closeLocked();
		loop = pa_threaded_mainloop_new();
		if (!loop)
			return false;
		context = pa_context_new(pa_threaded_mainloop_get_api(loop), "VYN Studio monitoring");
		if (!context)
			return false;
		// Set before connecting, so that no change of state is missed.
		pa_context_set_state_callback(context, contextState, loop);
		if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
		    pa_threaded_mainloop_start(loop) < 0)
			return false;
		// The wait below gives up this lock while sleeping and holds it again on return, so the
		// state can't change between the check and the wait.
		pa_threaded_mainloop_lock(loop);
		pa_context_state_t state;
		while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
			pa_threaded_mainloop_wait(loop);
		bool ok = state == PA_CONTEXT_READY;
		if (ok) {
			const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, format.rate, uint8_t(format.channels)};
			pa_channel_map map;
			pa_channel_map_init_auto(&map, uint8_t(format.channels), PA_CHANNEL_MAP_DEFAULT);
			stream = pa_stream_new(context, "Monitor", &spec, &map);
			// About 100 ms of sound on its way, so that the monitor is heard without delay.
			pa_buffer_attr attr{};
			attr.maxlength = uint32_t(-1);
			// In bytes: 48000 Hz stereo gives 4800 * 2 * 4 = 38400. The fields set to -1 are left
			// to the server.
			attr.tlength = uint32_t(format.rate / 10 * uint32_t(format.channels) * sizeof(float));
			attr.prebuf = uint32_t(-1);
			attr.minreq = uint32_t(-1);
			// A null sink lets the server pick its default device.
			const char *sink = device.empty() || device == "default" ? nullptr : device.c_str();
			// Success means only that the request was sent; play() checks for the ready state
			// before writing.
			ok = stream && pa_stream_connect_playback(stream, sink, &attr, PA_STREAM_ADJUST_LATENCY,
								  nullptr, nullptr) >= 0;
		}
		pa_threaded_mainloop_unlock(loop);
		rate = format.rate;
		channels = format.channels;
		return ok;
	}

	void closeLocked()
	{
		// Stopping ends the loop's thread, so the stream and context can be released without the
		// loop's lock. It must not be called with that lock held.
		if (loop)
			pa_threaded_mainloop_stop(loop);
		if (stream) {
			pa_stream_disconnect(stream);
			pa_stream_unref(stream);
			stream = nullptr;
		}
		if (context) {
			pa_context_disconnect(context);
			pa_context_unref(context);
			context = nullptr;
		}
		if (loop) {
			pa_threaded_mainloop_free(loop);
			loop = nullptr;
		}
	}

	std::mutex mutex;
	std::string device;
	pa_threaded_mainloop *loop = nullptr;
	pa_context *context = nullptr;
	pa_stream *stream = nullptr;
	uint32_t rate = 0;
	int channels = 0;
	bool failed = false;
	bool told = false;
	std::vector<float> interleaved;
};

Monitor &monitor()
{
	// Built on first use, so it doesn't depend on the order in which static objects are
	// initialised.
	static Monitor m;
	return m;
}

void resetMonitor()
{
	monitor().close();
}

[[maybe_unused]] const bool registered =
    (standin::addResetHook(resetMonitor), standin::addShutdownHook(resetMonitor), true);

} // namespace

void monitorBlock(const float *const *planes, uint32_t frames, const MixFormat &format)
{
	monitor().play(planes, frames, format);
}

void setMonitoringDevice(const std::string &id)
{
	monitor().setDevice(id);
}

// Pairs of shown description and sink name; the name is what playback connects to. The list is
// empty when no server answers.
std::vector<std::pair<std::string, std::string>> serverDevices()
{
	std::vector<std::pair<std::string, std::string>> devices;
	pa_mainloop *loop = pa_mainloop_new();
	if (!loop)
		return devices;
	pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "VYN Studio devices");
	if (context && connectNow(loop, context)) {
		auto add = [](pa_context *, const pa_sink_info *info, int eol, void *data) {
			// The last call carries eol and no device.
			if (eol || !info)
				return;
			static_cast<std::vector<std::pair<std::string, std::string>> *>(data)->emplace_back(
			    info->description ? info->description : info->name, info->name);
		};
		if (pa_operation *op = pa_context_get_sink_info_list(context, add, &devices)) {
			// The callback runs inside these iterations on the calling thread, so the list needs
			// no lock. A lost connection cancels the operation, which also ends the loop.
			while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
				pa_mainloop_iterate(loop, 1, nullptr);
			pa_operation_unref(op);
		}
	}
	if (context) {
		pa_context_disconnect(context);
		pa_context_unref(context);
	}
	pa_mainloop_free(loop);
	return devices;
}

} // namespace standin::audio
