#include "outputs/ffmpeg-formats.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

using CodecSet = std::unordered_set<std::string>;

const CodecSet builtin_codecs = {"h264", "hevc", "av1",       "prores",    "aac",      "opus",
				 "alac", "flac", "pcm_s16le", "pcm_s24le", "pcm_f32le"};

const CodecSet kMp4Codecs = {"h264", "hevc", "av1", "aac", "opus", "alac", "flac"};
const CodecSet kMovCodecs = {"h264", "hevc", "prores", "aac", "alac", "pcm_s16le", "pcm_s24le", "pcm_f32le"};

const std::unordered_map<std::string, CodecSet> codec_compat = {
    {"flv", {"h264", "aac"}},         {"mpegts", {"h264", "hevc", "aac", "opus"}},
    {"hls", {"h264", "hevc", "aac"}}, {"mp4", kMp4Codecs},
    {"fragmented_mp4", kMp4Codecs},   {"mov", kMovCodecs},
    {"fragmented_mov", kMovCodecs},   {"mkv", {}},
};

// Combo-box items carry the records.
[[maybe_unused]] const bool metaTypesRegistered =
    (qRegisterMetaType<FFmpegFormat>("FFmpegFormat"), qRegisterMetaType<FFmpegCodec>("FFmpegCodec"), true);

FFmpegCodecType CodecType(AVMediaType type)
{
	switch (type) {
	case AVMEDIA_TYPE_VIDEO:
		return FFmpegCodecType::VIDEO;
	case AVMEDIA_TYPE_AUDIO:
		return FFmpegCodecType::AUDIO;
	default:
		return FFmpegCodecType::UNKNOWN;
	}
}

FFmpegCodec CodecOf(const AVCodec *codec)
{
	return {codec->name, codec->long_name, int32_t(codec->id), CodecType(codec->type)};
}

} // namespace

bool IsDeviceOutputCategory(int category)
{
	return category == AV_CLASS_CATEGORY_DEVICE_VIDEO_OUTPUT || category == AV_CLASS_CATEGORY_DEVICE_AUDIO_OUTPUT ||
	       category == AV_CLASS_CATEGORY_DEVICE_OUTPUT;
}

std::vector<FFmpegFormat> GetMuxerFormats()
{
	std::vector<FFmpegFormat> formats;
	void *cursor = nullptr;
	while (const AVOutputFormat *muxer = av_muxer_iterate(&cursor)) {
		if (muxer->priv_class && IsDeviceOutputCategory(muxer->priv_class->category))
			continue;
		formats.push_back({muxer->name, muxer->long_name, muxer->mime_type, muxer->extensions,
				   int32_t(muxer->audio_codec), int32_t(muxer->video_codec), muxer->codec_tag});
	}
	return formats;
}

std::vector<FFmpegCodec> GetFormatEncoders(const FFmpegFormat &format, bool ignore_compatibility)
{
	std::vector<FFmpegCodec> codecs;
	void *cursor = nullptr;
	while (const AVCodec *codec = av_codec_iterate(&cursor)) {
		if (!av_codec_is_encoder(codec))
			continue;
		// Without tag tables FFmpeg cannot vouch for any codec in the format.
		if (!ignore_compatibility &&
		    (!format.codec_tags || av_codec_get_tag(format.codec_tags, codec->id) == 0))
			continue;
		codecs.push_back(CodecOf(codec));
	}
	return codecs;
}

FFmpegCodec GetDefaultFormatEncoder(const FFmpegFormat &format, FFmpegCodecType type)
{
	int32_t id = 0;
	if (type == FFmpegCodecType::VIDEO)
		id = format.video_codec;
	else if (type == FFmpegCodecType::AUDIO)
		id = format.audio_codec;
	if (id == 0)
		return {};
	if (const AVCodec *codec = avcodec_find_encoder(AVCodecID(id)))
		return CodecOf(codec);
	return {format.name, nullptr, id, type};
}

bool IsCodecCompatibleWithFormat(const char *codec, const char *format)
{
	if (!codec || !format)
		return false;
	const AVOutputFormat *muxer = av_guess_format(format, nullptr, nullptr);
	const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(codec);
	if (!muxer || !descriptor)
		return false;
	return avformat_query_codec(muxer, descriptor->id, FF_COMPLIANCE_NORMAL) == 1;
}

bool IsBuiltinCodec(const char *codec)
{
	return codec && builtin_codecs.count(codec) != 0;
}

bool ContainerSupportsCodec(const std::string &container, const std::string &codec)
{
	auto row = codec_compat.find(container);
	if (row == codec_compat.end())
		return false;
	return row->second.empty() || row->second.count(codec) != 0;
}
