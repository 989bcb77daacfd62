// Files that sources and filters read (colour tables, masks, images) are read off the render
// thread: a path that is no file, or a file too large, is refused with one line naming it, and
// the frames go on meanwhile whatever the file does.
#include "video-filter-fixture.hpp"

#include <harness/eventually.hpp>
#include <harness/log-capture.hpp>

#include <QFile>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t period = 33333334; // a frame at the default 30 per second

struct FileReads : VideoFilterTest {
	std::vector<std::string> fifos;
	std::atomic<uint32_t> frames{0};

	void TearDown() override
	{
		standin_set_frame_pump(0);
		vyn_remove_main_render_callback(countFrame, &frames);
		unblockFifos();
		VideoFilterTest::TearDown();
	}

	static void countFrame(void *param, uint32_t, uint32_t) { ++*static_cast<std::atomic<uint32_t> *>(param); }

	std::string fifo(const char *name)
	{
		const std::string file = path(name);
		EXPECT_EQ(mkfifo(file.c_str(), 0600), 0);
		fifos.push_back(file);
		return file;
	}

	// A reader stuck in opening a FIFO is let go: a writer comes and goes at once.
	void unblockFifos()
	{
		for (const std::string &f : fifos) {
			const int fd = open(f.c_str(), O_WRONLY | O_NONBLOCK);
			if (fd >= 0)
				close(fd);
		}
	}

	// The frame clock runs on the test's time; every frame renders the program.
	void startFrames()
	{
		vyn_add_main_render_callback(countFrame, &frames);
		standin_frame_clock_manual(true);
		standin_set_frame_pump(1);
	}

	// A second of the clock, a frame at a time, each given the time to render (a graphics thread
	// that is stuck renders none); how many were rendered.
	uint32_t secondOfFrames()
	{
		const uint32_t before = frames;
		for (uint32_t i = 1; i <= 30; i++) {
			standin_frame_clock_advance(period);
			if (!vyn_test::WaitUntil([&] { return frames - before >= i; }, 10000).held)
				break;
		}
		return frames - before;
	}

	// Lets go of the scene, then standin_reset on a thread of its own, which should end within the
	// bound (a reader stuck on a FIFO is let go when it does not, so that the test can end); then
	// the fixture's scene again.
	bool stopsWithin(std::chrono::seconds bound)
	{
		standin_set_frame_pump(0);
		for (vyn_source_t *s : owned)
			vyn_source_release(s);
		owned.clear();
		vyn_scene_release(scene);
		scene = nullptr;
		auto done = std::async(std::launch::async, [] { standin_reset(); });
		const bool prompt = done.wait_for(bound) == std::future_status::ready;
		if (!prompt)
			unblockFifos();
		done.wait();
		VideoFilterTest::SetUp();
		return prompt;
	}
};

TEST_F(FileReads, PathsThatAreNoFileAreRefusedOnceAndTheFramesGoOn)
{
	ASSERT_EQ(symlink("/dev/zero", path("zero.cube").c_str()), 0);
	ASSERT_TRUE(QDir(dir.path()).mkdir("folder.cube"));
	struct Case {
		const char *type, *key;
		std::string file;
		const char *cause;
	} cases[] = {
	    {"clut_filter", "image_path", fifo("table.cube"), "pipe"},
	    {"mask_filter", "image_path", fifo("mask.png"), "pipe"},
	    {"clut_filter", "image_path", path("zero.cube"), "device"},
	    {"clut_filter", "image_path", path("folder.cube"), "folder"},
	    {"image_source", "file", fifo("pipe.png"), "pipe"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.type) + " " + c.file);
		LogCapture log;
		vyn_source_t *source = picture();
		if (std::string(c.type) == "image_source") {
			vyn_data_t *s = vyn_data_create();
			vyn_data_set_string(s, "file", c.file.c_str());
			add(vyn_source_create("image_source", "Pipe", s, nullptr));
			vyn_data_release(s);
		} else {
			filter(source, c.type, (std::string(R"({")") + c.key + R"(": ")" + c.file + R"("})").c_str());
		}
		startFrames();
		EXPECT_EQ(secondOfFrames(), 30u);
		EXPECT_EQ(secondOfFrames(), 30u) << "still, once the file was looked at";
		EXPECT_EVENTUALLY(log.count(c.file) == 1, 10000);
		EXPECT_EQ(log.count(c.file), 1u) << "once, not every frame";
		EXPECT_TRUE(log.contains(c.cause)) << "the cause is said";
		standin_set_frame_pump(0);
		if (HasFailure())
			unblockFifos();
		EXPECT_TRUE(Near(frame().rgba(25, 25), green)) << "the picture passes unchanged";
		EXPECT_TRUE(stopsWithin(std::chrono::seconds(10))) << "the engine stops at once";
	}
}

TEST_F(FileReads, ColourTablesLargerThanTheFilterTakesAreRefused)
{
	// Holes in a sparse file: as large as it says, nothing on the disk.
	const std::string huge = path("huge.cube");
	{
		const int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
		ASSERT_GE(fd, 0);
		ASSERT_EQ(ftruncate(fd, off_t(3) << 30), 0);
		close(fd);
	}
	const std::string tooMany = path("size.cube");
	QFile out(QString::fromStdString(tooMany));
	ASSERT_TRUE(out.open(QIODevice::WriteOnly));
	out.write("LUT_3D_SIZE 257\n0 0 0\n");
	out.close();
	struct Case {
		std::string file;
		const char *cause;
	} cases[] = {
	    {huge, "larger than"},
	    {tooMany, "bad LUT_3D_SIZE"},
	};
	vyn_source_t *source = picture();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		LogCapture log;
		vyn_source_t *lut = filter(source, "clut_filter", (R"({"image_path": ")" + c.file + R"("})").c_str());
		EXPECT_TRUE(Near(frame().rgba(25, 25), green));
		EXPECT_EVENTUALLY(log.count(c.file) == 1, 10000);
		EXPECT_TRUE(log.contains(c.cause));
		vyn_source_filter_remove(source, lut);
	}
}

TEST_F(FileReads, ALargeColourTableAppliesOnceReadAndAStopDoesNotWaitForIt)
{
	// Red and blue swapped, at 64 levels an axis: a quarter of a million lines.
	constexpr int n = 64;
	std::string cube = "LUT_3D_SIZE 64\n";
	cube.reserve(size_t(n) * n * n * 16);
	auto level = [](int i) { return std::to_string(double(i) / (n - 1)).substr(0, 6); };
	for (int b = 0; b < n; b++)
		for (int g = 0; g < n; g++)
			for (int r = 0; r < n; r++)
				cube += level(b) + ' ' + level(g) + ' ' + level(r) + '\n';
	const std::string file = path("swap64.cube");
	QFile out(QString::fromStdString(file));
	ASSERT_TRUE(out.open(QIODevice::WriteOnly));
	out.write(cube.data(), qint64(cube.size()));
	out.close();

	vyn_source_t *source = picture();
	filter(source, "clut_filter", (R"({"image_path": ")" + file + R"("})").c_str());
	const Frame shown = frame();
	EXPECT_TRUE(Near(shown.rgba(25, 25), green));
	EXPECT_TRUE(Near(shown.rgba(75, 25), blue)) << "red became blue";
	EXPECT_TRUE(Near(shown.rgba(25, 75), red)) << "blue became red";

	// Asked for again in a new engine and stopped while it reads.
	EXPECT_TRUE(stopsWithin(std::chrono::seconds(10)));
	source = picture();
	filter(source, "clut_filter", (R"({"image_path": ")" + file + R"("})").c_str());
	standin_render_main(0, 0);
	EXPECT_TRUE(stopsWithin(std::chrono::seconds(10)));
	EXPECT_TRUE(standin_wait_file_reads(20000)) << "the read given up on ends";
}

// The most memory the process has held, in MB.
long peakMb()
{
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	return usage.ru_maxrss / 1024;
}

TEST_F(FileReads, TenMegabytesOfTextOnOneLineAreLaidOutOnceWithinBoundsAndTheFramesGoOn)
{
	const long before = peakMb();
	const std::string line(10 << 20, 'W');
	vyn_data_t *s = vyn_data_create();
	vyn_data_set_string(s, "text", line.c_str());
	vyn_source_t *text = add(vyn_source_create("text_ft2_source", "Long", s, nullptr));
	vyn_data_release(s);
	startFrames();
	EXPECT_EQ(secondOfFrames(), 30u);
	standin_set_frame_pump(0);
	const uint32_t cx = madeWidth(text), cy = vyn_source_get_height(text);
	EXPECT_GT(cx, 8000u) << "laid out as far as a canvas can show";
	EXPECT_LE(cx, 16384u);
	EXPECT_LT(cy, 100u);
	const Frame shown = frame();
	int white = 0;
	for (uint32_t y = 0; y < cy; y++)
		for (uint32_t x = 100; x < 400; x++)
			white += Near(shown.rgba(x, y), 0xFFFFFFFF, 16) ? 1 : 0;
	EXPECT_GT(white, 1000) << "white letters across the canvas";
	EXPECT_LT(peakMb() - before, 1024) << "MB taken on top of what the process held";
}

} // namespace
