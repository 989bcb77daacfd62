#include "graphics-test-support.hpp"

#include <QImage>
#include <QTemporaryDir>

#include <cstring>

namespace {

using GraphicsLargeCanvas = GraphicsTest;

vyn_source_t *imageSource(const char *name, const QString &path)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "file", path.toUtf8().constData());
	vyn_source_t *source = vyn_source_create("image_source", name, settings, nullptr);
	vyn_data_release(settings);
	return source;
}

vyn_source_t *addFilter(vyn_source_t *source, const char *type, const char *name, const char *key, long long value)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, key, value);
	vyn_source_t *filter = vyn_source_create(type, name, settings, nullptr);
	vyn_data_release(settings);
	vyn_source_filter_add(source, filter);
	return filter;
}

// The number of pixels where two frames differ.
size_t differentPixels(const Frame &a, const Frame &b)
{
	size_t n = 0;
	for (size_t i = 0; i + 4 <= a.bytes.size() && i + 4 <= b.bytes.size(); i += 4)
		n += std::memcmp(&a.bytes[i], &b.bytes[i], 4) != 0;
	return n;
}

} // namespace

// A 2160p program is painted in bands of rows on several threads; every pixel must come out as
// it does when the whole canvas is painted in one go, also where items overlap, are scaled,
// rotated, cropped or filtered, and across the edges of the bands.
TEST_F(GraphicsLargeCanvas, BandedProgramIsThePictureDrawnInOneGo)
{
	vyn_video_info ovi{};
	ovi.fps_num = 60;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 3840;
	ovi.base_height = ovi.output_height = 2160;
	ovi.output_format = VIDEO_FORMAT_NV12;
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);

	// A picture whose every pixel differs from its neighbours, so that any shift in sampling shows.
	QTemporaryDir dir;
	QImage picture(400, 225, QImage::Format_ARGB32);
	for (int y = 0; y < picture.height(); y++)
		for (int x = 0; x < picture.width(); x++)
			picture.setPixel(x, y, qRgba(x * 5 % 256, y * 7 % 256, (x ^ y) % 256, 160 + (x + y) % 96));
	const QString path = dir.filePath("picture.png");
	ASSERT_TRUE(picture.save(path));

	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_source_t *backdrop = colorSource("Backdrop", 0xFF402010, 3840, 2160);
	vyn_source_t *veil = colorSource("Veil", 0x8000C0FF, 600, 400);
	vyn_source_t *filtered = colorSource("Filtered", 0xFFFFFFFF, 500, 300);
	addFilter(filtered, "standin_tint_filter", "Tint", "color", 0xFF80C0FF);
	addFilter(filtered, "standin_video_filter", "Fade", "opacity", 70);
	vyn_source_t *rotated = imageSource("Rotated", path);
	vyn_source_t *cropped = imageSource("Cropped", path);
	ASSERT_EQ(madeWidth(rotated), 400u);
	ASSERT_EQ(madeWidth(cropped), 400u);

	place(scene, backdrop, 0, 0);
	place(scene, veil, 200, 150, 2.5f);
	place(scene, filtered, 1000, 700, 2.5f);
	vyn_sceneitem_set_rot(place(scene, rotated, 1300, 200, 3.3f), 20.0f);
	vyn_sceneitem_t *cut = place(scene, cropped, 2300, 1100, 4.0f);
	vyn_sceneitem_crop crop{};
	crop.left = 50;
	crop.top = 30;
	crop.bottom = 20;
	vyn_sceneitem_set_crop(cut, &crop);
	vyn_set_output_source(0, vyn_scene_get_source(scene));

	standin_gs_draw_in_bands(false);
	standin_render_main(0, 0);
	const Frame whole = mainFrame();
	standin_gs_draw_in_bands(true);
	standin_render_main(0, 0);
	const Frame banded = mainFrame();

	ASSERT_EQ(whole.cx, 3840u);
	ASSERT_EQ(whole.cy, 2160u);
	ASSERT_EQ(banded.cx, whole.cx);
	ASSERT_EQ(banded.cy, whole.cy);
	// The items are there at all: the rotated picture, the crop and the filter change the backdrop.
	const uint32_t backdropPixel = 0x102040FFu;
	EXPECT_EQ(whole.rgba(10, 2150), backdropPixel);
	EXPECT_NE(whole.rgba(1400, 700), backdropPixel) << "the rotated picture";
	EXPECT_NE(whole.rgba(2900, 1300), backdropPixel) << "the cropped picture";
	EXPECT_NE(whole.rgba(1300, 900), backdropPixel) << "the filtered colour";
	EXPECT_EQ(differentPixels(whole, banded), 0u);

	vyn_source_release(backdrop);
	vyn_source_release(veil);
	vyn_source_release(filtered);
	vyn_source_release(rotated);
	vyn_source_release(cropped);
	vyn_scene_release(scene);
}
