// Recordings take their frames from the engine's clock: every rendered frame once, in order, on
// the frame grid, and whatever was not encoded is counted.
#include "harness/eventually.hpp"
#include "recording-test-support.hpp"
#include "harness/log-capture.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Recorded {
	bool opened = false;
	std::vector<double> frameTimes;  // in frames of the output's rate
	int centreY = -1, centreCr = -1; // of the first frame, as a player decodes it
};

Recorded readBack(const std::string &path, double fps)
{
	Recorded r;
	r.opened = decodeVideo(
	    path, [&](const AVPacket &packet, double base) { r.frameTimes.push_back(double(packet.pts) * base * fps); },
	    [&](const AVFrame &frame) {
		    if (r.centreY < 0) {
			    const int x = frame.width / 2, y = frame.height / 2;
			    r.centreY = frame.data[0][y * frame.linesize[0] + x];
			    r.centreCr = frame.data[2][(y / 2) * frame.linesize[2] + x / 2];
		    }
	    });
	std::sort(r.frameTimes.begin(), r.frameTimes.end());
	return r;
}

} // namespace

TEST(RecordingFramesTest, ARecordingHoldsEveryClockFrameOnceOnTheFrameGrid)
{
	standin_reset();
	QTemporaryDir dir;
	const std::string path = dir.filePath("every-frame.mkv").toStdString();
	ColourRecording recording;
	ASSERT_TRUE(recording.make("Red", 0xFF0000FF, path));
	vyn_output_t *out = recording.out;

	LogCapture log;
	ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
	standin_wait_async();
	ASSERT_EVENTUALLY(vyn_output_get_total_frames(out) >= 60, 30000);
	vyn_output_stop(out);
	standin_wait_async();
	ASSERT_FALSE(vyn_output_active(out));
	const int encoded = vyn_output_get_total_frames(out);

	// The stop names what was encoded and what was not.
	int logged = -1, skipped = -1, dropped = -1;
	for (const std::string &line : log.texts())
		if (std::sscanf(line.c_str(),
				"Output 'file' stopped: %d frames encoded, %d skipped as rendering lagged, %d dropped "
				"as encoding lagged",
				&logged, &skipped, &dropped) == 3)
			break;
	ASSERT_GE(dropped, 0) << "no frame summary at the stop";
	EXPECT_EQ(logged, encoded);
	EXPECT_EQ(vyn_output_get_frames_dropped(out), dropped);

	const Recorded file = readBack(path, 30.0);
	ASSERT_TRUE(file.opened);
	ASSERT_EQ(int(file.frameTimes.size()), encoded) << "each encoded frame is in the file once";
	EXPECT_NEAR(file.frameTimes.front(), 0.0, 0.01) << "the file starts with its first frame";
	for (size_t i = 1; i < file.frameTimes.size(); i++) {
		const double t = file.frameTimes[i];
		// Matroska keeps milliseconds.
		EXPECT_NEAR(t, std::round(t), 0.03) << "frame " << i << " is off the frame grid";
		EXPECT_GT(t, file.frameTimes[i - 1]) << "frame " << i << " repeats a time";
	}
	// Every frame time of the span is in the file or counted as not encoded.
	const int span = int(std::lround(file.frameTimes.back())) + 1;
	EXPECT_LE(encoded + skipped, span);
	EXPECT_GE(encoded + skipped + dropped, span);

	// Limited-range BT.709 red, as a player shows it.
	EXPECT_NEAR(file.centreY, 63, 4);
	EXPECT_NEAR(file.centreCr, 240, 4);

	recording.release();
	standin_reset();
}
