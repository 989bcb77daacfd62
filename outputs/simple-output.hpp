#pragma once

#include "outputs/basic-output-handler.hpp"

#include <util/config-file.h>

#include <array>
#include <string>

// The simple output mode: one stream video encoder chosen by a short name, one audio codec at a
// snapped bitrate, and a recording that shares the stream's encoders, has quality-driven ones
// of its own, or is lossless.
class SimpleOutput : public BasicOutputHandler {
public:
	explicit SimpleOutput(VYNBasic *main);
	~SimpleOutput() override;

	bool PrepareStreaming(vyn_service_t *service) override;
	bool StartStreaming(vyn_service_t *service) override;
	bool StartRecording() override;
	bool StartReplayBuffer() override;
	void Update() override;
	void ConnectEncoders() override;

	void LoadRecordingEncoders();
	void CreateLosslessOutput();
	void PrepareRecording();
	void ConfigureRecording(bool replayBuffer);
	void UpdateRecordingSettings();
	void ApplyVodTrack(vyn_service_t *service);

	VYNEncoder streamAudioEncoder;
	VYNEncoder streamVideoEncoder;
	VYNEncoder recordAudioEncoder;
	VYNEncoder archiveAudioEncoder;
	VYNEncoder recordVideoEncoder;
	std::array<VYNEncoder, 6> recordTrackEncoders;

	std::string recordEncoderName;
	std::string recordQuality;
	bool ownRecordingEncoders = false;
	bool losslessOutput = false;
	bool x264LowCpu = false;

private:
	// The profile's audio bitrate snapped to what the stream's codec offers.
	int SnappedAudioBitrate() const;
	// The audio encoders take their ids from the bitrate tables, which list every encoder type
	// (the media module's too), so they are made when an output first needs them, not at start.
	// A failure is logged, given in error and, with a title, shown; the next start tries again.
	bool AudioEncodersReady(std::string *error = nullptr, const char *failureTitle = nullptr);
	void MakeAudioEncoders();
	// The CRF of the quality preset for the output size.
	int QualityValue(int crf) const;
	void UpdateRecordingAudioSettings();
};

// The engine encoder id of a simple-mode encoder name.
const char *GetSimpleVideoEncoderId(const std::string &name);

// Audio encoder for exactly that bitrate from the bitrate tables; false (and the reference
// cleared) when none serves it or it cannot be created.
bool CreateSimpleAACEncoder(VYNEncoder &result, int bitrate, const char *name, size_t mixer);
bool CreateSimpleOpusEncoder(VYNEncoder &result, int bitrate, const char *name, size_t mixer);
