/*
 * Prepares the stream's encoders and output, then starts the stream. PrepareStreaming comes first:
 * it refreshes the settings, connects the encoders if Active() is false, picks the output type for
 * the service and attaches both encoders. StartStreaming then sets the service, the output
 * settings and the optional second audio track before the start.
 */
#include "outputs/advanced-output.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "shell/vyn-app.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The advanced output mode's stream.

namespace {

const char *Text(config_t *config, const char *section, const char *name)
{
	const char *value = config_get_string(config, section, name);
	return value ? value : "";
}

} // namespace

void AdvancedOutput::PrepareStreamEncoders()
{
	config_t *profile = Profile();
	const char *rescaleRes = Text(profile, "AdvOut", "RescaleRes");
	unsigned int cx = 0, cy = 0;
	// When rescaling is off or the text does not parse, 0 x 0 is still sent to the encoder and
	// clears a size set earlier.
	if (!config_get_bool(profile, "AdvOut", "Rescale") || !*rescaleRes ||
	    sscanf(rescaleRes, "%ux%u", &cx, &cy) != 2)
		cx = cy = 0;

	vyn_output_set_audio_encoder(streamOutput, streamAudioEncoder, 0);
	vyn_encoder_set_scaled_size(streamVideoEncoder, cx, cy);

	vyn_service_t *service = main ? main->GetService() : nullptr;
	const char *id = vyn_service_get_id(service);
	if (id && strcmp(id, "rtmp_custom") == 0) {
		// The object starts empty, so the update carries only what the custom service puts into
		// it.
		VYNData settings = Adopt(vyn_data_create());
		vyn_service_apply_encoder_settings(service, settings, nullptr);
		vyn_encoder_update(streamVideoEncoder, settings);
	}
}

bool AdvancedOutput::PrepareStreaming(vyn_service_t *service)
{
	// A running recording that shares the encoder keeps its settings.
	if (!sharedVideoEncoder || (!ffmpegRecordingOutput && !vyn_output_active(recordOutput)))
		UpdateStreamSettings();
	UpdateAudioSettings();
	if (!Active())
		ConnectEncoders();
	if (main && main->Account())
		main->Account()->OnStreamConfig();

	const char *type = GetStreamOutputType(service);
	if (!type)
		return false;

	if (!UseStreamOutputType(type, "adv_stream"))
		return false;

	// ConnectEncoders may have been skipped and never attaches the stream's video encoder, so both
	// are attached here once the output type is settled.
	vyn_output_set_video_encoder(streamOutput, streamVideoEncoder);
	vyn_output_set_audio_encoder(streamOutput, streamAudioEncoder, 0);
	return true;
}

bool AdvancedOutput::StartStreaming(vyn_service_t *service)
{
	vyn_output_set_service(streamOutput, service);

	ApplyStreamOutputSettings(Profile());
	ApplyVodTrack(service);
	return StartStreamOutput();
}

// Slot 1 of the stream output carries the archive audio when the option is on, the service allows
// it and the tracks differ; with equal tracks it would repeat slot 0.
void AdvancedOutput::ApplyVodTrack(vyn_service_t *service)
{
	config_t *profile = Profile();
	const int64_t streamTrack = config_get_int(profile, "AdvOut", "TrackIndex");
	const bool vodTrackEnabled = config_get_bool(profile, "AdvOut", "VodTrackEnabled");
	const int64_t vodTrack = config_get_int(profile, "AdvOut", "VodTrackIndex");
	config_t *global = App() ? App()->GetGlobalConfig() : nullptr;
	const bool customVodTrack = global && config_get_bool(global, "General", "EnableCustomServerVodTrack");

	const char *id = vyn_service_get_id(service);
	bool allowed;
	// Custom servers depend on the global option; other services must be named Twitch, in any
	// letter case.
	if (!id || strcmp(id, "rtmp_custom") != 0) {
		VYNData settings = Adopt(vyn_service_get_settings(service));
		const char *name = vyn_data_get_string(settings, "service");
		allowed = name && astrcmpi(name, "Twitch") == 0;
	} else {
		allowed = customVodTrack;
	}

	if (vodTrackEnabled && allowed && streamTrack != vodTrack) {
		vyn_output_set_audio_encoder(streamOutput, archiveAudioEncoder, 1);
		return;
	}
	// Slot 1 may still hold the archive encoder from an earlier start. It is cleared only if the
	// name matches the one given in the constructor, so the two strings must stay the same.
	vyn_encoder_t *track = vyn_output_get_audio_encoder(streamOutput, 1);
	const char *name = track ? vyn_encoder_get_name(track) : nullptr;
	if (name && strcmp(name, "adv_archive_audio") == 0)
		vyn_output_set_audio_encoder(streamOutput, nullptr, 1);
}
