// The x264 encoder's threads fit the frame size and rate: each frame thread holds a frame back,
// so up to 1080p60 there are at most eight, and larger pixel rates get the machine's cores.
#include "harness/eventually.hpp"
#include "recording-test-support.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// The threads x264 ran with, as it wrote them into the first packet's options; -1 without.
int encoderThreads(const std::string &path)
{
	int threads = -1;
	decodeVideo(
	    path,
	    [&](const AVPacket &packet, double) {
		    if (threads >= 0)
			    return;
		    const std::string data(reinterpret_cast<const char *>(packet.data), size_t(packet.size));
		    const size_t at = data.find(" threads=");
		    if (at != std::string::npos)
			    threads = std::atoi(data.c_str() + at + 9);
	    },
	    [](const AVFrame &) {});
	return threads;
}

} // namespace

TEST(RecordingEncoderThreadsTest, ThreadsGrowWithThePixelRateUpToTheCores)
{
	const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
	struct Case {
		uint32_t cx, cy, fps;
		int threads;
	};
	for (const Case &c : {Case{1920, 1080, 30, std::min(8, cores)}, Case{1920, 1080, 60, std::min(8, cores)},
			      Case{3840, 2160, 60, std::min(32, cores)}}) {
		SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy) + "@" + std::to_string(c.fps));
		standin_reset();
		QTemporaryDir dir;
		const std::string path = dir.filePath("threads.mkv").toStdString();
		ColourRecording recording;
		ASSERT_TRUE(recording.make("Grey", 0xFF808080, path, c.cx, c.cy, c.fps));
		standin_frame_clock_manual(true);
		ASSERT_TRUE(vyn_output_start(recording.out)) << vyn_output_get_last_error(recording.out);
		standin_wait_async();
		ASSERT_EVENTUALLY((standin_frame_clock_advance(1000000000ull / c.fps),
				   vyn_output_get_total_frames(recording.out) >= 2),
				  30000);
		vyn_output_stop(recording.out);
		standin_wait_async();
		EXPECT_EQ(encoderThreads(path), c.threads);
		recording.release();
	}
	standin_reset();
}
