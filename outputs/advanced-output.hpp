#pragma once

#include "outputs/basic-output-handler.hpp"

// The advanced output mode.
class AdvancedOutput : public BasicOutputHandler {
public:
	explicit AdvancedOutput(VYNBasic *main);

	bool PrepareStreaming(vyn_service_t *service) override;
	bool StartStreaming(vyn_service_t *service) override;
	bool StartRecording() override;
	void StopStreaming(bool force) override;
	void StopRecording(bool force) override;
	bool StreamingActive() const override;
	bool RecordingActive() const override;
	void Update() override;
	void ConnectEncoders() override;
};
