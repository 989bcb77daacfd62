#pragma once

#include "graphics-test-support.hpp"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// A scene with a magenta background and a 100 by 100 picture at the origin, the program output
// read back after each change.
struct VideoFilterTest : GraphicsTest {
	static constexpr uint32_t background = 0xFF00FFFF; // magenta, as RGBA read back
	static constexpr uint32_t green = 0x00FF00FF, red = 0xFF0000FF, blue = 0x0000FFFF, grey = 0x808080FF;

	QTemporaryDir dir;
	vyn_scene_t *scene = nullptr;
	std::vector<vyn_source_t *> owned;

	void SetUp() override
	{
		GraphicsTest::SetUp();
		scene = vyn_scene_create("Scene");
		colour(0xFFFF00FF, 400, 400);
		vyn_set_output_source(0, vyn_scene_get_source(scene));
	}

	void TearDown() override
	{
		for (vyn_source_t *s : owned)
			vyn_source_release(s);
		vyn_scene_release(scene);
		GraphicsTest::TearDown();
	}

	vyn_source_t *add(vyn_source_t *source)
	{
		owned.push_back(source);
		vyn_scene_add(scene, source);
		return source;
	}

	// A colour source; abgr as the source's setting.
	vyn_source_t *colour(uint32_t abgr, int cx = 100, int cy = 100)
	{
		vyn_data_t *s = vyn_data_create();
		vyn_data_set_int(s, "color", abgr);
		vyn_data_set_int(s, "width", cx);
		vyn_data_set_int(s, "height", cy);
		vyn_source_t *source = vyn_source_create("color_source", "Colour", s, nullptr);
		vyn_data_release(s);
		return add(source);
	}

	std::string path(const char *name) const { return QDir(dir.path()).filePath(name).toStdString(); }

	std::string writeImage(const char *name, int cx, int cy, const std::function<QColor(int, int)> &pixel)
	{
		QImage image(cx, cy, QImage::Format_ARGB32);
		for (int y = 0; y < cy; y++)
			for (int x = 0; x < cx; x++)
				image.setPixelColor(x, y, pixel(x, y));
		const std::string file = path(name);
		EXPECT_TRUE(image.save(QString::fromStdString(file)));
		return file;
	}

	// Green, red / blue, grey quadrants.
	static QColor quadrant(int x, int y)
	{
		if (y < 50)
			return x < 50 ? QColor(0, 255, 0) : QColor(255, 0, 0);
		return x < 50 ? QColor(0, 0, 255) : QColor(128, 128, 128);
	}

	// Pictures of one file name are drawn from the first one read.
	vyn_source_t *picture(const std::function<QColor(int, int)> &pixel = quadrant, const char *name = "picture.png")
	{
		const std::string file = writeImage(name, 100, 100, pixel);
		vyn_data_t *s = vyn_data_create();
		vyn_data_set_string(s, "file", file.c_str());
		vyn_source_t *source = vyn_source_create("image_source", "Picture", s, nullptr);
		vyn_data_release(s);
		// Read off the caller's thread: its size is known once the file is read.
		vyn_source_get_width(source);
		EXPECT_TRUE(standin_wait_file_reads(20000));
		return add(source);
	}

	vyn_source_t *filter(vyn_source_t *source, const char *type, const char *json = "{}")
	{
		vyn_data_t *s = vyn_data_create_from_json(json);
		EXPECT_NE(s, nullptr) << json;
		vyn_source_t *f = vyn_source_create(type, type, s, nullptr);
		vyn_data_release(s);
		EXPECT_NE(f, nullptr) << type;
		vyn_source_filter_add(source, f);
		owned.push_back(f);
		return f;
	}

	static void update(vyn_source_t *source, const char *json)
	{
		vyn_data_t *s = vyn_data_create_from_json(json);
		vyn_source_update(source, s);
		vyn_data_release(s);
	}

	// The program once every file it shows is read: files are read off the render thread, and a
	// frame that finds one new asks for it.
	Frame frame()
	{
		for (int i = 0; i < 20; i++) {
			const uint64_t asked = standin_file_reads_started();
			standin_render_main(0, 0);
			EXPECT_TRUE(standin_wait_file_reads(20000));
			if (standin_file_reads_started() == asked)
				break;
		}
		return mainFrame();
	}
};

// Each channel within tolerance of the expected RGBA.
inline ::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2)
{
	for (int shift : {24, 16, 8, 0}) {
		const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
		if (std::abs(a - e) > tolerance)
			return ::testing::AssertionFailure()
			       << std::hex << "0x" << actual << " is not within " << std::dec << tolerance << " of 0x"
			       << std::hex << expected;
	}
	return ::testing::AssertionSuccess();
}
