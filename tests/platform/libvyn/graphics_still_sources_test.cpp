#include "graphics-test-support.hpp"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <string>

namespace {

using GraphicsStillSources = GraphicsTest;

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
	QRect box;
	for (int y = 0; y < image.height(); y++)
		for (int x = 0; x < image.width(); x++)
			if (image.pixel(x, y) != background)
				box = box.united(QRect(x, y, 1, 1));
	return box;
}

QImage programImage()
{
	standin_render_main(0, 0);
	const Frame f = mainFrame();
	QImage image(int(f.cx), int(f.cy), QImage::Format_RGBA8888);
	for (uint32_t y = 0; y < f.cy; y++)
		std::memcpy(image.scanLine(int(y)), f.bytes.data() + size_t(y) * f.cx * 4, size_t(f.cx) * 4);
	return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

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
		QPainter(&picture).fillRect(0, 0, c.cx / 2, c.cy, Qt::red);
		const QString path = dir.filePath(QString("%1x%2.png").arg(c.cx).arg(c.cy));
		ASSERT_TRUE(picture.save(path));

		vyn_source_t *image = imageSource(path);
		EXPECT_EQ(vyn_source_get_width(image), uint32_t(c.cx));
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

TEST_F(GraphicsStillSources, TextIsSizedToItsWholeInkAndOutline)
{
	struct Case {
		const char *name;
		int flags;
		bool outline;
	};
	const Case cases[] = {
	    {"regular", 0, false}, {"italic", 2, false}, {"outline", 0, true}, {"italic with outline", 2, true}};
	const QRgb grey = qRgb(128, 128, 128);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		vyn_data_t *settings = vyn_data_create_from_json(
		    (R"({"text": "IMPORTED", "font": {"face": "Sans Serif", "size": 120, "flags": )" +
		     std::to_string(c.flags) + "}, \"outline\": " + (c.outline ? "true" : "false") + "}")
			.c_str());
		vyn_source_t *text = vyn_source_create("text_ft2_source", "Text", settings, nullptr);
		vyn_data_release(settings);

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
		const QRect shown = inkBox(programImage(), grey);

		// The same text drawn with nothing to cut it.
		QImage free(1920, 1080, QImage::Format_RGB32);
		free.fill(grey);
		QFont font("Sans Serif");
		font.setPixelSize(120);
		font.setItalic(c.flags & 2);
		QPainterPath path;
		path.addText(QPointF(400, 500), font, "IMPORTED");
		QPainter painter(&free);
		painter.setRenderHint(QPainter::Antialiasing);
		if (c.outline)
			painter.strokePath(path, QPen(Qt::black, 2));
		painter.fillPath(path, Qt::white);
		painter.end();
		const QRect whole = inkBox(free, grey);

		ASSERT_FALSE(shown.isEmpty());
		EXPECT_NEAR(shown.width(), whole.width(), 2) << "the last glyph is whole";
		EXPECT_NEAR(shown.height(), whole.height(), 2);
		const uint32_t cx = vyn_source_get_width(text), cy = vyn_source_get_height(text);
		EXPECT_GE(100 + int(cx), shown.right() + 1) << "the size holds the ink";
		EXPECT_GE(100 + int(cy), shown.bottom() + 1);
		EXPECT_LE(100, shown.left());

		vyn_set_output_source(0, nullptr);
		vyn_scene_release(scene);
		vyn_source_release(background);
		vyn_source_release(text);
	}
}
