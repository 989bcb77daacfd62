/*
 * Streams encoded video and audio through an RTMP output to a local test server, then checks the
 * signals, the counters, the log and the server's recordings. The fixture starts the server and
 * the encoders; Make then builds the service and the output and connects the listeners before the
 * test starts the stream, so no early signal is lost. Signals are stored under a lock by whichever
 * thread raises them, and the test thread blocks in waitFor until the one it needs has come.
 * Recordings are counted and read back after the stop signal, and TearDown disconnects the
 * listeners before it releases the output they listen to.
 */
#include "harness/log-capture.hpp"
#include "harness/rtmp-test-server.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char *const streamKey = "studio-key-7f3a";

// The defaults describe a file that could not be read, so a failed probe cannot pass a check for
// streams or frames.
struct Received {
	bool opened = false;
	bool video = false, audio = false;
	int64_t videoFrames = 0;
};

// Reads a recording of the server back as a player would.
Received probe(const QString &path)
{
	Received r;
	AVFormatContext *ctx = nullptr;
	// A failed avformat_open_input leaves ctx null, so this return has nothing to close.
	if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
		return r;
	// When the stream information cannot be read, opened stays false, but the context exists by
	// now and still has to be closed below.
	if (avformat_find_stream_info(ctx, nullptr) >= 0) {
		r.opened = true;
		for (unsigned i = 0; i < ctx->nb_streams; i++) {
			const AVCodecParameters *par = ctx->streams[i]->codecpar;
			// Or-ed over all streams, so a later stream of another codec cannot clear the flag:
			// H.264 at index 0 and AAC at index 1 leave both true.
			r.video |= par->codec_id == AV_CODEC_ID_H264;
			r.audio |= par->codec_id == AV_CODEC_ID_AAC;
		}
		AVPacket *pkt = av_packet_alloc();
		while (av_read_frame(ctx, pkt) >= 0) {
			// Counts packets without decoding them; one video packet stands for one frame.
			if (ctx->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
				r.videoFrames++;
			// Each successful read hands over a reference to the packet's data, which has to be
			// dropped before the packet is used again.
			av_packet_unref(pkt);
		}
		av_packet_free(&pkt);
	}
	avformat_close_input(&ctx);
	return r;
}

// The stream output's heard as they come, with a wait for the next of a name.
struct Signals {
	struct Event {
		std::string name;
		int64_t value = 0;
		std::string error;
		// Taken in the callback, so intervals between events do not include the time the test
		// thread needed to wake up.
		Clock::time_point at;
	};
	std::mutex mutex;
	std::condition_variable cv;
	std::vector<Event> events;
	// A signal callback gets a single data pointer; the slot carries both the recorder and the
	// name it was connected under.
	struct Slot {
		Signals *owner;
		std::string name;
	};
	// The address of each slot is the callback's data. Holding them by pointer keeps those
	// addresses fixed when the vector grows.
	std::vector<std::unique_ptr<Slot>> handlers;
	// Not owned. It must outlive this object, because the destructor asks it for its signal
	// handler.
	vyn_output_t *output = nullptr;

	static void cb(void *data, calldata_t *cd)
	{
		auto *slot = static_cast<Slot *>(data);
		Event e{slot->name, 0, {}, Clock::now()};
		// A reconnect carries the seconds until the next attempt, the other signals a result code.
		// After Make(url, 3, 1) the reconnect event has the value 1.
		e.value =
		    slot->name == "reconnect" ? calldata_get_int(cd, "timeout_sec") : calldata_get_int(cd, "code");
		// The text can be absent, and a std::string must not be assigned from a null pointer.
		if (const char *err = calldata_get_string(cd, "last_error"))
			e.error = err;
		// The event is complete before the lock is taken, so the lock covers only the shared list
		// and the wake-up.
		std::lock_guard lock(slot->owner->mutex);
		slot->owner->events.push_back(e);
		slot->owner->cv.notify_all();
	}
	void attach(vyn_output_t *out)
	{
		output = out;
		for (const char *name : {"starting", "start", "stopping", "stop", "reconnect", "reconnect_success"}) {
			handlers.push_back(std::make_unique<Slot>(Slot{this, name}));
			signal_handler_connect(vyn_output_get_signal_handler(out), name, cb, handlers.back().get());
		}
	}
	~Signals()
	{
		// Disconnecting needs the same name, callback and data as connecting did. It happens in
		// the destructor's body, while the slots, the mutex and the list still exist.
		for (auto &slot : handlers)
			signal_handler_disconnect(vyn_output_get_signal_handler(output), slot->name.c_str(), cb,
						  slot.get());
	}
	// Returns the oldest event of that name, also one that came before the call, and leaves it in
	// the list. A second wait for the same name therefore gives the same event again unless clear
	// was called in between. Empty after the timeout.
	std::optional<Event> waitFor(const std::string &name, std::chrono::milliseconds timeout = 5000ms)
	{
		std::unique_lock lock(mutex);
		std::optional<Event> found;
		// The condition is checked under the lock before the first sleep and after every wake-up,
		// so neither an earlier signal nor a spurious wake-up gives a wrong answer.
		cv.wait_for(lock, timeout, [&] {
			for (const Event &e : events)
				if (e.name == name) {
					found = e;
					return true;
				}
			return false;
		});
		return found;
	}
	// Does not wait. That a signal is absent means something only once a later one was waited for,
	// as with "start" after "stop".
	bool has(const std::string &name)
	{
		std::lock_guard lock(mutex);
		for (const Event &e : events)
			if (e.name == name)
				return true;
		return false;
	}
	void clear()
	{
		std::lock_guard lock(mutex);
		events.clear();
	}
};

struct RtmpStreamTest : ::testing::Test {
	void SetUp() override
	{
		const QString missing = RtmpTestServer::missing();
		// A skip or a failed assertion here leaves out the test body, but TearDown still runs; the
		// pointers it looks at therefore start as null.
		if (!missing.isEmpty())
			GTEST_SKIP() << missing.toStdString();
		QString why;
		ASSERT_TRUE(server.start(&why)) << why.toStdString();
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		// The video has to be set up before the encoders below are bound to vyn_get_video.
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		vyn_data_t *vs = vyn_data_create();
		vyn_data_set_int(vs, "bitrate", 400);
		vyn_data_set_int(vs, "keyint_sec", 1);
		video = vyn_video_encoder_create("vyn_x264", "stream_video", vs, nullptr);
		vyn_data_release(vs);
		audio = vyn_audio_encoder_create("ffmpeg_aac", "stream_audio", nullptr, 0, nullptr);
		vyn_encoder_set_video(video, vyn_get_video());
		vyn_encoder_set_audio(audio, vyn_get_audio());
	}
	void TearDown() override
	{
		// Must come first: the listeners disconnect through the output, which is released further
		// down.
		heard.reset();
		// A test that ended early may leave the stream running or still holding delayed packets,
		// so it is forced to end before anything it uses is released.
		if (out)
			vyn_output_force_stop(out);
		standin_wait_async();
		vyn_output_release(out);
		vyn_service_release(service);
		vyn_encoder_release(video);
		vyn_encoder_release(audio);
		standin_reset();
	}

	// A stream output for the server at url with the test's key.
	void Make(const QString &url, int retries = 0, int retrySec = 1)
	{
		vyn_data_t *ss = vyn_data_create();
		vyn_data_set_string(ss, "server", url.toUtf8().constData());
		vyn_data_set_string(ss, "key", streamKey);
		service = vyn_service_create("rtmp_custom", "custom", ss, nullptr);
		vyn_data_release(ss);
		out = vyn_output_create("rtmp_output", "adv_stream", nullptr, nullptr);
		vyn_output_set_video_encoder(out, video);
		vyn_output_set_audio_encoder(out, audio, 0);
		vyn_output_set_service(out, service);
		// With retries at 0 a lost connection ends the stream at once; with 3 and 1 the output
		// announces a reconnect with a wait of one second.
		vyn_output_set_reconnect_settings(out, retries, retrySec);
		// Listening begins before the caller can start the output, so "starting" is heard too.
		heard = std::make_unique<Signals>();
		heard->attach(out);
	}

	// Stops the stream and waits for it to end; the code it ended with.
	int64_t Stop()
	{
		// The stop is only requested here; the stream has ended when the "stop" signal comes.
		vyn_output_stop(out);
		const auto stop = heard->waitFor("stop");
		EXPECT_TRUE(stop);
		// EXPECT_TRUE records a timeout but does not leave the function, so a value is still
		// needed for the caller to compare.
		return stop ? stop->value : -100;
	}

	// Records the failure itself and stops at the first line found, so callers may ignore the
	// result.
	bool NoLineHoldsTheKey()
	{
		for (const std::string &line : log.texts())
			if (line.find(streamKey) != std::string::npos) {
				ADD_FAILURE() << "the key was logged: " << line;
				return false;
			}
		return true;
	}

	RtmpTestServer server;
	LogCapture log;
	vyn_encoder_t *video = nullptr;
	vyn_encoder_t *audio = nullptr;
	vyn_service_t *service = nullptr;
	vyn_output_t *out = nullptr;
	std::unique_ptr<Signals> heard;
};

} // namespace

TEST_F(RtmpStreamTest, TheServerReceivesAndRecordsVideoAndAudio)
{
	Make(server.url());
	ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
	ASSERT_TRUE(heard->waitFor("start")) << server.errorLog().toStdString();
	EXPECT_TRUE(vyn_output_active(out));
	// 0.8 seconds at 30 frames per second are about 24 frames, enough for the check of 20 below.
	std::this_thread::sleep_for(800ms);
	EXPECT_GT(vyn_output_get_total_bytes(out), 0u) << "counted while it runs";
	EXPECT_EQ(Stop(), VYN_OUTPUT_SUCCESS);

	// Read after the stop, when the total no longer grows and can be compared with the recording.
	const int sent = vyn_output_get_total_frames(out);
	EXPECT_GE(sent, 20) << "about a second at 30 frames per second";
	EXPECT_EQ(vyn_output_get_frames_dropped(out), 0);
	const QStringList recordings = server.recordings();
	ASSERT_EQ(recordings.size(), 1) << server.errorLog().toStdString();
	EXPECT_TRUE(recordings[0].contains(streamKey)) << "the key names the stream on the server";
	const Received r = probe(recordings[0]);
	ASSERT_TRUE(r.opened);
	EXPECT_TRUE(r.video);
	EXPECT_TRUE(r.audio);
	EXPECT_GE(r.videoFrames, sent) << "every frame sent arrived";

	// The address must be in the log with the key masked; this also shows that the search for the
	// key had a relevant line to look at.
	EXPECT_TRUE(log.contains(server.url().toStdString() + "/****"));
	NoLineHoldsTheKey();
}

TEST_F(RtmpStreamTest, AServerThatRefusesOrDoesNotAnswerEndsTheStartWithTheReason)
{
	// The temporary server is asked for its port but not started, and is gone at the end of the
	// statement, so no stream can be accepted there.
	const int closedPort = RtmpTestServer().port();
	// The running server turns down the first two, nothing is started for the third, and the
	// fourth is not an RTMP address; each kind of failure has its own code.
	const struct {
		QString url;
		int64_t code;
	} cases[] = {
	    {server.url("closed"), VYN_OUTPUT_INVALID_STREAM},
	    {server.url("nosuchapp"), VYN_OUTPUT_INVALID_STREAM},
	    {QStringLiteral("rtmp://127.0.0.1:%1/live").arg(closedPort), VYN_OUTPUT_CONNECT_FAILED},
	    {QStringLiteral("http://127.0.0.1/live"), VYN_OUTPUT_BAD_PATH},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.url.toStdString());
		Make(c.url);
		ASSERT_TRUE(vyn_output_start(out)) << "the connection is made on the output's own thread";
		const auto stop = heard->waitFor("stop");
		ASSERT_TRUE(stop);
		EXPECT_EQ(stop->value, c.code) << stop->error;
		EXPECT_FALSE(stop->error.empty());
		EXPECT_FALSE(heard->has("start")) << "a refused stream never looks started";
		EXPECT_FALSE(vyn_output_active(out));
		EXPECT_TRUE(log.contains("Failed to connect to", LOG_WARNING));
		NoLineHoldsTheKey();
		// Make overwrites these members in the next round, so each round releases its own,
		// listeners first. The nulls keep TearDown from releasing them again after the last round.
		heard.reset();
		vyn_output_release(out);
		out = nullptr;
		vyn_service_release(service);
		service = nullptr;
	}
}

TEST_F(RtmpStreamTest, ALostServerIsRetriedAndTheStreamGoesOnWhenItIsBack)
{
	Make(server.url(), 3, 1);
	ASSERT_TRUE(vyn_output_start(out));
	ASSERT_TRUE(heard->waitFor("start"));
	server.kill();
	const auto reconnect = heard->waitFor("reconnect");
	ASSERT_TRUE(reconnect) << "the lost connection is noticed";
	EXPECT_EQ(reconnect->value, 1) << "the wait before the next attempt";
	EXPECT_TRUE(vyn_output_reconnecting(out));
	QString why;
	// Started again while attempts remain: three are allowed, the first after one second.
	ASSERT_TRUE(server.start(&why)) << why.toStdString();
	ASSERT_TRUE(heard->waitFor("reconnect_success", 4000ms));
	EXPECT_FALSE(vyn_output_reconnecting(out));
	EXPECT_TRUE(vyn_output_active(out));
	// Gives the new connection something to record, about 9 frames at 30 per second.
	std::this_thread::sleep_for(300ms);
	EXPECT_EQ(Stop(), VYN_OUTPUT_SUCCESS);
	const QStringList recordings = server.recordings();
	ASSERT_EQ(recordings.size(), 2) << "one recording per connection";
	EXPECT_GT(probe(recordings[1]).videoFrames, 0) << "the stream went on after the reconnect";
	// The total covers every frame of the stream, the ones lost around the reconnect too.
	const int total = vyn_output_get_total_frames(out);
	EXPECT_LE(vyn_output_get_frames_dropped(out), total);
	// Frames lost between the two connections are in the total but in neither recording, so the
	// total may be larger than the sum.
	EXPECT_GE(total, probe(recordings[0]).videoFrames + probe(recordings[1]).videoFrames);
	NoLineHoldsTheKey();
}

TEST_F(RtmpStreamTest, AServerThatStaysDownStopsTheStreamAfterTheLastRetry)
{
	Make(server.url(), 1, 1);
	ASSERT_TRUE(vyn_output_start(out));
	ASSERT_TRUE(heard->waitFor("start"));
	server.kill();
	ASSERT_TRUE(heard->waitFor("reconnect"));
	// Leaves room for the one-second wait and the single attempt that fails after it.
	const auto stop = heard->waitFor("stop", 4000ms);
	ASSERT_TRUE(stop);
	// The code names the lost connection, not the failed attempt to restore it.
	EXPECT_EQ(stop->value, VYN_OUTPUT_DISCONNECTED);
	EXPECT_FALSE(stop->error.empty());
	EXPECT_FALSE(heard->has("reconnect_success"));
	EXPECT_FALSE(vyn_output_active(out));
	EXPECT_FALSE(vyn_output_reconnecting(out));
}

TEST_F(RtmpStreamTest, WithoutRetriesALostConnectionStopsAtOnce)
{
	Make(server.url(), 0, 1);
	ASSERT_TRUE(vyn_output_start(out));
	ASSERT_TRUE(heard->waitFor("start"));
	server.kill();
	const auto stop = heard->waitFor("stop", 2000ms);
	ASSERT_TRUE(stop);
	EXPECT_EQ(stop->value, VYN_OUTPUT_DISCONNECTED);
	// Checked after "stop", when a reconnect would already have been announced.
	EXPECT_FALSE(heard->has("reconnect"));
}

TEST_F(RtmpStreamTest, TheDelayHoldsThePacketsAndAStopSendsWhatIsHeld)
{
	Make(server.url());
	vyn_output_set_delay(out, 1, 0);
	const auto begin = Clock::now();
	ASSERT_TRUE(vyn_output_start(out));
	// "starting" comes while the packets are still held back, "start" only after the delay; the
	// checks between them look at the time in between.
	ASSERT_TRUE(heard->waitFor("starting"));
	EXPECT_EQ(vyn_output_get_active_delay(out), 1u);
	EXPECT_TRUE(server.recordings().isEmpty()) << "nothing reaches the server during the delay";
	const auto start = heard->waitFor("start", 4000ms);
	ASSERT_TRUE(start);
	const double after = std::chrono::duration<double>(start->at - begin).count();
	EXPECT_GE(after, 1.0) << "the first frames go out once the delay has passed";
	EXPECT_LT(after, 2.5);
	std::this_thread::sleep_for(300ms);

	const auto stopAt = Clock::now();
	vyn_output_stop(out);
	ASSERT_TRUE(heard->waitFor("stopping"));
	EXPECT_TRUE(vyn_output_active(out)) << "still sending what was held";
	const auto stop = heard->waitFor("stop", 4000ms);
	ASSERT_TRUE(stop);
	EXPECT_EQ(stop->value, VYN_OUTPUT_SUCCESS);
	// The held second is sent at its own pace, not in one burst; 0.9 leaves some tolerance.
	EXPECT_GE(std::chrono::duration<double>(stop->at - stopAt).count(), 0.9);
	// At least 1.3 seconds passed before the stop, about 39 frames at 30 per second, of which only
	// some 9 had gone out. The 30 asked for below are reached only if the held ones follow.
	const QStringList recordings = server.recordings();
	ASSERT_EQ(recordings.size(), 1);
	// Held frames were sent: the recording covers the whole run, not only the part after the delay.
	EXPECT_GE(probe(recordings[0]).videoFrames, 30);
}

TEST_F(RtmpStreamTest, AForcedStopDuringTheDelayDropsWhatIsHeld)
{
	Make(server.url());
	vyn_output_set_delay(out, 1, 0);
	ASSERT_TRUE(vyn_output_start(out));
	ASSERT_TRUE(heard->waitFor("start", 4000ms));
	// The ordinary stop starts sending what is held; the forced one then cuts that short, so
	// "stop" has to come within a second.
	vyn_output_stop(out);
	ASSERT_TRUE(heard->waitFor("stopping"));
	vyn_output_force_stop(out);
	const auto stop = heard->waitFor("stop", 1000ms);
	ASSERT_TRUE(stop);
	EXPECT_EQ(stop->value, VYN_OUTPUT_SUCCESS);
	EXPECT_FALSE(vyn_output_active(out));
	// The held frames count as dropped frames of the stream, never as more than all of it.
	const int dropped = vyn_output_get_frames_dropped(out);
	// About a second of video was still held, some 30 frames.
	EXPECT_GT(dropped, 0);
	EXPECT_LE(dropped, vyn_output_get_total_frames(out));
}

// The status bar reads the counters, the delay and the reconnecting flag every second on the UI
// thread while the output's own threads reconnect and stop it; a run under the thread sanitiser
// reports any of these reads that does not take the writers' lock or that reaches a sender that
// is being destroyed.
TEST_F(RtmpStreamTest, CountersAndStateReadFromAnotherThreadWhileTheStreamReconnectsAndStops)
{
	Make(server.url(), 3, 1);
	vyn_output_set_delay(out, 1, 0);
	std::atomic<uint64_t> reads{0};
	// Stopped and joined also when a check below ends the test early.
	struct Reader {
		std::atomic<bool> done{false};
		std::thread thread;
		~Reader()
		{
			// Set before the join, or the loop would not end. After the join at the end of the
			// test the thread is no longer joinable and this does nothing more.
			done = true;
			if (thread.joinable())
				thread.join();
		}
	} reader;
	// Runs before the output starts, so the reads also overlap the start. The reader is a local of
	// the test, so it is joined before TearDown releases the output.
	reader.thread = std::thread([&] {
		while (!reader.done) {
			(void)vyn_output_get_total_bytes(out);
			(void)vyn_output_get_frames_dropped(out);
			(void)vyn_output_get_total_frames(out);
			(void)vyn_output_get_active_delay(out);
			(void)vyn_output_reconnecting(out);
			(void)vyn_output_get_connect_time_ms(out);
			(void)vyn_output_get_congestion(out);
			reads++;
			std::this_thread::yield();
		}
	});
	ASSERT_TRUE(vyn_output_start(out));
	ASSERT_TRUE(heard->waitFor("start", 4000ms));
	server.kill();
	ASSERT_TRUE(heard->waitFor("reconnect"));
	QString why;
	ASSERT_TRUE(server.start(&why)) << why.toStdString();
	ASSERT_TRUE(heard->waitFor("reconnect_success", 4000ms));
	vyn_output_stop(out);
	ASSERT_TRUE(heard->waitFor("stopping"));
	vyn_output_force_stop(out);
	ASSERT_TRUE(heard->waitFor("stop", 2000ms));
	reader.done = true;
	reader.thread.join();
	EXPECT_GT(reads.load(), 0u);
	EXPECT_FALSE(vyn_output_reconnecting(out));
	EXPECT_EQ(vyn_output_get_active_delay(out), 0u);
	EXPECT_GT(vyn_output_get_total_frames(out), 0);
}
