/*
 * Builds the simple mode's encoders and outputs from the profile and connects the stream to them.
 * The constructor makes the video encoders and the recording outputs and throws a C string on
 * failure, while the audio encoders wait until a start or Update() needs them. ConnectEncoders()
 * applies current settings through Update() before binding the encoders to the engine's video and
 * audio. PrepareStreaming() has to succeed before StartStreaming(), since it selects the stream
 * output and attaches the encoders. With the "Stream" recording quality, recording and stream use
 * the same encoders, so changing one changes both.
 */
#include "outputs/simple-output.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/profile-numbers.hpp"
#include "outputs/audio-encoders.hpp"
#include "services/auth.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/vyn-app.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn.h>

#include <algorithm>
#include <cstring>

// The simple output mode: construction, encoder settings and the stream.

const char *GetSimpleVideoEncoderId(const std::string &name)
{
	if (name == "qsv")
		return "vyn_qsv11_v2";
	if (name == "qsv_av1")
		return "vyn_qsv11_av1";
	if (name == "amd")
		return "h264_texture_amf";
	if (name == "amd_hevc")
		return "h265_texture_amf";
	if (name == "amd_av1")
		return "av1_texture_amf";
	// The kuv encoder is preferred when available, with the ffmpeg one as fallback. HEVC below
	// works alike; AV1 has no fallback.
	if (name == "nvenc")
		return EncoderAvailable("kuv_nvenc") ? "kuv_nvenc" : "ffmpeg_nvenc";
	if (name == "nvenc_hevc")
		return EncoderAvailable("kuv_hevc_nvenc") ? "kuv_hevc_nvenc" : "ffmpeg_hevc_nvenc";
	if (name == "nvenc_av1")
		return "kuv_av1_nvenc";
	if (name == "apple_h264")
		return "com.apple.videotoolbox.videoencoder.ave.avc";
	if (name == "apple_hevc")
		return "com.apple.videotoolbox.videoencoder.ave.hevc";
	// Reached by both x264 names and by an empty or unknown one, so the result is never null.
	return "vyn_x264";
}

namespace {

bool CreateAudioEncoder(VYNEncoder &result, const char *id, const char *name, size_t mixer)
{
	// A null id means that no encoder serves the bitrate. The reference is cleared so that an
	// earlier encoder does not survive a false return.
	if (!id) {
		result = nullptr;
		return false;
	}
	result = Adopt(vyn_audio_encoder_create(id, name, nullptr, mixer, nullptr));
	return bool(result);
}

bool CreateSimpleAudioEncoder(VYNEncoder &result, bool opus, int bitrate, const char *name, size_t mixer)
{
	return opus ? CreateSimpleOpusEncoder(result, bitrate, name, mixer)
		    : CreateSimpleAACEncoder(result, bitrate, name, mixer);
}

const char *Text(config_t *config, const char *section, const char *name)
{
	const char *value = config_get_string(config, section, name);
	return value ? value : "";
}

} // namespace

bool CreateSimpleAACEncoder(VYNEncoder &result, int bitrate, const char *name, size_t mixer)
{
	return CreateAudioEncoder(result, GetAACEncoderForBitrate(bitrate), name, mixer);
}

bool CreateSimpleOpusEncoder(VYNEncoder &result, int bitrate, const char *name, size_t mixer)
{
	return CreateAudioEncoder(result, GetOpusEncoderForBitrate(bitrate), name, mixer);
}

SimpleOutput::SimpleOutput(VYNBasic *main) : BasicOutputHandler(main)
{
	const std::string streamEncoder = Text(Profile(), "SimpleOutput", "StreamEncoder");
	streamVideoEncoder = Adopt(
	    vyn_video_encoder_create(GetSimpleVideoEncoderId(streamEncoder), "simple_video_stream", nullptr, nullptr));
	if (!streamVideoEncoder)
		throw "Failed to create video streaming encoder (simple output)";

	LoadRecordingEncoders();

	// The lossless mode already made its recordOutput in LoadRecordingEncoders() and gets no
	// replay buffer.
	if (!losslessOutput) {
		if (config_get_bool(Profile(), "SimpleOutput", "RecRB")) {
			const char *hotkeyText = config_get_string(Profile(), "Hotkeys", "ReplayBuffer");
			// Without saved hotkeys the output is created with null hotkey data.
			VYNData hotkeys = Adopt(hotkeyText ? vyn_data_create_from_json(hotkeyText) : nullptr);
			const QByteArray name = LocaleText("ReplayBuffer").toUtf8();
			replayOutput = Adopt(vyn_output_create("replay_buffer", name.constData(), nullptr, hotkeys));
			if (!replayOutput)
				throw "Failed to create replay buffer output (simple output)";
			ConnectReplaySignals();
		}
		recordOutput = Adopt(vyn_output_create("ffmpeg_muxer", "simple_file_output", nullptr, nullptr));
		if (!recordOutput)
			throw "Failed to create recording output (simple output)";
	}
	// Runs after both branches, when recordOutput exists in every mode.
	ConnectRecordSignals(false);
}

SimpleOutput::~SimpleOutput() = default;

int SimpleOutput::SnappedAudioBitrate() const
{
	const int requested = int(ProfileNumber(Profile(), "SimpleOutput", "ABitrate", 1, 4096, 160));
	// MakeAudioEncoders() repeats this codec test. The two must agree, or a bitrate from one
	// codec's table would be looked up in the other's.
	const bool opus = strcmp(Text(Profile(), "SimpleOutput", "StreamAudioEncoder"), "opus") == 0;
	return opus ? FindNearestOpusBitrate(requested) : FindNearestAACBitrate(requested);
}

void SimpleOutput::LoadRecordingEncoders()
{
	recordEncoderName = Text(Profile(), "SimpleOutput", "RecEncoder");
	recordQuality = Text(Profile(), "SimpleOutput", "RecQuality");
	losslessOutput = false;

	if (recordQuality == "Stream") {
		// The recording refers to the stream's encoder instead of making a second one, so the
		// picture is encoded once.
		recordVideoEncoder = streamVideoEncoder;
		ownRecordingEncoders = false;
		return;
	}
	if (recordQuality == "Lossless") {
		CreateLosslessOutput();
		ownRecordingEncoders = true;
		losslessOutput = true;
		return;
	}

	// The low-CPU name maps to the same engine encoder as x264; this flag is what later changes
	// its preset and CRF.
	x264LowCpu = recordEncoderName == "x264_lowcpu";
	recordVideoEncoder = Adopt(vyn_video_encoder_create(GetSimpleVideoEncoderId(recordEncoderName),
							    "simple_video_recording", nullptr, nullptr));
	if (!recordVideoEncoder)
		throw "Failed to create video recording encoder (simple output)";
	ownRecordingEncoders = true;
}

void SimpleOutput::MakeAudioEncoders()
{
	const bool opus = strcmp(Text(Profile(), "SimpleOutput", "StreamAudioEncoder"), "opus") == 0;
	const int bitrate = SnappedAudioBitrate();
	if (!CreateSimpleAudioEncoder(streamAudioEncoder, opus, bitrate, opus ? "simple_opus" : "simple_aac", 0))
		throw "Failed to create audio streaming encoder (simple output)";
	// Fed from mixer 1, while the stream's own audio uses mixer 0. ApplyVodTrack() recognises this
	// encoder by its name, so the two strings must match.
	if (!CreateSimpleAudioEncoder(archiveAudioEncoder, opus, bitrate, "simple_archive_audio", 1))
		throw "Failed to create audio archive encoder (simple output)";

	if (!ownRecordingEncoders) {
		recordAudioEncoder = streamAudioEncoder;
		return;
	}
	// The lossless output encodes its audio itself, as PCM.
	if (losslessOutput)
		return;
	const bool recordOpus = strcmp(Text(Profile(), "SimpleOutput", "RecAudioEncoder"), "opus") == 0;
	const char *recordName = recordOpus ? "simple_opus_recording" : "simple_aac_recording";
	// The single-track encoder, used for FLV; the other formats use the track encoders below.
	if (!CreateSimpleAudioEncoder(recordAudioEncoder, recordOpus, 192, recordName, 0))
		throw "Failed to create audio recording encoder (simple output)";
	for (size_t i = 0; i < recordTrackEncoders.size(); i++) {
		// The index keeps the names distinct, from simple_aac_recording0 to simple_aac_recording5,
		// and also selects the mixer.
		const std::string name = recordName + std::to_string(i);
		if (!CreateSimpleAudioEncoder(recordTrackEncoders[i], recordOpus, bitrate, name.c_str(), i))
			throw "Failed to create multi-track audio recording encoder (simple output)";
	}
}

bool SimpleOutput::AudioEncodersReady(std::string *error, const char *failureTitle)
{
	// This one encoder stands for the whole set. That is why a failure clears all of them: a
	// partly built set would otherwise pass as ready at the next call.
	if (streamAudioEncoder)
		return true;
	try {
		MakeAudioEncoders();
		return true;
	} catch (const char *text) {
		// Tried again at the next start.
		streamAudioEncoder = nullptr;
		archiveAudioEncoder = nullptr;
		recordAudioEncoder = nullptr;
		for (VYNEncoder &track : recordTrackEncoders)
			track = nullptr;
		blog(LOG_ERROR, "%s", text);
		if (error)
			*error = text;
		// Without a title no box is shown, and the caller learns of the failure from the return
		// value and error.
		if (failureTitle)
			CriticalBox(main, LocaleText(failureTitle), QString::fromUtf8(text));
		return false;
	}
}

void SimpleOutput::CreateLosslessOutput()
{
	recordOutput = Adopt(vyn_output_create("ffmpeg_output", "simple_ffmpeg_output", nullptr, nullptr));
	if (!recordOutput)
		throw "Failed to create recording FFmpeg output (simple output)";
	VYNData settings = Adopt(vyn_data_create());
	// AVI with Ut Video and 16-bit PCM keeps the picture free of compression loss and the sound
	// uncompressed.
	vyn_data_set_string(settings, "format_name", "avi");
	vyn_data_set_string(settings, "video_encoder", "utvideo");
	vyn_data_set_string(settings, "audio_encoder", "pcm_s16le");
	vyn_output_update(recordOutput, settings);
}

void SimpleOutput::Update()
{
	AudioEncodersReady();
	config_t *profile = Profile();
	const int64_t videoBitrate = ProfileNumber(profile, "SimpleOutput", "VBitrate", 200, 1000000, 2500);
	const int audioBitrate = SnappedAudioBitrate();
	const bool advanced = config_get_bool(profile, "SimpleOutput", "UseAdvanced");
	const bool ignoreRecommended = config_get_bool(profile, "Stream1", "IgnoreRecommended");
	const char *x264Settings = config_get_string(profile, "SimpleOutput", "x264Settings");
	const std::string encoder = Text(profile, "SimpleOutput", "StreamEncoder");

	// Each encoder family stores its preset under its own profile key, so switching encoders does
	// not carry over a preset the new one may not know. x264 keeps the plain key.
	const char *presetKey = "Preset";
	if (encoder == "qsv" || encoder == "qsv_av1")
		presetKey = "QSVPreset";
	else if (encoder == "amd" || encoder == "amd_hevc")
		presetKey = "AMDPreset";
	else if (encoder == "amd_av1")
		presetKey = "AMDAV1Preset";
	else if (encoder == "nvenc" || encoder == "nvenc_hevc" || encoder == "nvenc_av1")
		presetKey = "NVENCPreset2";

	VYNData videoSettings = Adopt(vyn_data_create());
	VYNData audioSettings = Adopt(vyn_data_create());
	const char *preset = config_get_string(profile, "SimpleOutput", presetKey);
	// NVENC also reads its preset from a different encoder setting, "preset2".
	vyn_data_set_string(videoSettings, strcmp(presetKey, "NVENCPreset2") == 0 ? "preset2" : "preset",
			    preset ? preset : "");
	vyn_data_set_string(videoSettings, "rate_control", "CBR");
	vyn_data_set_int(videoSettings, "bitrate", videoBitrate);
	if (advanced)
		vyn_data_set_string(videoSettings, "x264opts", x264Settings ? x264Settings : "");

	vyn_data_set_string(audioSettings, "rate_control", "CBR");
	vyn_data_set_int(audioSettings, "bitrate", audioBitrate);

	// The service may change both settings objects, so this comes after the profile's values are
	// in and before the encoders are updated.
	vyn_service_apply_encoder_settings(main ? main->GetService() : nullptr, videoSettings, audioSettings);

	// Writing the bitrates again puts the user's values back over the service's limits; its other
	// changes stay.
	if (ignoreRecommended) {
		blog(LOG_INFO, "User is ignoring service bitrate limits.");
		vyn_data_set_int(videoSettings, "bitrate", videoBitrate);
		vyn_data_set_int(audioSettings, "bitrate", audioBitrate);
	}

	const video_format format = video_output_get_format(vyn_get_video());
	// These 4:2:0 formats are passed on as they are. With another one, such as a 4:4:4 or RGB
	// format, the encoder is asked for NV12.
	if (format != VIDEO_FORMAT_I420 && format != VIDEO_FORMAT_NV12 && format != VIDEO_FORMAT_I010 &&
	    format != VIDEO_FORMAT_P010)
		vyn_encoder_set_preferred_video_format(streamVideoEncoder, VIDEO_FORMAT_NV12);

	// Separate recording encoders are not touched here; UpdateRecordingSettings() handles those.
	vyn_encoder_update(streamVideoEncoder, videoSettings);
	vyn_encoder_update(streamAudioEncoder, audioSettings);
	vyn_encoder_update(archiveAudioEncoder, audioSettings);
}

void SimpleOutput::ConnectEncoders()
{
	Update();
	vyn_encoder_set_video(streamVideoEncoder, vyn_get_video());
	vyn_encoder_set_audio(streamAudioEncoder, vyn_get_audio());
	vyn_encoder_set_audio(archiveAudioEncoder, vyn_get_audio());

	// The shared video encoder was already bound above as the stream's.
	if (!ownRecordingEncoders) {
		vyn_encoder_set_audio(recordAudioEncoder, vyn_get_audio());
		return;
	}
	if (losslessOutput) {
		vyn_output_set_media(recordOutput, vyn_get_video(), vyn_get_audio());
		return;
	}
	vyn_encoder_set_video(recordVideoEncoder, vyn_get_video());
	if (strcmp(Text(Profile(), "SimpleOutput", "RecFormat2"), "flv") == 0) {
		vyn_encoder_set_audio(recordAudioEncoder, vyn_get_audio());
		return;
	}
	// PrepareRecording() attaches by the same mask, so each track encoder it gives to an output
	// has had its audio bound here.
	const int64_t tracks = config_get_int(Profile(), "SimpleOutput", "RecTracks");
	for (size_t i = 0; i < recordTrackEncoders.size(); i++)
		if (tracks & (int64_t(1) << i))
			vyn_encoder_set_audio(recordTrackEncoders[i], vyn_get_audio());
}

bool SimpleOutput::PrepareStreaming(vyn_service_t *service)
{
	// No title is passed, so the text goes to lastStreamError without a message box.
	if (!AudioEncodersReady(&lastStreamError))
		return false;
	if (!Active())
		ConnectEncoders();
	if (main && main->Account())
		main->Account()->OnStreamConfig();

	const char *type = GetStreamOutputType(service);
	if (!type)
		return false;

	if (!UseStreamOutputType(type, "simple_stream"))
		return false;

	vyn_output_set_video_encoder(streamOutput, streamVideoEncoder);
	// Slot 0 carries the stream's audio; slot 1 belongs to ApplyVodTrack().
	vyn_output_set_audio_encoder(streamOutput, streamAudioEncoder, 0);
	vyn_output_set_service(streamOutput, service);
	return true;
}

bool SimpleOutput::StartStreaming(vyn_service_t *service)
{
	// The VOD track is settled at each start, so a changed profile option or service takes effect
	// without rebuilding the handler.
	ApplyStreamOutputSettings(Profile());
	ApplyVodTrack(service);
	return StartStreamOutput();
}

void SimpleOutput::ApplyVodTrack(vyn_service_t *service)
{
	const bool advanced = config_get_bool(Profile(), "SimpleOutput", "UseAdvanced");
	const bool vodTrack = config_get_bool(Profile(), "SimpleOutput", "VodTrackEnabled");
	config_t *global = App() ? App()->GetGlobalConfig() : nullptr;
	const bool customVodTrack = global && config_get_bool(global, "General", "EnableCustomServerVodTrack");

	const char *id = vyn_service_get_id(service);
	bool enable;
	// A custom server needs the VOD option and the global opt-in. Other services need the VOD
	// option and the advanced settings, and must be Twitch, compared without regard to case.
	if (!id || strcmp(id, "rtmp_custom") != 0) {
		VYNData settings = Adopt(vyn_service_get_settings(service));
		const char *name = vyn_data_get_string(settings, "service");
		enable = advanced && vodTrack && name && astrcmpi(name, "Twitch") == 0;
	} else {
		enable = vodTrack && customVodTrack;
	}

	if (enable) {
		vyn_output_set_audio_encoder(streamOutput, archiveAudioEncoder, 1);
		return;
	}
	// An earlier start may have left the archive encoder in slot 1. It is removed only if the name
	// matches, so a different encoder there stays.
	vyn_encoder_t *track = vyn_output_get_audio_encoder(streamOutput, 1);
	const char *name = track ? vyn_encoder_get_name(track) : nullptr;
	if (name && strcmp(name, "simple_archive_audio") == 0)
		vyn_output_set_audio_encoder(streamOutput, nullptr, 1);
}

BasicOutputHandler *CreateSimpleOutputHandler(VYNBasic *main)
{
	// The caller owns the handler. Exceptions from the constructor pass through, so it must be
	// ready to catch a const char *.
	return new SimpleOutput(main);
}
