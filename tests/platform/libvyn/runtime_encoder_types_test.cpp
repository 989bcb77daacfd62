/*
 * Checks which encoder types are registered, which settings their properties show for each rate
 * control, and whether recordings made with them can be read back. The recording test creates a
 * video and an audio encoder, joins them to an output, moves the clocks by hand and then opens the
 * finished file through readBack(). The fixture sets up a 320x180 picture at 30 frames per second
 * and holds the output and encoders. Release() drops them and resets the engine, so SetUp() has to
 * run again before another recording.
 */
#include <harness/eventually.hpp>
#include <standin-control.h>
#include <vyn.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>
#include <vector>

namespace {

// The fields fill up in steps: opened can be true while pictureDecoded stays false, for a file
// whose streams are known but whose video gives no picture.
struct ReadBack {
	bool opened = false;
	std::vector<AVCodecID> codecs;
	double seconds = 0;
	bool pictureDecoded = false;
};

// Opens the file as a player would and decodes its first picture.
ReadBack readBack(const std::string &path)
{
	ReadBack r;
	AVFormatContext *ctx = nullptr;
	if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
		return r;
	if (avformat_find_stream_info(ctx, nullptr) < 0) {
		// The open succeeded, so the context has to be closed here by hand.
		avformat_close_input(&ctx);
		return r;
	}
	r.opened = true;
	r.seconds = ctx->duration > 0 ? double(ctx->duration) / AV_TIME_BASE : 0;
	int videoIndex = -1;
	for (unsigned i = 0; i < ctx->nb_streams; i++) {
		r.codecs.push_back(ctx->streams[i]->codecpar->codec_id);
		if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
			videoIndex = int(i);
	}
	if (videoIndex >= 0) {
		const AVCodecParameters *par = ctx->streams[videoIndex]->codecpar;
		const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
		// Without a decoder for the codec, dec stays null: decoding is skipped, and freeing a null
		// context does nothing.
		AVCodecContext *dec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
		if (dec && avcodec_parameters_to_context(dec, par) >= 0 && avcodec_open2(dec, decoder, nullptr) >= 0) {
			AVPacket *pkt = av_packet_alloc();
			AVFrame *frame = av_frame_alloc();
			// A decoder may need several packets before it gives a picture. Until then receiving
			// fails and the loop reads on, to the end of the file at the latest.
			while (!r.pictureDecoded && av_read_frame(ctx, pkt) >= 0) {
				// Packets of other streams are passed over. A picture counts only at the fixture's
				// output width of 320.
				if (pkt->stream_index == videoIndex && avcodec_send_packet(dec, pkt) >= 0)
					r.pictureDecoded =
					    avcodec_receive_frame(dec, frame) == 0 && frame->width == 320;
				// The packet is reused, so its data is let go after each read, including packets
				// that were not decoded.
				av_packet_unref(pkt);
			}
			av_frame_free(&frame);
			av_packet_free(&pkt);
		}
		avcodec_free_context(&dec);
	}
	avformat_close_input(&ctx);
	return r;
}

struct EncoderTypesTest : ::testing::Test {
	void SetUp() override
	{
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	}
	void TearDown() override { Release(); }
	// Lets go of the output before the encoders it uses. The pointers are cleared because the
	// recording test calls this after each case and TearDown() calls it once more.
	void Release()
	{
		vyn_output_release(out);
		out = nullptr;
		vyn_encoder_release(video);
		video = nullptr;
		vyn_encoder_release(audio);
		audio = nullptr;
		standin_reset();
	}

	// Lasts for the whole test and not just for one case, so the recordings in it need different
	// names.
	QTemporaryDir dir;
	vyn_output_t *out = nullptr;
	vyn_encoder_t *video = nullptr;
	vyn_encoder_t *audio = nullptr;
};

// Walks the properties in their order until the step leaves a null pointer, and keeps the names of
// those now visible.
std::vector<std::string> visibleNames(vyn_properties_t *props)
{
	std::vector<std::string> names;
	for (vyn_property_t *p = vyn_properties_first(props); p; vyn_property_next(&p))
		if (vyn_property_visible(p))
			names.push_back(vyn_property_name(p));
	return names;
}

bool has(const std::vector<std::string> &names, const char *name)
{
	return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST_F(EncoderTypesTest, TheEncodersOfThisBuildAreRegisteredWithTheirCodecs)
{
	const struct {
		const char *id;
		vyn_encoder_type type;
		const char *codec;
	} cases[] = {
	    {"vyn_x265", VYN_ENCODER_VIDEO, "hevc"},
	    {"ffmpeg_svt_av1", VYN_ENCODER_VIDEO, "av1"},
	    {"ffmpeg_aom_av1", VYN_ENCODER_VIDEO, "av1"},
	    {"ffmpeg_flac", VYN_ENCODER_AUDIO, "flac"},
	    {"ffmpeg_alac", VYN_ENCODER_AUDIO, "alac"},
	    {"ffmpeg_pcm_s16le", VYN_ENCODER_AUDIO, "pcm_s16le"},
	    {"ffmpeg_pcm_s24le", VYN_ENCODER_AUDIO, "pcm_s24le"},
	    {"ffmpeg_pcm_f32le", VYN_ENCODER_AUDIO, "pcm_f32le"},
	};
	std::vector<std::string> ids;
	const char *id = nullptr;
	// Indexes run from 0 until the call returns false, which marks the end of the types.
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); i++)
		ids.push_back(id);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.id);
		EXPECT_TRUE(has(ids, c.id));
		EXPECT_EQ(vyn_get_encoder_type(c.id), c.type);
		EXPECT_STREQ(vyn_get_encoder_codec(c.id), c.codec);
		EXPECT_NE(vyn_encoder_get_display_name(c.id), nullptr);
	}
	// Hardware encoders only where their device opens: this machine has none.
	EXPECT_FALSE(has(ids, "ffmpeg_nvenc"));
	// Still there after a reset of the engine.
	standin_reset();
	EXPECT_STREQ(vyn_get_encoder_codec("vyn_x265"), "hevc");
}

TEST_F(EncoderTypesTest, EncoderFieldsFollowTheRateControl)
{
	const struct {
		const char *id;
		const char *rateControl;
		// These name just the properties that matter for the mode. One in neither list is not
		// checked.
		std::vector<const char *> shown, hidden;
	} cases[] = {
	    {"vyn_x264", "CBR", {"bitrate", "keyint_sec", "preset", "profile"}, {"crf"}},
	    {"vyn_x264", "ABR", {"bitrate"}, {"crf"}},
	    {"vyn_x264", "CRF", {"crf", "preset"}, {"bitrate", "use_bufsize"}},
	    {"vyn_x265", "VBR", {"bitrate", "tune", "ffmpeg_opts"}, {"crf", "cqp"}},
	    {"vyn_x265", "CRF", {"crf"}, {"bitrate", "cqp"}},
	    {"vyn_x265", "CQP", {"cqp"}, {"bitrate", "crf"}},
	    {"ffmpeg_svt_av1", "CRF", {"crf", "preset"}, {"bitrate"}},
	    {"ffmpeg_aom_av1", "CBR", {"bitrate", "cpu_used"}, {"crf"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.id) + " " + c.rateControl);
		vyn_data_t *settings = vyn_data_create();
		// Set before the encoder is created, so its properties come up already fitted to this
		// mode.
		vyn_data_set_string(settings, "rate_control", c.rateControl);
		vyn_encoder_t *encoder = vyn_video_encoder_create(c.id, "video", settings, nullptr);
		ASSERT_NE(encoder, nullptr);
		vyn_properties_t *props = vyn_encoder_properties(encoder);
		ASSERT_NE(props, nullptr);
		const auto names = visibleNames(props);
		for (const char *name : c.shown)
			EXPECT_TRUE(has(names, name)) << name;
		for (const char *name : c.hidden)
			EXPECT_FALSE(has(names, name)) << name;

		// Switching the mode as the user does: the modified callback asks for a refresh.
		vyn_data_set_string(settings, "rate_control", std::string(c.rateControl) == "CBR" ? "CRF" : "CBR");
		vyn_property_t *rc = vyn_properties_get(props, "rate_control");
		EXPECT_TRUE(vyn_property_modified(rc, settings));
		// The mode has just been flipped. A case that began as CBR is now CRF and hides the
		// bitrate; the others are now CBR and show it.
		EXPECT_EQ(vyn_property_visible(vyn_properties_get(props, "bitrate")),
			  std::string(c.rateControl) != "CBR");
		vyn_properties_destroy(props);
		vyn_encoder_release(encoder);
		vyn_data_release(settings);
	}
}

TEST_F(EncoderTypesTest, FiveSecondRecordingsReadBackWithEachEncodersCodec)
{
	const struct {
		const char *videoId, *rateControl, *audioId, *extension;
		AVCodecID videoCodec, audioCodec;
	} cases[] = {
	    {"vyn_x264", "CBR", "ffmpeg_flac", "mkv", AV_CODEC_ID_H264, AV_CODEC_ID_FLAC},
	    {"vyn_x265", "CBR", "ffmpeg_opus", "mkv", AV_CODEC_ID_HEVC, AV_CODEC_ID_OPUS},
	    {"vyn_x265", "CRF", "ffmpeg_pcm_s24le", "mov", AV_CODEC_ID_HEVC, AV_CODEC_ID_PCM_S24LE},
	    {"ffmpeg_svt_av1", "VBR", "ffmpeg_alac", "mp4", AV_CODEC_ID_AV1, AV_CODEC_ID_ALAC},
	    {"ffmpeg_svt_av1", "CRF", "ffmpeg_aac", "mp4", AV_CODEC_ID_AV1, AV_CODEC_ID_AAC},
	    {"ffmpeg_aom_av1", "CRF", "ffmpeg_pcm_s16le", "mkv", AV_CODEC_ID_AV1, AV_CODEC_ID_PCM_S16LE},
	    {"vyn_x264", "CRF", "ffmpeg_pcm_f32le", "mov", AV_CODEC_ID_H264, AV_CODEC_ID_PCM_F32LE},
	};
	int n = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.videoId) + " " + c.rateControl + " " + c.audioId);
		// The counter gives rec0.mkv, rec1.mkv, rec2.mov and so on, so no case reads the file of
		// another.
		const std::string path = dir.filePath(QString("rec%1.").arg(n++) + c.extension).toStdString();
		vyn_data_t *vs = vyn_data_create();
		vyn_data_set_int(vs, "bitrate", 400);
		vyn_data_set_string(vs, "rate_control", c.rateControl);
		video = vyn_video_encoder_create(c.videoId, "video", vs, nullptr);
		vyn_data_release(vs);
		audio = vyn_audio_encoder_create(c.audioId, "audio", nullptr, 0, nullptr);
		ASSERT_NE(video, nullptr);
		ASSERT_NE(audio, nullptr);
		// Both encoders need their video or audio source before the output starts.
		vyn_encoder_set_video(video, vyn_get_video());
		vyn_encoder_set_audio(audio, vyn_get_audio());
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "path", path.c_str());
		out = vyn_output_create("ffmpeg_muxer", "file", settings, nullptr);
		vyn_data_release(settings);
		vyn_output_set_video_encoder(out, video);
		vyn_output_set_audio_encoder(out, audio, 0);
		// Five seconds of pictures at 30 per second, on a time the test moves.
		standin_clocks_manual(true);
		ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
		// Starting goes on in the background, so the clocks are not moved until that work is done.
		standin_wait_async();
		// 50 steps of 100000000 ns make 5 seconds. At 30 frames per second a step is worth 3
		// frames, 150 in all. The loop ends early if the output stops by itself.
		for (int i = 0; i < 50 && vyn_output_active(out); i++)
			standin_clocks_advance(100000000);
		// Encoding may lag behind the clocks, hence the long limit. An output that died ends the
		// wait at once, and the next check then prints its error.
		ASSERT_EVENTUALLY(vyn_output_get_total_frames(out) >= 150 || !vyn_output_active(out), 120000);
		ASSERT_TRUE(vyn_output_active(out)) << vyn_output_get_last_error(out);
		vyn_output_stop(out);
		// The file is complete only after the stop has run its course, so this comes before
		// reading it back.
		standin_wait_async();
		ASSERT_FALSE(vyn_output_active(out));

		const ReadBack r = readBack(path);
		ASSERT_TRUE(r.opened);
		// The order counts: video is the first stream and audio the second.
		EXPECT_EQ(r.codecs, (std::vector<AVCodecID>{c.videoCodec, c.audioCodec}));
		EXPECT_GE(r.seconds, 4.5);
		EXPECT_TRUE(r.pictureDecoded);
		Release();
		// Release() has reset the engine, so the video setup is made anew for the next case.
		SetUp();
	}
}
