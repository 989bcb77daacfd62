#pragma once

#include "outputs/basic-output-handler.hpp"

#include <util/config-file.h>

#include <array>
#include <string>
#include <vector>

// The advanced output mode: encoder ids and their full settings come from the profile, the
// recording has up to six named audio tracks, can rescale and split, or goes through a custom
// FFmpeg output to a file or a URL.
class AdvancedOutput : public BasicOutputHandler {
public:
	explicit AdvancedOutput(VYNBasic *main);
	~AdvancedOutput() override;

	bool PrepareStreaming(vyn_service_t *service) override;
	bool StartStreaming(vyn_service_t *service) override;
	bool StartRecording() override;
	bool StartReplayBuffer() override;
	void Update() override;
	void ConnectEncoders() override;

	void UpdateStreamSettings();
	void UpdateAudioSettings();
	void PrepareStreamEncoders();
	void SetupFFmpegRecording();
	void SetupStandardRecording();
	void ApplyVodTrack(vyn_service_t *service);

	VYNEncoder streamAudioEncoder;
	VYNEncoder archiveAudioEncoder;
	std::array<VYNEncoder, 6> recordTrackEncoders;
	VYNEncoder streamVideoEncoder;
	VYNEncoder recordVideoEncoder;

	bool ffmpegRecordingOutput = false;
	bool ffmpegToFile = false;
	bool sharedVideoEncoder = false;
	bool sharedAudioEncoder = false;
	bool bitrateRateControl = false;

	// Encoder ids of the profile that the engine does not have, and what is used instead.
	struct ReplacedEncoder {
		std::string id;
		std::string used;
	};
	std::vector<ReplacedEncoder> replacedEncoders;

private:
	std::string KnownEncoder(const char *key, const std::string &id, const char *fallback);
	// Fresh encoders for the next start: the recording's video settings and every track.
	void RefreshRecordingEncoders();
};

// The settings object held in a file of the current profile folder; empty when the file is
// missing or not valid JSON.
VYNData LoadProfileEncoderSettings(VYNBasic *main, const char *file);

// A track number of the profile (1 to 6) as an index into the six track encoders; -1 outside.
int AdvancedTrackIndex(int64_t track);
