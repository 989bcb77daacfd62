#pragma once

#include "shell/vyn-refs.hpp"

#include <atomic>
#include <mutex>
#include <string>

class VYNBasic;
typedef struct vyn_service vyn_service_t;
typedef struct vyn_view vyn_view_t;
typedef struct video_output video_t;

// Mirrors of the output state for readers on other threads; the output callbacks write them.
extern std::atomic<bool> streamingActiveFlag;
extern std::atomic<bool> recordingActiveFlag;
extern std::atomic<bool> recordingPausedFlag;
extern std::atomic<bool> replayBufferActiveFlag;
extern std::atomic<bool> virtualCamActiveFlag;

// Owner of everything the front end sends out through the engine: stream, recording, replay
// buffer and virtual camera. The engine's output signals come back into its flags and reach
// the main window's slots by name.
class BasicOutputHandler {
public:
	explicit BasicOutputHandler(VYNBasic *main);
	virtual ~BasicOutputHandler();

	virtual bool PrepareStreaming(vyn_service_t *service) = 0;
	virtual bool StartStreaming(vyn_service_t *service) = 0;
	virtual bool StartRecording() = 0;
	virtual bool StartReplayBuffer() { return false; }
	virtual bool StartVirtualCam();
	// Forced stops drop what is still buffered; the others let the output drain first.
	virtual void StopStreaming(bool force = false);
	virtual void StopRecording(bool force = false);
	virtual void StopReplayBuffer(bool force = false);
	virtual void StopVirtualCam();
	// The engine's view of the outputs (still active while stopping).
	virtual bool StreamingActive() const;
	virtual bool RecordingActive() const;
	virtual bool ReplayBufferActive() const;
	virtual bool VirtualCamActive() const;
	// Re-applies the profile's encoder settings to the existing encoders; safe while running.
	virtual void Update() = 0;
	virtual void ConnectEncoders() = 0;
	// Also known as UpdateVirtualCamOutputSource.
	virtual void UpdateVirtualCamSource();
	virtual void DestroyVirtualCamView();
	virtual void ReleaseVirtualCamScene();

	// The profile's stream network, delay and reconnect settings, put on the stream output.
	void ApplyStreamOutputSettings(config_t *profile);
	// Makes the stream output one of that type (re-created with its signals when the type
	// changed); false when the engine cannot create it.
	bool UseStreamOutputType(const char *type, const char *name);
	// Starts the stream output; a refusal keeps and logs the engine's reason.
	bool StartStreamOutput();

	// What the engine has signalled, not a query: an accepted start counts from its "start".
	bool Active() const
	{
		return streamingActive || recordingActive || streamDelayActive || replayBufferActive ||
		       virtualCamActive;
	}

	VYNOutput recordOutput;
	VYNOutput streamOutput;
	VYNOutput replayOutput;
	VYNOutput virtualCamOutput;

	// Written on engine threads, read on the UI thread.
	std::atomic<bool> streamingActive{false};
	std::atomic<bool> recordingActive{false};
	std::atomic<bool> streamDelayActive{false};
	std::atomic<bool> replayBufferActive{false};
	std::atomic<bool> virtualCamActive{false};

	VYNBasic *main; // also known as mainWindow

	VYNView virtualCamView;
	video_t *virtualCamVideo = nullptr;
	VYNScene virtualCamScene;
	vyn_sceneitem_t *virtualCamSceneItem = nullptr;

	std::string streamOutputType;
	std::string lastStreamError;
	// The file being recorded (the part being written, when split). Set on the UI thread at
	// start and on the output's thread when a split moves on.
	std::string LastRecordingPath() const;
	void SetLastRecordingPath(std::string path);
	// Sets the path and gives the one before.
	std::string ExchangeLastRecordingPath(std::string path);

	VYNSignal recordStartSignal;
	VYNSignal recordStopSignal;
	VYNSignal replayStartSignal;
	VYNSignal replayStopSignal;
	VYNSignal streamStartSignal;
	VYNSignal streamStopSignal;
	VYNSignal virtualCamStartSignal;
	VYNSignal virtualCamStopSignal;
	VYNSignal virtualCamDeactivateSignal;
	VYNSignal streamStartingSignal;
	VYNSignal streamStoppingSignal;
	VYNSignal recordStoppingSignal;
	VYNSignal recordFileChangedSignal;
	VYNSignal replayStoppingSignal;
	VYNSignal replaySavedSignal;

protected:
	// Connections of the engine's output signals to this handler.
	void ConnectStreamSignals();
	void ConnectRecordSignals(bool withFileChanged);
	void ConnectReplaySignals();

	// The critical box of a failed start: the engine's error (when shown), else the generic
	// text. The log names the output and has the error either way.
	void ShowStartFailure(const char *titleKey, vyn_output_t *output, bool showError = true);

	bool VirtualCamEnabled() const;
	int VirtualCamType() const;
	// The current profile's settings; null without a main window.
	config_t *Profile() const;

private:
	mutable std::mutex recordingPathMutex;
	std::string lastRecordingPath;
};

// The stream output type for a service's protocol; null when none is registered.
const char *GetStreamOutputType(const vyn_service_t *service);
// The first registered encoder of that codec, in the engine's order; null when none.
const char *FindEncoderIdForCodec(const char *codec);

BasicOutputHandler *CreateSimpleOutputHandler(VYNBasic *main);
BasicOutputHandler *CreateAdvancedOutputHandler(VYNBasic *main);
