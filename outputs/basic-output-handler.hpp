#pragma once

#include <atomic>
#include <string>

class VYNBasic;
typedef struct vyn_output vyn_output_t;
typedef struct vyn_service vyn_service_t;

// Mirrors of the output state for readers on other threads; the output callbacks write them.
extern std::atomic<bool> streamingActiveFlag;
extern std::atomic<bool> recordingActiveFlag;
extern std::atomic<bool> recordingPausedFlag;
extern std::atomic<bool> replayBufferActiveFlag;
extern std::atomic<bool> virtualCamActiveFlag;

// Owner of everything the front end sends out through the engine: stream, recording, replay
// buffer and virtual camera.
class BasicOutputHandler {
public:
	explicit BasicOutputHandler(VYNBasic *main);
	virtual ~BasicOutputHandler();

	virtual bool PrepareStreaming(vyn_service_t *service) = 0;
	virtual bool StartStreaming(vyn_service_t *service) = 0;
	virtual bool StartRecording() = 0;
	virtual bool StartReplayBuffer() { return false; }
	virtual bool StartVirtualCam();
	virtual void StopStreaming(bool force = false) = 0;
	virtual void StopRecording(bool force = false) = 0;
	virtual void StopReplayBuffer(bool force = false) { (void)force; }
	virtual void StopVirtualCam();
	virtual bool StreamingActive() const = 0;
	virtual bool RecordingActive() const = 0;
	virtual bool ReplayBufferActive() const { return false; }
	virtual bool VirtualCamActive() const;
	virtual void Update() = 0;
	virtual void ConnectEncoders() = 0;
	virtual void UpdateVirtualCamOutputSource();
	virtual void DestroyVirtualCamView();
	virtual void ReleaseVirtualCamScene();

	// What the engine has signalled, not a query: an accepted start counts from its "start".
	bool Active() const
	{
		return streamingActive || recordingActive || streamDelayActive || replayBufferActive ||
		       virtualCamActive;
	}

	// Held until the engine's outputs exist; null outputs make every engine call a no-op.
	vyn_output_t *recordOutput = nullptr;
	vyn_output_t *streamOutput = nullptr;
	vyn_output_t *replayOutput = nullptr;
	vyn_output_t *virtualCamOutput = nullptr;

	bool streamingActive = false;
	bool recordingActive = false;
	bool streamDelayActive = false;
	bool replayBufferActive = false;
	bool virtualCamActive = false;

	VYNBasic *main;

	std::string streamOutputType;
	std::string lastStreamError;
	std::string lastRecordingPath;
};

BasicOutputHandler *CreateSimpleOutputHandler(VYNBasic *main);
BasicOutputHandler *CreateAdvancedOutputHandler(VYNBasic *main);
