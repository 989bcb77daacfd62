// A recording killed at any moment, or cut short by a failing write, leaves a file that plays up
// to about that moment.
#include "harness/eventually.hpp"
#include "recording-test-support.hpp"

#include <callback/signal.h>
#include <standin-control.h>
#include <vyn.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// What a player finds in a file that was never finished.
struct Played {
	bool opened = false;
	int packets = 0, frames = 0, damaged = 0;
	bool cutShort = false;           // the last packet runs past the end of the file
	double lastPts = -1;             // seconds, of the last video frame
	int lastTenths = -1;             // the clock pattern of the last frame decoded
	std::vector<std::string> errors; // FFmpeg's error lines while reading
};

std::mutex logMutex;
std::vector<std::string> *logLines = nullptr;

void logLine(void *, int level, const char *format, va_list args)
{
	if (level > AV_LOG_ERROR)
		return;
	char text[512];
	std::vsnprintf(text, sizeof(text), format, args);
	std::lock_guard lock(logMutex);
	if (logLines)
		logLines->push_back(text);
}

int readClock(const AVFrame *frame)
{
	uint32_t gray = 0;
	for (int i = 0; i < 12; i++) {
		const int x = 20 + 25 * i, y = 90;
		if (frame->data[0][y * frame->linesize[0] + x] > 128)
			gray |= 1u << i;
	}
	uint32_t value = 0;
	for (; gray; gray >>= 1)
		value ^= gray;
	return int(value);
}

Played play(const std::string &path)
{
	Played p;
	{
		std::lock_guard lock(logMutex);
		logLines = &p.errors;
	}
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) == 0) {
		const AVCodec *codec = nullptr;
		const int stream = avformat_find_stream_info(format, nullptr) >= 0
				       ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
				       : -1;
		AVCodecContext *decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
		if (decoder && avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
		    (decoder->thread_count = 1, avcodec_open2(decoder, codec, nullptr) >= 0)) {
			p.opened = true;
			const AVRational base = format->streams[stream]->time_base;
			AVPacket *packet = av_packet_alloc();
			AVFrame *frame = av_frame_alloc();
			auto receive = [&] {
				int rc;
				while ((rc = avcodec_receive_frame(decoder, frame)) == 0) {
					p.frames++;
					if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
						p.damaged++;
					p.lastPts = std::max(p.lastPts, double(frame->pts) * av_q2d(base));
					p.lastTenths = readClock(frame);
					av_frame_unref(frame);
				}
				if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
					p.damaged++;
			};
			// Reading stops at the premature end, whatever the demuxer calls it.
			while (av_read_frame(format, packet) >= 0) {
				if (packet->stream_index == stream) {
					// A kill in the middle of a write leaves the last packet short: the
					// demuxer flags it, and a player drops it. Any packet after it is damage.
					if (p.cutShort)
						p.damaged++;
					if (packet->flags & AV_PKT_FLAG_CORRUPT) {
						p.cutShort = true;
						av_packet_unref(packet);
						continue;
					}
					p.packets++;
					if (avcodec_send_packet(decoder, packet) < 0)
						p.damaged++;
					receive();
				}
				av_packet_unref(packet);
			}
			avcodec_send_packet(decoder, nullptr);
			receive();
			av_frame_free(&frame);
			av_packet_free(&packet);
		}
		avcodec_free_context(&decoder);
		avformat_close_input(&format);
	}
	std::lock_guard lock(logMutex);
	logLines = nullptr;
	return p;
}

struct Child {
	pid_t pid = -1;
	int out = -1;
	std::string path;
	double killAfter = 0; // seconds after the recording became active
	Clock::time_point zero;
	bool started = false;
};

// Starts the recorder; it dies with this process.
Child spawn(const std::string &path, const std::string &muxer, double killAfter)
{
	Child c;
	c.path = path;
	c.killAfter = killAfter;
	int fds[2];
	if (pipe(fds) != 0)
		return c;
	const pid_t parent = getpid();
	c.pid = fork();
	if (c.pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != parent)
			_exit(1);
		dup2(fds[1], STDOUT_FILENO);
		close(fds[0]);
		close(fds[1]);
		execl(VYN_CLOCK_RECORDER, VYN_CLOCK_RECORDER, path.c_str(), muxer.c_str(),
		      static_cast<char *>(nullptr));
		_exit(127);
	}
	close(fds[1]);
	c.out = fds[0];
	return c;
}

// Waits for every child's "recording" line, noting when each one came; false when one ended
// or did not start within a minute.
bool waitStarted(std::vector<Child> &children)
{
	std::vector<std::string> lines(children.size());
	const auto deadline = Clock::now() + std::chrono::seconds(60);
	for (size_t left = children.size(); left > 0;) {
		if (Clock::now() > deadline)
			return false;
		std::vector<pollfd> fds;
		std::vector<size_t> which;
		for (size_t i = 0; i < children.size(); i++)
			if (!children[i].started) {
				fds.push_back({children[i].out, POLLIN, 0});
				which.push_back(i);
			}
		if (poll(fds.data(), fds.size(), 1000) <= 0)
			continue;
		const auto now = Clock::now();
		for (size_t k = 0; k < fds.size(); k++) {
			if (!(fds[k].revents & (POLLIN | POLLHUP)))
				continue;
			Child &c = children[which[k]];
			char buffer[64];
			const ssize_t n = read(c.out, buffer, sizeof(buffer));
			if (n <= 0)
				return false;
			lines[which[k]].append(buffer, size_t(n));
			if (lines[which[k]].find('\n') == std::string::npos)
				continue;
			if (lines[which[k]].rfind("recording\n", 0) != 0)
				return false;
			c.zero = now;
			c.started = true;
			left--;
		}
	}
	return true;
}

// Kills what is still running when a test ends early.
struct Reaper {
	std::vector<Child> &children;
	~Reaper()
	{
		for (Child &c : children)
			if (c.pid > 0) {
				kill(c.pid, SIGKILL);
				waitpid(c.pid, nullptr, 0);
			}
	}
};

int rounds()
{
	const char *value = std::getenv("VYN_CRASH_ROUNDS");
	return value && std::atoi(value) > 0 ? std::atoi(value) : 20;
}

} // namespace

// Each round kills the recorder at a random time from 1 to 10 s; rounds run side by side.
TEST(RecordingCrashTest, AKilledRecordingPlaysUpToTheLastSecondAndAHalf)
{
	av_log_set_callback(logLine);
	const struct {
		const char *name, *extension, *muxer;
	} formats[] = {{"Matroska", "mkv", ""},
		       {"fragmented MP4", "mp4", "movflags=frag_keyframe+empty_moov+delay_moov"}};
	const unsigned seed = std::random_device{}();
	SCOPED_TRACE("seed " + std::to_string(seed));
	std::mt19937 random(seed);
	std::uniform_real_distribution<double> when(1.0, 10.0);
	QTemporaryDir dir;
	struct Plan {
		std::string path, muxer;
		double killAfter;
	};
	std::vector<Plan> plans;
	for (const auto &f : formats)
		for (int i = 0; i < rounds(); i++)
			plans.push_back(
			    {dir.filePath(QString("%1-%2.%3").arg(f.extension).arg(i).arg(f.extension)).toStdString(),
			     f.muxer, when(random)});
	// Eight recorders at a time, those of like times together, so that the rounds take little
	// longer than the longest of them, and little memory.
	std::sort(plans.begin(), plans.end(), [](const Plan &a, const Plan &b) { return a.killAfter < b.killAfter; });
	constexpr size_t atOnce = 8;
	std::vector<Child> children;
	for (size_t first = 0; first < plans.size(); first += atOnce) {
		std::vector<Child> batch;
		for (size_t i = first; i < std::min(plans.size(), first + atOnce); i++)
			batch.push_back(spawn(plans[i].path, plans[i].muxer, plans[i].killAfter));
		Reaper reaper{batch};
		for (const Child &c : batch)
			ASSERT_GT(c.pid, 0);
		ASSERT_TRUE(waitStarted(batch));
		// Killed in the order their times come round.
		std::vector<Child *> order;
		for (Child &c : batch)
			order.push_back(&c);
		std::sort(order.begin(), order.end(), [](const Child *a, const Child *b) {
			return a->zero + std::chrono::duration<double>(a->killAfter) <
			       b->zero + std::chrono::duration<double>(b->killAfter);
		});
		for (Child *c : order) {
			const auto at = c->zero + std::chrono::duration_cast<Clock::duration>(
						      std::chrono::duration<double>(c->killAfter));
			std::this_thread::sleep_until(at);
			c->killAfter = std::chrono::duration<double>(Clock::now() - c->zero).count();
			kill(c->pid, SIGKILL);
		}
		for (Child &c : batch) {
			int status = 0;
			waitpid(c.pid, &status, 0);
			c.pid = -1;
			close(c.out);
			EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
			    << c.path << " ended on its own";
			children.push_back(c);
		}
	}
	av_log_set_callback(av_log_default_callback);

	for (const Child &c : children) {
		SCOPED_TRACE(c.path + " killed after " + std::to_string(c.killAfter) + " s");
		const Played p = play(c.path);
		EXPECT_TRUE(p.opened);
		if (!p.opened)
			continue;
		EXPECT_EQ(p.damaged, 0);
		EXPECT_EQ(p.frames, p.packets);
		for (const std::string &line : p.errors)
			ADD_FAILURE() << "read error: " << line;
		// The last frame in the file was shown no more than 1.5 s before the kill.
		EXPECT_GE(p.lastPts + 1.0 / 30.0, c.killAfter - 1.5);
		EXPECT_GE(p.lastTenths / 10.0 + 0.1, c.killAfter - 1.5);
		EXPECT_LE(p.lastTenths / 10.0, c.killAfter + 0.5);
	}
}

namespace {

struct Stopped {
	std::atomic<bool> heard{false};
	std::atomic<long long> code{0};
	std::mutex mutex;
	std::string error;
};

void onStop(void *data, calldata_t *cd)
{
	auto *stopped = static_cast<Stopped *>(data);
	{
		std::lock_guard lock(stopped->mutex);
		const char *error = calldata_get_string(cd, "last_error");
		stopped->error = error ? error : "";
	}
	stopped->code = calldata_get_int(cd, "code");
	stopped->heard = true;
}

} // namespace

// A file-size limit stands in for a disk that fills up: the write fails part-way through.
TEST(RecordingCrashTest, AFailingWriteStopsTheRecordingAndKeepsWhatReachedTheFile)
{
	standin_reset();
	QTemporaryDir dir;
	const std::string path = dir.filePath("cut-short.mkv").toStdString();
	ColourRecording recording;
	ASSERT_TRUE(recording.make("Green", 0xFF00FF00, path));
	vyn_output_t *out = recording.out;
	Stopped stopped;
	signal_handler_connect(vyn_output_get_signal_handler(out), "stop", onStop, &stopped);

	// 500 kb/s at constant rate: the limit is reached after about two seconds.
	constexpr rlim_t limit = 128 * 1024;
	rlimit before{};
	getrlimit(RLIMIT_FSIZE, &before);
	const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
	rlimit capped = before;
	capped.rlim_cur = limit;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
	const bool started = vyn_output_start(out);
	if (started) {
		EXPECT_EVENTUALLY(stopped.heard, 60000);
	}
	setrlimit(RLIMIT_FSIZE, &before);
	signal(SIGXFSZ, oldHandler);
	ASSERT_TRUE(started) << vyn_output_get_last_error(out);
	ASSERT_TRUE(stopped.heard);

	EXPECT_EQ(stopped.code, VYN_OUTPUT_ERROR);
	{
		std::lock_guard lock(stopped.mutex);
		EXPECT_NE(stopped.error.find("File too large"), std::string::npos) << stopped.error;
	}
	EXPECT_FALSE(vyn_output_active(out));
	EXPECT_LE(QFileInfo(QString::fromStdString(path)).size(), qint64(limit));
	const Played p = play(path);
	ASSERT_TRUE(p.opened);
	EXPECT_EQ(p.damaged, 0);
	EXPECT_EQ(p.frames, p.packets);
	// Everything up to the last whole cluster before the limit.
	EXPECT_GE(p.lastPts, 1.0);
	recording.release();
	standin_reset();
}
