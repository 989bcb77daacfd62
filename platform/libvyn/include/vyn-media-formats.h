#pragma once

/* The file formats and encoders of the engine's FFmpeg, for output settings that offer them. The
 * texts point into FFmpeg's static descriptions and stay valid while the program runs. */
#include "util/c99defs.h"

#include <stddef.h>
#include <stdint.h>

VYN_EXTERN_C_BEGIN

struct vyn_media_muxer {
	const char *name;
	const char *long_name;
	const char *mime_type;
	const char *extensions;
	int32_t audio_codec; /* FFmpeg codec ids of the format's defaults; 0: none */
	int32_t video_codec;
	const void *codec_tags; /* the format's codec tag tables; null: it has none */
};

enum vyn_media_codec_type { VYN_MEDIA_CODEC_AUDIO, VYN_MEDIA_CODEC_VIDEO, VYN_MEDIA_CODEC_OTHER };

struct vyn_media_codec {
	const char *name;
	const char *long_name;
	int32_t id;
	enum vyn_media_codec_type type;
};

/* The muxers that write files (device outputs left out), in FFmpeg's order. */
EXPORT bool vyn_enum_media_muxers(size_t idx, struct vyn_media_muxer *muxer);
/* Every encoder, in FFmpeg's order. */
EXPORT bool vyn_enum_media_encoders(size_t idx, struct vyn_media_codec *codec);
/* Whether the tag tables of a muxer have a tag for the codec id. */
EXPORT bool vyn_media_codec_tagged(const void *codec_tags, int32_t codec_id);
/* The default encoder of a codec id; false when this build has none. */
EXPORT bool vyn_media_find_encoder(int32_t codec_id, struct vyn_media_codec *codec);
/* What FFmpeg answers when asked whether the muxer named muxer can store the codec named codec. */
EXPORT bool vyn_media_muxer_stores(const char *muxer, const char *codec);

VYN_EXTERN_C_END
