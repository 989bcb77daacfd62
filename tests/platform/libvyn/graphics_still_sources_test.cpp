/*
 * Checks how image and text sources are sized and drawn by rendering them into the program picture
 * and reading back pixels. The tests write a picture or GIF to a temporary directory, or build
 * text settings, then place the source in a scene on output 0. programImage renders one frame and
 * hands it over as a QImage, and inkBox finds the area that differs from the background. The
 * output is cleared before the scene and its sources are released, because they are on show until
 * then.
 */
#include "graphics-test-support.hpp"
#include <harness/eventually.hpp>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace {

using GraphicsStillSources = GraphicsTest;

// The caller owns the returned source and has to release it; only the settings are released here.
vyn_source_t *imageSource(const QString &path)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "file", path.toUtf8().constData());
	vyn_source_t *source = vyn_source_create("image_source", "Image", settings, nullptr);
	vyn_data_release(settings);
	return source;
}

// The rectangle of pixels that differ from the background.
QRect inkBox(const QImage &image, QRgb background)
{
	// A null rectangle united with a pixel gives just that pixel, so the first hit starts the box.
	// A picture of background only returns an empty rectangle, which callers can test with
	// isEmpty().
	QRect box;
	for (int y = 0; y < image.height(); y++)
		for (int x = 0; x < image.width(); x++)
			if (image.pixel(x, y) != background)
				box = box.united(QRect(x, y, 1, 1));
	return box;
}

// A 4 x 2 animated GIF: one frame per colour (0xRRGGBB), each shown delayCs hundredths of a
// second, looping. The pixel codes are written at three bits with a clear code before every
// pair, so that the code width never grows.
QByteArray animatedGif(const std::vector<uint32_t> &colours, int delayCs)
{
	// Takes at most eight colours: the table has eight entries, and a ninth frame's index, 8,
	// would be the clear code.
	QByteArray gif("GIF89a");
	// GIF stores its 16-bit numbers low byte first.
	auto word = [&gif](int v) {
		gif.append(char(v & 0xFF));
		gif.append(char(v >> 8));
	};
	word(4);
	word(2);
	gif.append(char(0x82)).append(char(0)).append(char(0)); // an 8-entry global table
	for (size_t i = 0; i < 8; i++) {
		const uint32_t c = i < colours.size() ? colours[i] : 0;
		gif.append(char(c >> 16)).append(char(c >> 8)).append(char(c));
	}
	// The length is given because the block contains zero bytes, at which a plain C string would
	// end. The loop count of 0 in it means repeat for ever.
	gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
	for (size_t frame = 0; frame < colours.size(); frame++) {
		gif.append("\x21\xF9\x04\x04", 4);
		word(delayCs);
		gif.append("\x00\x00", 2);
		gif.append(char(0x2C));
		word(0);
		word(0);
		word(4);
		word(2);
		gif.append(char(0));
		// Three bits of pixel data put the clear code at 8 and the end code at 9, so codes are
		// packed four bits wide, two to a byte.
		const int minimum = 3, clear = 8, end = 9;
		gif.append(char(minimum));
		std::vector<int> codes;
		for (int pixel = 0; pixel < 8; pixel++) {
			if (pixel % 2 == 0)
				codes.push_back(clear);
			codes.push_back(int(frame));
		}
		codes.push_back(end);
		QByteArray data;
		uint32_t bits = 0;
		int count = 0;
		// Codes fill bytes from the low bits up. Four clears, eight pixels and the end code make
		// 13 codes or 52 bits: six whole bytes and a last one half filled. Frame 0 starts 8, 0, 0,
		// 8, which gives the bytes 0x08 and 0x80.
		for (int code : codes) {
			bits |= uint32_t(code) << count;
			count += 4;
			while (count >= 8) {
				data.append(char(bits & 0xFF));
				bits >>= 8;
				count -= 8;
			}
		}
		if (count)
			data.append(char(bits & 0xFF));
		// The size prefix is a single byte, so the data has to stay within 255 bytes; here it is
		// 7. The zero after it ends the frame's data.
		gif.append(char(data.size())).append(data).append(char(0));
	}
	gif.append(char(0x3B));
	return gif;
}

QImage programImage()
{
	standin_render_main(0, 0);
	const Frame f = mainFrame();
	QImage image(int(f.cx), int(f.cy), QImage::Format_RGBA8888);
	for (uint32_t y = 0; y < f.cy; y++)
		std::memcpy(image.scanLine(int(y)), f.bytes.data() + size_t(y) * f.cx * 4, size_t(f.cx) * 4);
	// Dropping the alpha channel makes pixels compare equal to qRgb() values, which are opaque.
	return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Runs one wide and one tall picture, so that a fixed size or a swapped width and height cannot
// pass for both.
TEST_F(GraphicsStillSources, ImageSourcesTakeTheSizeOfTheirFile)
{
	QTemporaryDir dir;
	struct Case {
		int cx, cy;
	};
	for (const Case c : {Case{640, 360}, Case{300, 500}}) {
		SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
		// Red left half, blue right half: squashing or stretching would move the edge.
		QImage picture(c.cx, c.cy, QImage::Format_RGB32);
		picture.fill(Qt::blue);
		// The temporary painter ends with this statement, so the picture is finished before it is
		// saved.
		QPainter(&picture).fillRect(0, 0, c.cx / 2, c.cy, Qt::red);
		const QString path = dir.filePath(QString("%1x%2.png").arg(c.cx).arg(c.cy));
		ASSERT_TRUE(picture.save(path));

		vyn_source_t *image = imageSource(path);
		EXPECT_EQ(madeWidth(image), uint32_t(c.cx));
		EXPECT_EQ(vyn_source_get_height(image), uint32_t(c.cy));

		vyn_scene_t *scene = vyn_scene_create("Scene");
		vyn_sceneitem_t *item = vyn_scene_add(scene, image);
		matrix4 box;
		vyn_sceneitem_get_box_transform(item, &box);
		EXPECT_FLOAT_EQ(box.x.x, float(c.cx)) << "the item's box";
		EXPECT_FLOAT_EQ(box.y.y, float(c.cy));

		vyn_set_output_source(0, vyn_scene_get_source(scene));
		const QImage shown = programImage();
		EXPECT_EQ(inkBox(shown, qRgb(0, 0, 0)), QRect(0, 0, c.cx, c.cy));
		// The samples lie just either side of the colour edge: for 640 wide it falls between x =
		// 319 and 320, and pixels 318 and 321 are read.
		EXPECT_EQ(shown.pixel(c.cx / 2 - 2, c.cy / 2), qRgb(255, 0, 0));
		EXPECT_EQ(shown.pixel(c.cx / 2 + 1, c.cy / 2), qRgb(0, 0, 255));
		vyn_set_output_source(0, nullptr);
		vyn_scene_release(scene);
		vyn_source_release(image);
	}

	// Nothing to show: no size, rather than a square of nothing.
	vyn_source_t *missing = imageSource(dir.filePath("gone.png"));
	EXPECT_EQ(vyn_source_get_width(missing), 0u);
	EXPECT_EQ(vyn_source_get_height(missing), 0u);
	vyn_source_release(missing);
}

// A scaled picture keeps its smoothed copy between frames; a new file on disk replaces it.
TEST_F(GraphicsStillSources, ScaledImagesStayRightFrameAfterFrameAndFollowTheirFile)
{
	QTemporaryDir dir;
	const QString path = dir.filePath("halves.png");
	// Overwrites the same path with a picture of the same dimensions, so that only colours and
	// file time can differ between calls.
	auto write = [&path](QColor left, QColor right) {
		QImage picture(200, 100, QImage::Format_RGB32);
		picture.fill(right);
		QPainter(&picture).fillRect(0, 0, 100, 100, left);
		return picture.save(path);
	};
	ASSERT_TRUE(write(Qt::red, Qt::blue));

	vyn_source_t *image = imageSource(path);
	ASSERT_EQ(madeWidth(image), 200u);
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_sceneitem_t *item = vyn_scene_add(scene, image);
	// Half of 200 x 100 at (10, 20) covers 100 x 50 pixels, with the colour edge at x = 60. The
	// checks below read x = 58 and 62 on the middle row, 45, clear of the smoothed edge.
	const vec2 pos = {10.0f, 20.0f}, scale = {0.5f, 0.5f};
	vyn_sceneitem_set_pos(item, &pos);
	vyn_sceneitem_set_scale(item, &scale);
	vyn_set_output_source(0, vyn_scene_get_source(scene));

	for (int frame = 0; frame < 3; frame++) {
		SCOPED_TRACE(frame);
		const QImage shown = programImage();
		EXPECT_EQ(inkBox(shown, qRgb(0, 0, 0)), QRect(10, 20, 100, 50));
		EXPECT_EQ(shown.pixel(10 + 48, 45), qRgb(255, 0, 0));
		EXPECT_EQ(shown.pixel(10 + 52, 45), qRgb(0, 0, 255));
	}

	ASSERT_TRUE(write(Qt::green, Qt::white));
	// The same size: only the file's time tells it apart, so it is set ahead.
	struct stat st {};
	ASSERT_EQ(stat(path.toUtf8().constData(), &st), 0);
	// The two entries are access and modification time. They are based on the time read after the
	// second write, so the new stamp is later than that of either write.
	const timespec later[2] = {{st.st_mtim.tv_sec + 10, 0}, {st.st_mtim.tv_sec + 10, 0}};
	ASSERT_EQ(utimensat(AT_FDCWD, path.toUtf8().constData(), later, 0), 0);
	// The condition renders a new frame whenever it is evaluated, so the wait itself drives the
	// source towards noticing the file.
	ASSERT_EVENTUALLY(programImage().pixel(10 + 48, 45) == qRgb(0, 255, 0), 10000);
	EXPECT_EQ(programImage().pixel(10 + 52, 45), qRgb(255, 255, 255));

	vyn_set_output_source(0, nullptr);
	vyn_scene_release(scene);
	vyn_source_release(image);
}

TEST_F(GraphicsStillSources, AnimatedImagesShowEachFrameInTurnAtItsSize)
{
	QTemporaryDir dir;
	const QString path = dir.filePath("two.gif");
	QFile file(path);
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	file.write(animatedGif({0xFF0000, 0x0000FF}, 10));
	// Closing flushes the buffered bytes, so the source finds a complete file.
	file.close();

	// The clock is set before the source exists, so that playback cannot start from a time left by
	// something else.
	standin_clock_set_ns(0);
	vyn_source_t *image = imageSource(path);
	EXPECT_EQ(madeWidth(image), 4u);
	EXPECT_EQ(vyn_source_get_height(image), 2u);
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_scene_add(scene, image);
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	struct Step {
		uint64_t ms;
		QRgb colour;
	};
	// A delay of 10 is 100 ms a frame, so a round takes 200 ms. At 150 ms the second frame is up,
	// and 250 ms is 50 ms into the next round, back on the first.
	for (const Step step : {Step{0, qRgb(255, 0, 0)}, Step{150, qRgb(0, 0, 255)}, Step{250, qRgb(255, 0, 0)}}) {
		SCOPED_TRACE(step.ms);
		standin_clock_set_ns(step.ms * 1'000'000);
		const QImage shown = programImage();
		EXPECT_EQ(shown.pixel(1, 1), step.colour);
		EXPECT_EQ(shown.pixel(4, 1), qRgb(0, 0, 0)) << "four pixels wide";
	}
	vyn_set_output_source(0, nullptr);
	vyn_scene_release(scene);
	vyn_source_release(image);
}

// Compares the rendered text with the same words drawn by Qt on a roomy canvas, by extent of ink
// and, for outlined cases, by the amount of outline colour.
TEST_F(GraphicsStillSources, TextIsSizedToItsWholeInkAndOutline)
{
	struct Case {
		const char *name;
		int flags;
		std::string outline; // settings of the outline, none for no outline
		int size;            // how far the outline reaches out of the glyphs
		QColor color;
	};
	const Case cases[] = {
	    {"regular", 0, "", 0, {}},
	    {"italic", 2, "", 0, {}},
	    {"outline", 0, R"("outline": true)", 2, Qt::black},
	    {"italic with outline", 2, R"("outline": true)", 2, Qt::black},
	    // 0xAABBGGRR: red.
	    {"6 px red outline", 0, R"("outline": true, "outline_size": 6, "outline_color": 4278190335)", 6, Qt::red},
	    {"half opaque outline", 0,
	     R"("outline": true, "outline_size": 6, "outline_color": 4278190335, "outline_opacity": 50)", 6,
	     QColor(255, 0, 0, 128)},
	};
	const QRgb grey = qRgb(128, 128, 128);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		vyn_data_t *settings = vyn_data_create_from_json(
		    (R"({"text": "IMPORTED", "font": {"face": "Sans Serif", "size": 120, "flags": )" +
		     std::to_string(c.flags) + "}" + (c.outline.empty() ? "" : ", " + c.outline) + "}")
			.c_str());
		vyn_source_t *text = vyn_source_create("text_ft2_source", "Text", settings, nullptr);
		vyn_data_release(settings);
		// Called for its effect only; the width is read again once the text has been drawn.
		madeWidth(text);

		// On a grey canvas, so that a black outline shows.
		vyn_data_t *fill = vyn_data_create_from_json(R"({"color": 4286611584, "width": 1920, "height": 1080})");
		vyn_source_t *background = vyn_source_create("color_source", "Grey", fill, nullptr);
		vyn_data_release(fill);
		vyn_scene_t *scene = vyn_scene_create("Scene");
		vyn_scene_add(scene, background);
		vyn_sceneitem_t *item = vyn_scene_add(scene, text);
		const vec2 pos{100.0f, 100.0f};
		vyn_sceneitem_set_pos(item, &pos);
		vyn_set_output_source(0, vyn_scene_get_source(scene));
		const QImage program = programImage();
		const QRect shown = inkBox(program, grey);

		// The same text drawn with nothing to cut it.
		QImage free(1920, 1080, QImage::Format_RGB32);
		free.fill(grey);
		QFont font("Sans Serif");
		font.setPixelSize(120);
		font.setItalic(c.flags & 2);
		QPainterPath path;
		// The position differs from the item's on purpose to leave room on all sides; only width
		// and height are compared, never the place.
		path.addText(QPointF(400, 500), font, "IMPORTED");
		QPainter painter(&free);
		painter.setRenderHint(QPainter::Antialiasing);
		// A pen is centred on the glyph's edge, so its width is twice the outline: 12 for 6
		// pixels. The inner half is then covered by the white fill, which therefore has to come
		// second.
		if (c.size)
			painter.strokePath(path,
					   QPen(c.color, 2.0 * c.size, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
		painter.fillPath(path, Qt::white);
		painter.end();
		const QRect whole = inkBox(free, grey);

		ASSERT_FALSE(shown.isEmpty());
		EXPECT_NEAR(shown.width(), whole.width(), 2) << "the last glyph is whole";
		EXPECT_NEAR(shown.height(), whole.height(), 2);
		const uint32_t cx = madeWidth(text), cy = vyn_source_get_height(text);
		// QRect::right() is the last column inside the box, so one is added to get the end of the
		// ink. The 100 is the item's position.
		EXPECT_GE(100 + int(cx), shown.right() + 1) << "the size holds the ink";
		EXPECT_GE(100 + int(cy), shown.bottom() + 1);
		EXPECT_LE(100, shown.left());

		// As many pixels of the outline's colour as the reference has, give or take the edges.
		if (c.size) {
			const QRgb want = free.pixel(whole.left() + 1, whole.center().y());
			// Counts pixels within 11 steps of the wanted colour in red, green and blue, which
			// leaves out most blended edge pixels.
			auto count = [want](const QImage &image) {
				int n = 0;
				for (int y = 0; y < image.height(); y++)
					for (int x = 0; x < image.width(); x++) {
						const QRgb p = image.pixel(x, y);
						n += std::abs(qRed(p) - qRed(want)) < 12 &&
						     std::abs(qGreen(p) - qGreen(want)) < 12 &&
						     std::abs(qBlue(p) - qBlue(want)) < 12;
					}
				return n;
			};
			const int drawn = count(program), reference = count(free);
			// Without this, a reference with no matching pixels would accept a program with none.
			EXPECT_GT(reference, 0);
			EXPECT_NEAR(double(drawn), double(reference), 0.25 * reference)
			    << "outline colour " << std::hex << want;
		}

		vyn_set_output_source(0, nullptr);
		vyn_scene_release(scene);
		vyn_source_release(background);
		vyn_source_release(text);
	}
}
