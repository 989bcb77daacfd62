// scripts/bench: what each video filter costs a frame of a 1920 x 1080 source, the median over
// many frames, beside the same frame without the filter; and a source with Color Correction,
// Chroma Key and Crop/Pad against the 33.3 ms a frame of 30 fps allows.
//   vyn-filter-bench [--frames N]
// Exits 1 when a figure is over its limit, 2 when a run failed.
#include <standin-control.h>
#include <vyn.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// The picture, the mask, the canvas and the render calls share this size, so a filter on the
// picture works on 1920 x 1080 pixels.
constexpr int width = 1920, height = 1080;
// Held against the difference from a frame without the filter, while frameLimitMs is held against
// a whole frame.
constexpr double perFilterLimitMs = 12.0;
constexpr double frameLimitMs = 1000.0 / 30.0;

// Frames that enter a median; --frames may change it but never below 5, so Median has values to
// pick from.
int frames = 60;

// Status 2 keeps a run that could not measure apart from status 1, a figure over its limit.
[[noreturn]] void Fail(const std::string &what)
{
	std::fprintf(stderr, "vyn-filter-bench: %s\n", what.c_str());
	std::exit(2);
}

// Sorts its own copy. For an even count it takes the upper of the two middle values: of 60 times,
// values[30], the 31st smallest. An empty vector is not allowed.
double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values[values.size() / 2];
}

// A picture with a green screen behind a coloured subject, so that keys have work on both sides.
std::string WritePicture(const QTemporaryDir &dir)
{
	QImage image(width, height, QImage::Format_ARGB32);
	for (int y = 0; y < height; y++) {
		auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
		for (int x = 0; x < width; x++) {
			// The subject covers x from 481 to 1439 and y from 271 to the bottom edge; the rest is
			// screen.
			const bool subject = std::abs(x - width / 2) < width / 4 && y > height / 4;
			// The screen's green runs from 200 to 239 along the diagonals, so a key meets a range
			// of greens and not one flat colour.
			line[x] =
			    subject ? qRgb(x * 255 / width, y * 255 / height, 160) : qRgb(20, 200 + (x + y) % 40, 30);
		}
	}
	const std::string path = QDir(dir.path()).filePath("picture.png").toStdString();
	if (!image.save(QString::fromStdString(path)))
		Fail("cannot write the picture");
	return path;
}

std::string WriteCube(const QTemporaryDir &dir)
{
	// Must agree with the 33 in the header text. Dividing by n - 1 makes the last grid point
	// exactly 1.0.
	const int n = 33;
	std::string text = "LUT_3D_SIZE 33\n";
	// Red changes fastest and blue slowest, the order in which a .cube file lists its entries.
	for (int b = 0; b < n; b++)
		for (int g = 0; g < n; g++)
			for (int r = 0; r < n; r++) {
				char line[64];
				// Red is scaled to 0.9 and blue squeezed into 0.1 to 0.9: r = 32, g = 0, b = 0
				// writes "0.9000 0.0000 0.1000".
				std::snprintf(line, sizeof(line), "%.4f %.4f %.4f\n", double(r) / (n - 1) * 0.9,
					      double(g) / (n - 1), double(b) / (n - 1) * 0.8 + 0.1);
				text += line;
			}
	const QString path = QDir(dir.path()).filePath("warm.cube");
	QFile file(path);
	if (!file.open(QIODevice::WriteOnly) || file.write(text.c_str()) != qint64(text.size()))
		Fail("cannot write the LUT");
	return path.toStdString();
}

std::string WriteMask(const QTemporaryDir &dir)
{
	QImage mask(width, height, QImage::Format_ARGB32);
	// A new QImage has undefined pixels, so the border outside the rectangle must be filled first.
	mask.fill(Qt::transparent);
	// Opaque white covers x 240 to 1679 and y 135 to 944.
	for (int y = height / 8; y < height * 7 / 8; y++)
		for (int x = width / 8; x < width * 7 / 8; x++)
			mask.setPixel(x, y, qRgba(255, 255, 255, 255));
	const std::string path = QDir(dir.path()).filePath("mask.png").toStdString();
	if (!mask.save(QString::fromStdString(path)))
		Fail("cannot write the mask");
	return path;
}

// Holds the scene and sources that the measurements share. It has no destructor: main releases
// what it stored here, and a filter from Add must go back through Remove.
struct Bench {
	vyn_scene_t *scene = nullptr;
	vyn_source_t *picture = nullptr;
	vyn_source_t *camera = nullptr;
	// A pixel of the filtered source that changes every frame, as a video under filters would:
	// the engine draws an unchanged program only once, and filters would cost nothing.
	vyn_source_t *ticker = nullptr;

	// Milliseconds of one program frame, the median of the frames; the clock moves a frame on
	// between them, as the delays and the scroll expect.
	double FrameMs()
	{
		std::vector<double> times;
		const uint64_t drawnBefore = standin_program_render_count();
		// The first five frames are rendered but not timed into the median, so one-time work after
		// a scene or filter change stays out of it.
		for (int i = 0; i < frames + 5; i++) {
			// One frame at 30 fps, matching the rate given to vyn_reset_video.
			standin_clock_advance_ns(33333333);
			if (ticker) {
				vyn_data_t *settings = vyn_data_create();
				// Opaque black on even frames and 0xFF010101 on odd ones: the smallest step that
				// still makes the settings differ from the last frame's.
				vyn_data_set_int(settings, "color", 0xFF000000 | (i & 1 ? 0x010101 : 0));
				vyn_source_update(ticker, settings);
				vyn_data_release(settings);
			}
			// The timer starts after the clock and ticker changes, so their cost is not part of
			// the figure.
			const auto start = Clock::now();
			standin_render_main(width, height);
			const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
			if (i >= 5)
				times.push_back(ms);
		}
		// With 60 frames, 65 are rendered and the counter must rise by at least 60.
		if (standin_program_render_count() - drawnBefore < uint64_t(frames))
			Fail("the program was not drawn again every frame: the figure would measure nothing");
		return Median(times);
	}

	// The type id serves as the filter's name too. The caller keeps the reference from
	// vyn_source_create and needs the returned pointer to take the filter off again.
	vyn_source_t *Add(vyn_source_t *source, const char *type, const std::string &json)
	{
		vyn_data_t *settings = vyn_data_create_from_json(json.c_str());
		vyn_source_t *filter = vyn_source_create(type, type, settings, nullptr);
		vyn_data_release(settings);
		if (!filter)
			Fail(std::string("no filter type ") + type);
		vyn_source_filter_add(source, filter);
		return filter;
	}

	// Detaches the filter first, then drops the reference that Add handed out.
	void Remove(vyn_source_t *source, vyn_source_t *filter)
	{
		vyn_source_filter_remove(source, filter);
		vyn_source_release(filter);
	}
};

} // namespace

// Sets up clock, video and scenes, times the unfiltered frame, then one filter at a time, the
// camera's delay and the stack of three. The order matters, because later figures are taken
// against the earlier plain one.
int main(int argc, char **argv)
{
	for (int i = 1; i < argc; i++) {
		const std::string arg = argv[i];
		if (arg == "--frames" && i + 1 < argc) {
			// Text that is no number reads as 0 and so becomes 5.
			frames = std::max(5, std::atoi(argv[++i]));
		} else {
			std::fprintf(stderr, "usage: vyn-filter-bench [--frames N]\n");
			return 2;
		}
	}
	QTemporaryDir dir;
	if (!dir.isValid())
		Fail("cannot make a work folder");

	// The clock starts at one second and from here moves by the steps in FrameMs.
	standin_clock_set_ns(1000000000ull);
	vyn_video_info ovi{};
	ovi.graphics_module = "libvyn-opengl.dylib";
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = width;
	ovi.base_height = ovi.output_height = height;
	if (vyn_reset_video(&ovi) != VYN_VIDEO_SUCCESS)
		Fail("the video did not reset");

	// The filtered source is a scene of the canvas's size holding the picture stretched over it.
	Bench bench;
	bench.scene = vyn_scene_create("Bench");
	vyn_scene_t *pictureScene = vyn_scene_create("Picture");
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "file", WritePicture(dir).c_str());
	vyn_source_t *image = vyn_source_create("image_source", "Image", settings, nullptr);
	vyn_data_release(settings);
	vyn_sceneitem_t *item = vyn_scene_add(pictureScene, image);
	vyn_sceneitem_set_bounds_type(item, VYN_BOUNDS_STRETCH);
	const vec2 bounds{float(width), float(height)};
	vyn_sceneitem_set_bounds(item, &bounds);
	// 4278190080 is 0xFF000000, the ticker's colour on even frames.
	vyn_data_t *pixel = vyn_data_create_from_json(R"({"color": 4278190080, "width": 1, "height": 1})");
	bench.ticker = vyn_source_create("color_source", "Ticker", pixel, nullptr);
	vyn_data_release(pixel);
	vyn_scene_add(pictureScene, bench.ticker);
	// A reference of its own, released at the end beside the one on pictureScene.
	bench.picture = vyn_source_get_ref(vyn_scene_get_source(pictureScene));
	vyn_scene_add(bench.scene, bench.picture);
	vyn_set_output_source(0, vyn_scene_get_source(bench.scene));
	if (vyn_source_get_width(bench.picture) != uint32_t(width))
		Fail("the picture is not 1920 x 1080: " + std::to_string(vyn_source_get_width(bench.picture)));

	std::printf("Machine: %u cores; 1920 x 1080 source; median of %d frames\n", std::thread::hardware_concurrency(),
		    frames);
	std::fflush(stdout);
	// The baseline for the picture's filters and for the stack's filter column.
	const double plain = bench.FrameMs();

	struct Case {
		const char *name, *type;
		std::string settings;
	} cases[] = {
	    {"Color Correction", "color_filter",
	     R"({"gamma": 0.3, "contrast": 0.2, "saturation": 0.5, "hue_shift": 20.0, "opacity": 90})"},
	    {"Chroma Key", "chroma_key_filter", "{}"},
	    {"Color Key", "color_key_filter", "{}"},
	    {"Luma Key", "luma_key_filter", R"({"luma_min": 0.1, "luma_min_smooth": 0.05})"},
	    {"Crop/Pad", "crop_filter", R"({"left": 100, "top": 50, "right": 100, "bottom": 50})"},
	    {"Scroll", "scroll_filter", R"({"speed_x": 120.0})"},
	    {"Sharpen", "sharpness_filter", "{}"},
	    {"Image Mask/Blend", "mask_filter", R"({"image_path": ")" + WriteMask(dir) + R"("})"},
	    {"Apply LUT", "clut_filter", R"({"image_path": ")" + WriteCube(dir) + R"("})"},
	    {"Scaling/Aspect Ratio", "scale_filter", R"({"resolution": "1280x720", "sampling": "bicubic"})"},
	    {"Render Delay", "gpu_delay", R"({"delay_ms": 200})"},
	};
	bool over = false;
	std::printf("\n%-48s %12s %12s %8s\n", "figure", "frame", "filter", "limit");
	std::printf("%-48s %9.1f ms %12s %8s\n", "no filter", plain, "-", "-");
	for (const Case &c : cases) {
		// The filter is alone on the picture while timed and comes off before the next case, so
		// costs do not add up.
		vyn_source_t *filter = bench.Add(bench.picture, c.type, c.settings);
		const double ms = bench.FrameMs();
		bench.Remove(bench.picture, filter);
		// Noise can make the filtered median the lower one: 3.8 ms against a plain 4.0 ms counts
		// as 0, not -0.2.
		const double cost = std::max(0.0, ms - plain);
		const bool bad = cost > perFilterLimitMs;
		over = over || bad;
		std::printf("%-48s %9.1f ms %9.1f ms %5.0f ms%s\n", c.name, ms, cost, perFilterLimitMs,
			    bad ? "  OVER" : "");
		std::fflush(stdout);
	}

	// The asynchronous delay on a capture device of the same size.
	{
		vyn_source_t *camera = vyn_source_create("av_capture_input_v2", "Camera", nullptr, nullptr);
		standin_source_set_color(camera, 0xFF20C040);
		vyn_scene_t *cameraScene = vyn_scene_create("Camera");
		vyn_sceneitem_t *item = vyn_scene_add(cameraScene, camera);
		// Stretches the camera over the canvas from the size it reports: 1280 x 720 gives 1.5 both
		// ways.
		vec2 scale{float(width) / float(vyn_source_get_width(camera)),
			   float(height) / float(vyn_source_get_height(camera))};
		vyn_sceneitem_set_scale(item, &scale);
		// FrameMs changes the ticker, so it must be in the scene on output or the program would
		// stay unchanged.
		vyn_scene_add(cameraScene, bench.ticker);
		vyn_set_output_source(0, vyn_scene_get_source(cameraScene));
		// This scene needs its own baseline, since its plain frame draws other sources than the
		// picture's.
		const double cameraPlain = bench.FrameMs();
		vyn_source_t *delay = bench.Add(camera, "async_delay_filter", R"({"delay_ms": 500})");
		const double ms = bench.FrameMs();
		bench.Remove(camera, delay);
		const double cost = std::max(0.0, ms - cameraPlain);
		const bool bad = cost > perFilterLimitMs;
		over = over || bad;
		std::printf("%-48s %9.1f ms %9.1f ms %5.0f ms%s\n", "Video Delay (async), 1280 x 720 camera", ms, cost,
			    perFilterLimitMs, bad ? "  OVER" : "");
		// The stack below sits on bench.picture, which is drawn through this scene, so it must be
		// back on output before the next FrameMs.
		vyn_set_output_source(0, vyn_scene_get_source(bench.scene));
		vyn_source_release(camera);
		vyn_scene_release(cameraScene);
	}

	// What the preview must keep up with: three filters a streamer puts on a green screen.
	std::vector<vyn_source_t *> stack{
	    bench.Add(bench.picture, "color_filter", R"({"gamma": 0.2, "saturation": 0.3})"),
	    bench.Add(bench.picture, "chroma_key_filter", "{}"),
	    bench.Add(bench.picture, "crop_filter", R"({"left": 100, "right": 100})")};
	const double all = bench.FrameMs();
	// Judged on the whole frame; the filter column printed beside it is for information and has no
	// limit here.
	const bool bad = all > frameLimitMs;
	over = over || bad;
	std::printf("%-48s %9.1f ms %9.1f ms %5.1f ms%s\n", "Color Correction + Chroma Key + Crop/Pad, frame", all,
		    std::max(0.0, all - plain), frameLimitMs, bad ? "  OVER" : "");
	for (vyn_source_t *f : stack)
		bench.Remove(bench.picture, f);

	// Takes the scene off the output before the references to it are dropped.
	vyn_set_output_source(0, nullptr);
	vyn_source_release(bench.picture);
	vyn_source_release(bench.ticker);
	vyn_source_release(image);
	vyn_scene_release(pictureScene);
	vyn_scene_release(bench.scene);
	return over ? 1 : 0;
}
