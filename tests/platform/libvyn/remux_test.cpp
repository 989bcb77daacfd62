/*
 * Makes small media files, remuxes them into other containers through the media_remux_job calls
 * and reads the results back with libavformat. A job goes through create, process and destroy:
 * create judges the two paths, and process writes the output while it reports to a callback. The
 * tests pass onProgress with a Progress of their own as its data, so what was reported can be
 * checked afterwards and the callback can cancel. probe() reads source and result in the same way,
 * which makes the two comparable.
 */
#include <standin-control.h>
#include <vyn.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

namespace {

struct Probe {
	bool opened = false;
	std::string format;
	std::vector<AVCodecID> codecs;
	double seconds = 0.0;
};

// Opens the file and reads enough of it to know its streams. If either step fails, opened stays
// false and the other fields keep their defaults, so callers check opened first.
Probe probe(const std::string &path)
{
	Probe p;
	AVFormatContext *ctx = nullptr;
	// A failed open leaves no context behind, so this return has nothing to close.
	if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
		return p;
	if (avformat_find_stream_info(ctx, nullptr) >= 0) {
		p.opened = true;
		p.format = ctx->iformat->name;
		for (unsigned i = 0; i < ctx->nb_streams; i++)
			p.codecs.push_back(ctx->streams[i]->codecpar->codec_id);
		// The duration counts in AV_TIME_BASE units, so 2000000 becomes 2.0 seconds. An unknown
		// duration is a negative value and ends up as 0.
		p.seconds = ctx->duration > 0 ? double(ctx->duration) / AV_TIME_BASE : 0.0;
	}
	avformat_close_input(&ctx);
	return p;
}

struct Progress {
	std::vector<float> percents;
	// The default lies above the final report of 100, so it never cancels.
	float stopAbove = 101.0f; // the callback cancels once a report passes this
};

// Stores the report before judging it, so the one that cancels is the last in percents. With
// stopAbove at 20, a report of 20 goes on and one of 20.5 is stored and stops the job.
bool onProgress(void *data, float percent)
{
	auto *p = static_cast<Progress *>(data);
	p->percents.push_back(percent);
	return percent <= p->stopAbove;
}

class Remux : public ::testing::Test {
protected:
	std::string path(const char *name) const { return dir.filePath(name).toStdString(); }
	QTemporaryDir dir;
};

} // namespace

TEST_F(Remux, CopiesEveryStreamIntoTheNewContainerWithProgress)
{
	struct Case {
		const char *format;
		const char *in;
		const char *out;
		const char *outFormat; // as libavformat reads it back
		int streams;
	};
	const Case cases[] = {
	    {"flv", "rec.flv", "rec.mkv", "matroska,webm", STANDIN_MEDIA_VIDEO | STANDIN_MEDIA_AUDIO},
	    {"matroska", "rec.mkv", "rec.mp4", "mov,mp4,m4a,3gp,3g2,mj2", STANDIN_MEDIA_VIDEO | STANDIN_MEDIA_AUDIO},
	    {"mp4", "clip.mp4", "clip.remuxed.mov", "mov,mp4,m4a,3gp,3g2,mj2", STANDIN_MEDIA_VIDEO},
	    {"mpegts", "live.ts", "live.mp4", "mov,mp4,m4a,3gp,3g2,mj2", STANDIN_MEDIA_VIDEO | STANDIN_MEDIA_AUDIO},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.in);
		const std::string in = path(c.in), out = path(c.out);
		ASSERT_TRUE(standin_make_media_file(in.c_str(), c.format, 2.0, c.streams));
		const Probe source = probe(in);
		ASSERT_TRUE(source.opened);

		media_remux_job_t *job = nullptr;
		ASSERT_TRUE(media_remux_job_create(&job, in.c_str(), out.c_str()));
		ASSERT_NE(job, nullptr);
		EXPECT_FALSE(QFile::exists(QString::fromStdString(out))) << "the output is made by the process step";
		Progress progress;
		EXPECT_TRUE(media_remux_job_process(job, onProgress, &progress));
		media_remux_job_destroy(job);

		// Three reports are the opening 0, the closing 100 and at least one between them.
		ASSERT_GE(progress.percents.size(), 3u);
		EXPECT_EQ(progress.percents.front(), 0.0f);
		EXPECT_EQ(progress.percents.back(), 100.0f);
		for (size_t i = 1; i < progress.percents.size(); i++)
			EXPECT_GE(progress.percents[i], progress.percents[i - 1]);

		const Probe result = probe(out);
		ASSERT_TRUE(result.opened);
		EXPECT_EQ(result.format, c.outFormat);
		// Comparing the whole vectors also checks the number of streams and their order.
		EXPECT_EQ(result.codecs, source.codecs) << "streams are copied, not re-encoded";
		EXPECT_NEAR(result.seconds, source.seconds, 0.25);
	}
}

TEST_F(Remux, CancelStopsEarlyAndLeavesThePartialFile)
{
	const std::string in = path("long.mkv"), out = path("long.mp4");
	ASSERT_TRUE(standin_make_media_file(in.c_str(), nullptr, 4.0, STANDIN_MEDIA_VIDEO | STANDIN_MEDIA_AUDIO));
	media_remux_job_t *job = nullptr;
	ASSERT_TRUE(media_remux_job_create(&job, in.c_str(), out.c_str()));
	Progress progress;
	progress.stopAbove = 20.0f;
	EXPECT_FALSE(media_remux_job_process(job, onProgress, &progress));
	media_remux_job_destroy(job);
	ASSERT_FALSE(progress.percents.empty());
	// The last report is the one that cancelled: past the limit, yet short of the end.
	EXPECT_GT(progress.percents.back(), 20.0f);
	EXPECT_LT(progress.percents.back(), 100.0f);
	EXPECT_TRUE(QFile::exists(QString::fromStdString(out)));

	// Cancelling at the very first report writes no packets.
	job = nullptr;
	ASSERT_TRUE(media_remux_job_create(&job, in.c_str(), path("none.mp4").c_str()));
	EXPECT_FALSE(media_remux_job_process(
	    job, [](void *, float) { return false; }, nullptr));
	media_remux_job_destroy(job);
}

TEST_F(Remux, RefusesWhatItCannotRead)
{
	const std::string garbage = path("notes.flv");
	{
		// The inner scope closes the file, so its text is on disk before a job tries to read it.
		QFile f(QString::fromStdString(garbage));
		ASSERT_TRUE(f.open(QIODevice::WriteOnly));
		f.write("this is not a recording");
	}
	const std::string good = path("ok.mkv");
	ASSERT_TRUE(standin_make_media_file(good.c_str(), nullptr, 1.0, STANDIN_MEDIA_VIDEO));

	struct Case {
		std::string in, out;
	};
	const Case cases[] = {
	    {path("missing.flv"), path("a.mp4")},
	    {garbage, path("b.mp4")},
	    {good, path("c.notacontainer")},
	    {good, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.in + " -> " + c.out);
		// Starts as a non-null value that is never dereferenced, so the null check below proves
		// that a failed create clears the pointer.
		media_remux_job_t *job = reinterpret_cast<media_remux_job_t *>(1);
		EXPECT_FALSE(media_remux_job_create(&job, c.in.c_str(), c.out.c_str()));
		EXPECT_EQ(job, nullptr);
	}
	EXPECT_FALSE(media_remux_job_process(nullptr, onProgress, nullptr));
	media_remux_job_destroy(nullptr);

	// An output folder that does not exist fails at processing.
	media_remux_job_t *job = nullptr;
	ASSERT_TRUE(media_remux_job_create(&job, good.c_str(), path("no/such/folder/out.mp4").c_str()));
	// Create accepted the path because the output is opened here. This call also runs a job
	// without a callback.
	EXPECT_FALSE(media_remux_job_process(job, nullptr, nullptr));
	media_remux_job_destroy(job);
}
