/*
 * Wires the recording and the replay buffer to their encoders and settings and starts them. The
 * constructor settles once whether recording goes through a custom FFmpeg output or the standard
 * muxer; ConnectEncoders follows that flag into one of two setup routines. Both start methods
 * refresh the encoders first, then send the file naming settings to their output and start it. The
 * profile is read again on each start, so a changed folder or file name format applies to the next
 * recording.
 */
#include "outputs/advanced-output.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/profile-numbers.hpp"
#include "shell/output-file-naming.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn.h>

#include <cstdio>
#include <cstring>
#include <string>

// The advanced output mode's recording and replay buffer.

namespace {

// A missing value becomes an empty string, so callers can dereference it or build a std::string
// from it without a null check.
const char *Text(config_t *config, const char *section, const char *name)
{
	const char *value = config_get_string(config, section, name);
	return value ? value : "";
}

// "WIDTHxHEIGHT" when rescaling is on; 0 x 0 (no scaling) otherwise.
void ScaledSize(config_t *profile, const char *enabledKey, const char *sizeKey, unsigned int &cx, unsigned int &cy)
{
	const char *text = Text(profile, "AdvOut", sizeKey);
	cx = cy = 0;
	// sscanf may fill cx before it fails: "1280" sets cx to 1280 but yields one match, so both are
	// reset unless two numbers were read.
	if (!config_get_bool(profile, "AdvOut", enabledKey) || !*text || sscanf(text, "%ux%u", &cx, &cy) != 2)
		cx = cy = 0;
}

} // namespace

void AdvancedOutput::ConnectEncoders()
{
	vyn_encoder_set_video(streamVideoEncoder, vyn_get_video());
	// Null in FFmpeg mode and when the recording shares the stream's video encoder.
	if (recordVideoEncoder)
		vyn_encoder_set_video(recordVideoEncoder, vyn_get_video());
	for (VYNEncoder &track : recordTrackEncoders)
		vyn_encoder_set_audio(track, vyn_get_audio());
	vyn_encoder_set_audio(streamAudioEncoder, vyn_get_audio());
	vyn_encoder_set_audio(archiveAudioEncoder, vyn_get_audio());

	// A recording that shares the stream's video encoder also gets the scaled size set here.
	PrepareStreamEncoders();
	if (ffmpegRecordingOutput)
		SetupFFmpegRecording();
	else
		SetupStandardRecording();
}

// The output receives raw video and audio plus encoder names and options, so none of this class's
// encoder objects take part.
void AdvancedOutput::SetupFFmpegRecording()
{
	config_t *profile = Profile();
	VYNData settings = Adopt(vyn_data_create());
	// With ffmpegToFile set, StartRecording later replaces this url with the path of the file.
	vyn_data_set_string(settings, "url", Text(profile, "AdvOut", "FFURL"));
	vyn_data_set_string(settings, "format_name", Text(profile, "AdvOut", "FFFormat"));
	vyn_data_set_string(settings, "format_mime_type", Text(profile, "AdvOut", "FFFormatMimeType"));
	vyn_data_set_string(settings, "muxer_settings", Text(profile, "AdvOut", "FFMCustom"));
	vyn_data_set_int(settings, "gop_size", config_get_int(profile, "AdvOut", "FFVGOPSize"));
	vyn_data_set_int(settings, "video_bitrate",
			 ProfileNumber(profile, "AdvOut", "FFVBitrate", 0, 1000000000, 2500));
	vyn_data_set_string(settings, "video_encoder", Text(profile, "AdvOut", "FFVEncoder"));
	vyn_data_set_int(settings, "video_encoder_id", config_get_int(profile, "AdvOut", "FFVEncoderId"));
	vyn_data_set_string(settings, "video_settings", Text(profile, "AdvOut", "FFVCustom"));
	vyn_data_set_int(settings, "audio_bitrate", ProfileNumber(profile, "AdvOut", "FFABitrate", 32, 4096, 128));
	vyn_data_set_string(settings, "audio_encoder", Text(profile, "AdvOut", "FFAEncoder"));
	vyn_data_set_int(settings, "audio_encoder_id", config_get_int(profile, "AdvOut", "FFAEncoderId"));
	vyn_data_set_string(settings, "audio_settings", Text(profile, "AdvOut", "FFACustom"));

	int cx = 0, cy = 0;
	// Both numbers must parse and differ from zero; "1920x0" leaves the scale keys out altogether.
	if (config_get_bool(profile, "AdvOut", "FFRescale") &&
	    sscanf(Text(profile, "AdvOut", "FFRescaleRes"), "%dx%d", &cx, &cy) == 2 && cx != 0 && cy != 0) {
		vyn_data_set_int(settings, "scale_width", cx);
		vyn_data_set_int(settings, "scale_height", cy);
	}

	vyn_output_set_mixers(recordOutput, size_t(config_get_int(profile, "AdvOut", "FFAudioMixes")));
	vyn_output_set_media(recordOutput, vyn_get_video(), vyn_get_audio());
	vyn_output_update(recordOutput, settings);
}

// Recording and replay buffer get the same video encoder, the same track encoders and the same
// muxer settings.
void AdvancedOutput::SetupStandardRecording()
{
	config_t *profile = Profile();
	const char *path = Text(profile, "AdvOut", "RecFilePath");
	const char *muxerCustom = Text(profile, "AdvOut", "RecMuxerCustom");
	const std::string format = Text(profile, "AdvOut", "RecFormat2");
	const bool flv = format == "flv";
	// FLVTrack is a single track number, while RecTracks is a bit mask: 5 has bits 0 and 2 set and
	// so selects tracks 1 and 3.
	int64_t tracks = config_get_int(profile, "AdvOut", flv ? "FLVTrack" : "RecTracks");
	if (tracks == 0)
		tracks = config_get_int(profile, "AdvOut", "TrackIndex");

	vyn_encoder_t *video = streamVideoEncoder;
	// With a shared encoder recordVideoEncoder is null and the stream's scale applies, so the
	// recording's own rescale setting is read only in this branch.
	if (!sharedVideoEncoder) {
		unsigned int cx, cy;
		ScaledSize(profile, "RecRescale", "RecRescaleRes", cx, cy);
		vyn_encoder_set_scaled_size(recordVideoEncoder, cx, cy);
		video = recordVideoEncoder;
	}

	// replayOutput is null unless the replay buffer was enabled when the handler was constructed.
	for (vyn_output_t *output : {recordOutput.Get(), replayOutput.Get()}) {
		if (!output)
			continue;
		vyn_output_set_video_encoder(output, video);
		if (flv) {
			// For FLV one track goes into audio slot 0: FLVTrack 3 gives index 2, hence
			// recordTrackEncoders[2].
			const int index = AdvancedTrackIndex(tracks);
			if (index >= 0)
				vyn_output_set_audio_encoder(output, recordTrackEncoders[size_t(index)], 0);
			else if (tracks != 0)
				blog(LOG_WARNING, "Recording track %lld is not one of the six audio tracks",
				     (long long)tracks);
			continue;
		}
		// Slots are filled without gaps whatever the track numbers: mask 41 (bits 0, 3 and 5) puts
		// tracks 1, 4 and 6 into slots 0, 1 and 2.
		size_t next = 0;
		for (size_t i = 0; i < recordTrackEncoders.size(); i++)
			if (tracks & (int64_t(1) << i))
				vyn_output_set_audio_encoder(output, recordTrackEncoders[i], next++);
	}

	std::string muxer = muxerCustom;
	// A prefix test, so "fragmented_mp4" matches as well. Custom movflags win over the built-in
	// ones, as the option is not to be given twice.
	if (format.rfind("fragmented", 0) == 0) {
		if (muxer.find("movflags") != std::string::npos) {
			blog(LOG_WARNING,
			     "User enabled fragmented recording, but custom muxer settings contained movflags.");
		} else {
			// These flags write the file in fragments, so that a recording cut short stays largely
			// playable. Custom text "a=1" is appended after a space.
			muxer = "movflags=frag_keyframe+empty_moov+delay_moov" + (muxer.empty() ? "" : " " + muxer);
		}
	}

	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "muxer_settings", muxer.c_str());
	// Only the folder so far; StartRecording overwrites it with the full file path.
	vyn_data_set_string(settings, "path", path);
	vyn_output_update(recordOutput, settings);
	if (replayOutput)
		vyn_output_update(replayOutput, settings);
}

bool AdvancedOutput::StartRecording()
{
	RefreshRecordingEncoders();

	config_t *profile = Profile();
	const bool standard = !ffmpegRecordingOutput;
	// An FFmpeg output that goes to a URL skips the naming and keeps the url from
	// SetupFFmpegRecording.
	if (standard || ffmpegToFile) {
		const char *folder = Text(profile, "AdvOut", standard ? "RecFilePath" : "FFFilePath");
		const std::string format = Text(profile, "AdvOut", standard ? "RecFormat2" : "FFExtension");
		const bool noSpace =
		    config_get_bool(profile, "AdvOut", standard ? "RecFileNameWithoutSpace" : "FFFileNameWithoutSpace");
		const char *filenameFormat = Text(profile, "Output", "FilenameFormatting");
		const bool overwrite = config_get_bool(profile, "Output", "OverwriteIfExists");
		const bool split = config_get_bool(profile, "AdvOut", "RecSplitFile");

		// The container may differ from the chosen format: with AutoRemux on, a standard mp4
		// recording gets its path built for mkv.
		std::string container = format;
		if (standard && container == "mp4" && config_get_bool(profile, "Video", "AutoRemux"))
			container = "mkv";
		const std::string name = BuildFilenameFormat(filenameFormat, nullptr, nullptr);
		const std::string path =
		    MakeOutputFilePath(folder, container.c_str(), noSpace, overwrite, name.c_str());
		SetLastRecordingPath(path);

		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, standard ? "path" : "url", path.c_str());

		if (split) {
			const char *splitType = Text(profile, "AdvOut", "RecSplitFileType");
			// Only the limit named by the split type is nonzero. Type "Time" with 15 minutes gives
			// max_time_sec 900 and max_size_mb 0.
			const int64_t splitTime = astrcmpi(splitType, "Time") == 0
						      ? config_get_int(profile, "AdvOut", "RecSplitFileTime")
						      : 0;
			const int64_t splitSize = astrcmpi(splitType, "Size") == 0
						      ? config_get_int(profile, "AdvOut", "RecSplitFileSize")
						      : 0;
			vyn_data_set_string(settings, "directory", folder);
			// This is the unexpanded file name format, not the finished name built above.
			vyn_data_set_string(settings, "format", filenameFormat);
			vyn_data_set_string(settings, "extension", ContainerFileExtension(format.c_str()).c_str());
			vyn_data_set_bool(settings, "allow_spaces", !noSpace);
			vyn_data_set_bool(settings, "allow_overwrite", overwrite);
			vyn_data_set_bool(settings, "split_file", true);
			vyn_data_set_int(settings, "max_time_sec", splitTime * 60);
			vyn_data_set_int(settings, "max_size_mb", splitSize);
		}
		vyn_output_update(recordOutput, settings);
	}

	if (vyn_output_start(recordOutput))
		return true;
	ShowStartFailure("Output.StartRecordingFailed", recordOutput);
	return false;
}

bool AdvancedOutput::StartReplayBuffer()
{
	// Without a replay output this returns false and shows no failure message.
	if (!replayOutput)
		return false;
	RefreshRecordingEncoders();

	config_t *profile = Profile();
	const bool toFile = ffmpegToFile;
	const char *folder = Text(profile, "AdvOut", toFile ? "FFFilePath" : "RecFilePath");
	const char *format = Text(profile, "AdvOut", toFile ? "FFExtension" : "RecFormat2");
	const bool noSpace =
	    config_get_bool(profile, "AdvOut", toFile ? "FFFileNameWithoutSpace" : "RecFileNameWithoutSpace");
	const std::string name = BuildFilenameFormat(Text(profile, "Output", "FilenameFormatting"),
						     config_get_string(profile, "SimpleOutput", "RecRBPrefix"),
						     config_get_string(profile, "SimpleOutput", "RecRBSuffix"));

	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "directory", folder);
	vyn_data_set_string(settings, "format", name.c_str());
	vyn_data_set_string(settings, "extension", ContainerFileExtension(format).c_str());
	vyn_data_set_bool(settings, "allow_spaces", !noSpace);
	vyn_data_set_int(settings, "max_time_sec", config_get_int(profile, "AdvOut", "RecRBTime"));
	// With CBR, VBR or ABR the length in seconds already bounds the size, so no size is passed. In
	// other modes the data rate can vary widely, and RecRBSize is passed too.
	vyn_data_set_int(settings, "max_size_mb",
			 bitrateRateControl ? 0 : config_get_int(profile, "AdvOut", "RecRBSize"));
	vyn_output_update(replayOutput, settings);

	if (vyn_output_start(replayOutput))
		return true;
	ShowStartFailure("Output.StartReplayFailed", replayOutput);
	return false;
}
