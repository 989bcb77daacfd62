/*
 * Configures and starts the recording and the replay buffer. Both starts follow the same order:
 * the audio encoders must exist, the encoders are prepared while neither output is active, the
 * output's settings are written, and then it is started, with a message on failure. The quality
 * preset becomes a constant-quality value in the terms of the chosen encoder, while the profile's
 * format and track mask decide which audio encoders are attached. The lossless mode attaches no
 * encoders and passes a mixer mask instead.
 */
#include "outputs/simple-output.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/output-file-naming.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The simple output mode's recording and replay buffer.

namespace {

// A missing value reads as an empty string, so callers can compare it or build a std::string
// without a null check.
const char *Text(config_t *config, const char *section, const char *name)
{
	const char *value = config_get_string(config, section, name);
	return value ? value : "";
}

// FLV is the format that gets a single audio encoder; the others get one for each selected track.
bool IsFlv(config_t *profile)
{
	return strcmp(Text(profile, "SimpleOutput", "RecFormat2"), "flv") == 0;
}

// Whether the video encoder offers a rate control mode.
bool OffersRateControl(vyn_encoder_t *encoder, const char *mode)
{
	vyn_properties_t *props = vyn_encoder_properties(encoder);
	bool found = false;
	if (vyn_property_t *p = vyn_properties_get(props, "rate_control")) {
		const size_t count = vyn_property_list_item_count(p);
		for (size_t i = 0; i < count && !found; i++) {
			const char *value = vyn_property_list_item_string(p, i);
			found = value && strcmp(value, mode) == 0;
		}
	}
	vyn_properties_destroy(props);
	return found;
}

} // namespace

int SimpleOutput::QualityValue(int crf) const
{
	const double cx = double(config_get_uint(Profile(), "Video", "OutputCX"));
	const double cy = double(config_get_uint(Profile(), "Video", "OutputCY"));
	// Smaller pictures get a lower CRF: they can afford the quality.
	const double diagonal = std::min(std::sqrt(cx * cx + cy * cy), 2000.0);
	// The diagonal is capped at 2000, so this term runs from 0 to 10 and is truncated. 1280x720
	// has a diagonal of about 1468.6, which gives 2.66 and so 2: a CRF of 23 becomes 21. 1920x1080
	// is over the cap and keeps 23.
	const int sizeTerm = int((1.0 - diagonal / 2000.0) * 10.0);
	return crf - sizeTerm;
}

void SimpleOutput::UpdateRecordingSettings()
{
	const bool hq = recordQuality == "HQ";
	int crf = hq ? 16 : 23;
	const int appleQuality = hq ? 70 : 50;
	// Applied before the size term: HQ with the low-CPU variant at 1280x720 gives 16 - 2 = 14,
	// then 12.
	if (x264LowCpu)
		crf -= 2;
	const int value = QualityValue(crf);

	VYNData settings = Adopt(vyn_data_create());
	const std::string &name = recordEncoderName;
	bool apply = true;
	// A prefix test, so x264 and x264_lowcpu share this branch and differ in preset and CRF.
	if (name.compare(0, 4, "x264") == 0) {
		vyn_data_set_int(settings, "crf", value);
		vyn_data_set_bool(settings, "use_bufsize", true);
		vyn_data_set_string(settings, "rate_control", "CRF");
		vyn_data_set_string(settings, "profile", "high");
		vyn_data_set_string(settings, "preset", x264LowCpu ? "ultrafast" : "veryfast");
	} else if (name == "qsv") {
		vyn_data_set_string(settings, "profile", "high");
		// ICQ is used only if the encoder lists it; otherwise the same number goes in as a CQP
		// value.
		if (OffersRateControl(recordVideoEncoder, "ICQ")) {
			vyn_data_set_string(settings, "rate_control", "ICQ");
			vyn_data_set_int(settings, "icq_quality", value);
		} else {
			vyn_data_set_string(settings, "rate_control", "CQP");
			vyn_data_set_int(settings, "cqp", value);
		}
	} else if (name == "qsv_av1") {
		vyn_data_set_string(settings, "profile", "high");
		vyn_data_set_string(settings, "rate_control", "CQP");
		vyn_data_set_int(settings, "cqp", value);
	} else if (name == "amd" || name == "amd_hevc" || name == "amd_av1") {
		vyn_data_set_string(settings, "rate_control", "CQP");
		vyn_data_set_string(settings, "profile", "high");
		vyn_data_set_string(settings, "preset", "quality");
		vyn_data_set_int(settings, "cqp", value);
	} else if (name == "nvenc") {
		vyn_data_set_string(settings, "rate_control", "CQP");
		vyn_data_set_string(settings, "profile", "high");
		vyn_data_set_int(settings, "cqp", value);
	} else if (name == "nvenc_hevc" || name == "nvenc_av1") {
		vyn_data_set_string(settings, "rate_control", "CQP");
		vyn_data_set_string(settings, "profile", "main");
		vyn_data_set_int(settings, "cqp", value);
	} else if (name == "apple_h264" || name == "apple_hevc") {
		vyn_data_set_string(settings, "rate_control", "CRF");
		vyn_data_set_string(settings, "profile", name == "apple_h264" ? "high" : "main");
		// This scale runs the other way, higher being better, so it takes its own number and
		// ignores the size term.
		vyn_data_set_int(settings, "quality", appleQuality);
	} else {
		// An unlisted name leaves the video encoder's settings alone; the audio settings below are
		// still applied.
		apply = false;
	}
	if (apply)
		vyn_encoder_update(recordVideoEncoder, settings);

	UpdateRecordingAudioSettings();
}

void SimpleOutput::UpdateRecordingAudioSettings()
{
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_int(settings, "bitrate", 192);
	vyn_data_set_string(settings, "rate_control", "CBR");

	if (!IsFlv(Profile()) && recordQuality != "Stream") {
		const int64_t tracks = config_get_int(Profile(), "SimpleOutput", "RecTracks");
		// Bit i of the mask stands for track i: a mask of 5 updates encoders 0 and 2.
		for (size_t i = 0; i < recordTrackEncoders.size(); i++)
			if (tracks & (int64_t(1) << i))
				vyn_encoder_update(recordTrackEncoders[i], settings);
	} else {
		vyn_encoder_update(recordAudioEncoder, settings);
	}
}

void SimpleOutput::PrepareRecording()
{
	// The two outputs share these encoders, so nothing is reconfigured while either one runs.
	if (replayBufferActive || recordingActive)
		return;

	if (ownRecordingEncoders) {
		// Shared encoders carry the stream's settings, so the other branch refreshes those, and
		// only while the stream is not running.
		if (!losslessOutput)
			UpdateRecordingSettings();
	} else if (!vyn_output_active(streamOutput)) {
		Update();
	}
	if (!Active())
		ConnectEncoders();
	// The lossless output takes raw video and audio in ConnectEncoders(), so there are no encoders
	// to attach.
	if (losslessOutput)
		return;

	const bool singleTrack = IsFlv(Profile()) || recordQuality == "Stream";
	const int64_t tracks = config_get_int(Profile(), "SimpleOutput", "RecTracks");
	// Both outputs get their encoders although one is about to start: when the other starts later,
	// the check at the top returns early and this loop is not reached.
	for (vyn_output_t *output : {recordOutput.Get(), replayOutput.Get()}) {
		if (!output)
			continue;
		vyn_output_set_video_encoder(output, recordVideoEncoder);
		if (singleTrack) {
			vyn_output_set_audio_encoder(output, recordAudioEncoder, 0);
			continue;
		}
		// Output slots are filled without gaps: a mask of 5 puts track encoders 0 and 2 in slots 0
		// and 1.
		size_t index = 0;
		for (size_t i = 0; i < recordTrackEncoders.size(); i++)
			if (tracks & (int64_t(1) << i))
				vyn_output_set_audio_encoder(output, recordTrackEncoders[i], index++);
	}
}

void SimpleOutput::ConfigureRecording(bool replayBuffer)
{
	config_t *profile = Profile();
	const char *folder = Text(profile, "SimpleOutput", "FilePath");
	const std::string format = Text(profile, "SimpleOutput", "RecFormat2");
	const char *muxerCustom = config_get_string(profile, "SimpleOutput", "MuxerCustom");
	const bool noSpace = config_get_bool(profile, "SimpleOutput", "FileNameWithoutSpace");
	const char *filenameFormat = Text(profile, "Output", "FilenameFormatting");
	const bool overwrite = config_get_bool(profile, "Output", "OverwriteIfExists");
	const bool fragmented = format.rfind("fragmented", 0) == 0;

	VYNData settings = Adopt(vyn_data_create());
	if (replayBuffer) {
		const std::string name =
		    BuildFilenameFormat(filenameFormat, config_get_string(profile, "SimpleOutput", "RecRBPrefix"),
					config_get_string(profile, "SimpleOutput", "RecRBSuffix"));
		vyn_data_set_string(settings, "directory", folder);
		vyn_data_set_string(settings, "format", name.c_str());
		vyn_data_set_string(settings, "extension", ContainerFileExtension(format.c_str()).c_str());
		vyn_data_set_bool(settings, "allow_spaces", !noSpace);
		vyn_data_set_int(settings, "max_time_sec", config_get_int(profile, "SimpleOutput", "RecRBTime"));
		vyn_data_set_int(settings, "max_size_mb",
				 ownRecordingEncoders ? config_get_int(profile, "SimpleOutput", "RecRBSize") : 0);
	} else {
		std::string container = losslessOutput ? "avi" : format;
		// Only plain "mp4" is swapped for mkv; a fragmented format keeps its own container.
		if (!losslessOutput && container == "mp4" && config_get_bool(profile, "Video", "AutoRemux"))
			container = "mkv";
		const std::string name = BuildFilenameFormat(filenameFormat, nullptr, nullptr);
		const std::string path =
		    MakeOutputFilePath(folder, container.c_str(), noSpace, overwrite, name.c_str());
		SetLastRecordingPath(path);
		// The two recording output types read their destination from different keys.
		vyn_data_set_string(settings, losslessOutput ? "url" : "path", path.c_str());
		// With no audio encoders to pick the tracks, the mask goes to the output's mixers
		// directly.
		if (losslessOutput)
			vyn_output_set_mixers(recordOutput,
					      size_t(config_get_int(profile, "SimpleOutput", "RecTracks")));
	}

	std::string muxer = muxerCustom ? muxerCustom : "";
	if (!losslessOutput && fragmented) {
		// A custom movflags entry wins over the fragmenting flags. Other custom settings are kept
		// and follow them, separated by a space.
		if (muxer.find("movflags") != std::string::npos) {
			blog(LOG_WARNING,
			     "User enabled fragmented recording, but custom muxer settings contained movflags.");
		} else {
			muxer = "movflags=frag_keyframe+empty_moov+delay_moov" + (muxer.empty() ? "" : " " + muxer);
		}
	}
	vyn_data_set_string(settings, "muxer_settings", muxer.c_str());

	vyn_output_update(replayBuffer ? replayOutput.Get() : recordOutput.Get(), settings);
}

bool SimpleOutput::StartRecording()
{
	if (!AudioEncodersReady(nullptr, "Output.StartRecordingFailed"))
		return false;
	PrepareRecording();
	ConfigureRecording(false);
	if (vyn_output_start(recordOutput))
		return true;
	ShowStartFailure("Output.StartRecordingFailed", recordOutput);
	return false;
}

// Expects replayOutput to exist, which the constructor makes only when RecRB is on and the
// recording is not lossless. It can start beside a running recording and then uses the encoders
// attached earlier.
bool SimpleOutput::StartReplayBuffer()
{
	if (!AudioEncodersReady(nullptr, "Output.StartReplayFailed"))
		return false;
	PrepareRecording();
	ConfigureRecording(true);
	if (vyn_output_start(replayOutput))
		return true;
	ShowStartFailure("Output.StartReplayFailed", replayOutput, false);
	return false;
}
