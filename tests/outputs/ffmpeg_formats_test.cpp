/*
 * Compares the program's view of containers and encoders with what the linked FFmpeg reports.
 * Fixed tables cover the program's own container rules, while lists of muxers and encoders are
 * counted again through FFmpeg's iterators, since their contents depend on the build. Several
 * tests start from the mp4 entry of the muxer list and change a copy of it to reach cases that a
 * real format does not offer.
 */
#include "outputs/ffmpeg-formats.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QMetaType>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Returns a copy, because the list is a temporary. An unknown name gives an empty entry whose name
// is null, which callers can test for.
FFmpegFormat FindFormat(const char *name)
{
	for (const FFmpegFormat &format : GetMuxerFormats())
		if (std::strcmp(format.name, name) == 0)
			return format;
	return {};
}

} // namespace

TEST(FFmpegFormats, ContainerTableDecidesForTheEnginesOwnCodecs)
{
	// mkv accepts even a codec name nobody knows, while the other containers have fixed lists.
	// Container names are compared with their case, so "MP4" matches nothing.
	struct Case {
		const char *container;
		const char *codec;
		bool fits;
	} cases[] = {
	    {"mkv", "h264", true},
	    {"mkv", "anything", true},
	    {"avi", "h264", false},
	    {"flv", "hevc", false},
	    {"flv", "aac", true},
	    {"mov", "pcm_s24le", true},
	    {"mp4", "prores", false},
	    {"fragmented_mp4", "av1", true},
	    {"fragmented_mov", "prores", true},
	    {"mpegts", "opus", true},
	    {"hls", "opus", false},
	    {"MP4", "h264", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ContainerSupportsCodec(c.container, c.codec), c.fits) << c.container << " " << c.codec;

	EXPECT_TRUE(IsBuiltinCodec("pcm_s16le"));
	EXPECT_TRUE(IsBuiltinCodec("prores"));
	EXPECT_FALSE(IsBuiltinCodec("H264")) << "names are compared with their case";
	EXPECT_FALSE(IsBuiltinCodec(""));
	EXPECT_FALSE(IsBuiltinCodec(nullptr));
	EXPECT_FALSE(IsBuiltinCodec("mp3"));
}

TEST(FFmpegFormats, MuxersAreTheInstalledOnesWithoutDeviceOutputs)
{
	const std::vector<FFmpegFormat> formats = GetMuxerFormats();
	// Counts every muxer of the linked FFmpeg. The program's list may be shorter, because device
	// outputs are left out, but never longer.
	size_t muxers = 0;
	void *cursor = nullptr;
	while (av_muxer_iterate(&cursor))
		muxers++;
	ASSERT_FALSE(formats.empty());
	EXPECT_LE(formats.size(), muxers);

	const FFmpegFormat mp4 = FindFormat("mp4");
	ASSERT_NE(mp4.name, nullptr);
	const AVOutputFormat *real = av_guess_format("mp4", nullptr, nullptr);
	ASSERT_NE(real, nullptr);
	EXPECT_STREQ(mp4.long_name, real->long_name);
	EXPECT_STREQ(mp4.extensions, real->extensions);
	EXPECT_EQ(mp4.video_codec, int32_t(real->video_codec));
	EXPECT_EQ(mp4.audio_codec, int32_t(real->audio_codec));
	// Compares the pointers: the entry refers to FFmpeg's own tag table and not to a copy of it.
	EXPECT_EQ(mp4.codec_tags, real->codec_tag);
	EXPECT_NE(FindFormat("matroska").name, nullptr);

	for (const FFmpegFormat &format : formats) {
		const AVOutputFormat *muxer = av_guess_format(format.name, nullptr, nullptr);
		// A muxer without a private class has no category to look at, so it is passed over.
		if (muxer && muxer->priv_class) {
			EXPECT_FALSE(IsDeviceOutputCategory(muxer->priv_class->category)) << format.name;
		}
	}

	// Only the three device-output categories are dropped; a bit test would catch others too.
	struct Category {
		// The value must be compared whole. 40 | 16 is 56 and contains all the bits of 40,
		// FFmpeg's video output category, and 8 is one of those bits, yet neither is a device
		// output.
		int value;
		bool device;
	} categories[] = {{AV_CLASS_CATEGORY_DEVICE_VIDEO_OUTPUT, true},
			  {AV_CLASS_CATEGORY_DEVICE_AUDIO_OUTPUT, true},
			  {AV_CLASS_CATEGORY_DEVICE_OUTPUT, true},
			  {AV_CLASS_CATEGORY_DEVICE_VIDEO_INPUT, false},
			  {AV_CLASS_CATEGORY_DEVICE_AUDIO_INPUT, false},
			  {AV_CLASS_CATEGORY_DEVICE_INPUT, false},
			  {AV_CLASS_CATEGORY_MUXER, false},
			  {AV_CLASS_CATEGORY_NA, false},
			  {40 | 16, false},
			  {8, false}};
	for (const Category &c : categories)
		EXPECT_EQ(IsDeviceOutputCategory(c.value), c.device) << c.value;

	// Finding a type by its name works only if it was registered with Qt's meta-type system.
	EXPECT_TRUE(QMetaType::fromName("FFmpegFormat").isValid());
	EXPECT_TRUE(QMetaType::fromName("FFmpegCodec").isValid());
}

TEST(FFmpegFormats, EncodersFollowTheFormatsCodecTags)
{
	const FFmpegFormat mp4 = FindFormat("mp4");
	ASSERT_NE(mp4.codec_tags, nullptr);
	// With false, only encoders whose codec has a tag in the format's table are listed; with true,
	// all encoders are.
	const std::vector<FFmpegCodec> fitting = GetFormatEncoders(mp4, false);
	const std::vector<FFmpegCodec> all = GetFormatEncoders(mp4, true);
	ASSERT_FALSE(fitting.empty());
	EXPECT_LT(fitting.size(), all.size());

	bool aac = false;
	for (const FFmpegCodec &codec : fitting) {
		// FFmpeg returns 0 for a codec that the table does not hold.
		EXPECT_NE(av_codec_get_tag(mp4.codec_tags, AVCodecID(codec.id)), 0u) << codec.name;
		aac = aac || (std::strcmp(codec.name, "aac") == 0 && codec.type == FFmpegCodecType::AUDIO);
	}
	EXPECT_TRUE(aac);

	size_t encoders = 0;
	bool sawSubtitle = false;
	void *cursor = nullptr;
	// The iterator yields decoders as well, so they are skipped to get the number that the full
	// list must reach.
	while (const AVCodec *codec = av_codec_iterate(&cursor)) {
		if (!av_codec_is_encoder(codec))
			continue;
		encoders++;
		sawSubtitle = sawSubtitle || codec->type == AVMEDIA_TYPE_SUBTITLE;
	}
	EXPECT_EQ(all.size(), encoders);
	// Whether there are subtitle encoders depends on the FFmpeg build, so the check runs only if
	// one was seen.
	if (sawSubtitle) {
		bool unknown = false;
		for (const FFmpegCodec &codec : all)
			unknown = unknown || codec.type == FFmpegCodecType::UNKNOWN;
		EXPECT_TRUE(unknown) << "subtitle encoders are of unknown type";
	}

	// Without a tag table no encoder can be shown to fit, so the strict list is empty, while the
	// full list does not depend on the table.
	FFmpegFormat untagged = mp4;
	untagged.codec_tags = nullptr;
	EXPECT_TRUE(GetFormatEncoders(untagged, false).empty());
	EXPECT_EQ(GetFormatEncoders(untagged, true).size(), encoders);
}

TEST(FFmpegFormats, DefaultEncoderOfAFormat)
{
	const FFmpegFormat mp4 = FindFormat("mp4");
	const FFmpegCodec audio = GetDefaultFormatEncoder(mp4, FFmpegCodecType::AUDIO);
	EXPECT_EQ(audio.id, mp4.audio_codec);
	EXPECT_EQ(audio.type, FFmpegCodecType::AUDIO);
	// The expected name is asked from FFmpeg, since the encoder it prefers for a codec can differ
	// between builds.
	const AVCodec *expected = avcodec_find_encoder(AVCodecID(mp4.audio_codec));
	ASSERT_NE(expected, nullptr);
	EXPECT_STREQ(audio.name, expected->name);
	EXPECT_STREQ(audio.long_name, expected->long_name);

	// A format has no default for this type, so the result is an empty codec: null name and id 0.
	const FFmpegCodec none = GetDefaultFormatEncoder(mp4, FFmpegCodecType::UNKNOWN);
	EXPECT_EQ(none.name, nullptr);
	EXPECT_EQ(none.id, 0);

	FFmpegFormat audioOnly = mp4;
	// 0 is FFmpeg's id for no codec, so there is no default to look up.
	audioOnly.video_codec = 0;
	EXPECT_EQ(GetDefaultFormatEncoder(audioOnly, FFmpegCodecType::VIDEO).name, nullptr);

	// A default codec FFmpeg can only decode is named after the format itself.
	ASSERT_EQ(avcodec_find_encoder(AV_CODEC_ID_VP6), nullptr);
	FFmpegFormat decodeOnly = mp4;
	decodeOnly.video_codec = AV_CODEC_ID_VP6;
	const FFmpegCodec fallback = GetDefaultFormatEncoder(decodeOnly, FFmpegCodecType::VIDEO);
	// The id stays that of VP6 and only the name is borrowed from the format; the missing long
	// name tells this case from a real encoder.
	EXPECT_STREQ(fallback.name, "mp4");
	EXPECT_EQ(fallback.long_name, nullptr);
	EXPECT_EQ(fallback.id, int32_t(AV_CODEC_ID_VP6));
	EXPECT_EQ(fallback.type, FFmpegCodecType::VIDEO);
}

TEST(FFmpegFormats, CodecInContainerIsFFmpegsAnswer)
{
	// Unknown names and null on either side give a plain false, so callers need not check them
	// first.
	struct Case {
		const char *codec;
		const char *format;
		bool fits;
	} cases[] = {
	    {"h264", "mp4", true},           {"aac", "mp4", true},
	    {"h264", "matroska", true},      {"h264", "wav", false},
	    {"no_such_codec", "mp4", false}, {"h264", "no_such_format", false},
	    {nullptr, "mp4", false},         {"h264", nullptr, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(IsCodecCompatibleWithFormat(c.codec, c.format), c.fits)
		    << (c.codec ? c.codec : "(null)") << " in " << (c.format ? c.format : "(null)");
}
