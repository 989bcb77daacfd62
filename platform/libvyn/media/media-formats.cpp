// What this build of FFmpeg can write: its file muxers and its encoders, listed once.
#include "media-module.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace standin {

namespace {

// Reports what the linked FFmpeg can write. The two lists are built on first use by walking
// FFmpeg's registries and are then shared by reference, while the single lookups ask FFmpeg each
// time. Codec ids pass through as int32_t and are cast back to AVCodecID for those lookups.
vyn_media_codec_type codecType(AVMediaType type)
{
	switch (type) {
	case AVMEDIA_TYPE_VIDEO:
		return VYN_MEDIA_CODEC_VIDEO;
	case AVMEDIA_TYPE_AUDIO:
		return VYN_MEDIA_CODEC_AUDIO;
	default:
		return VYN_MEDIA_CODEC_OTHER;
	}
}

vyn_media_codec codecOf(const AVCodec *codec)
{
	return {codec->name, codec->long_name, int32_t(codec->id), codecType(codec->type)};
}

// A muxer without a private class cannot be told to be a device and so counts as a file muxer.
bool isDeviceOutput(const AVClass *cls)
{
	return cls && (cls->category == AV_CLASS_CATEGORY_DEVICE_VIDEO_OUTPUT ||
		       cls->category == AV_CLASS_CATEGORY_DEVICE_AUDIO_OUTPUT ||
		       cls->category == AV_CLASS_CATEGORY_DEVICE_OUTPUT);
}

} // namespace

const std::vector<vyn_media_muxer> &fileMuxers()
{
	static const std::vector<vyn_media_muxer> all = [] {
		std::vector<vyn_media_muxer> out;
		void *cursor = nullptr;
		while (const AVOutputFormat *muxer = av_muxer_iterate(&cursor)) {
			if (isDeviceOutput(muxer->priv_class))
				continue;
			out.push_back({muxer->name, muxer->long_name, muxer->mime_type, muxer->extensions,
				       int32_t(muxer->audio_codec), int32_t(muxer->video_codec), muxer->codec_tag});
		}
		return out;
	}();
	return all;
}

const std::vector<vyn_media_codec> &allEncoders()
{
	static const std::vector<vyn_media_codec> all = [] {
		std::vector<vyn_media_codec> out;
		void *cursor = nullptr;
		while (const AVCodec *codec = av_codec_iterate(&cursor))
			if (av_codec_is_encoder(codec))
				out.push_back(codecOf(codec));
		return out;
	}();
	return all;
}

// FFmpeg returns tag 0 for a codec that is not in the tables.
bool codecTagged(const void *codecTags, int32_t codecId)
{
	return av_codec_get_tag(static_cast<const AVCodecTag *const *>(codecTags), AVCodecID(codecId)) != 0;
}

// Passing null for codec only asks whether an encoder exists; when none does, *codec is left as it
// was.
bool findEncoder(int32_t codecId, vyn_media_codec *codec)
{
	const AVCodec *found = avcodec_find_encoder(AVCodecID(codecId));
	if (found && codec)
		*codec = codecOf(found);
	return found != nullptr;
}

bool muxerStores(const char *muxer, const char *codec)
{
	const AVOutputFormat *format = av_guess_format(muxer, nullptr, nullptr);
	const AVCodecDescriptor *descriptor = avcodec_descriptor_get_by_name(codec);
	if (!format || !descriptor)
		return false;
	// Only a plain yes counts: FFmpeg answers 0 for no and a negative error when it cannot tell,
	// and both give false here.
	return avformat_query_codec(format, descriptor->id, FF_COMPLIANCE_NORMAL) == 1;
}

} // namespace standin
