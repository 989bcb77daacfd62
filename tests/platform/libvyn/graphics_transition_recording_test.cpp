/*
 * Records a transition through the encoders and muxer into a real file, decodes that file with
 * FFmpeg and judges the transition by its pixels. recordTransition sets up video, scenes and
 * output and returns what middleRows reads back, one row of RGB values per decoded frame. The two
 * tests then follow the colour or the edge from frame to frame. A failed recording or an
 * unreadable file yields no rows, which the tests catch by requiring at least six.
 */
#include "harness/eventually.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Rgb {
	int r, g, b;
};

// Limited-range YCbCr to RGB with the frame's own matrix.
Rgb toRgb(const AVFrame *frame, int x, int y)
{
	// Colour planes have half the resolution both ways, so a 2 x 2 block of pixels shares one cb
	// and one cr. Strides come from linesize, which can be larger than the width.
	const double luma = frame->data[0][y * frame->linesize[0] + x];
	const double cb = frame->data[1][(y / 2) * frame->linesize[1] + x / 2] - 128.0;
	const double cr = frame->data[2][(y / 2) * frame->linesize[2] + x / 2] - 128.0;
	// Frames not marked BT.709, unmarked ones included, are read with the 0.299 and 0.114 weights.
	const bool bt709 = frame->colorspace == AVCOL_SPC_BT709;
	const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1.0 - kr - kb;
	// Stretches luma 16 to 235 and chroma 16 to 240 to full range. Luma 126 with neutral chroma
	// gives 110 * 255 / 219, about 128, in all three channels.
	const double yy = (luma - 16.0) * 255.0 / 219.0, u = cb * 255.0 / 224.0, v = cr * 255.0 / 224.0;
	const double r = yy + 2.0 * (1.0 - kr) * v;
	const double b = yy + 2.0 * (1.0 - kb) * u;
	// Luma is the weighted sum of the three colours, so green is what remains after red and blue.
	const double g = (yy - kr * r - kb * b) / kg;
	auto clamp = [](double c) { return int(std::clamp(c, 0.0, 255.0) + 0.5); };
	return {clamp(r), clamp(g), clamp(b)};
}

// The middle row of every video frame of the file, in order, decoded as a player would.
std::vector<std::vector<Rgb>> middleRows(const std::string &path)
{
	std::vector<std::vector<Rgb>> out;
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
		return out;
	const AVCodec *decoder = nullptr;
	AVCodecContext *codec = nullptr;
	// A file without readable stream information counts as having no video stream, and the
	// decoding below is skipped.
	const int stream = avformat_find_stream_info(format, nullptr) >= 0
			       ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
			       : -1;
	if (stream >= 0 && decoder && (codec = avcodec_alloc_context3(decoder)) &&
	    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
	    avcodec_open2(codec, decoder, nullptr) >= 0) {
		AVPacket *packet = av_packet_alloc();
		AVFrame *frame = av_frame_alloc();
		// A packet can yield no frame or several, so frames are taken until the decoder has none
		// ready. Formats other than planar 4:2:0 are dropped, as toRgb only reads that layout.
		auto drain = [&] {
			while (avcodec_receive_frame(codec, frame) >= 0)
				if (frame->format == AV_PIX_FMT_YUV420P) {
					std::vector<Rgb> row;
					for (int x = 0; x < frame->width; x++)
						row.push_back(toRgb(frame, x, frame->height / 2));
					out.push_back(std::move(row));
				}
		};
		while (av_read_frame(format, packet) >= 0) {
			if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
				drain();
			av_packet_unref(packet);
		}
		// The null packet tells the decoder that the input is over, so that it gives up frames
		// held back for reordering. Without it the last frames would be missing.
		avcodec_send_packet(codec, nullptr);
		drain();
		av_frame_free(&frame);
		av_packet_free(&packet);
	}
	avcodec_free_context(&codec);
	avformat_close_input(&format);
	return out;
}

// The caller releases both the returned scene and the fill source, which is added to held for that
// purpose.
vyn_scene_t *colourScene(const char *name, uint32_t abgr, std::vector<vyn_source_t *> &held)
{
	vyn_scene_t *scene = vyn_scene_create(name);
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "color", abgr);
	vyn_data_set_int(settings, "width", 320);
	vyn_data_set_int(settings, "height", 180);
	vyn_source_t *fill = vyn_source_create("color_source", name, settings, nullptr);
	vyn_data_release(settings);
	vyn_scene_add(scene, fill);
	held.push_back(fill);
	return scene;
}

// Records the program while the engine's own clock runs a one-second transition of the type
// from a red to a blue scene; the middle rows of the frames written.
std::vector<std::vector<Rgb>> recordTransition(const char *type)
{
	standin_reset();
	vyn_video_info ovi{};
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 320;
	ovi.base_height = ovi.output_height = 180;
	ovi.output_format = VIDEO_FORMAT_NV12;
	EXPECT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	std::vector<vyn_source_t *> held;
	// Colours are 0xAABBGGRR, so the low byte is red.
	vyn_scene_t *red = colourScene("Red", 0xFF0000FF, held);
	vyn_scene_t *blue = colourScene("Blue", 0xFFFF0000, held);
	vyn_source_t *transition = vyn_source_create_private(type, "Transition", nullptr);
	vyn_transition_set(transition, vyn_scene_get_source(red));
	vyn_set_output_source(0, transition);

	// The directory is deleted when this object goes, so the file has to be decoded before the
	// function returns.
	QTemporaryDir dir;
	const std::string path = dir.filePath("transition.mkv").toStdString();
	vyn_encoder_t *video = vyn_video_encoder_create("vyn_x264", "video", nullptr, nullptr);
	vyn_encoder_t *audio = vyn_audio_encoder_create("ffmpeg_aac", "audio", nullptr, 0, nullptr);
	vyn_encoder_set_video(video, vyn_get_video());
	vyn_encoder_set_audio(audio, vyn_get_audio());
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "path", path.c_str());
	vyn_output_t *out = vyn_output_create("ffmpeg_muxer", "file", settings, nullptr);
	vyn_data_release(settings);
	vyn_output_set_video_encoder(out, video);
	vyn_output_set_audio_encoder(out, audio, 0);

	standin_set_frame_pump(1);
	std::vector<std::vector<Rgb>> rows;
	if (vyn_output_start(out)) {
		standin_wait_async();
		// Waiting for three frames first puts plain red at the start of the recording.
		EXPECT_EVENTUALLY(vyn_output_get_total_frames(out) >= 3, 10000);
		EXPECT_TRUE(
		    vyn_transition_start(transition, VYN_TRANSITION_MODE_AUTO, 1000, vyn_scene_get_source(blue)));
		EXPECT_EVENTUALLY(vyn_transition_get_time(transition) >= 1.0f, 20000);
		// Three more frames after the transition has ended put plain blue at the end. With the
		// three before, this is where the tests' minimum of six comes from.
		const int atEnd = vyn_output_get_total_frames(out);
		EXPECT_EVENTUALLY(vyn_output_get_total_frames(out) >= atEnd + 3, 10000);
		// The file is read only after the stop and the wait for outstanding work.
		vyn_output_stop(out);
		standin_wait_async();
		rows = middleRows(path);
	} else {
		ADD_FAILURE() << vyn_output_get_last_error(out);
	}
	standin_set_frame_pump(0);

	vyn_output_release(out);
	vyn_encoder_release(video);
	vyn_encoder_release(audio);
	vyn_set_output_source(0, nullptr);
	vyn_source_release(transition);
	for (vyn_source_t *source : held)
		vyn_source_release(source);
	vyn_scene_release(red);
	vyn_scene_release(blue);
	standin_reset();
	return rows;
}

// Strict enough that a half blend, about (128, 0, 128), does not count as blue.
bool isBlue(const Rgb &c)
{
	return c.b > 200 && c.r < 60;
}

} // namespace

// Follows the centre pixel of the middle row, x = 160.
TEST(GraphicsTransitionRecording, ARecordedFadeMovesFromRedToBlueThroughTheBlend)
{
	const std::vector<std::vector<Rgb>> rows = recordTransition("fade_transition");
	ASSERT_GE(rows.size(), 6u);
	std::vector<Rgb> frames;
	for (const auto &row : rows)
		frames.push_back(row[row.size() / 2]);
	EXPECT_GT(frames.front().r, 200);
	EXPECT_LT(frames.front().b, 60);
	EXPECT_LT(frames.back().r, 60);
	EXPECT_GT(frames.back().b, 200);
	size_t blended = 0;
	// Neighbouring frames may go the wrong way by up to 8 steps, which allows for lossy
	// compression. Only frames with both colours between 60 and 200 count as blended, so a hard
	// cut would leave the count at 0.
	for (size_t i = 1; i < frames.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_LE(frames[i].r, frames[i - 1].r + 8) << "red only goes";
		EXPECT_GE(frames[i].b, frames[i - 1].b - 8) << "blue only comes";
		if (frames[i].r > 60 && frames[i].r < 200 && frames[i].b > 60 && frames[i].b < 200)
			blended++;
	}
	EXPECT_GE(blended, 2u) << "frames between red and blue";
}

TEST(GraphicsTransitionRecording, ARecordedSwipeMovesItsEdgeAcrossThePicture)
{
	const std::vector<std::vector<Rgb>> rows = recordTransition("standin_swipe_transition");
	ASSERT_GE(rows.size(), 6u);
	// Where blue begins on the middle row: the new scene comes in from the right.
	std::vector<int> edges;
	for (const auto &row : rows) {
		// Walks left from the right border while pixels are blue. If 200 to 319 are blue the edge
		// is 200; with no blue at the border it stays 320, and an all blue row gives 0.
		int edge = int(row.size());
		while (edge > 0 && isBlue(row[size_t(edge - 1)]))
			edge--;
		edges.push_back(edge);
	}
	EXPECT_EQ(edges.front(), 320) << "all red before";
	EXPECT_EQ(edges.back(), 0) << "all blue after";
	size_t between = 0;
	for (size_t i = 1; i < edges.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_LE(edges[i], edges[i - 1]) << "the edge only moves left";
		// Edges within 16 pixels of either border are not counted. For an edge at 200, pixel 100
		// has to be red still, which a fade would fail.
		if (edges[i] > 16 && edges[i] < 304) {
			between++;
			// Left of the edge the old scene is still whole.
			EXPECT_GT(rows[i][size_t(edges[i] / 2)].r, 200);
		}
	}
	EXPECT_GE(between, 2u) << "frames with the edge inside the picture";
}
