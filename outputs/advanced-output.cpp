/*
 * Creates the outputs and encoders from the profile and later brings their settings up to date.
 * Encoder ids, the recording mode and the sharing flags are fixed in the constructor; bitrates,
 * track names and the JSON encoder settings are read again by the update methods. Update applies
 * them on request, while RefreshRecordingEncoders does so before a recording or replay start and
 * spares the video settings of a running stream. The stream's video settings are layered from
 * encoder defaults, the profile's file and the service.
 */
#include "outputs/advanced-output.hpp"

#include "main-window/vyn-basic.hpp"
#include "outputs/audio-encoders.hpp"
#include "settings/encoder-compat.hpp"
#include "shell/profile-numbers.hpp"
#include "shell/locale-text.hpp"

#include <util/base.h>
#include <util/bmem.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn.h>

#include <cstring>
#include <string>

// The advanced output mode: construction and the encoders' settings.

namespace {

const char *Text(config_t *config, const char *section, const char *name)
{
	const char *value = config_get_string(config, section, name);
	return value ? value : "";
}

// Short ids older profiles hold for the system's H.264 encoders.
std::string VideoEncoderId(const char *id)
{
	// Only exact matches are mapped; other ids, "none" included, pass through unchanged.
	if (strcmp(id, "vt_h264_hw") == 0)
		return "com.apple.videotoolbox.videoencoder.h264.gva";
	if (strcmp(id, "vt_h264_sw") == 0)
		return "com.apple.videotoolbox.videoencoder.h264";
	return id;
}

// Ignores letter case; the empty string that stands for a missing rate_control gives false.
// StartReplayBuffer uses the stored result to choose whether a size limit is passed.
bool IsBitrateRateControl(const char *mode)
{
	return astrcmpi(mode, "CBR") == 0 || astrcmpi(mode, "VBR") == 0 || astrcmpi(mode, "ABR") == 0;
}

} // namespace

std::string AdvancedOutput::KnownEncoder(const char *key, const std::string &id, const char *fallback)
{
	// "none" shares the stream's encoder; only an id the engine lacks is replaced.
	if (astrcmpi(id.c_str(), "none") == 0 || EncoderAvailable(id.c_str()))
		return id;
	blog(LOG_WARNING, "Encoder '%s' of AdvOut/%s is not available: using '%s'", id.c_str(), key, fallback);
	// One entry per id: if Encoder and RecEncoder name the same missing id, both are logged but
	// the list gets it once.
	for (const ReplacedEncoder &replaced : replacedEncoders)
		if (replaced.id == id)
			return fallback;
	replacedEncoders.push_back({id, fallback});
	return fallback;
}

VYNData LoadProfileEncoderSettings(VYNBasic *main, const char *file)
{
	char path[512];
	const int length = main ? main->GetProfilePath(path, sizeof(path), file) : -1;
	// A path that does not fit the buffer would be cut off and could name another file, so it
	// counts as missing, as does the -1 used without a main window.
	if (length > 0 && size_t(length) < sizeof(path)) {
		if (char *json = os_quick_read_utf8_file(path)) {
			VYNData settings = Adopt(vyn_data_create_from_json(json));
			// Freed before the result is checked, so invalid JSON does not leak the text.
			bfree(json);
			if (settings)
				return settings;
		}
	}
	return Adopt(vyn_data_create());
}

int AdvancedTrackIndex(int64_t track)
{
	// Track 1 gives 0 and track 6 gives 5, while 0 and 7 give -1. The range is checked before the
	// cast, so a huge value cannot wrap into a valid index.
	return track >= 1 && track <= 6 ? int(track - 1) : -1;
}

// Ids are resolved first, then the outputs and the encoders are created. A required object that
// cannot be created throws a const char * message, so no partly built handler is ever returned.
AdvancedOutput::AdvancedOutput(VYNBasic *main) : BasicOutputHandler(main)
{
	config_t *profile = Profile();
	const std::string recType = Text(profile, "AdvOut", "RecType");
	// An id from another system or version must not keep the program from starting: the user
	// is told and can choose another in the settings.
	const std::string streamEncoder =
	    KnownEncoder("Encoder", VideoEncoderId(Text(profile, "AdvOut", "Encoder")), kDefaultVideoEncoder);
	const std::string audioEncoder =
	    KnownEncoder("AudioEncoder", Text(profile, "AdvOut", "AudioEncoder"), DefaultAacEncoder());
	const std::string recEncoder =
	    KnownEncoder("RecEncoder", VideoEncoderId(Text(profile, "AdvOut", "RecEncoder")), kDefaultVideoEncoder);
	const std::string recAudioEncoder =
	    KnownEncoder("RecAudioEncoder", Text(profile, "AdvOut", "RecAudioEncoder"), DefaultAacEncoder());

	ffmpegRecordingOutput = astrcmpi(recType.c_str(), "FFmpeg") == 0;
	// Set only in FFmpeg mode, so other methods can test it alone.
	ffmpegToFile = ffmpegRecordingOutput && config_get_bool(profile, "AdvOut", "FFOutputToFile");
	// KnownEncoder passes "none" through unchanged, and both sharing flags rely on that.
	sharedVideoEncoder = astrcmpi(recEncoder.c_str(), "none") == 0;
	sharedAudioEncoder = astrcmpi(recAudioEncoder.c_str(), "none") == 0;

	VYNData streamSettings = LoadProfileEncoderSettings(main, "streamEncoder.json");
	VYNData recordSettings = LoadProfileEncoderSettings(main, "recordEncoder.json");

	if (ffmpegRecordingOutput) {
		recordOutput = Adopt(vyn_output_create("ffmpeg_output", "adv_ffmpeg_output", nullptr, nullptr));
		if (!recordOutput)
			throw "Failed to create recording FFmpeg output (advanced output)";
	} else {
		// The replay buffer is created only beside a standard recording; in FFmpeg mode
		// replayOutput stays null.
		if (config_get_bool(profile, "AdvOut", "RecRB")) {
			const char *hotkeyText = config_get_string(profile, "Hotkeys", "ReplayBuffer");
			VYNData hotkeys = Adopt(hotkeyText ? vyn_data_create_from_json(hotkeyText) : nullptr);
			const QByteArray name = LocaleText("ReplayBuffer").toUtf8();
			replayOutput = Adopt(vyn_output_create("replay_buffer", name.constData(), nullptr, hotkeys));
			if (!replayOutput)
				throw "Failed to create replay buffer output (advanced output)";
			ConnectReplaySignals();
		}
		recordOutput = Adopt(vyn_output_create("ffmpeg_muxer", "adv_file_output", nullptr, nullptr));
		if (!recordOutput)
			throw "Failed to create recording output (advanced output)";
		// This is the one place where recordVideoEncoder is created, so code that uses it must
		// first check both the sharing flag and the recording mode.
		if (!sharedVideoEncoder) {
			recordVideoEncoder = Adopt(vyn_video_encoder_create(
			    recEncoder.c_str(), "advanced_video_recording", recordSettings, nullptr));
			if (!recordVideoEncoder)
				throw "Failed to create recording video encoder (advanced output)";
		}
	}

	streamVideoEncoder =
	    Adopt(vyn_video_encoder_create(streamEncoder.c_str(), "advanced_video_stream", streamSettings, nullptr));
	if (!streamVideoEncoder)
		throw "Failed to create streaming video encoder (advanced output)";

	// Looks at the settings of the encoder the recording really uses. The answer is kept for the
	// life of the handler and not worked out again by Update.
	const char *rateControl =
	    vyn_data_get_string(sharedVideoEncoder ? streamSettings : recordSettings, "rate_control");
	bitrateRateControl = IsBitrateRateControl(rateControl ? rateControl : "");

	// Sharing audio means using the stream's encoder id; the six tracks still get encoder objects
	// of their own. Index i is also the mixer, so track 1 reads mixer 0.
	const std::string trackEncoder = sharedAudioEncoder ? audioEncoder : recAudioEncoder;
	for (size_t i = 0; i < recordTrackEncoders.size(); i++) {
		const std::string name = "adv_record_audio_" + std::to_string(i);
		recordTrackEncoders[i] =
		    Adopt(vyn_audio_encoder_create(trackEncoder.c_str(), name.c_str(), nullptr, i, nullptr));
		if (!recordTrackEncoders[i])
			throw "Failed to create audio encoder (advanced output)";
	}

	// Mixers outside the six tracks fall back to the first rather than index past them.
	const int streamTrack = AdvancedTrackIndex(config_get_int(profile, "AdvOut", "TrackIndex"));
	const int vodTrack = AdvancedTrackIndex(config_get_int(profile, "AdvOut", "VodTrackIndex"));
	streamAudioEncoder = Adopt(vyn_audio_encoder_create(audioEncoder.c_str(), "adv_stream_audio", nullptr,
							    size_t(streamTrack < 0 ? 0 : streamTrack), nullptr));
	if (!streamAudioEncoder)
		throw "Failed to create streaming audio encoder (advanced output)";
	// ApplyVodTrack recognises this encoder by its name.
	archiveAudioEncoder = Adopt(vyn_audio_encoder_create(audioEncoder.c_str(), "adv_archive_audio", nullptr,
							     size_t(vodTrack < 0 ? 0 : vodTrack), nullptr));
	if (!archiveAudioEncoder)
		throw "Failed to create archive audio encoder (advanced output)";

	ConnectRecordSignals(true);
}

AdvancedOutput::~AdvancedOutput() = default;

void AdvancedOutput::Update()
{
	UpdateStreamSettings();
	// recordVideoEncoder is null in the two excluded cases.
	if (!sharedVideoEncoder && !ffmpegRecordingOutput) {
		VYNData settings = LoadProfileEncoderSettings(main, "recordEncoder.json");
		vyn_encoder_update(recordVideoEncoder, settings);
	}
	UpdateAudioSettings();
}

void AdvancedOutput::UpdateStreamSettings()
{
	config_t *profile = Profile();
	const bool applyService = config_get_bool(profile, "AdvOut", "ApplyServiceSettings");
	const bool ignoreRecommended = config_get_bool(profile, "Stream1", "IgnoreRecommended");
	const bool dynamicBitrate = config_get_bool(profile, "Output", "DynamicBitrate");
	const char *encoder = Text(profile, "AdvOut", "Encoder");

	// Starting from the defaults gives a value to keys the file does not hold. Each later layer
	// overrides the earlier one.
	VYNData settings = Adopt(vyn_encoder_get_defaults(streamVideoEncoder));
	if (!settings)
		settings = Adopt(vyn_data_create());
	VYNData fromFile = LoadProfileEncoderSettings(main, "streamEncoder.json");
	vyn_data_apply(settings, fromFile);

	if (applyService) {
		// Both values are read before the service changes the same object. If the file has bitrate
		// 8000 and the service lowers it to 6000, IgnoreRecommended puts 8000 back. With a
		// keyint_sec of 2, a service value of 4 returns to 2, while 1 stays; 0 in the file accepts
		// whatever the service sets.
		const int64_t bitrate = vyn_data_get_int(settings, "bitrate");
		const int64_t keyint = vyn_data_get_int(settings, "keyint_sec");
		vyn_service_apply_encoder_settings(main ? main->GetService() : nullptr, settings, nullptr);
		if (ignoreRecommended) {
			blog(LOG_INFO, "User is ignoring service bitrate limits.");
			vyn_data_set_int(settings, "bitrate", bitrate);
		}
		// The service may shorten the keyframe interval, never lengthen it.
		if (keyint > 0 && keyint < vyn_data_get_int(settings, "keyint_sec"))
			vyn_data_set_int(settings, "keyint_sec", keyint);
	} else {
		blog(LOG_WARNING, "User is ignoring service settings.");
	}

	// Comes after the file and the service, so lookahead ends up off even if one of them turned it
	// on.
	if (dynamicBitrate && astrcmpi(encoder, "kuv_nvenc") == 0)
		vyn_data_set_bool(settings, "lookahead", false);

	const video_format format = video_output_get_format(vyn_get_video());
	// These four 4:2:0 formats are left as they are; with another format, such as I444, the
	// encoder is asked to take NV12.
	if (format != VIDEO_FORMAT_I420 && format != VIDEO_FORMAT_NV12 && format != VIDEO_FORMAT_I010 &&
	    format != VIDEO_FORMAT_P010)
		vyn_encoder_set_preferred_video_format(streamVideoEncoder, VIDEO_FORMAT_NV12);

	vyn_encoder_update(streamVideoEncoder, settings);
}

void AdvancedOutput::UpdateAudioSettings()
{
	config_t *profile = Profile();
	const bool applyService = config_get_bool(profile, "AdvOut", "ApplyServiceSettings");
	const bool ignoreRecommended = config_get_bool(profile, "Stream1", "IgnoreRecommended");
	const int64_t streamTrack = config_get_int(profile, "AdvOut", "TrackIndex");
	const int64_t vodTrack = config_get_int(profile, "AdvOut", "VodTrackIndex");
	const std::string audioEncoder = Text(profile, "AdvOut", "AudioEncoder");
	const std::string recAudioEncoder = Text(profile, "AdvOut", "RecAudioEncoder");

	for (size_t i = 0; i < recordTrackEncoders.size(); i++) {
		// Keys count from 1: index 0 reads Track1Name, and a missing or empty name becomes
		// "Track1".
		const std::string key = "Track" + std::to_string(i + 1) + "Name";
		const char *name = config_get_string(profile, "AdvOut", key.c_str());
		const std::string trackName = name && *name ? name : "Track" + std::to_string(i + 1);
		vyn_encoder_set_name(recordTrackEncoders[i], trackName.c_str());
	}

	for (int64_t n = 1; n <= int64_t(recordTrackEncoders.size()); n++) {
		VYNData settings = Adopt(vyn_data_create());
		const std::string key = "Track" + std::to_string(n) + "Bitrate";
		const int value = int(ProfileNumber(profile, "AdvOut", key.c_str(), 1, 4096, 160));

		// The recording track is updated before the service is consulted, so the settings it is
		// handed hold no service limits. The same requested value is rounded separately for each
		// encoder id, since the two may support different bitrates.
		vyn_data_set_int(settings, "bitrate", FindClosestEncoderBitrate(recAudioEncoder, value));
		vyn_encoder_update(recordTrackEncoders[size_t(n - 1)], settings);

		const int streamBitrate = FindClosestEncoderBitrate(audioEncoder, value);
		vyn_data_set_int(settings, "bitrate", streamBitrate);
		const bool forStream = n == streamTrack;
		const bool forVod = n == vodTrack;
		// With TrackIndex 1 and VodTrackIndex 2, passes 1 and 2 consult the service and passes 3
		// to 6 update only recording tracks. If both are 1, the first pass updates the stream and
		// archive encoders together.
		if ((forStream || forVod) && applyService) {
			vyn_service_apply_encoder_settings(main ? main->GetService() : nullptr, nullptr, settings);
			if (ignoreRecommended)
				vyn_data_set_int(settings, "bitrate", streamBitrate);
		}
		if (forStream)
			vyn_encoder_update(streamAudioEncoder, settings);
		if (forVod)
			vyn_encoder_update(archiveAudioEncoder, settings);
	}
}

void AdvancedOutput::RefreshRecordingEncoders()
{
	if (sharedVideoEncoder) {
		// The shared encoder may be feeding a live stream, whose settings must not change because
		// a recording starts.
		if (!vyn_output_active(streamOutput))
			UpdateStreamSettings();
	} else if (!ffmpegRecordingOutput) {
		VYNData settings = LoadProfileEncoderSettings(main, "recordEncoder.json");
		vyn_encoder_update(recordVideoEncoder, settings);
	}
	UpdateAudioSettings();
	// Connecting sets the encoders' media and scaled size again and hands them to the outputs, so
	// it is skipped while Active() is true.
	if (!Active())
		ConnectEncoders();
}

// The caller owns the returned handler. A message thrown by the constructor passes through to it.
BasicOutputHandler *CreateAdvancedOutputHandler(VYNBasic *main)
{
	return new AdvancedOutput(main);
}
