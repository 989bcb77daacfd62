#include "harness/eventually.hpp"
#include "graphics-test-support.hpp"
#include "image-compare.hpp"
#include "shell/vyn-qt-display.hpp"

#include <algorithm>
#include <functional>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

// What the main preview does: the canvas (1920 x 1080) fitted into the display.
void drawProgram(void *, uint32_t cx, uint32_t cy)
{
	gs_viewport_push();
	gs_projection_push();
	gs_ortho(0.0f, 1920.0f, 0.0f, 1080.0f, -100.0f, 100.0f);
	gs_set_viewport(0, 0, int(cx), int(cy));
	vyn_render_main_texture();
	gs_projection_pop();
	gs_viewport_pop();
}

// The pixels of a texture render of cx x cy, read through a staging surface; on the graphics
// thread.
Frame readBack(gs_texrender_t *tr, uint32_t cx, uint32_t cy)
{
	Frame f;
	gs_stagesurf_t *ss = gs_stagesurface_create(cx, cy, GS_RGBA);
	gs_stage_texture(ss, gs_texrender_get_texture(tr));
	uint8_t *data = nullptr;
	uint32_t linesize = 0;
	if (gs_stagesurface_map(ss, &data, &linesize)) {
		f.cx = cx;
		f.cy = cy;
		for (uint32_t y = 0; y < cy; y++)
			f.bytes.insert(f.bytes.end(), data + size_t(y) * linesize,
				       data + size_t(y) * linesize + size_t(cx) * 4);
		gs_stagesurface_unmap(ss);
	}
	gs_stagesurface_destroy(ss);
	return f;
}

// Renders one source into a texture render the way screenshots do and reads it back; a zoom
// above 1 enlarges the source's cx x cy units to that many times the pixels. Blended draws the
// source with the standard blend, as a scene draws its items, instead of copying it.
Frame screenshot(vyn_source_t *source, uint32_t cx, uint32_t cy, uint32_t zoom = 1, bool blended = false)
{
	Frame f;
	struct Job {
		vyn_source_t *source;
		uint32_t cx, cy, zoom;
		bool blended;
		Frame *frame;
	} job{source, cx * zoom, cy * zoom, zoom, blended, &f};
	auto tick = [](void *param, float) {
		auto *j = static_cast<Job *>(param);
		vyn_enter_graphics();
		gs_texrender_t *tr = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
		if (gs_texrender_begin_with_color_space(tr, j->cx, j->cy, GS_CS_SRGB)) {
			const vec4 clear{0, 0, 0, 0};
			gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
			gs_ortho(0.0f, float(j->cx / j->zoom), 0.0f, float(j->cy / j->zoom), -100.0f, 100.0f);
			gs_blend_state_push();
			if (!j->blended)
				gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
			vyn_source_video_render(j->source);
			gs_blend_state_pop();
			gs_texrender_end(tr);
		}
		*j->frame = readBack(tr, j->cx, j->cy);
		gs_texrender_destroy(tr);
		vyn_leave_graphics();
	};
	vyn_add_tick_callback(tick, &job);
	standin_tick(0.0f);
	vyn_remove_tick_callback(tick, &job);
	return f;
}

using GraphicsRender = GraphicsTest;

// A one-second FFV1 file (it keeps every sample as written) of w x h at 10 fps whose frames fill
// writes, limited-range BT.601.
bool writeFfv1File(const std::string &path, AVPixelFormat pixelFormat, int w, int h,
		   const std::function<void(AVFrame *)> &fill)
{
	AVFormatContext *oc = nullptr;
	if (avformat_alloc_output_context2(&oc, nullptr, "matroska", path.c_str()) < 0)
		return false;
	const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
	AVCodecContext *c = codec ? avcodec_alloc_context3(codec) : nullptr;
	AVStream *stream = nullptr;
	AVFrame *frame = av_frame_alloc();
	AVPacket *packet = av_packet_alloc();
	bool ok = c && frame && packet;
	if (ok) {
		c->width = w;
		c->height = h;
		c->time_base = {1, 10};
		c->pix_fmt = pixelFormat;
		c->color_range = AVCOL_RANGE_MPEG;
		c->colorspace = AVCOL_SPC_BT470BG;
		ok = avcodec_open2(c, codec, nullptr) >= 0 && (stream = avformat_new_stream(oc, nullptr)) &&
		     avcodec_parameters_from_context(stream->codecpar, c) >= 0 &&
		     avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(oc, nullptr) >= 0;
	}
	if (ok) {
		frame->format = pixelFormat;
		frame->width = c->width;
		frame->height = c->height;
		ok = av_frame_get_buffer(frame, 0) >= 0;
	}
	for (int n = 0; ok && n <= 10; n++) {
		ok = av_frame_make_writable(frame) >= 0;
		if (ok)
			fill(frame);
		frame->pts = n;
		ok = ok && avcodec_send_frame(c, n < 10 ? frame : nullptr) >= 0;
		while (ok && avcodec_receive_packet(c, packet) == 0) {
			av_packet_rescale_ts(packet, c->time_base, stream->time_base);
			packet->stream_index = stream->index;
			ok = av_interleaved_write_frame(oc, packet) >= 0;
		}
	}
	ok = ok && av_write_trailer(oc) >= 0;
	av_packet_free(&packet);
	av_frame_free(&frame);
	avcodec_free_context(&c);
	avio_closep(&oc->pb);
	avformat_free_context(oc);
	return ok;
}

// 64 x 48 of one colour in a format of more than 8 bits; values are per plane, in the format's
// own plane order.
bool writeDeepFile(const std::string &path, AVPixelFormat pixelFormat, const int values[3])
{
	const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(pixelFormat);
	return writeFfv1File(path, pixelFormat, 64, 48, [&](AVFrame *frame) {
		for (int plane = 0; plane < 3; plane++) {
			const bool chroma = plane > 0 && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
			const int rows = chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
			const int columns = chroma ? AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w) : frame->width;
			for (int y = 0; y < rows; y++) {
				auto *row =
				    reinterpret_cast<uint16_t *>(frame->data[plane] + y * frame->linesize[plane]);
				std::fill(row, row + columns, uint16_t(values[plane]));
			}
		}
	});
}

// The 8-bit 4:2:0 pattern of an odd-sized video: luma jumps along both axes, so that a shifted,
// torn or mirrored picture differs from it; chroma runs in small steps along both, so that the
// converter may interpolate it.
int patternLuma(int x, int y)
{
	return 16 + (x * 7 + y * 3) % 220;
}
int patternCb(int cx, int cy)
{
	return 40 + cx * 2 + cy;
}
int patternCr(int cx, int cy)
{
	return 200 - cx - cy * 3;
}

bool writePatternFile(const std::string &path, int w, int h)
{
	return writeFfv1File(path, AV_PIX_FMT_YUV420P, w, h, [](AVFrame *frame) {
		for (int y = 0; y < frame->height; y++)
			for (int x = 0; x < frame->width; x++)
				frame->data[0][y * frame->linesize[0] + x] = uint8_t(patternLuma(x, y));
		for (int y = 0; y < (frame->height + 1) / 2; y++)
			for (int x = 0; x < (frame->width + 1) / 2; x++) {
				frame->data[1][y * frame->linesize[1] + x] = uint8_t(patternCb(x, y));
				frame->data[2][y * frame->linesize[2] + x] = uint8_t(patternCr(x, y));
			}
	});
}

// A 4:2:0 video of gentle ramps whose colours all lie inside RGB, so that converting before or
// after scaling gives the same picture; every other frame is lighter.
bool writeRampFile(const std::string &path, int w, int h)
{
	return writeFfv1File(path, AV_PIX_FMT_YUV420P, w, h, [n = 0](AVFrame *frame) mutable {
		n++;
		for (int y = 0; y < frame->height; y++)
			for (int x = 0; x < frame->width; x++)
				frame->data[0][y * frame->linesize[0] + x] = uint8_t(16 + 2 * x + y + 15 * (n % 2));
		for (int y = 0; y < (frame->height + 1) / 2; y++)
			for (int x = 0; x < (frame->width + 1) / 2; x++) {
				frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + x / 2);
				frame->data[2][y * frame->linesize[2] + x] = uint8_t(128 + y / 2);
			}
	});
}

// A paused video of w x h, made by write, over the whole program of a 30 fps canvas of its size.
struct VideoProgram {
	QTemporaryDir dir;
	vyn_source_t *media = nullptr;
	vyn_scene_t *scene = nullptr;
	vyn_sceneitem_t *item = nullptr;

	// False when the file or the canvas cannot be made.
	bool open(bool (*write)(const std::string &, int, int), const char *name, int w, int h)
	{
		const std::string path = dir.filePath(QString(name) + ".mkv").toStdString();
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = uint32_t(w);
		ovi.base_height = ovi.output_height = uint32_t(h);
		if (!write(path, w, h) || vyn_reset_video(&ovi) != VYN_VIDEO_SUCCESS)
			return false;
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_bool(settings, "is_local_file", true);
		vyn_data_set_string(settings, "local_file", path.c_str());
		media = vyn_source_create("ffmpeg_source", name, settings, nullptr);
		vyn_data_release(settings);
		vyn_source_media_play_pause(media, true);
		scene = vyn_scene_create("Scene");
		item = place(scene, media, 0, 0);
		vyn_set_output_source(0, vyn_scene_get_source(scene));
		return true;
	}
	~VideoProgram()
	{
		vyn_set_output_source(0, nullptr);
		vyn_scene_release(scene);
		vyn_source_release(media);
	}
};

// A frame read back, as an image.
QImage asImage(const Frame &f)
{
	return QImage(f.bytes.data(), int(f.cx), int(f.cy), int(f.cx) * 4, QImage::Format_RGBA8888).copy();
}

} // namespace

TEST_F(GraphicsRender, DisplayOfAWidgetShowsTheProgramScene)
{
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_source_t *red = colorSource("Red", 0xFF0000FF, 100, 50);
	vyn_source_t *blue = colorSource("Blue", 0xFFFF0000, 100, 100);
	place(scene, red, 200, 100, 2.0f);                   // 400 x 200 canvas pixels at (200, 100)
	vyn_sceneitem_t *top = place(scene, blue, 300, 150); // above red, partly over it
	vyn_set_output_source(0, vyn_scene_get_source(scene));

	VYNQTDisplay widget;
	widget.resize(192, 108);
	widget.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
	QCoreApplication::processEvents();
	vyn_display_t *display = widget.GetDisplay();
	ASSERT_NE(display, nullptr);
	vyn_display_add_draw_callback(display, drawProgram, nullptr);

	standin_render_frame(display, 0, 0);
	Frame f = displayFrame(display);
	ASSERT_EQ(f.cx, 192u);
	ASSERT_EQ(f.cy, 108u);
	// One display pixel is ten canvas pixels.
	EXPECT_EQ(f.rgba(20, 10), 0xFF0000FFu) << "red item";
	EXPECT_EQ(f.rgba(29, 19), 0xFF0000FFu);
	EXPECT_EQ(f.rgba(35, 17), 0x0000FFFFu) << "blue item drawn above the red one";
	EXPECT_EQ(f.rgba(39, 24), 0x0000FFFFu);
	EXPECT_EQ(f.rgba(19, 10), 0x000000FFu) << "the program is black where nothing is";
	EXPECT_EQ(f.rgba(40, 15), 0x000000FFu);

	// Hiding and cropping show at the next frame.
	vyn_sceneitem_set_visible(top, false);
	vyn_sceneitem_t *redItem = vyn_scene_find_source(scene, "Red");
	vyn_sceneitem_crop crop{};
	crop.left = 50;
	vyn_sceneitem_set_crop(redItem, &crop);
	standin_render_frame(display, 0, 0);
	f = displayFrame(display);
	EXPECT_EQ(f.rgba(20, 10), 0xFF0000FFu) << "the cropped item keeps its position";
	EXPECT_EQ(f.rgba(29, 19), 0xFF0000FFu);
	EXPECT_EQ(f.rgba(30, 12), 0x000000FFu) << "and is half as wide";
	EXPECT_EQ(f.rgba(35, 20), 0x000000FFu) << "the hidden item is gone";

	QCoreApplication::processEvents();
	EXPECT_GE(standin_display_presented(display), 1u);

	vyn_display_remove_draw_callback(display, drawProgram, nullptr);
	vyn_source_release(red);
	vyn_source_release(blue);
	vyn_scene_release(scene);
}

TEST_F(GraphicsRender, ItemTransformsRotateAndNestScenes)
{
	vyn_scene_t *inner = vyn_scene_create("Inner");
	vyn_source_t *green = colorSource("Green", 0xFF00FF00, 100, 100);
	place(inner, green, 0, 0);
	vyn_scene_t *outer = vyn_scene_create("Outer");
	vyn_sceneitem_t *nested = place(outer, vyn_scene_get_source(inner), 500, 500);
	vyn_sceneitem_set_rot(nested, 90.0f);
	vyn_set_output_source(0, vyn_scene_get_source(outer));

	standin_render_main(0, 0);
	const Frame f = mainFrame();
	ASSERT_EQ(f.cx, 1920u);
	// Rotated a quarter turn clockwise about its top-left corner: it now covers x 400..500.
	EXPECT_EQ(f.rgba(450, 550), 0x00FF00FFu);
	EXPECT_EQ(f.rgba(550, 550), 0x000000FFu);

	vyn_source_release(green);
	vyn_scene_release(inner);
	vyn_scene_release(outer);
}

TEST_F(GraphicsRender, ScreenshotOfSourcesReadsBackTheirPixels)
{
	// A capture source shows its test colour.
	vyn_source_t *capture = vyn_source_create("window_capture", "Window", nullptr, nullptr);
	standin_source_set_color(capture, 0x8000FF00);
	const uint32_t cx = vyn_source_get_base_width(capture), cy = vyn_source_get_base_height(capture);
	Frame f = screenshot(capture, cx, cy);
	ASSERT_EQ(f.cx, cx);
	EXPECT_EQ(f.rgba(0, 0), 0x00FF0080u) << "straight alpha in RGBA order";
	EXPECT_EQ(f.rgba(cx - 1, cy - 1), 0x00FF0080u);

	// An image source draws its file.
	QTemporaryDir dir;
	QImage picture(2, 1, QImage::Format_ARGB32);
	picture.setPixel(0, 0, 0xFFFF0000);
	picture.setPixel(1, 0, 0xFF0000FF);
	const QString path = dir.filePath("two.png");
	ASSERT_TRUE(picture.save(path));
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "file", path.toUtf8().constData());
	vyn_source_t *image = vyn_source_create("image_source", "Image", settings, nullptr);
	vyn_data_release(settings);
	const uint32_t iw = madeWidth(image), ih = vyn_source_get_height(image);
	f = screenshot(image, iw, ih);
	ASSERT_EQ(f.cx, iw);
	EXPECT_EQ(f.rgba(iw / 4, ih / 2), 0xFF0000FFu);
	EXPECT_EQ(f.rgba(iw * 3 / 4, ih / 2), 0x0000FFFFu);

	// Text draws in its colour and leaves the rest transparent.
	settings = vyn_data_create();
	vyn_data_set_string(settings, "text", "IIII");
	vyn_source_t *text = vyn_source_create("text_ft2_source", "Text", settings, nullptr);
	vyn_data_release(settings);
	const uint32_t tw = madeWidth(text), th = vyn_source_get_height(text);
	ASSERT_GT(tw, 0u);
	f = screenshot(text, tw, th);
	size_t lit = 0, clear = 0;
	for (uint32_t y = 0; y < th; y++)
		for (uint32_t x = 0; x < tw; x++) {
			const uint32_t p = f.rgba(x, y);
			lit += (p & 0xFF) == 0xFF && (p >> 8) == 0xFFFFFFu;
			clear += (p & 0xFF) == 0;
		}
	EXPECT_GT(lit, 20u);
	EXPECT_GT(clear, size_t(tw) * th / 2);

	vyn_source_release(capture);
	vyn_source_release(image);
	vyn_source_release(text);
}

TEST_F(GraphicsRender, EnlargedTextKeepsSharpEdges)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "text", "IIII");
	vyn_source_t *text = vyn_source_create("text_ft2_source", "Text", settings, nullptr);
	vyn_data_release(settings);
	const uint32_t tw = madeWidth(text), th = vyn_source_get_height(text);
	ASSERT_GT(tw, 0u);

	// Four times enlarged, as a properties preview shows a small text: each edge of a stem goes
	// from clear to solid within a pixel or two, not over a smeared ramp.
	constexpr uint32_t zoom = 4;
	const Frame f = screenshot(text, tw, th, zoom);
	ASSERT_EQ(f.cx, tw * zoom);
	int ramps = 0, rampPixels = 0;
	for (uint32_t y = f.cy / 3; y < 2 * f.cy / 3; y += 4) {
		int run = -1; // partial pixels since the last clear or solid one; -1 before the first
		for (uint32_t x = 0; x < f.cx; x++) {
			const uint32_t alpha = f.rgba(x, y) & 0xFF;
			if (alpha < 0x20 || alpha > 0xE0) {
				if (run > 0) {
					ramps++;
					rampPixels += run;
				}
				run = 0;
			} else if (run >= 0) {
				run++;
			}
		}
	}
	ASSERT_GT(ramps, 8);
	EXPECT_LE(double(rampPixels) / ramps, 2.0);
	vyn_source_release(text);
}

TEST_F(GraphicsRender, TransitionOnTheProgramChannelShowsItsActiveSource)
{
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_source_t *red = colorSource("Red", 0xFF0000FF, 1920, 1080);
	place(scene, red, 0, 0);
	vyn_source_t *fade = vyn_source_create_private("fade_transition", "Fade", nullptr);
	vyn_transition_set(fade, vyn_scene_get_source(scene));
	vyn_set_output_source(0, fade);

	standin_render_main(96, 54);
	const Frame f = mainFrame();
	ASSERT_EQ(f.cx, 96u);
	EXPECT_EQ(f.rgba(48, 27), 0xFF0000FFu) << "the main frame is the canvas scaled";

	vyn_set_output_source(0, nullptr);
	vyn_source_release(fade);
	vyn_source_release(red);
	vyn_scene_release(scene);
}

TEST_F(GraphicsRender, AMediaSourceShowsTheFramesOfItsFileAtItsTime)
{
	QTemporaryDir dir;
	const std::string path = dir.filePath("ramp.mkv").toStdString();
	// 64 x 48 at 10 fps; frame n is a grey ramp whose top-left luma is 8 n.
	ASSERT_TRUE(standin_make_media_file(path.c_str(), "matroska", 3.0, STANDIN_MEDIA_VIDEO));
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "is_local_file", true);
	vyn_data_set_string(settings, "local_file", path.c_str());
	vyn_source_t *media = vyn_source_create("ffmpeg_source", "Clip", settings, nullptr);
	vyn_data_release(settings);
	// Its decoder opens the file and decodes on a thread of its own.
	ASSERT_EVENTUALLY(standin_media_frame_ready(media), 10000);
	ASSERT_EQ(vyn_source_get_width(media), 64u);
	ASSERT_EQ(vyn_source_get_height(media), 48u);

	// Grey of a limited-range luma, as the picture shows it.
	auto grey = [](int luma) { return int((luma - 16) * 255.0 / 219.0 + 0.5); };
	auto redAt = [&](int64_t ms) {
		vyn_source_media_play_pause(media, true);
		vyn_source_media_set_time(media, ms);
		EXPECT_EVENTUALLY(standin_media_frame_ready(media), 10000);
		const Frame f = screenshot(media, 64, 48);
		EXPECT_EQ(f.rgba(8, 8) & 0xFF, 0xFFu) << "opaque";
		// Grey: red, green and blue alike; red is the top byte.
		return int(f.rgba(8, 8) >> 24);
	};
	// Forward, backwards (a seek) and far ahead; pixel (8, 8) has luma 32 + 8 n.
	for (int64_t ms : {0, 1000, 1550, 400, 2500}) {
		const int frame = int(ms / 100);
		EXPECT_NEAR(redAt(ms), grey(32 + 8 * frame), 6) << ms << " ms";
	}

	// Stopped: nothing drawn.
	vyn_source_media_stop(media);
	EXPECT_EQ(screenshot(media, 64, 48).rgba(8, 8), 0u);
	vyn_source_release(media);
}

TEST_F(GraphicsRender, MediaOfMoreThanEightBitsDrawsItsColours)
{
	QTemporaryDir dir;
	// Limited-range BT.601 red (Y 81, Cb 90, Cr 240 in 8 bits) and full red in planar RGB.
	const struct {
		const char *name;
		AVPixelFormat format;
		int values[3];
	} cases[] = {
	    {"yuv420p10", AV_PIX_FMT_YUV420P10LE, {81 << 2, 90 << 2, 240 << 2}},
	    {"yuv444p12", AV_PIX_FMT_YUV444P12LE, {81 << 4, 90 << 4, 240 << 4}},
	    {"gbrp10", AV_PIX_FMT_GBRP10LE, {0, 0, 1023}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = dir.filePath(QString(c.name) + ".mkv").toStdString();
		ASSERT_TRUE(writeDeepFile(path, c.format, c.values));
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_bool(settings, "is_local_file", true);
		vyn_data_set_string(settings, "local_file", path.c_str());
		vyn_source_t *media = vyn_source_create("ffmpeg_source", c.name, settings, nullptr);
		vyn_data_release(settings);
		vyn_source_media_play_pause(media, true);
		vyn_source_media_set_time(media, 300);
		ASSERT_EVENTUALLY(standin_media_frame_ready(media), 10000);
		const Frame f = screenshot(media, 64, 48);
		ASSERT_EQ(f.cx, 64u);
		const uint32_t pixel = f.rgba(32, 24);
		EXPECT_NEAR(int(pixel >> 24), 255, 4);
		EXPECT_NEAR(int((pixel >> 16) & 0xFF), 0, 4);
		EXPECT_NEAR(int((pixel >> 8) & 0xFF), 0, 4);
		EXPECT_EQ(pixel & 0xFF, 0xFFu);
		vyn_source_release(media);
	}
}

TEST_F(GraphicsRender, AnOddSizedVideoShowsTheSamePixelsInEveryWayItIsDrawn)
{
	QTemporaryDir dir;
	const std::string path = dir.filePath("pattern.mkv").toStdString();
	const int w = 67, h = 37;
	ASSERT_TRUE(writePatternFile(path, w, h));
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "is_local_file", true);
	vyn_data_set_string(settings, "local_file", path.c_str());
	vyn_source_t *media = vyn_source_create("ffmpeg_source", "Pattern", settings, nullptr);
	vyn_data_release(settings);
	ASSERT_EVENTUALLY(standin_media_frame_ready(media), 10000);
	ASSERT_EQ(vyn_source_get_width(media), uint32_t(w));
	ASSERT_EQ(vyn_source_get_height(media), uint32_t(h));
	vyn_source_media_play_pause(media, true);
	vyn_source_media_set_time(media, 300);
	ASSERT_EVENTUALLY(standin_media_frame_ready(media), 10000);

	// Blended over a target it covers, the frame is written there at once; drawn again it comes
	// from a picture of its own, and a copy draws that picture.
	const Frame first = screenshot(media, w, h, 1, true);
	const Frame again = screenshot(media, w, h, 1, true);
	const Frame copied = screenshot(media, w, h);
	ASSERT_EQ(first.cx, uint32_t(w));
	ASSERT_EQ(first.cy, uint32_t(h));
	EXPECT_TRUE(first.bytes == again.bytes);
	EXPECT_TRUE(first.bytes == copied.bytes);

	// Every pixel opaque and of the pattern's colour (BT.601, limited range), the last row and
	// column included.
	auto clamp = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
	int wrong = 0;
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++) {
			const double luma = (patternLuma(x, y) - 16) * 255.0 / 219.0;
			const double cb = (patternCb(x / 2, y / 2) - 128) * 255.0 / 224.0;
			const double cr = (patternCr(x / 2, y / 2) - 128) * 255.0 / 224.0;
			const int r = clamp(luma + 1.402 * cr);
			const int g = clamp(luma - 0.344136 * cb - 0.714136 * cr);
			const int b = clamp(luma + 1.772 * cb);
			const uint32_t pixel = first.rgba(uint32_t(x), uint32_t(y));
			const bool right = std::abs(int(pixel >> 24) - r) <= 6 &&
					   std::abs(int((pixel >> 16) & 0xFF) - g) <= 6 &&
					   std::abs(int((pixel >> 8) & 0xFF) - b) <= 6 && (pixel & 0xFF) == 0xFF;
			if (!right && wrong++ < 5)
				ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << pixel << std::dec
					      << ", not " << r << " " << g << " " << b;
		}
	EXPECT_EQ(wrong, 0);
	vyn_source_release(media);
}

// A video that covers the canvas is written into the program whole, with no black fill under it
// first; once it is hidden, the program it was written into is black again.
TEST_F(GraphicsRender, AVideoOverTheWholeProgramLeavesNothingOfTheFillAndTheFillComesBack)
{
	const int w = 67, h = 37;
	VideoProgram program;
	ASSERT_TRUE(program.open(writePatternFile, "Pattern", w, h));
	vyn_source_t *media = program.media;
	vyn_source_media_set_time(media, 300);
	ASSERT_EVENTUALLY(standin_media_frame_ready(media), 10000);

	standin_render_main(uint32_t(w), uint32_t(h));
	const Frame shown = mainFrame();
	// The same frame drawn again comes from a picture of its own.
	const Frame pattern = screenshot(media, w, h);
	ASSERT_EQ(pattern.cx, uint32_t(w));
	EXPECT_TRUE(shown.bytes == pattern.bytes) << "the video's own pixels, the last row and column included";

	vyn_sceneitem_set_visible(program.item, false);
	standin_render_main(uint32_t(w), uint32_t(h));
	const Frame empty = mainFrame();
	ASSERT_EQ(empty.cx, uint32_t(w));
	for (const auto &[x, y] : {std::pair{0, 0}, {w / 2, h / 2}, {w - 1, h - 1}})
		EXPECT_EQ(empty.rgba(uint32_t(x), uint32_t(y)), 0x000000FFu) << x << "," << y;
}

// Views of the program drawn in one frame, in the order given, each read back at its size.
std::vector<Frame> programViews(const std::vector<std::pair<int, int>> &sizes, int canvasW, int canvasH)
{
	struct Job {
		const std::vector<std::pair<int, int>> &sizes;
		int canvasW, canvasH;
		std::vector<Frame> frames;
	} job{sizes, canvasW, canvasH, {}};
	auto tick = [](void *param, float) {
		auto *j = static_cast<Job *>(param);
		vyn_enter_graphics();
		for (const auto &[cx, cy] : j->sizes) {
			gs_texrender_t *tr = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
			if (gs_texrender_begin_with_color_space(tr, uint32_t(cx), uint32_t(cy), GS_CS_SRGB)) {
				gs_ortho(0.0f, float(j->canvasW), 0.0f, float(j->canvasH), -100.0f, 100.0f);
				vyn_render_main_texture();
				gs_texrender_end(tr);
			}
			j->frames.push_back(readBack(tr, uint32_t(cx), uint32_t(cy)));
			gs_texrender_destroy(tr);
		}
		vyn_leave_graphics();
	};
	vyn_add_tick_callback(tick, &job);
	standin_tick(0.0f);
	vyn_remove_tick_callback(tick, &job);
	return job.frames;
}

// A video over the whole program shown smaller is converted at the view's size; the program
// itself, read at full size in the same frame before or after, holds the video's own pixels.
// Drawn over, or hidden, the video leaves nothing stale behind.
TEST_F(GraphicsRender, AVideoOverTheProgramShowsTheSamePictureInASmallerView)
{
	const int w = 67, h = 37, vw = 40, vh = 22;
	VideoProgram program;
	ASSERT_TRUE(program.open(writeRampFile, "Ramps", w, h));
	vyn_source_t *media = program.media;
	vyn_scene_t *scene = program.scene;
	vyn_source_t *red = colorSource("Red", 0xFF0000FF, 12, 12);

	// Each case shows a new frame of the video, the smaller view first or last; the frames of
	// the file differ, so that a stale program shows.
	struct Case {
		int ms;
		bool smallFirst, coloured;
	};
	for (const Case c :
	     {Case{300, true, false}, Case{400, false, false}, Case{500, true, true}, Case{600, false, true}}) {
		SCOPED_TRACE(testing::Message() << c.ms << " ms" << (c.smallFirst ? ", small first" : "")
						<< (c.coloured ? ", colour over it" : ""));
		if (c.coloured && !vyn_scene_find_source(scene, "Red"))
			place(scene, red, 0, 0);
		vyn_source_media_set_time(media, c.ms);
		ASSERT_EVENTUALLY(standin_media_frame_ready(media), 10000);
		const std::vector<std::pair<int, int>> sizes = c.smallFirst
								   ? std::vector<std::pair<int, int>>{{vw, vh}, {w, h}}
								   : std::vector<std::pair<int, int>>{{w, h}, {vw, vh}};
		const std::vector<Frame> views = programViews(sizes, w, h);
		ASSERT_EQ(views.size(), 2u);
		const Frame &small = views[c.smallFirst ? 0 : 1], &full = views[c.smallFirst ? 1 : 0];
		ASSERT_EQ(small.cx, uint32_t(vw));
		ASSERT_EQ(full.cx, uint32_t(w));
		const Frame pattern = screenshot(media, w, h);
		ASSERT_EQ(pattern.cx, uint32_t(w));
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++) {
				const bool underRed = c.coloured && x < 12 && y < 12;
				ASSERT_EQ(full.rgba(uint32_t(x), uint32_t(y)),
					  underRed ? 0xFF0000FFu : pattern.rgba(uint32_t(x), uint32_t(y)))
				    << x << "," << y;
			}
		EXPECT_LE(largestDifference(asImage(small), exactBilinear(asImage(full), QSize(vw, vh))), 4)
		    << "the view shows the program scaled";
	}

	// Hidden, the video leaves the program black around the colour, in every view.
	vyn_sceneitem_set_visible(program.item, false);
	for (const Frame &hidden : programViews({{vw, vh}, {w, h}}, w, h)) {
		ASSERT_GT(hidden.cx, 0u);
		EXPECT_EQ(hidden.rgba(hidden.cx - 2, hidden.cy - 2), 0x000000FFu) << hidden.cx;
		EXPECT_EQ(hidden.rgba(1, 1), 0xFF0000FFu) << hidden.cx;
	}
	vyn_source_release(red);
}

// A display shows the video scaled into its viewport, and its own background around it.
TEST_F(GraphicsRender, ADisplayShowsTheVideoInItsViewportAndItsBackgroundAround)
{
	const int w = 67, h = 37;
	VideoProgram program;
	ASSERT_TRUE(program.open(writeRampFile, "Ramps", w, h));
	vyn_source_media_set_time(program.media, 300);
	ASSERT_EVENTUALLY(standin_media_frame_ready(program.media), 10000);

	// The program at 40 x 22 at (10, 3) of a display of 60 x 30.
	auto drawFitted = [](void *, uint32_t, uint32_t) {
		gs_viewport_push();
		gs_projection_push();
		gs_ortho(0.0f, 67.0f, 0.0f, 37.0f, -100.0f, 100.0f);
		gs_set_viewport(10, 3, 40, 22);
		vyn_render_main_texture();
		gs_projection_pop();
		gs_viewport_pop();
	};
	vyn_display_t *display = makeDisplay(60, 30, 0xFF201008);
	ASSERT_NE(display, nullptr);
	vyn_display_add_draw_callback(display, drawFitted, nullptr);
	standin_render_frame(display, 0, 0);
	const Frame f = displayFrame(display);
	ASSERT_EQ(f.cx, 60u);
	const Frame view = programViews({{40, 22}}, w, h).at(0);
	ASSERT_EQ(view.cx, 40u);
	for (uint32_t y = 0; y < 30; y++)
		for (uint32_t x = 0; x < 60; x++) {
			const bool inside = x >= 10 && x < 50 && y >= 3 && y < 25;
			const uint32_t pixel = f.rgba(x, y);
			if (!inside) {
				ASSERT_EQ(pixel, 0x081020FFu) << "background at " << x << "," << y;
				continue;
			}
			const uint32_t shown = view.rgba(x - 10, y - 3);
			for (int shift = 8; shift < 32; shift += 8)
				ASSERT_NEAR(int(pixel >> shift & 255), int(shown >> shift & 255), 2) << x << "," << y;
		}

	vyn_display_remove_draw_callback(display, drawFitted, nullptr);
	vyn_display_destroy(display);
}
