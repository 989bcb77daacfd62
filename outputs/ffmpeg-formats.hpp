#pragma once

#include <QMetaType>

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecTag;

// One FFmpeg muxer. The texts point into FFmpeg's static descriptions and are never freed.
struct FFmpegFormat {
	const char *name = nullptr;
	const char *long_name = nullptr;
	const char *mime_type = nullptr;
	const char *extensions = nullptr;
	int32_t audio_codec = 0;
	int32_t video_codec = 0;
	const AVCodecTag *const *codec_tags = nullptr;
};

enum class FFmpegCodecType : int32_t { AUDIO = 0, VIDEO = 1, UNKNOWN = 2 };

// One FFmpeg encoder, or a format's default codec. The empty record (null names, id 0) stands for
// "no encoder".
struct FFmpegCodec {
	const char *name = nullptr;
	const char *long_name = nullptr;
	int32_t id = 0;
	FFmpegCodecType type = FFmpegCodecType::AUDIO;
};

Q_DECLARE_METATYPE(FFmpegFormat)
Q_DECLARE_METATYPE(FFmpegCodec)

// Every muxer FFmpeg can write to a file, in FFmpeg's order; device outputs are left out.
std::vector<FFmpegFormat> GetMuxerFormats();
// Every encoder, in FFmpeg's order; unless ignore_compatibility, only those the format has a
// codec tag for.
std::vector<FFmpegCodec> GetFormatEncoders(const FFmpegFormat &format, bool ignore_compatibility);
FFmpegCodec GetDefaultFormatEncoder(const FFmpegFormat &format, FFmpegCodecType type);
// What FFmpeg answers when asked whether the muxer named format can store the codec.
bool IsCodecCompatibleWithFormat(const char *codec, const char *format);

// Codecs of the engine's own encoders, whose container fit is decided by ContainerSupportsCodec.
bool IsBuiltinCodec(const char *codec);
// Whether a recording container (a recording-format setting) may hold the codec; "mkv" holds any.
bool ContainerSupportsCodec(const std::string &container, const std::string &codec);

// The private-class categories of device outputs, which are not files to record to.
bool IsDeviceOutputCategory(int category);
