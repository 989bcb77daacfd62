// Outputs: the state machine on the output thread, settings, tracks, statistics and the
// procedures of recording and replay outputs.
#include "camera-writer.hpp"
#include "media-writer.hpp"
#include "runtime-internal.hpp"
#include "standin-internal.hpp"
#include "stream-sender.hpp"

#include "standin/data-control.h"
#include "standin/runtime-control.h"
#include "util/base.h"
#include "util/bmem.h"
#include "util/platform.h"
#include "vyn-data.h"
#include "vyn-encoder.h"
#include "vyn-output.h"
#include "vyn-service.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Allocated apart from the output, so weak holders can still ask for it after the output has been
// deleted.
struct vyn_weak_output : standin::RefBlock<vyn_output> {};

namespace {

// A normal run goes from Idle through Starting, Active and Stopping back to Idle. A failure or
// forced stop goes to Idle directly.
enum class State { Idle, Starting, Active, Stopping };

// Scripted behaviour for an output name or type. The default values describe an output that
// starts, pauses and stops without delay or error.
struct Script {
	bool failStart = false;
	std::string startError;
	uint32_t startDelayMs = 0;
	uint32_t stopDelayMs = 0;
	int64_t stopCode = 0;
	// Unset means that the stop carries no error text, which is different from an empty one.
	std::optional<std::string> stopError;
	bool failCreate = false;
	bool failPause = false;
	int thread = STANDIN_OUTPUT;
};

std::mutex scriptsMutex;
std::map<std::string, Script> scripts;

// A script for the output's name goes before one for its type. An empty result means unscripted,
// which vyn_output_start uses to decide whether to open a real camera or stream.
std::string scriptKey(const std::string &name, const std::string &type)
{
	std::lock_guard lock(scriptsMutex);
	if (!name.empty() && scripts.count(name))
		return name;
	return scripts.count(type) ? type : std::string();
}

// Returns a copy, so the caller can act on it while the script is replaced.
Script scriptFor(const std::string &name, const std::string &type)
{
	const std::string key = scriptKey(name, type);
	std::lock_guard lock(scriptsMutex);
	auto it = scripts.find(key);
	return it == scripts.end() ? Script{} : it->second;
}

// The stop code and error serve one stop.
std::pair<int64_t, std::optional<std::string>> takeStopResult(const std::string &name, const std::string &type)
{
	const std::string key = scriptKey(name, type);
	std::lock_guard lock(scriptsMutex);
	auto it = scripts.find(key);
	if (it == scripts.end())
		return {0, std::nullopt};
	auto result = std::make_pair(it->second.stopCode, it->second.stopError);
	// After a scripted code of 5 is taken, the next stop reports 0 again. The other script
	// settings stay.
	it->second.stopCode = 0;
	it->second.stopError.reset();
	return result;
}

std::mutex procCallsMutex;
// Keyed by handler address. The entry is removed before the handler is destroyed, because a later
// handler could get the same address and inherit the calls.
std::map<proc_handler_t *, std::vector<std::string>> procCalls;
standin::TextList procCallList;

void resetOutputs()
{
	{
		std::lock_guard lock(scriptsMutex);
		scripts.clear();
	}
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetOutputs), true);

} // namespace

struct vyn_output {
	vyn_weak_output *ref = nullptr;
	standin::OutputType type;
	std::string name;
	vyn_data_t *settings = nullptr;
	signal_handler_t *signals = nullptr;
	proc_handler_t *procs = nullptr;

	// Guards the run state and settings below. It is mutable because the const getters lock it,
	// and not recursive, so methods that lock it, such as record, must not be called with it held.
	mutable std::mutex mutex;
	State state = State::Idle;
	bool paused = false;
	// Remembers that this output was counted, so each countVideo(true) is matched by exactly one
	// countVideo(false).
	bool countedVideo = false;
	bool encodersCounted = false;
	// delaySec is what was configured; activeDelay is the value copied at start, so a change
	// during a run applies from the next one.
	uint32_t delaySec = 0, delayFlags = 0, activeDelay = 0;
	vyn_encoder_t *videoEncoder = nullptr;
	std::array<vyn_encoder_t *, MAX_AUDIO_MIXES> audioEncoders{};
	vyn_service_t *service = nullptr;
	size_t mixers = 0;
	std::optional<std::string> lastError;
	// Setter and pause calls in text form, for standin_output_calls.
	std::vector<std::string> calls;
	standin::TextList callList;
	std::string replayPath;
	// When set, it overrides the "split_file" setting in procSplit.
	std::optional<bool> splitResult;
	// The configured path of a split recording and the number of its last part.
	std::string splitBase;
	int splitIndex = 1;
	uint64_t totalBytes = 0;
	int framesDropped = 0, totalFrames = 0, connectTimeMs = 0;
	float congestion = 0;
	bool reconnecting = false;
	// File outputs write while active; stream outputs hand the writer's packets to the sender.
	std::unique_ptr<standin::MediaWriter> writer;
	std::unique_ptr<standin::StreamSender> sender;
	std::unique_ptr<standin::CameraWriter> camera; // the virtual camera's device while active
	int retryCount = 0, retrySec = 0;

	// One pending delayed step (start after its delay, stop after the stream delay).
	std::mutex timerMutex;
	std::condition_variable timerCv;
	// Raised by each cancel. A timer thread that finds it changed knows that its step is no longer
	// wanted.
	uint64_t timerGeneration = 0;
	std::thread timer;

	~vyn_output()
	{
		// Its thread may still report a split through this output.
		writer.reset();
		sender.reset();
		camera.reset();
		// Joins the timer thread, which uses this object, before the members it touches go away.
		cancelTimer();
		standin::unregisterObjectHotkeys(this);
		if (countedVideo)
			countVideo(false);
		// Has to come before dropEncoders, as it still needs the encoder pointers to report them
		// inactive.
		setEncodersActive(false);
		dropEncoders();
		vyn_service_release(service);
		vyn_data_release(settings);
		standin::forgetProcCalls(procs);
		proc_handler_destroy(procs);
		signal_handler_destroy(signals);
	}

	void record(std::string call)
	{
		std::lock_guard lock(mutex);
		calls.push_back(std::move(call));
	}

	// Returns once the pending step can no longer fire. The thread is moved out under the lock but
	// joined without it, because it needs timerMutex to wake up and leave.
	void cancelTimer()
	{
		std::thread old;
		{
			std::lock_guard lock(timerMutex);
			++timerGeneration;
			old = std::move(timer);
		}
		timerCv.notify_all();
		if (old.joinable())
			old.join();
	}

	// Runs step on the signal thread after ms, unless cancelled first.
	void schedule(uint32_t ms, int thread, std::function<void(vyn_output *)> step)
	{
		cancelTimer();
		std::lock_guard lock(timerMutex);
		// Read under the same lock the new thread must take, so a cancel cannot slip in between
		// this and the wait.
		const uint64_t generation = timerGeneration;
		timer = std::thread([this, ms, thread, generation, step = std::move(step)] {
			std::unique_lock wait(timerMutex);
			// True means that the generation changed, so the step was cancelled; false means that
			// the full time passed and the step is due.
			if (timerCv.wait_for(wait, std::chrono::milliseconds(ms),
					     [&] { return timerGeneration != generation; }))
				return;
			// Released before posting, so that a step which cancels or schedules does not meet a
			// held timerMutex.
			wait.unlock();
			post(thread, step);
		});
	}

	// Runs step on the thread holding a reference; nothing when the output is already going.
	void post(int thread, std::function<void(vyn_output *)> step)
	{
		// The strong reference keeps the output alive until the step has run. Releasing it
		// afterwards may be what deletes the output, so nothing may touch it after that.
		vyn_output *self = standin::addStrong<vyn_output>(ref);
		if (!self)
			return;
		standin::runOn(thread, [self, step = std::move(step)] {
			step(self);
			vyn_output_release(self);
		});
	}

	// Each signal carries the output pointer, and fill adds parameters of its own. The data is
	// freed once the handlers have returned.
	void emit(const char *signal, const std::function<void(calldata_t *)> &fill = {})
	{
		calldata_t cd;
		calldata_init(&cd);
		calldata_set_data(&cd, "output", this);
		if (fill)
			fill(&cd);
		signal_handler_signal(signals, signal, &cd);
		calldata_free(&cd);
	}

	void setEncodersActive(bool active)
	{
		// Does nothing if already in that state, so the encoders' activation counts stay balanced
		// when start and stop paths overlap.
		if (encodersCounted == active)
			return;
		encodersCounted = active;
		standin::encoderActivated(videoEncoder, active);
		for (auto *enc : audioEncoders)
			standin::encoderActivated(enc, active);
	}

	void dropEncoders()
	{
		vyn_encoder_release(videoEncoder);
		videoEncoder = nullptr;
		for (auto &enc : audioEncoders) {
			vyn_encoder_release(enc);
			enc = nullptr;
		}
	}

	// Encoders and sender of a stream to the service's server (under mutex).
	bool openStream(std::string &error)
	{
		standin::StreamSenderConfig config;
		config.delaySec = delaySec;
		config.preserveDelay = (delayFlags & VYN_OUTPUT_DELAY_PRESERVE) != 0;
		config.retryCount = retryCount;
		config.retrySec = retrySec;
		const int thread = STANDIN_OUTPUT | STANDIN_ASYNC;
		// The connection, not vyn_output_start, makes a stream active. Like the failure below it
		// is posted as a step instead of being handled inside the sender's own callback.
		config.connected = [this] { post(thread, [](vyn_output *o) { o->becomeActive(); }); };
		config.reconnect = [this](int seconds) { standin_output_reconnect(this, seconds, thread); };
		config.reconnected = [this] { standin_output_reconnect_success(this, thread); };
		// finishStop takes the sender apart, so it must not run from within the sender's call.
		config.failed = [this](int64_t code, const std::string &text) {
			post(thread, [code, text](vyn_output *o) { o->finishStop(code, text); });
		};
		return standin::openStreamOutput(name, settings, service, videoEncoder, audioEncoders.data(),
						 audioEncoders.size(), std::move(config), writer, sender, error);
	}

	// Counted among the outputs that use video while active.
	void countVideo(bool on)
	{
		countedVideo = on;
		standin::videoOutputActivated(on);
	}

	// Active from here on: "activate", "start".
	void becomeActive()
	{
		{
			std::lock_guard lock(mutex);
			// Idle here means that the output was stopped before this step ran, for example while
			// a connection was being made; it must not come back to life.
			if (state == State::Active || state == State::Idle)
				return;
			state = State::Active;
			if ((type.flags & VYN_OUTPUT_VIDEO) && !countedVideo)
				countVideo(true);
			setEncodersActive(true);
			// File writers and the camera begin here. A stream's writer was already started in
			// vyn_output_start.
			if (writer)
				writer->start();
			if (camera)
				camera->start();
		}
		// Emitted after the lock is released, because handlers commonly ask the output for its
		// state and that locks the same mutex.
		emit("activate");
		emit("start");
	}

	// Idle again; false when it already was. A stream sends what it holds unless drain is off.
	bool becomeIdle(int64_t code, const std::optional<std::string> &error, bool drain = true)
	{
		std::unique_ptr<standin::MediaWriter> done;
		std::unique_ptr<standin::StreamSender> sent;
		std::unique_ptr<standin::CameraWriter> shown;
		{
			std::lock_guard lock(mutex);
			if (state == State::Idle)
				return false;
			// Moved out so that the slow work of finishing happens without the lock, and so that a
			// second caller finds nothing left to stop.
			done = std::move(writer);
			sent = std::move(sender);
			shown = std::move(camera);
		}
		if (shown)
			blog(LOG_INFO, "Output '%s' stopped: %d frames written to the camera", name.c_str(),
			     shown->framesWritten());
		shown.reset();
		// The file is complete, or the stream ended, before anyone hears "stop".
		if (done) {
			done->stop();
			{
				std::lock_guard lock(mutex);
				// Kept for the statistics getters, which fall back on these fields once the writer
				// is gone.
				totalBytes = done->bytes();
				totalFrames = done->frames();
				framesDropped = done->framesDropped();
			}
			blog(LOG_INFO,
			     "Output '%s' stopped: %d frames encoded, %d skipped as rendering lagged, %d dropped as "
			     "encoding lagged",
			     name.c_str(), done->frames(), done->framesSkipped(), done->framesDropped());
		}
		if (sent) {
			sent->finish(drain);
			// A stream has both writer and sender; the sender's figures overwrite the writer's, as
			// what was sent is what counts.
			std::lock_guard lock(mutex);
			totalBytes = sent->bytes();
			totalFrames = sent->framesSent();
			framesDropped = sent->framesDropped();
			connectTimeMs = sent->connectTimeMs();
		}
		std::lock_guard lock(mutex);
		// Another thread may have completed the stop while the lock was open. Just one caller gets
		// true, and so "stop" is not sent twice.
		if (state == State::Idle)
			return false;
		setEncodersActive(false);
		state = State::Idle;
		paused = false;
		// The next recording starts numbering its parts from its own path again.
		splitBase.clear();
		splitIndex = 1;
		activeDelay = 0;
		reconnecting = false;
		if (countedVideo)
			countVideo(false);
		// Without an error text the previous last error is left as it is.
		if (error)
			lastError = *error;
		(void)code;
		return true;
	}

	// "stop" comes first, then "deactivate". The last_error parameter is missing altogether when
	// there is no text.
	void emitStopped(int64_t code, const std::optional<std::string> &error)
	{
		emit("stop", [&](calldata_t *cd) {
			calldata_set_int(cd, "code", code);
			if (error)
				calldata_set_string(cd, "last_error", error->c_str());
		});
		emit("deactivate");
	}

	// A file that can no longer be written stops the output with the cause (under mutex).
	void stopOnWriteFailure()
	{
		// Has to be set again for each new writer, so procSplit calls this after replacing one.
		writer->onFailure([this](int64_t code, const std::string &text) {
			post(STANDIN_OUTPUT | STANDIN_ASYNC,
			     [code, text](vyn_output *o) { o->finishStop(code, text); });
		});
	}

	void finishStop(int64_t code, const std::optional<std::string> &error)
	{
		// If something else already stopped the output, the result given here is dropped and no
		// signal goes out.
		if (becomeIdle(code, error))
			emitStopped(code, error);
	}
};

namespace {

// Compares whole names: in "save;get_last_replay" the name "save" is found, while "get_last" is
// not.
bool hasProcedure(const standin::OutputType &type, const std::string &name)
{
	const std::string list = ";" + type.procedures + ";";
	return list.find(";" + name + ";") != std::string::npos;
}

void procSave(void *data, calldata_t *)
{
	auto *out = static_cast<vyn_output *>(data);
	standin::recordProcCall(out->procs, "save");
	out->post(STANDIN_OUTPUT | STANDIN_ASYNC, [](vyn_output *o) {
		std::shared_ptr<standin::ReplaySnapshot> snapshot;
		std::string directory, format, extension;
		bool spaces = true;
		{
			std::lock_guard lock(o->mutex);
			if (!o->writer) {
				// Scripted outputs write nothing but still answer.
				if (o->state == State::Active)
					o->emit("saved");
				return;
			}
			// The snapshot and settings are taken under the lock and the file is written after it,
			// so saving does not hold up the running buffer's state.
			snapshot = o->writer->snapshot();
			directory = vyn_data_get_string(o->settings, "directory");
			format = vyn_data_get_string(o->settings, "format");
			extension = vyn_data_get_string(o->settings, "extension");
			// Spaces are allowed unless the user has set the option to false; a plain read would
			// give false for an unset value.
			spaces = !vyn_data_has_user_value(o->settings, "allow_spaces") ||
				 vyn_data_get_bool(o->settings, "allow_spaces");
		}
		if (!snapshot)
			return;
		// Falls back to an mkv file and a dated "Replay" name where the settings leave extension
		// or format empty.
		char *name = os_generate_formatted_filename(extension.empty() ? "mkv" : extension.c_str(), spaces,
							    format.empty() ? "Replay %CCYY-%MM-%DD %hh-%mm-%ss"
									   : format.c_str());
		char *inside = os_name_inside_folder(name);
		const std::string file = inside;
		bfree(inside);
		bfree(name);
		std::string path = directory.empty() ? file : directory + "/" + file;
		std::string error;
		if (!standin::MediaWriter::saveReplay(*snapshot, path, error)) {
			blog(LOG_WARNING, "[replay buffer] Failed to save a replay: %s", error.c_str());
			return;
		}
		blog(LOG_INFO, "[replay buffer] Wrote replay buffer to '%s'", path.c_str());
		{
			std::lock_guard lock(o->mutex);
			// Stored before "saved" goes out, so a handler that calls get_last_replay already
			// receives this file.
			o->replayPath = path;
		}
		o->emit("saved");
	});
}

// Gives an empty path as long as no replay has been saved or set.
void procLastReplay(void *data, calldata_t *cd)
{
	auto *out = static_cast<vyn_output *>(data);
	standin::recordProcCall(out->procs, "get_last_replay");
	std::string path;
	{
		std::lock_guard lock(out->mutex);
		path = out->replayPath;
	}
	calldata_set_string(cd, "path", path.c_str());
}

// The next file of a split recording: the configured name with a running number.
std::string splitPath(const std::string &first, int index)
{
	const size_t slash = first.find_last_of('/');
	const size_t dot = first.find_last_of('.');
	// A dot counts as an extension only behind the last slash. "/rec/a.b/take.mkv" with index 2
	// gives "/rec/a.b/take (2).mkv"; for "/rec/a.b/take" the dot at 6 lies before the slash at 8,
	// so the result is "/rec/a.b/take (2)".
	const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
	const std::string stem = hasExt ? first.substr(0, dot) : first;
	const std::string ext = hasExt ? first.substr(dot) : std::string();
	return stem + " (" + std::to_string(index) + ")" + ext;
}

// On an active output with a writer this really switches files. Otherwise it just answers with the
// scripted result or the setting, and the configured path.
void procSplit(void *data, calldata_t *cd)
{
	auto *out = static_cast<vyn_output *>(data);
	standin::recordProcCall(out->procs, "split_file");
	bool enabled;
	std::string next;
	std::unique_ptr<standin::MediaWriter> done;
	{
		std::lock_guard lock(out->mutex);
		// A result set through standin_output_set_split_result goes before the user's setting.
		enabled = out->splitResult.value_or(vyn_data_get_bool(out->settings, "split_file"));
		if (enabled && out->writer && out->state == State::Active) {
			// The finished part is closed and the recording goes on in a new file.
			if (out->splitBase.empty()) {
				const char *path = vyn_data_get_string(out->settings, "path");
				// The original path has to be remembered, since the "path" setting is overwritten
				// at each split; numbering from that would give "take (2) (3).mkv".
				out->splitBase = path ? path : "";
			}
			// The index starts at 1 for the unnumbered first file and is raised before use, so the
			// first split is named "(2)".
			next = splitPath(out->splitBase, ++out->splitIndex);
			vyn_data_set_string(out->settings, "path", next.c_str());
			std::string error;
			// The new writer is opened while the old one is still in place; if opening fails, the
			// recording carries on in the current file.
			auto writer = standin::openFileWriter(
			    out->type.id, out->settings, out->videoEncoder, out->audioEncoders.data(),
			    out->audioEncoders.size(), out->mixers,
			    [out](const std::string &path) {
				    standin_output_file_changed(out, path.c_str(), STANDIN_OUTPUT);
			    },
			    error);
			if (writer) {
				done = std::move(out->writer);
				out->writer = std::move(writer);
				out->stopOnWriteFailure();
				// A recording split while paused stays paused in its new part.
				out->writer->setPaused(out->paused);
				out->writer->start();
			} else {
				out->lastError = error;
				enabled = false;
			}
		} else if (enabled) {
			const char *path = vyn_data_get_string(out->settings, "path");
			next = path ? path : "";
		}
	}
	// Finishing the old file may take a while, so it happens after the lock is released but before
	// anyone hears "file_changed".
	if (done)
		done->stop();
	calldata_set_bool(cd, "split_file_enabled", enabled);
	if (enabled)
		out->emit("file_changed", [&](calldata_t *c) { calldata_set_string(c, "next_file", next.c_str()); });
}

// Acts on the press and not the release. It goes through the procedure handler, so the save is
// recorded like one requested by any other caller.
void replayHotkey(void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed)
{
	auto *out = static_cast<vyn_output *>(data);
	if (!pressed || !vyn_output_active(out))
		return;
	calldata_t cd;
	calldata_init(&cd);
	proc_handler_call(out->procs, "save", &cd);
	calldata_free(&cd);
}

void releaseWeakOutput(void *weak)
{
	vyn_weak_output_release(static_cast<vyn_weak_output_t *>(weak));
}

// Each signal emitted by this file is declared here with its parameters; a new one belongs in this
// list too.
const char *const outputSignals[] = {
    "void starting(ptr output)",
    "void activate(ptr output)",
    "void start(ptr output)",
    "void stopping(ptr output)",
    "void stop(ptr output, int code, string last_error)",
    "void deactivate(ptr output)",
    "void reconnect(ptr output, int timeout_sec)",
    "void reconnect_success(ptr output)",
    "void file_changed(ptr output, string next_file)",
    "void saved(ptr output)",
    "void pause(ptr output)",
    "void unpause(ptr output)",
};

// A thread value of 0 stands for unset and falls back to the output thread.
int signalThread(const vyn_output *out)
{
	int thread = scriptFor(out->name, out->type.id).thread;
	return thread ? thread : STANDIN_OUTPUT;
}

} // namespace

namespace standin {

void recordProcCall(proc_handler_t *ph, const std::string &name)
{
	std::lock_guard lock(procCallsMutex);
	procCalls[ph].push_back(name);
}

void forgetProcCalls(proc_handler_t *ph)
{
	std::lock_guard lock(procCallsMutex);
	procCalls.erase(ph);
}

} // namespace standin

extern "C" {

vyn_output_t *vyn_output_create(const char *id, const char *name, vyn_data_t *settings, vyn_data_t *hotkey_data)
{
	if (!id)
		return nullptr;
	auto type = standin::findOutputType(id);
	if (!type) {
		blog(LOG_WARNING, "[standin] Output type '%s' not found", id);
		return nullptr;
	}
	const std::string outName = name ? name : "";
	// Checked before anything is allocated, so a scripted failure leaves nothing to clean up.
	if (scriptFor(outName, id).failCreate)
		return nullptr;
	auto *out = new vyn_output;
	out->ref = new vyn_weak_output;
	out->ref->object = out;
	// A copy, so replacing or removing the registered type later does not affect this output.
	out->type = *type;
	out->name = outName;
	// The output has a settings object of its own, with the caller's values applied to it.
	out->settings = vyn_data_create();
	if (settings)
		vyn_data_apply(out->settings, settings);
	out->signals = signal_handler_create();
	for (const char *decl : outputSignals)
		signal_handler_add(out->signals, decl);
	out->procs = proc_handler_create();
	if (hasProcedure(*type, "save"))
		proc_handler_add(out->procs, "void save()", procSave, out);
	if (hasProcedure(*type, "get_last_replay"))
		proc_handler_add(out->procs, "void get_last_replay(out string path)", procLastReplay, out);
	if (hasProcedure(*type, "split_file"))
		proc_handler_add(out->procs, "void split_file(out bool split_file_enabled)", procSplit, out);
	if (type->id == "replay_buffer") {
		// The hotkey gets a weak reference, so it does not keep the output alive;
		// releaseWeakOutput gives it back.
		standin::registerObjectHotkey(VYN_HOTKEY_REGISTERER_OUTPUT, out, vyn_output_get_weak_output(out),
					      releaseWeakOutput, "ReplayBuffer.Save", "Save Replay", replayHotkey, out);
		// The saved bindings are loaded after registration, because they need the hotkey to exist.
		standin::loadObjectHotkeys(out, hotkey_data);
	}
	return out;
}

vyn_output_t *vyn_output_get_ref(vyn_output_t *output)
{
	return output ? standin::addStrong<vyn_output>(output->ref) : nullptr;
}

void vyn_output_release(vyn_output_t *output)
{
	if (!output)
		return;
	// Read before the delete, because the block is still needed to drop its last share when the
	// output is gone.
	vyn_weak_output *ref = output->ref;
	if (standin::releaseStrong<vyn_output>(ref)) {
		delete output;
		standin::releaseWeak<vyn_output>(ref);
	}
}

vyn_weak_output_t *vyn_output_get_weak_output(vyn_output_t *output)
{
	return output ? static_cast<vyn_weak_output *>(standin::addWeak<vyn_output>(output->ref)) : nullptr;
}

vyn_output_t *vyn_weak_output_get_output(vyn_weak_output_t *weak)
{
	return standin::addStrong<vyn_output>(weak);
}

void vyn_weak_output_addref(vyn_weak_output_t *weak)
{
	standin::addWeak<vyn_output>(weak);
}

void vyn_weak_output_release(vyn_weak_output_t *weak)
{
	standin::releaseWeak<vyn_output>(weak);
}

const char *vyn_output_get_name(const vyn_output_t *output)
{
	return output ? output->name.c_str() : nullptr;
}

const char *vyn_output_get_id(const vyn_output_t *output)
{
	return output ? output->type.id.c_str() : nullptr;
}

// Returns whether the start was accepted, not whether the output is active yet; that is told by
// "start". A false on a failed or scripted start leaves the reason in lastError, and no signal is
// emitted.
bool vyn_output_start(vyn_output_t *output)
{
	if (!output)
		return false;
	const Script script = scriptFor(output->name, output->type.id);
	bool sends = false;
	{
		std::lock_guard lock(output->mutex);
		if (output->state != State::Idle)
			return false;
		if (script.failStart) {
			output->lastError = script.startError;
			return false;
		}
		const bool encoders =
		    output->videoEncoder || std::any_of(output->audioEncoders.begin(), output->audioEncoders.end(),
							[](vyn_encoder_t *e) { return e != nullptr; });
		// A replay buffer without encoders (a scripted one) keeps nothing.
		const bool replayWithout = output->type.id == "replay_buffer" && !encoders;
		// A null output encodes what it is given and throws the packets away: what the encoders
		// cannot keep up with shows in the video's skipped frames.
		const bool discards = output->type.id == "null_output" && encoders;
		if ((standin::writesFiles(output->type.id) && !replayWithout) || discards) {
			std::string error;
			std::function<void(const AVPacket *)> sink;
			if (discards)
				sink = [](const AVPacket *) {};
			output->writer = standin::openFileWriter(
			    output->type.id, output->settings, output->videoEncoder, output->audioEncoders.data(),
			    output->audioEncoders.size(), output->mixers,
			    [output](const std::string &next) {
				    standin_output_file_changed(output, next.c_str(), STANDIN_OUTPUT);
			    },
			    error, std::move(sink));
			if (!output->writer) {
				output->lastError = error;
				return false;
			}
			output->stopOnWriteFailure();
		}
		// A scripted camera only goes through its states.
		if (standin::writesCamera(output->type.id) && scriptKey(output->name, output->type.id).empty()) {
			std::string error;
			output->camera = standin::CameraWriter::open(output->settings, error);
			if (!output->camera) {
				output->lastError = error;
				return false;
			}
		}
		// A scripted stream output only goes through its states.
		sends = standin::sendsStream(output->type.id) && scriptKey(output->name, output->type.id).empty();
		if (sends) {
			std::string error;
			if (!output->openStream(error)) {
				output->lastError = error;
				return false;
			}
		}
		// Reached only when everything needed has been opened, so an earlier error is cleared by a
		// start that really goes ahead.
		output->lastError.reset();
		output->state = State::Starting;
		output->activeDelay = output->delaySec;
		if (sends) {
			output->framesDropped = 0;
			// The sender starts first, so it is ready when the writer begins to produce packets
			// for it.
			output->sender->start();
			output->writer->start();
		}
	}
	const int thread = (script.thread ? script.thread : STANDIN_OUTPUT) | STANDIN_ASYNC;
	const uint32_t delay = script.startDelayMs;
	output->post(thread, [thread, delay, connects = sends](vyn_output *o) {
		o->emit("starting");
		// A stream becomes active once the server took it.
		if (connects)
			return;
		if (delay)
			o->schedule(delay, thread, [](vyn_output *p) { p->becomeActive(); });
		else
			o->becomeActive();
	});
	return true;
}

// Returns at once; the end is announced by "stop" and "deactivate". A second call during Stopping
// is ignored.
void vyn_output_stop(vyn_output_t *output)
{
	if (!output)
		return;
	uint32_t waitMs;
	{
		std::lock_guard lock(output->mutex);
		if (output->state == State::Idle || output->state == State::Stopping)
			return;
		output->state = State::Stopping;
		// A delayed stream drains for its delay before it stops; nothing new joins it.
		waitMs = output->activeDelay ? output->activeDelay * 1000
					     : scriptFor(output->name, output->type.id).stopDelayMs;
		// The writer stops feeding, while the sender stays open to deliver what it still holds.
		if (output->sender && output->activeDelay && output->writer)
			output->writer->stop();
	}
	// Drops a delayed start that has not fired. Called outside the output's mutex because it joins
	// a thread.
	output->cancelTimer();
	const int thread = signalThread(output) | STANDIN_ASYNC;
	output->post(thread, [thread, waitMs](vyn_output *o) {
		o->emit("stopping");
		auto finish = [](vyn_output *p) {
			// Taken when the stop finishes, so a code scripted during the wait still applies.
			auto [code, error] = takeStopResult(p->name, p->type.id);
			p->finishStop(code, error);
		};
		if (waitMs)
			o->schedule(waitMs, thread, finish);
		else
			finish(o);
	});
}

// Goes idle in the caller's thread without draining the stream. There is no "stopping" signal, and
// scripted stop results are left for a later stop.
void vyn_output_force_stop(vyn_output_t *output)
{
	if (!output)
		return;
	output->cancelTimer();
	if (!output->becomeIdle(0, std::nullopt, false))
		return;
	output->post(signalThread(output) | STANDIN_ASYNC,
		     [](vyn_output *o) { o->emitStopped(VYN_OUTPUT_SUCCESS, std::nullopt); });
}

bool vyn_output_active(const vyn_output_t *output)
{
	if (!output)
		return false;
	std::lock_guard lock(output->mutex);
	// An output that is stopping still counts as active, since it may be writing or draining; one
	// that is starting does not.
	return output->state == State::Active || output->state == State::Stopping;
}

bool vyn_output_pause(vyn_output_t *output, bool pause)
{
	if (!output)
		return false;
	// Recorded even when the pause is refused below.
	output->record(std::string("pause ") + (pause ? "1" : "0"));
	if (scriptFor(output->name, output->type.id).failPause)
		return false;
	{
		std::lock_guard lock(output->mutex);
		// Pausing needs an active output, and asking for the current state again returns false
		// without a signal.
		if (output->state != State::Active || output->paused == pause)
			return false;
		output->paused = pause;
		if (output->writer)
			output->writer->setPaused(pause);
	}
	output->post(signalThread(output) | STANDIN_ASYNC,
		     [pause](vyn_output *o) { o->emit(pause ? "pause" : "unpause"); });
	return true;
}

bool vyn_output_paused(const vyn_output_t *output)
{
	if (!output)
		return false;
	std::lock_guard lock(output->mutex);
	return output->paused;
}

void vyn_output_update(vyn_output_t *output, vyn_data_t *settings)
{
	if (!output || !settings)
		return;
	std::lock_guard lock(output->mutex);
	vyn_data_apply(output->settings, settings);
}

// Returns the live settings object, not a copy, with a reference the caller must release.
vyn_data_t *vyn_output_get_settings(const vyn_output_t *output)
{
	if (!output)
		return nullptr;
	vyn_data_addref(output->settings);
	return output->settings;
}

void vyn_output_set_delay(vyn_output_t *output, uint32_t delay_sec, uint32_t flags)
{
	if (!output)
		return;
	// record locks the same mutex, so it has to be called before the guard below.
	output->record("delay " + std::to_string(delay_sec) + " " + std::to_string(flags));
	std::lock_guard lock(output->mutex);
	output->delaySec = delay_sec;
	output->delayFlags = flags;
}

uint32_t vyn_output_get_delay(const vyn_output_t *output)
{
	if (!output)
		return 0;
	std::lock_guard lock(output->mutex);
	return output->delaySec;
}

uint32_t vyn_output_get_active_delay(const vyn_output_t *output)
{
	if (!output)
		return 0;
	std::lock_guard lock(output->mutex);
	return output->state == State::Idle ? 0 : output->activeDelay;
}

void vyn_output_set_reconnect_settings(vyn_output_t *output, int retry_count, int retry_sec)
{
	if (!output)
		return;
	output->record("reconnect " + std::to_string(retry_count) + " " + std::to_string(retry_sec));
	std::lock_guard lock(output->mutex);
	// Negative values become 0.
	output->retryCount = std::max(0, retry_count);
	output->retrySec = std::max(0, retry_sec);
}

void vyn_output_set_video_encoder(vyn_output_t *output, vyn_encoder_t *encoder)
{
	if (!output)
		return;
	const char *name = encoder ? vyn_encoder_get_name(encoder) : "";
	output->record(std::string("video_encoder ") + (name ? name : ""));
	vyn_encoder_t *old;
	{
		std::lock_guard lock(output->mutex);
		old = output->videoEncoder;
		// The new reference is taken before the old one is dropped, so setting the same encoder
		// again cannot free it in between.
		output->videoEncoder = vyn_encoder_get_ref(encoder);
	}
	// Released outside the lock, as this may be the encoder's last reference.
	vyn_encoder_release(old);
}

void vyn_output_set_audio_encoder(vyn_output_t *output, vyn_encoder_t *encoder, size_t idx)
{
	if (!output || idx >= MAX_AUDIO_MIXES)
		return;
	const char *name = encoder ? vyn_encoder_get_name(encoder) : "";
	output->record("audio_encoder " + std::to_string(idx) + " " + (name ? name : ""));
	vyn_encoder_t *old;
	{
		std::lock_guard lock(output->mutex);
		old = output->audioEncoders[idx];
		output->audioEncoders[idx] = vyn_encoder_get_ref(encoder);
	}
	vyn_encoder_release(old);
}

vyn_encoder_t *vyn_output_get_video_encoder(const vyn_output_t *output)
{
	if (!output)
		return nullptr;
	std::lock_guard lock(output->mutex);
	// No reference is added; the pointer holds while the encoder stays set here or the caller has
	// its own reference.
	return output->videoEncoder;
}

vyn_encoder_t *vyn_output_get_audio_encoder(const vyn_output_t *output, size_t idx)
{
	if (!output || idx >= MAX_AUDIO_MIXES)
		return nullptr;
	std::lock_guard lock(output->mutex);
	return output->audioEncoders[idx];
}

void vyn_output_set_service(vyn_output_t *output, vyn_service_t *service)
{
	if (!output)
		return;
	const char *name = service ? vyn_service_get_name(service) : "";
	output->record(std::string("service ") + (name ? name : ""));
	vyn_service_t *old;
	{
		std::lock_guard lock(output->mutex);
		old = output->service;
		output->service = vyn_service_get_ref(service);
	}
	vyn_service_release(old);
}

vyn_service_t *vyn_output_get_service(const vyn_output_t *output)
{
	if (!output)
		return nullptr;
	std::lock_guard lock(output->mutex);
	return output->service;
}

// Notes just whether video and audio were given; the handles themselves are not kept.
void vyn_output_set_media(vyn_output_t *output, video_t *video, audio_t *audio)
{
	if (output)
		output->record(std::string("media ") + (video ? "1" : "0") + " " + (audio ? "1" : "0"));
}

void vyn_output_set_mixers(vyn_output_t *output, size_t mixers)
{
	if (!output)
		return;
	output->record("mixers " + std::to_string(mixers));
	std::lock_guard lock(output->mutex);
	output->mixers = mixers;
}

size_t vyn_output_get_mixers(const vyn_output_t *output)
{
	if (!output)
		return 0;
	std::lock_guard lock(output->mutex);
	return output->mixers;
}

const char *vyn_output_get_last_error(vyn_output_t *output)
{
	if (!output)
		return nullptr;
	std::lock_guard lock(output->mutex);
	return output->lastError ? output->lastError->c_str() : nullptr;
}

uint64_t vyn_output_get_total_bytes(const vyn_output_t *output)
{
	if (!output)
		return 0;
	std::lock_guard lock(output->mutex);
	// Live figures come from the sender if there is one, then from the writer, and after the run
	// from the stored totals. A stream has both, and the sender knows what really went out.
	if (output->sender)
		return output->sender->bytes();
	return output->writer ? output->writer->bytes() : output->totalBytes;
}

int vyn_output_get_frames_dropped(const vyn_output_t *output)
{
	if (!output)
		return 0;
	std::lock_guard lock(output->mutex);
	if (output->sender)
		return output->sender->framesDropped();
	return output->writer ? output->writer->framesDropped() : output->framesDropped;
}

int vyn_output_get_total_frames(const vyn_output_t *output)
{
	if (!output)
		return 0;
	std::lock_guard lock(output->mutex);
	if (output->sender)
		return output->sender->framesSent();
	return output->writer ? output->writer->frames() : output->totalFrames;
}

float vyn_output_get_congestion(vyn_output_t *output)
{
	if (!output)
		return 0;
	std::lock_guard lock(output->mutex);
	return output->congestion;
}

bool vyn_output_reconnecting(const vyn_output_t *output)
{
	if (!output)
		return false;
	std::lock_guard lock(output->mutex);
	return output->reconnecting;
}

int vyn_output_get_connect_time_ms(vyn_output_t *output)
{
	if (!output)
		return 0;
	std::lock_guard lock(output->mutex);
	return output->sender ? output->sender->connectTimeMs() : output->connectTimeMs;
}

const char *vyn_output_get_supported_video_codecs(const vyn_output_t *output)
{
	return output && output->type.videoCodecs ? output->type.videoCodecs->c_str() : nullptr;
}

const char *vyn_output_get_supported_audio_codecs(const vyn_output_t *output)
{
	return output && output->type.audioCodecs ? output->type.audioCodecs->c_str() : nullptr;
}

signal_handler_t *vyn_output_get_signal_handler(const vyn_output_t *output)
{
	return output ? output->signals : nullptr;
}

proc_handler_t *vyn_output_get_proc_handler(const vyn_output_t *output)
{
	return output ? output->procs : nullptr;
}

// Controls.

void standin_output_script(const char *type_or_name, const struct standin_output_behaviour *script)
{
	if (!type_or_name)
		return;
	std::lock_guard lock(scriptsMutex);
	// A null script removes the entry. Otherwise the new one replaces the old as a whole,
	// including a stop code not yet used.
	if (!script) {
		scripts.erase(type_or_name);
		return;
	}
	Script s;
	s.failStart = script->fail_start;
	s.startError = script->start_error ? script->start_error : "";
	s.startDelayMs = script->start_delay_ms;
	s.stopDelayMs = script->stop_delay_ms;
	s.stopCode = script->stop_code;
	if (script->stop_error)
		s.stopError = script->stop_error;
	s.failCreate = script->fail_create;
	s.failPause = script->fail_pause;
	s.thread = script->thread ? script->thread : STANDIN_OUTPUT;
	scripts[type_or_name] = s;
}

void standin_output_emit(vyn_output_t *output, const char *signal, calldata_t *cd, int thread)
{
	if (!output || !signal)
		return;
	standin_emit(output->signals, signal, cd, thread);
}

// Simulates a start: the output becomes active without opening files, camera or stream, and
// without a "starting" signal.
void standin_output_started(vyn_output_t *output, int thread)
{
	if (!output)
		return;
	{
		std::lock_guard lock(output->mutex);
		if (output->state == State::Idle) {
			// becomeActive ignores an idle output, so the state has to move to Starting first.
			output->state = State::Starting;
			output->activeDelay = output->delaySec;
		}
	}
	output->cancelTimer();
	output->post(thread, [](vyn_output *o) { o->becomeActive(); });
}

void standin_output_stopped(vyn_output_t *output, int64_t code, const char *last_error, int thread)
{
	if (!output)
		return;
	output->cancelTimer();
	std::optional<std::string> error;
	// Copied, since the step may run after the caller's string is gone.
	if (last_error)
		error = last_error;
	output->post(thread, [code, error](vyn_output *o) { o->finishStop(code, error); });
}

void standin_output_reconnect(vyn_output_t *output, int64_t timeout_sec, int thread)
{
	if (!output)
		return;
	output->post(thread, [timeout_sec](vyn_output *o) {
		{
			std::lock_guard lock(o->mutex);
			// Set in the posted step, right before the signal, so handlers see the new state.
			o->reconnecting = true;
		}
		o->emit("reconnect", [&](calldata_t *cd) { calldata_set_int(cd, "timeout_sec", timeout_sec); });
	});
}

void standin_output_reconnect_success(vyn_output_t *output, int thread)
{
	if (!output)
		return;
	output->post(thread, [](vyn_output *o) {
		{
			std::lock_guard lock(o->mutex);
			o->reconnecting = false;
		}
		o->emit("reconnect_success");
	});
}

void standin_output_file_changed(vyn_output_t *output, const char *next_file, int thread)
{
	if (!output)
		return;
	const std::string next = next_file ? next_file : "";
	output->post(thread, [next](vyn_output *o) {
		o->emit("file_changed", [&](calldata_t *cd) { calldata_set_string(cd, "next_file", next.c_str()); });
	});
}

// Byte and frame counts and the connect time show up only while no writer or sender supplies live
// ones. Congestion and the reconnecting flag are read from here in any case.
void standin_output_set_stats(vyn_output_t *output, uint64_t total_bytes, int frames_dropped, int total_frames,
			      float congestion, bool reconnecting, int connect_time_ms)
{
	if (!output)
		return;
	std::lock_guard lock(output->mutex);
	output->totalBytes = total_bytes;
	output->framesDropped = frames_dropped;
	output->totalFrames = total_frames;
	output->congestion = congestion;
	output->reconnecting = reconnecting;
	output->connectTimeMs = connect_time_ms;
}

vyn_data_t *standin_output_settings(vyn_output_t *output)
{
	return vyn_output_get_settings(output);
}

size_t standin_output_calls(vyn_output_t *output, const char *const **calls)
{
	if (!output)
		return 0;
	std::vector<std::string> copy;
	{
		std::lock_guard lock(output->mutex);
		copy = output->calls;
	}
	return output->callList.publish(std::move(copy), calls);
}

void standin_replay_set_path(vyn_output_t *output, const char *path)
{
	if (!output)
		return;
	std::lock_guard lock(output->mutex);
	output->replayPath = path ? path : "";
}

void standin_output_set_split_result(vyn_output_t *output, bool enabled)
{
	if (!output)
		return;
	std::lock_guard lock(output->mutex);
	output->splitResult = enabled;
}

size_t standin_proc_calls(proc_handler_t *ph, const char *const **names)
{
	std::vector<std::string> copy;
	{
		std::lock_guard lock(procCallsMutex);
		// find instead of indexing, so asking about a handler without calls does not create an
		// entry for it.
		auto it = procCalls.find(ph);
		if (it != procCalls.end())
			copy = it->second;
	}
	return procCallList.publish(std::move(copy), names);
}

} // extern "C"
