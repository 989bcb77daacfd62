// What a file output writes: its settings and encoders turned into a media writer.
#include "media-writer.hpp"
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "vyn-data.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdint>
#include "vyn-encoder.h"
#include "vyn-engine.h"
#include "util/bmem.h"
#include "util/platform.h"

#include <algorithm>

namespace standin {

namespace {

// Fills a MediaWriterConfig from an output's settings and hands it to MediaWriter::open. Sound
// format and file splitting are worked out first, whatever the output type; then one branch takes
// the codecs from the settings, for ffmpeg_output, and the other takes them from the encoder
// objects. The helpers fill parts of the same config, so their order matters where a later step
// overwrites an earlier value, as with the picture size. Strings are copied out of the settings,
// so the config does not depend on them afterwards.
std::string text(vyn_data_t *settings, const char *name)
{
	const char *value = vyn_data_get_string(settings, name);
	return value ? value : "";
}

// The frame rate comes from the engine or the fallback, but an encoder's own size wins over both
// when its width and height are non-zero. With a 1920x1080 output and an encoder set to 1280x720,
// the config gets 1280x720.
void videoSize(MediaWriterConfig &config, vyn_encoder_t *encoder)
{
	vyn_video_info ovi{};
	if (vyn_get_video_info(&ovi) && ovi.fps_num && ovi.fps_den) {
		config.fpsNum = ovi.fps_num;
		config.fpsDen = ovi.fps_den;
		config.width = ovi.output_width;
		config.height = ovi.output_height;
	} else {
		const VideoNameInfo info = currentVideoNameInfo();
		config.fpsNum = info.fpsNum ? info.fpsNum : 30;
		config.fpsDen = info.fpsDen ? info.fpsDen : 1;
		config.width = info.outputWidth;
		config.height = info.outputHeight;
	}
	if (encoder && vyn_encoder_get_width(encoder) && vyn_encoder_get_height(encoder)) {
		config.width = vyn_encoder_get_width(encoder);
		config.height = vyn_encoder_get_height(encoder);
	}
}

// Without audio info the config keeps the sample rate it was constructed with; a channel count of
// zero becomes stereo.
void audioFormat(MediaWriterConfig &config)
{
	vyn_audio_info2 ai{};
	if (vyn_get_audio_info(&ai) && ai.samples_per_sec)
		config.sampleRate = ai.samples_per_sec;
	const size_t channels = audio_output_get_channels(vyn_get_audio());
	config.channels = channels ? uint32_t(channels) : 2;
}

// The next file of a split: a fresh name from the format in the same folder; a file that is
// already there is kept unless overwriting is allowed.
std::string nextSplitPath(const std::string &directory, const std::string &format, const std::string &extension,
			  bool allowSpaces, bool allowOverwrite)
{
	char *name = os_generate_formatted_filename(extension.c_str(), allowSpaces, format.c_str());
	char *inside = os_name_inside_folder(name);
	const std::string file = inside;
	bfree(inside);
	bfree(name);
	const std::string folder = directory.empty() || directory.back() == '/' ? directory : directory + "/";
	std::string path = folder + file;
	if (allowOverwrite || !os_file_exists(path.c_str()))
		return path;
	// The number goes before the last dot: a taken clip.mkv becomes clip (2).mkv, or clip_(2).mkv
	// when spaces are not allowed, then 3 and so on until a free name turns up.
	const size_t dot = file.rfind('.');
	const std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
	const std::string ext = dot == std::string::npos ? "" : file.substr(dot);
	for (int n = 2;; n++) {
		path = folder + stem + (allowSpaces ? " (" : "_(") + std::to_string(n) + ")" + ext;
		if (!os_file_exists(path.c_str()))
			return path;
	}
}

void splitting(MediaWriterConfig &config, vyn_data_t *settings)
{
	if (!vyn_data_get_bool(settings, "split_file"))
		return;
	config.splitTimeSec = std::max<int64_t>(0, vyn_data_get_int(settings, "max_time_sec"));
	// The upper clamp keeps the shift to bytes inside int64_t; 100 becomes 104857600, and a
	// negative value becomes 0.
	const int64_t sizeMb = std::clamp<int64_t>(vyn_data_get_int(settings, "max_size_mb"), 0, INT64_MAX >> 20);
	config.splitSizeBytes = sizeMb << 20;
	// Everything is captured by value, so the callback can run after the settings have changed or
	// gone.
	config.nextPath = [directory = text(settings, "directory"), format = text(settings, "format"),
			   extension = text(settings, "extension"),
			   allowSpaces = vyn_data_get_bool(settings, "allow_spaces"),
			   allowOverwrite = vyn_data_get_bool(settings, "allow_overwrite")] {
		return nextSplitPath(directory, format, extension, allowSpaces, allowOverwrite);
	};
}

} // namespace

// For ffmpeg_output the encoder arguments are ignored and mixers picks the tracks; for the other
// types it is the reverse. Returns null with error set when there is neither video nor audio.
std::unique_ptr<MediaWriter> openFileWriter(const std::string &outputType, vyn_data *settings,
					    vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders,
					    size_t audioCount, size_t mixers,
					    std::function<void(const std::string &)> fileChanged, std::string &error,
					    std::function<void(const AVPacket *)> packetSink)
{
	MediaWriterConfig config;
	config.packetSink = std::move(packetSink);
	audioFormat(config);
	splitting(config, settings);
	config.fileChanged = std::move(fileChanged);
	if (outputType == "ffmpeg_output") {
		// Encodes the raw program itself with the FFmpeg encoders it is told.
		config.path = text(settings, "url");
		config.format = text(settings, "format_name");
		config.muxerSettings = text(settings, "muxer_settings");
		config.videoCodec = text(settings, "video_encoder");
		config.videoCodecId = int(vyn_data_get_int(settings, "video_encoder_id"));
		config.audioCodecId = int(vyn_data_get_int(settings, "audio_encoder_id"));
		config.video = !config.videoCodec.empty() || config.videoCodecId != 0;
		config.videoBitrate = vyn_data_get_int(settings, "video_bitrate");
		// Clamped while still 64 bits wide, so the cast to int cannot wrap.
		config.gopSize = int(std::clamp<int64_t>(vyn_data_get_int(settings, "gop_size"), 0, 100000));
		config.videoOptions = text(settings, "video_settings");
		config.audioOptions = text(settings, "audio_settings");
		videoSize(config, nullptr);
		const int64_t scaleWidth = vyn_data_get_int(settings, "scale_width");
		const int64_t scaleHeight = vyn_data_get_int(settings, "scale_height");
		// Both sides must lie in 1 to 16384, or the pair is ignored and the size from videoSize
		// stays.
		if (scaleWidth > 0 && scaleHeight > 0 && scaleWidth <= 16384 && scaleHeight <= 16384) {
			config.width = uint32_t(scaleWidth);
			config.height = uint32_t(scaleHeight);
		}
		const std::string audioCodec = text(settings, "audio_encoder");
		if (!audioCodec.empty() || config.audioCodecId != 0) {
			const int64_t bitrate = vyn_data_get_int(settings, "audio_bitrate");
			// Each set bit among the lowest six gives one track: mixers 5, binary 101, adds mixers
			// 0 and 2.
			for (size_t i = 0; i < 6; i++)
				if (mixers & (size_t(1) << i))
					config.audio.push_back({audioCodec, bitrate, i});
			// With none of those bits set there is still one track, from mixer 0, because an audio
			// codec was asked for.
			if (config.audio.empty())
				config.audio.push_back({audioCodec, bitrate, 0});
		}
	} else {
		if (outputType == "replay_buffer") {
			// Only the container type matters until a replay is saved.
			std::string extension = text(settings, "extension");
			config.path = "replay." + (extension.empty() ? std::string("mkv") : extension);
			// splitting() reads the same key as a split length; here zero or less becomes one
			// second.
			config.bufferSeconds = std::max<int64_t>(1, vyn_data_get_int(settings, "max_time_sec"));
			config.bufferBytes = vyn_data_get_int(settings, "max_size_mb");
		} else if (outputType == "null_output") {
			// Nothing is written; the muxer only decides the codecs' header flags.
			config.path = "null";
			config.format = "null";
		} else if (sendsStream(outputType)) {
			// The muxer only decides the codecs' header flags; the sender has its own.
			config.path = "stream.flv";
			config.format = "flv";
		} else {
			config.path = text(settings, "path");
		}
		config.muxerSettings = text(settings, "muxer_settings");
		config.video = videoEncoder != nullptr;
		if (videoEncoder) {
			const char *codec = vyn_encoder_get_codec(videoEncoder);
			config.videoCodec = codec ? codec : "h264";
			// A build without an H.264 encoder still streams, in the codec FLV always has.
			if (sendsStream(outputType) && config.videoCodec == "h264" &&
			    !avcodec_find_encoder(AV_CODEC_ID_H264))
				config.videoCodec = "flv";
			// Released below once the values are copied out; text() returns its own strings, so
			// none of them points into these settings.
			vyn_data_t *video = vyn_encoder_get_settings(videoEncoder);
			config.videoBitrate = vyn_data_get_int(video, "bitrate");
			config.rateControl = text(video, "rate_control");
			// cqp counts when the user set it and the mode is CQP: cqp 20 with crf 23 gives 20 in
			// that mode and 23 in the others.
			config.crf = vyn_data_has_user_value(video, "cqp") && config.rateControl == "CQP"
					 ? vyn_data_get_int(video, "cqp")
					 : vyn_data_get_int(video, "crf");
			config.keyintSec = vyn_data_get_int(video, "keyint_sec");
			config.preset = text(video, "preset");
			config.profile = text(video, "profile");
			config.x264opts = text(video, "x264opts");
			const char *id = vyn_encoder_get_id(videoEncoder);
			// A known type that names an FFmpeg encoder replaces the codec chosen above, the FLV
			// fallback included.
			if (auto type = id ? findEncoderType(id) : std::nullopt; type && !type->ffmpegEncoder.empty()) {
				config.videoCodec = type->ffmpegEncoder;
				config.videoOptions = ffmpegEncoderOptions(type->ffmpegEncoder, video);
				const bool quality = config.rateControl == "CRF" || config.rateControl == "CQP";
				// Quality modes of the other encoders take their quality from the options alone.
				if (quality && type->ffmpegEncoder != "libx265")
					config.videoBitrate = 0;
			}
			vyn_data_release(video);
		}
		videoSize(config, videoEncoder);
		for (size_t i = 0; i < audioCount; i++) {
			vyn_encoder_t *encoder = audioEncoders[i];
			// Empty slots are skipped, so tracks close up: encoders in slots 0 and 2 become tracks
			// 0 and 1, while each keeps its own mixer index.
			if (!encoder)
				continue;
			const char *codecName = vyn_encoder_get_codec(encoder);
			std::string codec = codecName ? codecName : "aac";
			const char *audioId = vyn_encoder_get_id(encoder);
			if (auto type = audioId ? findEncoderType(audioId) : std::nullopt;
			    type && !type->ffmpegEncoder.empty())
				codec = type->ffmpegEncoder;
			vyn_data_t *audio = vyn_encoder_get_settings(encoder);
			config.audio.push_back(
			    {codec, vyn_data_get_int(audio, "bitrate"), vyn_encoder_get_mixer_index(encoder)});
			vyn_data_release(audio);
		}
	}
	if (!config.video && config.audio.empty()) {
		error = "The output has no encoders";
		return nullptr;
	}
	return MediaWriter::open(config, error);
}

} // namespace standin
