/*
 * Turns the engine's lists of muxers and encoders into FFmpegFormat and FFmpegCodec records and
 * answers which codec fits which container. There are two sources for that answer: FFmpeg's tag
 * tables, asked through the vyn_media calls, and the fixed tables below for the engine's own
 * encoders. The records only borrow their texts.
 */
#include "outputs/ffmpeg-formats.hpp"

#include "vyn-media-formats.h"

// Only the device categories' values: FFmpeg itself is the engine's to load.
extern "C" {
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

// An empty set means that any codec fits, as for mkv; a container without a row accepts none.
const std::unordered_map<std::string, CodecSet> codec_compat = {
    {"flv", {"h264", "aac"}},         {"mpegts", {"h264", "hevc", "aac", "opus"}},
    {"hls", {"h264", "hevc", "aac"}}, {"mp4", kMp4Codecs},
    {"fragmented_mp4", kMp4Codecs},   {"mov", kMovCodecs},
    {"fragmented_mov", kMovCodecs},   {"mkv", {}},
};

// Combo-box items carry the records.
[[maybe_unused]] const bool metaTypesRegistered =
    (qRegisterMetaType<FFmpegFormat>("FFmpegFormat"), qRegisterMetaType<FFmpegCodec>("FFmpegCodec"), true);

FFmpegCodecType CodecType(vyn_media_codec_type type)
{
	switch (type) {
	case VYN_MEDIA_CODEC_VIDEO:
		return FFmpegCodecType::VIDEO;
	case VYN_MEDIA_CODEC_AUDIO:
		return FFmpegCodecType::AUDIO;
	default:
		return FFmpegCodecType::UNKNOWN;
	}
}

// Copies the pointers, not the texts, so the records stay cheap to copy.
FFmpegCodec CodecOf(const vyn_media_codec &codec)
{
	return {codec.name, codec.long_name, codec.id, CodecType(codec.type)};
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
	vyn_media_muxer muxer{};
	// The index rises until the engine returns false; the one muxer variable is refilled on each
	// turn.
	for (size_t i = 0; vyn_enum_media_muxers(i, &muxer); i++)
		formats.push_back({muxer.name, muxer.long_name, muxer.mime_type, muxer.extensions, muxer.audio_codec,
				   muxer.video_codec, static_cast<const AVCodecTag *const *>(muxer.codec_tags)});
	return formats;
}

std::vector<FFmpegCodec> GetFormatEncoders(const FFmpegFormat &format, bool ignore_compatibility)
{
	std::vector<FFmpegCodec> codecs;
	vyn_media_codec codec{};
	for (size_t i = 0; vyn_enum_media_encoders(i, &codec); i++) {
		// Without tag tables FFmpeg cannot vouch for any codec in the format.
		if (!ignore_compatibility &&
		    (!format.codec_tags || !vyn_media_codec_tagged(format.codec_tags, codec.id)))
			continue;
		codecs.push_back(CodecOf(codec));
	}
	return codecs;
}

// Has three outcomes. A format without a default of this type, or an UNKNOWN type, gives the empty
// record. A known encoder gives its full record. An id without an encoder gives a record with the
// format's name, no long name and the id, so the default can still be shown.
FFmpegCodec GetDefaultFormatEncoder(const FFmpegFormat &format, FFmpegCodecType type)
{
	int32_t id = 0;
	if (type == FFmpegCodecType::VIDEO)
		id = format.video_codec;
	else if (type == FFmpegCodecType::AUDIO)
		id = format.audio_codec;
	if (id == 0)
		return {};
	vyn_media_codec codec{};
	if (vyn_media_find_encoder(id, &codec))
		return CodecOf(codec);
	return {format.name, nullptr, id, type};
}

bool IsCodecCompatibleWithFormat(const char *codec, const char *format)
{
	return codec && format && vyn_media_muxer_stores(format, codec);
}

bool IsBuiltinCodec(const char *codec)
{
	return codec && builtin_codecs.count(codec) != 0;
}

bool ContainerSupportsCodec(const std::string &container, const std::string &codec)
{
	// For example, flv with hevc finds a row without that codec and gives false, while mkv with
	// prores meets the empty set and gives true.
	auto row = codec_compat.find(container);
	if (row == codec_compat.end())
		return false;
	return row->second.empty() || row->second.count(codec) != 0;
}
