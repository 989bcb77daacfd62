/*
 * Runs the virtual camera output against plain files and a named pipe instead of a video device,
 * and checks the raw YUYV bytes that come out. The fixture sets up a 64 by 36 canvas showing a red
 * scene and keeps a blue scene ready for a view. Tests create the output through Camera and start
 * it, then look at the bytes it wrote or at the error it gave. Stop has to finish before a written
 * file is read back, because stopping is not immediate.
 */
#include <standin-control.h>
#include <vyn.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "harness/eventually.hpp"

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 36;
// YUYV packs two pixels into four bytes, so a frame takes 64 * 36 * 2 = 4608 bytes.
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 2;

// The average Y', Cb and Cr of one YUYV frame.
struct Colour {
	double y = 0, cb = 0, cr = 0;
};

// Each four-byte group holds Y, Cb, Y, Cr for two pixels, so it adds the mean of its two luma
// samples and its chroma samples once; the sums are then divided by the 1152 groups. `frame` must
// have kFrameBytes readable bytes.
Colour average(const unsigned char *frame)
{
	Colour c;
	const size_t pairs = kFrameBytes / 4;
	for (size_t i = 0; i < pairs; i++) {
		const unsigned char *p = frame + i * 4;
		c.y += (p[0] + p[2]) / 2.0;
		c.cb += p[1];
		c.cr += p[3];
	}
	c.y /= double(pairs);
	c.cb /= double(pairs);
	c.cr /= double(pairs);
	return c;
}

struct VirtualCameraTest : ::testing::Test {
	void SetUp() override
	{
		standin_reset();
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = kWidth;
		ovi.base_height = ovi.output_height = kHeight;
		// The canvas is NV12 while the tests read YUYV, so the frames pass through a conversion on
		// the way out.
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		// From the high byte down the value is alpha, blue, green, red: 0xFF0000FF is opaque red,
		// 0xFFFF0000 opaque blue.
		red = Scene("Red", 0xFF0000FF);
		blue = Scene("Blue", 0xFFFF0000);
		vyn_set_output_source(0, vyn_scene_get_source(red));
	}
	void TearDown() override
	{
		vyn_output_release(camera);
		vyn_set_output_source(0, nullptr);
		for (vyn_source_t *s : sources)
			vyn_source_release(s);
		vyn_scene_release(red);
		vyn_scene_release(blue);
		standin_reset();
	}

	// The fill covers the whole canvas, so an average over the frame stands for any pixel of it.
	// The creating reference to the fill goes into `sources` and the scene goes to the caller;
	// TearDown releases both.
	vyn_scene_t *Scene(const char *name, uint32_t abgr)
	{
		vyn_scene_t *scene = vyn_scene_create(name);
		vyn_data_t *fill = vyn_data_create();
		vyn_data_set_int(fill, "color", abgr);
		vyn_data_set_int(fill, "width", kWidth);
		vyn_data_set_int(fill, "height", kHeight);
		vyn_source_t *colour =
		    vyn_source_create("color_source", (std::string(name) + " fill").c_str(), fill, nullptr);
		vyn_data_release(fill);
		vyn_scene_add(scene, colour);
		sources.push_back(colour);
		return scene;
	}

	// Overwrites `camera` without releasing what it held, so an earlier output must be released
	// first.
	vyn_output_t *Camera(const std::string &device)
	{
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "device", device.c_str());
		camera = vyn_output_create("virtualcam_output", "camera", settings, nullptr);
		vyn_data_release(settings);
		return camera;
	}

	void Stop()
	{
		vyn_output_stop(camera);
		standin_wait_async();
		ASSERT_EVENTUALLY(!vyn_output_active(camera), 10000);
	}

	QTemporaryDir dir;
	vyn_scene_t *red = nullptr, *blue = nullptr;
	std::vector<vyn_source_t *> sources;
	vyn_output_t *camera = nullptr;
};

} // namespace

TEST_F(VirtualCameraTest, TheProgramOrTheAddedViewGoesOutAsWholeYuyvFramesOfTheCanvas)
{
	struct Case {
		const char *what;
		bool view; // the camera shows a view holding the blue scene
	} cases[] = {{"program", false}, {"view", true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		vyn_view_t *view = nullptr;
		if (c.view) {
			// The program stays red in both cases, so blue frames can come only from the added
			// view.
			view = vyn_view_create();
			vyn_view_set_source(view, 0, vyn_scene_get_source(blue));
			ASSERT_NE(vyn_view_add(view), nullptr);
		}
		const std::string path = dir.filePath(QString("camera-%1").arg(c.what)).toStdString();
		QFile::remove(QString::fromStdString(path));
		// An empty file is made first because the output does not start on a path that does not
		// exist, as the last test checks.
		ASSERT_TRUE(QFile(QString::fromStdString(path)).open(QIODevice::WriteOnly));
		Camera(path);
		ASSERT_TRUE(vyn_output_start(camera)) << vyn_output_get_last_error(camera);
		ASSERT_EVENTUALLY(QFile(QString::fromStdString(path)).size() >= qint64(3 * kFrameBytes), 20000);
		Stop();

		QFile file(QString::fromStdString(path));
		ASSERT_TRUE(file.open(QIODevice::ReadOnly));
		const QByteArray bytes = file.readAll();
		EXPECT_EQ(bytes.size() % qint64(kFrameBytes), 0) << "whole frames only";
		// The last frame starts 4608 bytes before the end: in a file of 13824 bytes, at offset
		// 9216.
		const Colour last =
		    average(reinterpret_cast<const unsigned char *>(bytes.constData()) + bytes.size() - kFrameBytes);
		if (c.view) {
			EXPECT_GT(last.cb, 200) << "blue";
			EXPECT_LT(last.cr, 128);
		} else {
			EXPECT_GT(last.cr, 200) << "red";
			EXPECT_LT(last.cb, 128);
			// Limited-range BT.601 puts pure red at 16 + 0.299 * 219, about 81. BT.709 would give
			// about 63, outside the tolerance, so this also pins the conversion matrix.
			EXPECT_NEAR(last.y, 81, 6);
		}
		vyn_output_release(camera);
		// TearDown releases whatever this pointer holds, so it is cleared once the reference is
		// gone.
		camera = nullptr;
		if (view) {
			vyn_view_remove(view);
			vyn_view_destroy(view);
		}
	}
}

TEST_F(VirtualCameraTest, AReaderThatGoesAwayStopsTheFramesAndNothingElse)
{
	const std::string fifo = dir.filePath("camera-pipe").toStdString();
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	// With O_NONBLOCK the read end opens although no writer exists yet, and the output then finds
	// a reader when it opens the pipe.
	const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	ASSERT_GE(reader, 0);
	Camera(fifo);
	ASSERT_TRUE(vyn_output_start(camera)) << vyn_output_get_last_error(camera);

	std::vector<unsigned char> frame(kFrameBytes);
	size_t got = 0;
	// A read may bring part of a frame or nothing, so `got` carries the progress from one poll to
	// the next. The length asked for shrinks with it, so the buffer is not overrun.
	auto readFrame = [&] {
		const ssize_t n = ::read(reader, frame.data() + got, frame.size() - got);
		if (n > 0)
			got += size_t(n);
		return got == frame.size();
	};
	ASSERT_EVENTUALLY(readFrame(), 20000);
	EXPECT_GT(average(frame.data()).cr, 200) << "red";

	// The reader closes while frames still come: writes fail, the program goes on.
	::close(reader);
	// A few frames of the program go by.
	const uint32_t before = vyn_get_total_frames();
	// The wait also ends if the output goes inactive, so that case shows up at once in the next
	// check instead of as a time-out.
	ASSERT_EVENTUALLY(vyn_get_total_frames() >= before + 5 || !vyn_output_active(camera), 20000);
	EXPECT_TRUE(vyn_output_active(camera));
	Stop();
}

TEST_F(VirtualCameraTest, WithoutADeviceTheStartFailsAndSaysWhatIsNeeded)
{
	Camera(dir.filePath("no-such-device").toStdString());
	EXPECT_FALSE(vyn_output_start(camera));
	// std::string cannot be built from a null pointer, so a missing message becomes an empty one
	// and the search below fails in the normal way.
	std::string error = vyn_output_get_last_error(camera) ? vyn_output_get_last_error(camera) : "";
	EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
	EXPECT_FALSE(vyn_output_active(camera));
	vyn_output_release(camera);

	// None named, and the machine has no loopback device: the engine offers no camera.
	vyn_data_t *data = vyn_get_private_data();
	const bool offered = vyn_data_get_bool(data, "vcamEnabled");
	vyn_data_release(data);
	if (offered)
		GTEST_SKIP() << "this machine has a v4l2loopback device";
	camera = vyn_output_create("virtualcam_output", "camera", nullptr, nullptr);
	EXPECT_FALSE(vyn_output_start(camera));
	error = vyn_output_get_last_error(camera) ? vyn_output_get_last_error(camera) : "";
	EXPECT_NE(error.find("v4l2loopback"), std::string::npos) << error;
}
