#include "audio-test-support.hpp"

#include <harness/eventually.hpp>
#include <harness/rtmp-test-server.hpp>
#include <standin-control.h>
#include <vyn.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace audiotest;

namespace {

vyn_source_t *MediaSource(const std::string &name, const std::string &path, bool looping = false)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "is_local_file", true);
	vyn_data_set_string(settings, "local_file", path.c_str());
	vyn_data_set_bool(settings, "looping", looping);
	vyn_source_t *media = vyn_source_create("ffmpeg_source", name.c_str(), settings, nullptr);
	vyn_data_release(settings);
	return media;
}

constexpr uint64_t frameNs = 1000000000 / 30;

struct AudioMixTest : ::testing::Test {
	void SetUp() override
	{
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		vyn_audio_info2 ai{48000, SPEAKERS_STEREO, 0, false};
		ASSERT_TRUE(vyn_reset_audio2(&ai));
		scene = vyn_scene_create("Scene");
		vyn_set_output_source(0, vyn_scene_get_source(scene));
		// Pictures, sound and media time on a time the test moves; the tests measured against
		// the wall clock switch back.
		standin_clocks_manual(true);
	}
	void TearDown() override
	{
		vyn_output_release(out);
		vyn_encoder_release(video);
		for (vyn_encoder_t *a : audio)
			vyn_encoder_release(a);
		for (vyn_source_t *s : sources)
			vyn_source_release(s);
		vyn_set_output_source(0, nullptr);
		vyn_scene_release(scene);
		standin_reset();
	}

	vyn_source_t *Add(vyn_source_t *source, uint32_t mixers)
	{
		vyn_source_set_audio_mixers(source, mixers);
		vyn_scene_add(scene, source);
		sources.push_back(source);
		return source;
	}

	// A recording of the program with one audio track per mixer given.
	void StartRecording(const std::string &path, std::initializer_list<size_t> mixers)
	{
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "path", path.c_str());
		Start("ffmpeg_muxer", settings, mixers);
		vyn_data_release(settings);
	}

	// An output of the type with the program's video and one audio track per mixer given.
	void Start(const char *type, vyn_data_t *settings, std::initializer_list<size_t> mixers,
		   vyn_service_t *service = nullptr)
	{
		vyn_data_t *vs = vyn_data_create();
		vyn_data_set_int(vs, "bitrate", 500);
		vyn_data_set_int(vs, "keyint_sec", 1);
		video = vyn_video_encoder_create("vyn_x264", "video", vs, nullptr);
		vyn_data_release(vs);
		vyn_encoder_set_video(video, vyn_get_video());
		out = vyn_output_create(type, "out", settings, nullptr);
		if (service)
			vyn_output_set_service(out, service);
		vyn_output_set_video_encoder(out, video);
		size_t index = 0;
		for (size_t mixer : mixers) {
			vyn_encoder_t *a = vyn_audio_encoder_create(
			    "ffmpeg_aac", ("audio" + std::to_string(mixer)).c_str(), nullptr, mixer, nullptr);
			vyn_encoder_set_audio(a, vyn_get_audio());
			vyn_output_set_audio_encoder(out, a, index++);
			audio.push_back(a);
		}
		ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
		// A stream is active once its first pictures are sent: the time goes on meanwhile.
		ASSERT_EVENTUALLY((standin_clocks_advance(frameNs), vyn_output_active(out)), 20000);
	}

	void StopRecording()
	{
		vyn_output_stop(out);
		ASSERT_EVENTUALLY(!vyn_output_active(out), 20000);
		standin_wait_async();
	}

	// The tone at its level and pitch from `from` to `to` seconds of the sound.
	static void ExpectTone(const Sound &sound, double from, double to)
	{
		ASSERT_TRUE(sound.read);
		for (const std::vector<float> *samples : {&sound.left, &sound.right}) {
			EXPECT_NEAR(rmsDb(*samples, from, to), toneRmsDb, 1.0);
			EXPECT_EQ(loudestHz(*samples, from), 440.0);
		}
	}

	// Moves the clocks on until the media source has played that long.
	static void PlayUntil(vyn_source_t *media, int64_t ms)
	{
		const int64_t from = vyn_source_media_get_time(media);
		for (int64_t moved = 0; vyn_source_media_get_time(media) < ms; moved += 100) {
			ASSERT_LT(moved, ms - from + 10000) << "the media time stands still";
			standin_clocks_advance(100000000);
		}
	}

	QTemporaryDir dir;
	vyn_scene_t *scene = nullptr;
	std::vector<vyn_source_t *> sources;
	vyn_output_t *out = nullptr;
	vyn_encoder_t *video = nullptr;
	std::vector<vyn_encoder_t *> audio;
};

} // namespace

TEST_F(AudioMixTest, RecordingHoldsEachSourceOnItsTracksAsItsStripSays)
{
	const std::string tone = dir.filePath("tone.mkv").toStdString();
	ASSERT_TRUE(makeToneFile(tone, 8.0));
	const std::string path = dir.filePath("rec.mkv").toStdString();
	StartRecording(path, {0, 1, 2, 3, 4, 5});

	vyn_source_t *plain = Add(MediaSource("Plain", tone), 1 << 0);
	vyn_source_t *faded = Add(MediaSource("Faded", tone), 1 << 1);
	vyn_fader_t *fader = vyn_fader_create(VYN_FADER_LOG);
	vyn_fader_attach_source(fader, faded);
	vyn_fader_set_db(fader, -6.0f);
	vyn_source_set_muted(Add(MediaSource("Muted", tone), 1 << 2), true);
	// Track 4 has no source: the one below is on track 6 only.
	Add(MediaSource("Elsewhere", tone), 1 << 5);
	vyn_source_set_balance_value(Add(MediaSource("Left", tone), 1 << 4), 0.0f);
	PlayUntil(plain, 5500);
	StopRecording();
	vyn_fader_destroy(fader);

	struct Expect {
		const char *what;
		double left, right; // RMS dBFS; -inf: silence
	} const inf = {"", -INFINITY, -INFINITY};
	const Expect tracks[] = {{"plain", toneRmsDb, toneRmsDb},
				 {"fader -6 dB", toneRmsDb - 6.0, toneRmsDb - 6.0},
				 {"muted", inf.left, inf.right},
				 {"off the track's mask", inf.left, inf.right},
				 {"balance fully left", toneRmsDb, inf.right},
				 {"on its mask", toneRmsDb, toneRmsDb}};
	for (int t = 0; t < 6; t++) {
		SCOPED_TRACE(tracks[t].what);
		const Sound sound = readSound(path, t);
		ASSERT_TRUE(sound.read);
		ASSERT_GT(sound.left.size(), size_t(4 * 48000)) << "about 5 s of sound";
		const std::pair<const std::vector<float> *, double> channels[] = {{&sound.left, tracks[t].left},
										  {&sound.right, tracks[t].right}};
		for (const auto &[samples, expected] : channels) {
			const double level = rmsDb(*samples, 1.0, 4.0);
			if (std::isinf(expected)) {
				EXPECT_LT(level, -80.0);
			} else {
				EXPECT_NEAR(level, expected, 1.0);
				EXPECT_EQ(loudestHz(*samples, 2.0), 440.0);
			}
		}
	}
}

TEST_F(AudioMixTest, SyncOffsetMovesTheSoundAgainstThePicture)
{
	const std::string clip = dir.filePath("flash.mkv").toStdString();
	ASSERT_TRUE(makeToneFile(clip, 3.0, 1.0));
	const std::string path = dir.filePath("rec.mkv").toStdString();
	StartRecording(path, {0, 1, 2});
	// The top item is the one seen; the others are heard only, each on its own track.
	vyn_source_t *later = Add(MediaSource("Later", clip), 1 << 1);
	vyn_source_set_sync_offset(later, 200000000);
	vyn_source_t *earlier = Add(MediaSource("Earlier", clip), 1 << 2);
	vyn_source_set_sync_offset(earlier, -100000000);
	vyn_source_t *seen = Add(MediaSource("Seen", clip), 1 << 0);
	for (vyn_source_t *s : {later, earlier, seen})
		vyn_source_media_restart(s);
	PlayUntil(seen, 2200);
	StopRecording();

	const std::vector<double> bright = brightFrames(path);
	ASSERT_FALSE(bright.empty());
	const double flash = bright.front();
	const double block = double(standin_audio_block_frames()) / 48000.0;
	const double onset = soundOnset(readSound(path, 0), readSound(path, 0).left);
	ASSERT_GT(onset, 0.0);
	EXPECT_NEAR(onset, flash, 1.0 / 30.0 + block) << "sound and picture together";
	const struct {
		int track;
		double shift;
	} shifted[] = {{1, 0.2}, {2, -0.1}};
	for (const auto &s : shifted) {
		SCOPED_TRACE(s.shift);
		const Sound sound = readSound(path, s.track);
		EXPECT_NEAR(soundOnset(sound, sound.left) - onset, s.shift, block);
	}
}

// A file whose reader cannot keep up (a slow disk, held through the hook) never holds up the
// mix: its blocks are silence, counted as late, and its sound comes in once the reader catches
// up, on through the loop's start without another late block.
TEST_F(AudioMixTest, ALateFileReaderLeavesTheMixRunningAndItsSoundComesWhenItCatchesUp)
{
	const std::string clip = dir.filePath("tone.mkv").toStdString();
	ASSERT_TRUE(makeToneFile(clip, 1.0));
	struct Tap {
		std::mutex mutex;
		std::vector<float> left, right;
		size_t size()
		{
			std::lock_guard lock(mutex);
			return left.size();
		}
	} tap;
	standin_listen_track(
	    0,
	    [](void *data, size_t, const float *const *planes, uint32_t frames, uint32_t) {
		    auto *t = static_cast<Tap *>(data);
		    std::lock_guard lock(t->mutex);
		    t->left.insert(t->left.end(), planes[0], planes[0] + frames);
		    t->right.insert(t->right.end(), planes[1], planes[1] + frames);
	    },
	    &tap);
	struct Unlisten {
		~Unlisten() { standin_listen_track(0, nullptr, nullptr); }
	} unlisten;
	standin_hold_media_audio_readers(true);
	vyn_source_t *media = Add(MediaSource("Clip", clip, true), 1);

	// Its picture, then a second of the clocks, moved from a thread of their own: a mix waiting
	// for the reader would hold them for good.
	std::atomic<bool> moved{false};
	bool shown = false;
	uint64_t lateBefore = 0;
	size_t heldFrom = 0;
	std::thread clocks([&] {
		QElapsedTimer opening;
		opening.start();
		while (!standin_media_frame_ready(media) && opening.elapsed() < 20000)
			standin_clocks_advance(frameNs);
		shown = standin_media_frame_ready(media);
		lateBefore = standin_media_audio_late_blocks();
		heldFrom = tap.size();
		for (int i = 0; i < 10; i++)
			standin_clocks_advance(100000000);
		moved = true;
	});
	EXPECT_EVENTUALLY(moved.load(), 40000) << "the mix waits for the file";
	standin_hold_media_audio_readers(false);
	clocks.join();
	ASSERT_TRUE(shown);
	const uint64_t late = standin_media_audio_late_blocks() - lateBefore;
	const uint64_t blocksPerSecond = 48000 / standin_audio_block_frames();
	EXPECT_GE(late, blocksPerSecond - 1) << "each block without its sound is counted";
	{
		std::lock_guard lock(tap.mutex);
		ASSERT_GE(tap.left.size(), heldFrom + 46000);
		const float loudest = *std::max_element(tap.left.begin() + long(heldFrom), tap.left.end(),
							[](float a, float b) { return std::fabs(a) < std::fabs(b); });
		EXPECT_LT(std::fabs(loudest), 1e-4f) << "the held file is silence";
	}

	// Caught up: two and a half seconds of the one-second clip hold its tone throughout.
	const size_t caughtFrom = tap.size();
	const uint64_t lateCaught = standin_media_audio_late_blocks();
	for (int i = 0; i < 25; i++)
		standin_clocks_advance(100000000);
	EXPECT_LE(standin_media_audio_late_blocks() - lateCaught, 1u) << "late again after catching up";
	std::lock_guard lock(tap.mutex);
	Sound sound;
	sound.left.assign(tap.left.begin() + long(caughtFrom), tap.left.end());
	sound.right.assign(tap.right.begin() + long(caughtFrom), tap.right.end());
	sound.read = true;
	ASSERT_GE(sound.left.size(), size_t(2.4 * 48000));
	ExpectTone(sound, 0.1, 2.4);
}

TEST_F(AudioMixTest, MetersReadTheSourceAndDevicesWithNothingPluggedInStaySilent)
{
	ASSERT_TRUE(vyn_startup("en-US", nullptr, nullptr));
	const std::string tone = dir.filePath("tone.mkv").toStdString();
	ASSERT_TRUE(makeToneFile(tone, 10.0));
	vyn_source_t *media = Add(MediaSource("Clip", tone), 1);
	// The meters are read as the mixer's own clock gives them.
	standin_clocks_manual(false);
	vyn_source_t *mic = vyn_source_create("coreaudio_input_capture", "Mic/Aux", nullptr, nullptr);
	sources.push_back(mic);
	vyn_set_output_source(1, mic);

	struct Seen {
		std::mutex mutex;
		float magnitude = 0, peak = 0, input = 0;
		int count = 0;
	};
	auto watch = [](vyn_source_t *source, Seen &seen, vyn_volmeter_kind kind = VYN_VOLMETER_POST_FADER) {
		vyn_volmeter_t *meter = vyn_volmeter_create(VYN_FADER_LOG);
		vyn_volmeter_set_kind(meter, kind);
		vyn_volmeter_add_callback(
		    meter,
		    [](void *data, const float *magnitude, const float *peak, const float *input) {
			    auto *s = static_cast<Seen *>(data);
			    std::lock_guard lock(s->mutex);
			    s->magnitude = magnitude[1];
			    s->peak = peak[1];
			    s->input = input[1];
			    s->count++;
		    },
		    &seen);
		vyn_volmeter_attach_source(meter, source);
		return meter;
	};
	Seen clip, device, preFader;
	vyn_volmeter_t *meters[] = {watch(media, clip), watch(mic, device),
				    watch(media, preFader, VYN_VOLMETER_PRE_FADER)};
	auto same = [](float a, float b) { return a == b || std::fabs(a - b) < 0.5f; };
	auto near = [&](Seen &s, float magnitude, float peak, float input) {
		std::lock_guard lock(s.mutex);
		return s.count > 0 && same(s.magnitude, magnitude) && same(s.peak, peak) && same(s.input, input);
	};
	const float mag = float(toneRmsDb), peak = float(toneDb);
	EXPECT_EVENTUALLY(near(clip, mag, peak, peak), 10000);
	vyn_source_set_volume(media, vyn_db_to_mul(-6.0f));
	EXPECT_EVENTUALLY(near(clip, mag - 6.0f, peak - 6.0f, peak), 10000) << "the input peak is before the fader";
	EXPECT_EVENTUALLY(near(preFader, mag, peak, peak), 10000);
	vyn_source_set_muted(media, true);
	EXPECT_EVENTUALLY(near(clip, -INFINITY, -INFINITY, peak), 10000);
	{
		std::lock_guard lock(device.mutex);
		EXPECT_GT(device.count, 0);
		EXPECT_TRUE(std::isinf(device.peak) && std::isinf(device.magnitude) && std::isinf(device.input));
	}
	for (vyn_volmeter_t *m : meters)
		vyn_volmeter_destroy(m);
	vyn_set_output_source(1, nullptr);
	vyn_shutdown();
}

TEST_F(AudioMixTest, StreamAndSavedReplayCarryTheTone)
{
	if (!RtmpTestServer::missing().isEmpty())
		GTEST_SKIP() << RtmpTestServer::missing().toStdString();
	RtmpTestServer server;
	QString why;
	ASSERT_TRUE(server.start(&why)) << why.toStdString();
	const std::string tone = dir.filePath("tone.mkv").toStdString();
	ASSERT_TRUE(makeToneFile(tone, 20.0));
	vyn_source_t *media = Add(MediaSource("Clip", tone), 1);

	vyn_data_t *ss = vyn_data_create();
	vyn_data_set_string(ss, "server", server.url().toUtf8().constData());
	vyn_data_set_string(ss, "key", "tone");
	vyn_service_t *service = vyn_service_create("rtmp_custom", "custom", ss, nullptr);
	vyn_data_release(ss);
	Start("rtmp_output", nullptr, {0}, service);
	const int64_t from = vyn_source_media_get_time(media);
	PlayUntil(media, from + 3500);
	StopRecording();
	vyn_service_release(service);
	ASSERT_FALSE(server.recordings().isEmpty());
	ExpectTone(readSound(server.recordings().first().toStdString(), 0), 1.0, 2.5);
	vyn_output_release(std::exchange(out, nullptr));
	vyn_encoder_release(std::exchange(video, nullptr));
	for (vyn_encoder_t *a : audio)
		vyn_encoder_release(a);
	audio.clear();

	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "directory", dir.path().toUtf8().constData());
	vyn_data_set_string(settings, "format", "Replay");
	vyn_data_set_string(settings, "extension", "mkv");
	vyn_data_set_int(settings, "max_time_sec", 5);
	Start("replay_buffer", settings, {0});
	vyn_data_release(settings);
	const int64_t buffered = vyn_source_media_get_time(media);
	PlayUntil(media, buffered + 3500);
	calldata_t cd;
	calldata_init(&cd);
	proc_handler_call(vyn_output_get_proc_handler(out), "save", &cd);
	standin_wait_async();
	proc_handler_call(vyn_output_get_proc_handler(out), "get_last_replay", &cd);
	const std::string replay = calldata_get_string(&cd, "path") ? calldata_get_string(&cd, "path") : "";
	calldata_free(&cd);
	ASSERT_FALSE(replay.empty());
	ExpectTone(readSound(replay, 0), 1.0, 2.5);
	StopRecording();
}

// Frames the clock draws late, after a slow one, still show the pictures of their own time: a
// flash never shows before its sound starts.
TEST_F(AudioMixTest, FramesDrawnLateShowThePicturesOfTheirOwnTime)
{
	// Frames drawn behind the wall clock.
	standin_clocks_manual(false);
	const std::string clip = dir.filePath("beep.mkv").toStdString();
	ASSERT_TRUE(makeToneFile(clip, 1.0, 0.5));
	const std::string path = dir.filePath("late.mkv").toStdString();
	StartRecording(path, {0});
	vyn_source_t *media = Add(MediaSource("Beep", clip, true), 1);
	// Shortly before each flash one frame takes four frames' time, so that the next ones are
	// drawn behind the clock, when the flash is already due.
	struct Slow {
		vyn_source_t *media;
		int slowed = 0;
		int64_t lastMs = 0, loops = 0, slowedLoop = -1;
	} slow{media};
	auto tick = [](void *param, float) {
		auto *s = static_cast<Slow *>(param);
		// The time of a looping clip starts again at each loop.
		const int64_t ms = vyn_source_media_get_time(s->media);
		if (ms < s->lastMs)
			s->loops++;
		s->lastMs = ms;
		if (ms >= 400 && ms < 433 && s->loops != s->slowedLoop) {
			s->slowedLoop = s->loops;
			s->slowed++;
			std::this_thread::sleep_for(std::chrono::milliseconds(120));
		}
	};
	vyn_add_tick_callback(tick, &slow);
	QElapsedTimer recorded;
	recorded.start();
	while (recorded.elapsed() < 8000)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	vyn_remove_tick_callback(tick, &slow);
	StopRecording();

	ASSERT_GE(slow.slowed, 3);
	const std::vector<double> bright = brightFrames(path);
	const Sound sound = readSound(path, 0);
	ASSERT_FALSE(bright.empty());
	const double block = double(standin_audio_block_frames()) / 48000.0;
	int flashes = 0;
	for (size_t i = 1; i < bright.size(); i++) {
		if (bright[i] - bright[i - 1] < 0.5)
			continue;
		const double onset = soundOnset(sound, sound.left, bright[i] - sound.startSeconds - 0.3);
		ASSERT_GT(onset, 0.0);
		flashes++;
		EXPECT_GE(bright[i] - onset, -block - 0.005) << "a flash at " << bright[i] << " s before its sound";
	}
	EXPECT_GE(flashes, 4);
}

// Three minutes in real time: the clip flashes and beeps once a second.
TEST_F(AudioMixTest, ThreeMinuteRecordingKeepsSoundAndPictureTogether)
{
	vyn_video_info ovi{};
	ovi.fps_num = 60;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 320;
	ovi.base_height = ovi.output_height = 180;
	ovi.output_format = VIDEO_FORMAT_NV12;
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	standin_clocks_manual(false);
	const std::string clip = dir.filePath("beep.mkv").toStdString();
	ASSERT_TRUE(makeToneFile(clip, 1.0, 0.5));
	const std::string path = dir.filePath("long.mkv").toStdString();
	StartRecording(path, {0});
	Add(MediaSource("Beep", clip, true), 1);
	// Three minutes of the engine's clock, however many frames a busy machine could keep.
	QElapsedTimer recorded;
	recorded.start();
	while (recorded.elapsed() < 181000)
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	StopRecording();

	std::vector<double> frames;
	const std::vector<double> bright = brightFrames(path, &frames);
	const Sound sound = readSound(path, 0);
	ASSERT_GT(sound.left.size(), size_t(170 * 48000));
	ASSERT_FALSE(bright.empty());
	ASSERT_GT(bright.back(), 170.0);
	// Each flash's first bright frame against the sound's onset nearest to it; a frame shows
	// what was due since the frame before it. A busy machine leaves out frames it could not draw
	// in time, so the flash began somewhere after the last frame kept before it: the middle of
	// that gap is taken, and flashes after a long gap are left out. The medians of the first and
	// the last half minute are compared: sound and picture must not drift apart over the three
	// minutes.
	const double frame = 1.0 / 60.0;
	std::vector<double> early, late;
	for (size_t i = 1; i < bright.size(); i++) {
		if (bright[i] - bright[i - 1] < 0.5 || (bright[i] > 40.0 && bright[i] < 150.0) || bright[i] < 5.0)
			continue;
		const auto at = std::lower_bound(frames.begin(), frames.end(), bright[i]);
		if (at == frames.begin() || bright[i] - *(at - 1) > frame * 4.5)
			continue;
		const double onset = soundOnset(sound, sound.left, bright[i] - sound.startSeconds - 0.3);
		ASSERT_GT(onset, 0.0);
		(bright[i] < 100.0 ? early : late).push_back(onset - (bright[i] + *(at - 1)) / 2);
	}
	const auto median = [](std::vector<double> v) {
		std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
		return v[v.size() / 2];
	};
	ASSERT_GE(early.size(), 15u);
	ASSERT_GE(late.size(), 15u);
	EXPECT_LE(std::fabs(median(late)), frame + 0.020) << "sound and picture apart at the end";
	EXPECT_LE(std::fabs(median(late) - median(early)), 0.020) << "sound and picture drift apart";
}
