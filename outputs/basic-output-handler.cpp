/*
 * Connects the engine's outputs to the main window and runs the virtual camera. Signal callbacks
 * get the handler as their data pointer, update its atomic flags and the global mirrors, and pass
 * the event on to a window slot. Derived handlers supply the encoders and the start of streams and
 * recordings, while the shared code here stops outputs, reports failures and applies stream
 * settings. For a stream, the output must be set up for its type before its settings are applied
 * or it is started.
 */
#include "outputs/basic-output-handler.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"

#include <util/base.h>
#include <vyn.h>

#include <QMetaObject>

#include <algorithm>
#include <cstring>

std::atomic<bool> streamingActiveFlag{false};
std::atomic<bool> recordingActiveFlag{false};
std::atomic<bool> recordingPausedFlag{false};
std::atomic<bool> replayBufferActiveFlag{false};
std::atomic<bool> virtualCamActiveFlag{false};

namespace {

// Engine signal callbacks: they run on the thread that emits the signal, write the flags and
// post the rest to the main window by slot name.

BasicOutputHandler *HandlerOf(void *data)
{
	// The data pointer is the handler that was passed when the signal was connected.
	return static_cast<BasicOutputHandler *>(data);
}

// The slot is looked up by name at run time, so renaming it or changing its parameters breaks the
// call without a compile error. With Qt's automatic connection, the slot is queued when the signal
// comes from another thread and runs at once when it comes from the window's own.
template <typename... Args> void Post(BasicOutputHandler *handler, const char *slot, Args &&...args)
{
	if (QObject *window = static_cast<QObject *>(handler->main))
		QMetaObject::invokeMethod(window, slot, std::forward<Args>(args)...);
}

int StopCode(calldata_t *params)
{
	return int(calldata_get_int(params, "code"));
}

// Copies the text into a QString, so a queued slot does not depend on the signal's data. A missing
// error becomes an empty string.
QString LastError(calldata_t *params)
{
	const char *error = calldata_get_string(params, "last_error");
	return QString::fromUtf8(error ? error : "");
}

// Also known as stream_starting.
void OnStreamStarting(void *data, calldata_t *params)
{
	auto *handler = HandlerOf(data);
	auto *output = static_cast<vyn_output_t *>(calldata_get_data(params, "output"));
	// Without a delay there is nothing to announce, and the "start" signal alone reports the
	// stream.
	const int delay = int(vyn_output_get_active_delay(output));
	if (!delay)
		return;
	// Makes Active() true during the delay, before "start" has arrived.
	handler->streamDelayActive = true;
	Post(handler, "StreamDelayStarting", Q_ARG(int, delay));
}

// Also known as stream_stopping.
void OnStreamStopping(void *data, calldata_t *params)
{
	auto *handler = HandlerOf(data);
	auto *output = static_cast<vyn_output_t *>(calldata_get_data(params, "output"));
	// The delay decides which slot hears of the stop: one takes the seconds for its display, the
	// other takes nothing.
	const int delay = int(vyn_output_get_active_delay(output));
	if (delay)
		Post(handler, "StreamDelayStopping", Q_ARG(int, delay));
	else
		Post(handler, "StreamStopping");
}

// Also known as stream_start.
void OnStreamStart(void *data, calldata_t *)
{
	auto *handler = HandlerOf(data);
	// The flags are written before the slot is posted, so the slot already sees the new state. The
	// other start and stop callbacks keep the same order.
	handler->streamingActive = true;
	streamingActiveFlag = true;
	Post(handler, "StreamingStart");
}

// Also known as stream_stop.
void OnStreamStop(void *data, calldata_t *params)
{
	auto *handler = HandlerOf(data);
	const int code = StopCode(params);
	const QString error = LastError(params);
	handler->streamingActive = false;
	// A stream can end during its delay, before any "start". Left set, this flag would keep
	// Active() true.
	handler->streamDelayActive = false;
	streamingActiveFlag = false;
	Post(handler, "StreamingStop", Q_ARG(int, code), Q_ARG(QString, error));
}

// Also known as record_start.
void OnRecordStart(void *data, calldata_t *)
{
	auto *handler = HandlerOf(data);
	handler->recordingActive = true;
	recordingActiveFlag = true;
	Post(handler, "RecordingStart");
}

// Also known as record_stop.
void OnRecordStop(void *data, calldata_t *params)
{
	auto *handler = HandlerOf(data);
	const int code = StopCode(params);
	const QString error = LastError(params);
	handler->recordingActive = false;
	recordingActiveFlag = false;
	// A recording stopped while paused would otherwise leave the paused mirror set for the next
	// one.
	recordingPausedFlag = false;
	Post(handler, "RecordingStop", Q_ARG(int, code), Q_ARG(QString, error));
}

// Also known as record_stopping.
void OnRecordStopping(void *data, calldata_t *)
{
	Post(HandlerOf(data), "RecordStopping");
}

// Also known as record_file_changed.
void OnRecordFileChanged(void *data, calldata_t *params)
{
	// If "a.mkv" was being written and the signal names "b.mkv", "b.mkv" is stored and the slot
	// gets "a.mkv".
	auto *handler = HandlerOf(data);
	const char *next = calldata_get_string(params, "next_file");
	// The slot hears of the file that was just finished.
	const std::string done = handler->ExchangeLastRecordingPath(next ? next : "");
	Post(handler, "RecordingFileChanged", Q_ARG(QString, QString::fromStdString(done)));
}

// Also known as replay_buffer_start.
void OnReplayBufferStart(void *data, calldata_t *)
{
	auto *handler = HandlerOf(data);
	handler->replayBufferActive = true;
	replayBufferActiveFlag = true;
	Post(handler, "ReplayBufferStart");
}

// Also known as replay_buffer_stop.
void OnReplayBufferStop(void *data, calldata_t *params)
{
	auto *handler = HandlerOf(data);
	// Only the code is passed on for the replay buffer; unlike the stream and record stops, no
	// error text goes with it.
	const int code = StopCode(params);
	handler->replayBufferActive = false;
	replayBufferActiveFlag = false;
	Post(handler, "ReplayBufferStop", Q_ARG(int, code));
}

// Also known as replay_buffer_stopping.
void OnReplayBufferStopping(void *data, calldata_t *)
{
	Post(HandlerOf(data), "ReplayBufferStopping");
}

// Also known as replay_buffer_saved.
void OnReplayBufferSaved(void *data, calldata_t *)
{
	// Always queued, unlike Post, so the slot runs later from the event loop even if the signal
	// comes on the window's thread.
	if (QObject *window = static_cast<QObject *>(HandlerOf(data)->main))
		QMetaObject::invokeMethod(window, "ReplayBufferSaved", Qt::QueuedConnection);
}

// Also known as virtualcam_start.
void OnVirtualCamStart(void *data, calldata_t *)
{
	auto *handler = HandlerOf(data);
	handler->virtualCamActive = true;
	virtualCamActiveFlag = true;
	Post(handler, "OnVirtualCamStart");
}

// Also known as virtualcam_stop.
void OnVirtualCamStop(void *data, calldata_t *params)
{
	auto *handler = HandlerOf(data);
	const int code = StopCode(params);
	handler->virtualCamActive = false;
	virtualCamActiveFlag = false;
	Post(handler, "OnVirtualCamStop", Q_ARG(int, code));
}

// The view belongs to the UI thread: tearing it down here would race a start or a re-target.
// A camera started again before this runs keeps its view.
// Also known as virtualcam_deactivate.
void OnVirtualCamDeactivate(void *data, calldata_t *)
{
	auto *handler = HandlerOf(data);
	VYNBasic *main = handler->main;
	if (!main)
		return;
	// The window is the context object, so Qt drops the queued call if the window is destroyed
	// first.
	QMetaObject::invokeMethod(
	    main,
	    [main, handler] {
		    // The pointer comparison comes first: the handler is used only if it is still the
		    // window's current one when the call finally runs.
		    if (main->OutputHandler() == handler && !vyn_output_active(handler->virtualCamOutput))
			    handler->DestroyVirtualCamView();
	    },
	    Qt::QueuedConnection);
}

signal_handler_t *SignalsOf(vyn_output_t *output)
{
	return vyn_output_get_signal_handler(output);
}

} // namespace

// Returns a copy made under the lock, since a split recording can replace the path from the
// output's thread.
std::string BasicOutputHandler::LastRecordingPath() const
{
	std::lock_guard lock(recordingPathMutex);
	return lastRecordingPath;
}

void BasicOutputHandler::SetLastRecordingPath(std::string path)
{
	std::lock_guard lock(recordingPathMutex);
	lastRecordingPath = std::move(path);
}

// Reads the old path and stores the new one under a single lock, so no other write can fall
// between the two and get lost.
std::string BasicOutputHandler::ExchangeLastRecordingPath(std::string path)
{
	std::lock_guard lock(recordingPathMutex);
	std::swap(lastRecordingPath, path);
	return path;
}

// When the virtual camera is not available, its output and signals stay empty. Starting, stopping
// and querying the camera check for that first.
BasicOutputHandler::BasicOutputHandler(VYNBasic *main) : main(main)
{
	if (!VirtualCamEnabled())
		return;
	virtualCamOutput = Adopt(vyn_output_create("virtualcam_output", "virtualcam_output", nullptr, nullptr));
	signal_handler_t *outputSignals = SignalsOf(virtualCamOutput);
	virtualCamStartSignal = VYNSignal(outputSignals, "start", OnVirtualCamStart, this);
	virtualCamStopSignal = VYNSignal(outputSignals, "stop", OnVirtualCamStop, this);
	virtualCamDeactivateSignal = VYNSignal(outputSignals, "deactivate", OnVirtualCamDeactivate, this);
}

// Members are destroyed in reverse order of declaration, so the signal connections go before the
// outputs they were made on.
BasicOutputHandler::~BasicOutputHandler() = default;

// The stream output must exist by now. Each assignment replaces the connection held before.
void BasicOutputHandler::ConnectStreamSignals()
{
	signal_handler_t *outputSignals = SignalsOf(streamOutput);
	streamStartingSignal = VYNSignal(outputSignals, "starting", OnStreamStarting, this);
	streamStoppingSignal = VYNSignal(outputSignals, "stopping", OnStreamStopping, this);
	streamStartSignal = VYNSignal(outputSignals, "start", OnStreamStart, this);
	streamStopSignal = VYNSignal(outputSignals, "stop", OnStreamStop, this);
}

void BasicOutputHandler::ConnectRecordSignals(bool withFileChanged)
{
	signal_handler_t *outputSignals = SignalsOf(recordOutput);
	recordStartSignal = VYNSignal(outputSignals, "start", OnRecordStart, this);
	recordStopSignal = VYNSignal(outputSignals, "stop", OnRecordStop, this);
	recordStoppingSignal = VYNSignal(outputSignals, "stopping", OnRecordStopping, this);
	// Only a recording that can move on to another file needs this signal. When not asked for, the
	// existing connection is left as it is.
	if (withFileChanged)
		recordFileChangedSignal = VYNSignal(outputSignals, "file_changed", OnRecordFileChanged, this);
}

void BasicOutputHandler::ConnectReplaySignals()
{
	signal_handler_t *outputSignals = SignalsOf(replayOutput);
	replayStartSignal = VYNSignal(outputSignals, "start", OnReplayBufferStart, this);
	replayStopSignal = VYNSignal(outputSignals, "stop", OnReplayBufferStop, this);
	replayStoppingSignal = VYNSignal(outputSignals, "stopping", OnReplayBufferStopping, this);
	replaySavedSignal = VYNSignal(outputSignals, "saved", OnReplayBufferSaved, this);
}

void BasicOutputHandler::ShowStartFailure(const char *titleKey, vyn_output_t *output, bool showError)
{
	const char *error = vyn_output_get_last_error(output);
	const bool hasError = error && *error;
	// The output is recognised by comparing it with the handler's own members; whatever is neither
	// replay buffer nor virtual camera is logged as a recording.
	const char *kind = output == replayOutput.Get()       ? "Replay buffer"
			   : output == virtualCamOutput.Get() ? "Virtual camera"
							      : "Recording";
	blog(LOG_WARNING, "%s output type '%s' failed to start!%s%s", kind, vyn_output_get_id(output),
	     hasError ? "  Last Error: " : "", hasError ? error : "");
	const QString text = showError && hasError ? QString::fromUtf8(error) : LocaleText("Output.StartFailedGeneric");
	CriticalBox(main, LocaleText(titleKey), text);
}

bool BasicOutputHandler::VirtualCamEnabled() const
{
	return main && main->VirtualCamAvailable();
}

// Without a main window this falls back to the program view, the type that needs no view of its
// own.
int BasicOutputHandler::VirtualCamType() const
{
	return main ? main->VirtualCamConfig().type : ProgramView;
}

config_t *BasicOutputHandler::Profile() const
{
	return main ? main->Config() : nullptr;
}

void BasicOutputHandler::StopStreaming(bool force)
{
	if (force)
		vyn_output_force_stop(streamOutput);
	else
		vyn_output_stop(streamOutput);
}

void BasicOutputHandler::StopRecording(bool force)
{
	if (force)
		vyn_output_force_stop(recordOutput);
	else
		vyn_output_stop(recordOutput);
}

void BasicOutputHandler::StopReplayBuffer(bool force)
{
	if (force)
		vyn_output_force_stop(replayOutput);
	else
		vyn_output_stop(replayOutput);
}

bool BasicOutputHandler::StreamingActive() const
{
	return vyn_output_active(streamOutput);
}

bool BasicOutputHandler::RecordingActive() const
{
	return vyn_output_active(recordOutput);
}

bool BasicOutputHandler::ReplayBufferActive() const
{
	return vyn_output_active(replayOutput);
}

// Prepares the picture in order: view, its source, the video feed, then the output's media. Only
// then does it start the output. True means the engine accepted the start; the active flag follows
// with the "start" signal.
bool BasicOutputHandler::StartVirtualCam()
{
	if (!VirtualCamEnabled())
		return false;
	const int type = VirtualCamType();
	// The program view sends the engine's main video, so only the other types need a view. An
	// existing view is reused.
	if (!virtualCamView && type != ProgramView)
		virtualCamView = Adopt(vyn_view_create());

	UpdateVirtualCamSource();

	// A feed left from an earlier start is kept, so the view is not added a second time.
	if (!virtualCamVideo) {
		virtualCamVideo = type == ProgramView ? vyn_get_video() : vyn_view_add(virtualCamView);
		if (!virtualCamVideo)
			return false;
	}
	vyn_output_set_media(virtualCamOutput, virtualCamVideo, vyn_get_audio());
	// If another output is active, the encoders are already in use and are left alone.
	if (!Active())
		ConnectEncoders();

	if (main)
		main->LogVirtualCamConfig(main->VirtualCamConfig(), true);
	const bool started = vyn_output_start(virtualCamOutput);
	if (!started) {
		ShowStartFailure("Output.StartVirtualCamFailed", virtualCamOutput);
		// Clears the feed and the view, so the next attempt builds them from the current settings.
		DestroyVirtualCamView();
	}
	return started;
}

// Only asks the output to stop. The view is torn down later, after the "deactivate" signal,
// because the output may still be using it.
void BasicOutputHandler::StopVirtualCam()
{
	if (VirtualCamEnabled())
		vyn_output_stop(virtualCamOutput);
}

bool BasicOutputHandler::VirtualCamActive() const
{
	return VirtualCamEnabled() && vyn_output_active(virtualCamOutput);
}

// Picks the source for the view's channel 0 from the configured type. Without a view there is
// nothing to set, which is the usual case for the program view.
void BasicOutputHandler::UpdateVirtualCamSource()
{
	if (!VirtualCamEnabled() || !virtualCamView)
		return;

	const int type = VirtualCamType();
	VYNSource chosen;
	switch (type) {
	// These types do not choose a source here, so the view's channel is left untouched.
	case InternalOutput:
	case ProgramView:
		ReleaseVirtualCamScene();
		return;
	case SceneOutput:
		ReleaseVirtualCamScene();
		chosen = Adopt(vyn_get_source_by_name(main->VirtualCamConfig().scene.c_str()));
		break;
	case SourceOutput: {
		// A single source is placed in a private scene, which allows it to be given bounds. The
		// scene is made once and reused when the target changes.
		VYNSource target = Adopt(vyn_get_source_by_name(main->VirtualCamConfig().source.c_str()));
		if (!virtualCamScene)
			virtualCamScene = Adopt(vyn_scene_create_private("vcam_source"));
		// Drops the item when it shows another source, and also when the configured source no
		// longer exists, which leaves the scene empty.
		if (virtualCamSceneItem && vyn_sceneitem_get_source(virtualCamSceneItem) != target.Get()) {
			vyn_sceneitem_remove(virtualCamSceneItem);
			virtualCamSceneItem = nullptr;
		}
		// An item that already shows the target is kept. A new one is made only after a removal or
		// on first use.
		if (!virtualCamSceneItem && target) {
			virtualCamSceneItem = vyn_scene_add(virtualCamScene, target);
			vyn_sceneitem_set_bounds_type(virtualCamSceneItem, VYN_BOUNDS_SCALE_INNER);
			vyn_sceneitem_set_bounds_alignment(virtualCamSceneItem, 0);
			vec2 size;
			// The bounding box is as large as the scene itself, so the source is scaled within the
			// whole frame.
			vec2_set(&size, float(vyn_source_get_width(vyn_scene_get_source(virtualCamScene))),
				 float(vyn_source_get_height(vyn_scene_get_source(virtualCamScene))));
			vyn_sceneitem_set_bounds(virtualCamSceneItem, &size);
		}
		chosen = vyn_scene_get_source(virtualCamScene);
		break;
	}
	case PreviewOutput:
		// The private scene only serves the single-source type, so the other types let it go.
		ReleaseVirtualCamScene();
		chosen = main->GetCurrentSceneSource();
		break;
	default:
		break;
	}

	// Sets the channel only when the source differs, so repeated calls with unchanged settings do
	// not touch the view. An empty choice clears the channel.
	VYNSource current = Adopt(vyn_view_get_source(virtualCamView, 0));
	if (current.Get() != chosen.Get())
		vyn_view_set_source(virtualCamView, 0, chosen);
}

void BasicOutputHandler::DestroyVirtualCamView()
{
	// The program view's video belongs to the engine, so the pointer is just forgotten.
	if (VirtualCamType() == ProgramView) {
		virtualCamVideo = nullptr;
		return;
	}
	// The view is taken out of the engine's video and emptied while the handle still refers to it.
	// The handle and the private scene are released after that.
	vyn_view_remove(virtualCamView);
	vyn_view_set_source(virtualCamView, 0, nullptr);
	virtualCamVideo = nullptr;
	virtualCamView = nullptr;
	ReleaseVirtualCamScene();
}

void BasicOutputHandler::ReleaseVirtualCamScene()
{
	if (!virtualCamScene)
		return;
	virtualCamScene = VYNScene();
	// This plain pointer refers to an item inside the scene, so it must be cleared together with
	// it or it would dangle.
	virtualCamSceneItem = nullptr;
}

// Tries the service's preferred type, then the usual type for the protocol, then the first type
// that supports it. RTMPS with no preference gives "rtmp_output" when that is registered. Callers
// must handle null, which each failing path logs with its reason.
const char *GetStreamOutputType(const vyn_service_t *service)
{
	const char *protocol = vyn_service_get_protocol(service);
	if (!protocol) {
		const char *id = vyn_service_get_id(service);
		blog(LOG_WARNING, "The service '%s' has no protocol set", id ? id : "");
		return nullptr;
	}
	if (!vyn_is_output_protocol_registered(protocol)) {
		blog(LOG_WARNING, "The protocol '%s' is not registered", protocol);
		return nullptr;
	}

	// A type passes only if its flags contain the bit 8: flags of 12 pass, flags of 7 do not.
	const auto registered = [](const char *type) { return (vyn_get_output_flags(type) & 8) != 0; };
	if (const char *preferred = vyn_service_get_preferred_output_type(service)) {
		if (registered(preferred))
			return preferred;
		blog(LOG_WARNING, "The output '%s' is not registered, fallback to another one", preferred);
	}

	// Protocols not named in these three tests, and those whose usual type fails the flag test, go
	// on to the enumeration.
	if ((strcmp(protocol, "RTMP") == 0 || strcmp(protocol, "RTMPS") == 0) && registered("rtmp_output"))
		return "rtmp_output";
	if (strcmp(protocol, "HLS") == 0 && registered("ffmpeg_hls_muxer"))
		return "ffmpeg_hls_muxer";
	if ((strcmp(protocol, "SRT") == 0 || strcmp(protocol, "RIST") == 0) && registered("ffmpeg_mpegts_muxer"))
		return "ffmpeg_mpegts_muxer";

	const char *first = nullptr;
	vyn_enum_output_types_with_protocol(protocol, &first, [](void *data, const char *id) {
		*static_cast<const char **>(data) = id;
		// Ends the enumeration at the first match, so the pointer keeps that id.
		return false;
	});
	if (!first) {
		const char *id = vyn_service_get_id(service);
		blog(LOG_WARNING, "No output compatible with the service '%s' is registered", id ? id : "");
	}
	return first;
}

const char *FindEncoderIdForCodec(const char *codec)
{
	if (!codec)
		return nullptr;
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); i++) {
		const char *actual = id ? vyn_get_encoder_codec(id) : nullptr;
		// The comparison is exact and case-sensitive, so the codec name must be spelled as the
		// engine reports it.
		if (actual && strcmp(actual, codec) == 0)
			return id;
	}
	return nullptr;
}

// Needs an existing stream output and should run before it starts, so that the stream begins with
// these settings.
void BasicOutputHandler::ApplyStreamOutputSettings(config_t *profile)
{
	const bool reconnect = config_get_bool(profile, "Output", "Reconnect");
	const int retryDelay = int(config_get_uint(profile, "Output", "RetryDelay"));
	const int maxRetries = int(config_get_uint(profile, "Output", "MaxRetries"));
	const bool useDelay = config_get_bool(profile, "Output", "DelayEnable");
	const int delaySec = int(config_get_int(profile, "Output", "DelaySec"));
	const bool preserveDelay = config_get_bool(profile, "Output", "DelayPreserve");

	// Missing entries become empty strings, so no null reaches the settings object.
	const auto text = [profile](const char *name) {
		const char *value = config_get_string(profile, "Output", name);
		return value ? value : "";
	};
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "bind_ip", text("BindIP"));
	vyn_data_set_string(settings, "ip_family", text("IPFamily"));
	vyn_data_set_bool(settings, "dyn_bitrate", config_get_bool(profile, "Output", "DynamicBitrate"));
	vyn_output_update(streamOutput, settings);

	// A disabled delay is passed as 0. Negative seconds are raised to 0 before the cast, since -1
	// would turn into 4294967295.
	vyn_output_set_delay(streamOutput, useDelay ? uint32_t(std::max(0, delaySec)) : 0, preserveDelay ? 1 : 0);
	// Switching reconnect off is expressed as 0 retries; the retry delay is passed either way.
	vyn_output_set_reconnect_settings(streamOutput, reconnect ? maxRetries : 0, retryDelay);
}

bool BasicOutputHandler::StartStreamOutput()
{
	if (vyn_output_start(streamOutput))
		return true;

	const char *error = vyn_output_get_last_error(streamOutput);
	const bool hasError = error && *error;
	// Overwritten on every failure, even with an empty text, so an earlier reason is not shown for
	// this one. A successful start leaves it unchanged.
	lastStreamError = hasError ? error : "";
	blog(LOG_WARNING, "Stream output type '%s' failed to start!%s%s", streamOutputType.c_str(),
	     hasError ? "  Last Error: " : "", hasError ? error : "");
	return false;
}

// The type must not be null, because it is compared with a std::string; a null from
// GetStreamOutputType has to be caught before this call. With an unchanged type the existing
// output and its connections are kept.
bool BasicOutputHandler::UseStreamOutputType(const char *type, const char *name)
{
	if (streamOutputType != type) {
		// The old output's signals are cut before it is replaced, so its late events cannot change
		// the flags that now stand for the new output.
		streamStartingSignal.Disconnect();
		streamStoppingSignal.Disconnect();
		streamStartSignal.Disconnect();
		streamStopSignal.Disconnect();
		streamOutput = Adopt(vyn_output_create(type, name, nullptr, nullptr));
		if (!streamOutput) {
			blog(LOG_WARNING, "Creation of stream output type '%s' failed!", type);
			// The next set-up must create the output again, not take the missing one.
			streamOutputType.clear();
			return false;
		}
		ConnectStreamSignals();
		// Recorded only once the output exists and is connected, so a matching type means a usable
		// output.
		streamOutputType = type;
	}
	return true;
}
