// Audio input and output capture through the sound server: the input devices, or the monitors
// of the output devices, recorded on a thread of the capture.
#include "capture-internal.hpp"

#include "util/base.h"
#include "vyn-engine.h"

#include <pulse/pulseaudio.h>

#include <cstring>

namespace capture {

namespace {

using Clock = std::chrono::steady_clock;

// A main loop and a context of our own; never starts a server when there is none.
class Session {
public:
	Session()
	{
		loop = pa_mainloop_new();
		context = pa_context_new(pa_mainloop_get_api(loop), "VYN Studio");
		if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
			pa_context_unref(context);
			context = nullptr;
		}
	}
	~Session()
	{
		if (context) {
			pa_context_disconnect(context);
			pa_context_unref(context);
		}
		pa_mainloop_free(loop);
	}
	Session(const Session &) = delete;
	Session &operator=(const Session &) = delete;

	// Runs the loop until done() or the deadline; false when the context failed or time ran out.
	template <typename Done> bool runUntil(Done done, Clock::duration limit)
	{
		const auto deadline = Clock::now() + limit;
		while (context) {
			if (done())
				return true;
			if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || Clock::now() > deadline)
				return false;
			if (pa_mainloop_prepare(loop, 20000) < 0 || pa_mainloop_poll(loop) < 0 ||
			    pa_mainloop_dispatch(loop) < 0)
				return false;
		}
		return false;
	}

	bool connect(Clock::duration limit)
	{
		return runUntil([this] { return pa_context_get_state(context) == PA_CONTEXT_READY; }, limit);
	}

	pa_mainloop *loop = nullptr;
	pa_context *context = nullptr;
};

struct SourceListing {
	bool monitors = false;
	bool done = false;
	List list;
};

void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *data)
{
	auto *listing = static_cast<SourceListing *>(data);
	if (eol) {
		listing->done = true;
		return;
	}
	const bool monitor = info->monitor_of_sink != PA_INVALID_INDEX;
	if (monitor == listing->monitors)
		listing->list.push_back({info->description ? info->description : info->name, info->name});
}

} // namespace

List pulseDevices(bool monitors)
{
	SourceListing listing;
	listing.monitors = monitors;
	listing.list.push_back({"Default", "default"});
	Session session;
	if (!session.connect(std::chrono::seconds(2)))
		return listing.list;
	pa_operation *op = pa_context_get_source_info_list(session.context, onSourceInfo, &listing);
	if (!op)
		return listing.list;
	session.runUntil([&] { return listing.done; }, std::chrono::seconds(2));
	pa_operation_unref(op);
	return listing.list;
}

namespace {

class AudioCapture final : public Capture {
public:
	AudioCapture(vyn_source_t *source, bool output) : Capture(source), output(output) {}
	~AudioCapture() override { stop(); }

	void update(vyn_data_t *data) override
	{
		{
			std::lock_guard lock(mutex);
			device = vyn_data_get_string(data, "device_id");
			generation++;
		}
		wake();
	}

	void size(uint32_t &cx, uint32_t &cy) override { cx = cy = 0; }

private:
	enum class State { Unknown, Running, Missing, NoServer };

	// The server's name of the device: the defaults by their special names.
	std::string serverName(const std::string &id) const
	{
		if (id.empty() || id == "default")
			return output ? "@DEFAULT_MONITOR@" : "@DEFAULT_SOURCE@";
		return id;
	}

	// One line per change of state, as the display and window captures do, so that a device or
	// a server that stays away does not flood the log.
	void enter(State next, const std::string &id, const char *why)
	{
		if (next == state)
			return;
		const char *kind = output ? "audio output capture" : "audio input capture";
		if (next == State::NoServer && state == State::Running)
			blog(LOG_WARNING, "[%s] the sound server went away: the source is silent until it is back",
			     kind);
		else if (next == State::NoServer)
			blog(LOG_WARNING, "[%s] cannot reach the sound server: the source is silent until it is back",
			     kind);
		else if (next == State::Missing)
			blog(LOG_WARNING,
			     "[%s] device '%s' cannot be recorded (%s): the source is silent until it is back", kind,
			     id.c_str(), why);
		else if (state == State::NoServer)
			blog(LOG_INFO, "[%s] the sound server is back", kind);
		else if (state == State::Missing)
			blog(LOG_INFO, "[%s] device '%s' is back", kind, id.c_str());
		state = next;
	}

	static void onRead(pa_stream *stream, size_t, void *data)
	{
		auto *self = static_cast<AudioCapture *>(data);
		const void *samples = nullptr;
		size_t bytes = 0;
		while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &samples, &bytes) == 0 && bytes) {
			if (samples)
				self->push(static_cast<const float *>(samples),
					   bytes / (sizeof(float) * self->channels));
			pa_stream_drop(stream);
		}
	}

	void push(const float *interleaved, size_t frames);

	// Records from the device until it goes, the settings change or the capture stops.
	void record(const std::string &id, uint64_t gen)
	{
		Session session;
		if (!session.connect(std::chrono::seconds(2))) {
			// A server that went away was told about as it went.
			if (state != State::NoServer)
				enter(State::Missing, id, "no sound server");
			return;
		}
		vyn_audio_info2 info{};
		const bool haveInfo = vyn_get_audio_info(&info);
		rate = haveInfo && info.samples_per_sec ? info.samples_per_sec : 48000;
		channels = haveInfo && info.speakers == SPEAKERS_MONO ? 1 : 2;
		const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate, uint8_t(channels)};
		pa_stream *stream = pa_stream_new(
		    session.context, output ? "Audio Output Capture" : "Audio Input Capture", &spec, nullptr);
		if (!stream) {
			enter(State::Missing, id, "the stream was refused");
			return;
		}
		pa_stream_set_read_callback(stream, onRead, this);
		pa_buffer_attr attr{};
		attr.maxlength = uint32_t(-1);
		attr.fragsize = uint32_t(sizeof(float) * channels * rate / 100); // 10 ms
		const std::string name = serverName(id);
		// A chosen device ends the stream when it goes, so that it is looked for again.
		const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY |
						     (id.empty() || id == "default" ? 0 : PA_STREAM_DONT_MOVE));
		if (pa_stream_connect_record(stream, name.c_str(), &attr, flags) < 0) {
			pa_stream_unref(stream);
			enter(State::Missing, id, "the stream was refused");
			return;
		}
		bool ready = false;
		bool changed = false;
		while (!stopping()) {
			const pa_stream_state_t st = pa_stream_get_state(stream);
			if (!PA_STREAM_IS_GOOD(st) || !PA_CONTEXT_IS_GOOD(pa_context_get_state(session.context)))
				break;
			if (st == PA_STREAM_READY && !ready) {
				ready = true;
				enter(State::Running, id, "");
			}
			{
				std::lock_guard lock(mutex);
				changed = generation != gen;
			}
			if (changed)
				break;
			// Woken by stop() or a settings change at least every 100 ms.
			pa_mainloop_prepare(session.loop, 100000);
			pa_mainloop_poll(session.loop);
			pa_mainloop_dispatch(session.loop);
		}
		// A device left for another one in the settings did not go away; the next one starts
		// afresh and says once if it cannot be recorded.
		if (changed)
			state = State::Unknown;
		else if (!stopping()) {
			if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(session.context)))
				enter(State::NoServer, id, "");
			else if (!ready)
				enter(State::Missing, id, pa_strerror(pa_context_errno(session.context)));
			else if (state == State::Running)
				enter(State::Missing, id, "the device went away");
		}
		pa_stream_disconnect(stream);
		pa_stream_unref(stream);
	}

	void run() override
	{
		while (!stopping()) {
			std::string id;
			uint64_t gen;
			{
				std::lock_guard lock(mutex);
				id = device;
				gen = generation;
			}
			record(id, gen);
			bool changed;
			{
				std::lock_guard lock(mutex);
				changed = generation != gen;
			}
			if (!changed)
				pause(1000);
		}
	}

	const bool output;
	std::string device;
	State state = State::Unknown;
	uint32_t rate = 48000;
	int channels = 2;
};

// Into the engine's mix, which resamples from the recorded rate and layout.
void AudioCapture::push(const float *interleaved, size_t frames)
{
	vyn_source_audio audio{};
	audio.data[0] = reinterpret_cast<const uint8_t *>(interleaved);
	audio.frames = uint32_t(frames);
	audio.speakers = channels == 1 ? SPEAKERS_MONO : SPEAKERS_STEREO;
	audio.format = AUDIO_FORMAT_FLOAT;
	audio.samples_per_sec = rate;
	vyn_source_output_audio(source, &audio);
}

} // namespace

std::unique_ptr<Capture> makeAudioCapture(vyn_source_t *source, bool output)
{
	return std::make_unique<AudioCapture>(source, output);
}

} // namespace capture
