#include "audio-test-support.hpp"

#include <harness/eventually.hpp>
#include <standin-control.h>
#include <vyn.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

using namespace audiotest;

namespace {

constexpr uint64_t kSecond = 1000000000ull;

// Every block of track 0 as the mixer hands it out.
class BlockCounter {
public:
	BlockCounter() { standin_listen_track(0, &BlockCounter::heard, this); }
	// Stops the callbacks while the mutex and the count they use still exist.
	~BlockCounter() { standin_listen_track(0, nullptr, nullptr); }

	uint64_t frames()
	{
		std::lock_guard lock(mutex);
		return count;
	}
	void restart()
	{
		std::lock_guard lock(mutex);
		count = 0;
	}

private:
	static void heard(void *data, size_t, const float *const *, uint32_t frames, uint32_t)
	{
		auto *self = static_cast<BlockCounter *>(data);
		// The listener gets the object back through the bare data pointer; the lock keeps this
		// addition apart from a read or restart in the test.
		std::lock_guard lock(self->mutex);
		self->count += frames;
	}

	std::mutex mutex;
	uint64_t count = 0;
};

struct AudioClockTest : ::testing::Test {
	void SetUp() override
	{
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 64;
		ovi.base_height = ovi.output_height = 48;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		vyn_audio_info2 ai{48000, SPEAKERS_STEREO, 0, false};
		ASSERT_TRUE(vyn_reset_audio2(&ai));
		scene = vyn_scene_create("Scene");
	}
	void TearDown() override
	{
		vyn_output_release(out);
		vyn_encoder_release(video);
		vyn_encoder_release(audio);
		vyn_set_output_source(0, nullptr);
		vyn_source_release(tone);
		vyn_scene_release(scene);
		standin_reset();
	}

	QTemporaryDir dir;
	vyn_scene_t *scene = nullptr;
	vyn_source_t *tone = nullptr;
	vyn_output_t *out = nullptr;
	vyn_encoder_t *video = nullptr;
	vyn_encoder_t *audio = nullptr;
};

} // namespace

TEST_F(AudioClockTest, ManualTimeMixesExactlyTheBlocksDueByIt)
{
	BlockCounter counter;
	// Length of a block in whole nanoseconds, rounded down: 1024 frames would give 21333333.
	const uint64_t block = uint64_t(standin_audio_block_frames()) * kSecond / 48000;
	standin_clocks_manual(true);
	// The block due at the switch itself.
	standin_clocks_advance(0);
	standin_audio_clock_advance(0);
	// Drops what was mixed up to the switch, so that the count below comes from the steps alone.
	counter.restart();

	// Uneven steps that add up to ten seconds: every block whose start they pass, no more.
	uint64_t total = 0;
	for (uint64_t step : std::initializer_list<uint64_t>{7000000, 333000000, 1, 2 * kSecond, 1659999999}) {
		standin_audio_clock_advance(step);
		total += step;
		// The division comes first, so a part of a block counts for nothing. With blocks of 1024
		// frames, 7 ms gives 0 and 340 ms gives 15 blocks, or 15360 frames; the single nanosecond
		// after that adds none.
		EXPECT_EQ(counter.frames(), total / block * standin_audio_block_frames()) << total;
	}
	// Here the clocks move together instead of the audio clock alone, and the same count must
	// hold.
	standin_clocks_advance(6 * kSecond);
	total += 6 * kSecond;
	ASSERT_EQ(total, 10 * kSecond);
	EXPECT_EQ(counter.frames(), total / block * standin_audio_block_frames());
	// Ten seconds of sound to within one block, and nothing more while the time stands still.
	EXPECT_LE(counter.frames(), 480000u);
	// With 1024-frame blocks, ten seconds hold 468 whole ones: 479232 frames, above the bound of
	// 478976.
	EXPECT_GT(counter.frames(), 480000u - standin_audio_block_frames());
	standin_audio_clock_advance(0);
	EXPECT_EQ(counter.frames(), total / block * standin_audio_block_frames());
}

TEST_F(AudioClockTest, AToneRecordedOverManualTimeHasThatLengthWithNoGapOrRepeat)
{
	tone = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	standin_source_set_tone(tone, 375.0, float(toneDb));
	// The mask's bit 0 puts the tone on the first track, the one encoded and read back below.
	vyn_source_set_audio_mixers(tone, 1);
	vyn_scene_add(scene, tone);
	vyn_set_output_source(0, vyn_scene_get_source(scene));

	const std::string path = dir.filePath("tone.mkv").toStdString();
	vyn_data_t *vs = vyn_data_create();
	vyn_data_set_int(vs, "bitrate", 200);
	video = vyn_video_encoder_create("vyn_x264", "video", vs, nullptr);
	vyn_data_release(vs);
	vyn_encoder_set_video(video, vyn_get_video());
	audio = vyn_audio_encoder_create("ffmpeg_pcm_s16le", "audio", nullptr, 0, nullptr);
	// Without a PCM encoder the sound goes through AAC, and the same checks apply to it.
	if (!audio)
		audio = vyn_audio_encoder_create("ffmpeg_aac", "audio", nullptr, 0, nullptr);
	vyn_encoder_set_audio(audio, vyn_get_audio());
	vyn_data_t *os = vyn_data_create();
	vyn_data_set_string(os, "path", path.c_str());
	out = vyn_output_create("ffmpeg_muxer", "out", os, nullptr);
	vyn_data_release(os);
	vyn_output_set_video_encoder(out, video);
	vyn_output_set_audio_encoder(out, audio, 0);

	standin_clocks_manual(true);
	ASSERT_TRUE(vyn_output_start(out)) << vyn_output_get_last_error(out);
	ASSERT_EVENTUALLY(vyn_output_active(out), 20000);
	// Ten seconds of media time, in far less of the wall clock.
	for (int i = 0; i < 100; i++)
		standin_clocks_advance(kSecond / 10);
	vyn_output_stop(out);
	ASSERT_EVENTUALLY(!vyn_output_active(out), 20000);
	// The file is read next, so the output has to be inactive and the outstanding work waited for.
	standin_wait_async();
	EXPECT_EQ(vyn_output_get_frames_dropped(out), 0);
	// Ten seconds at 30 fps are 300 frames; one may be missing.
	EXPECT_GE(vyn_output_get_total_frames(out), 299);

	const Sound sound = readSound(path, 0);
	ASSERT_TRUE(sound.read);
	const double seconds = double(sound.left.size()) / 48000.0;
	EXPECT_GT(seconds, 9.8);
	EXPECT_LT(seconds, 10.8);
	// A 375 Hz sine at 48 kHz repeats every 128 samples: a gap or a repeated block breaks the
	// period somewhere.
	const double amplitude = std::pow(10.0, toneDb / 20.0);
	size_t broken = 0;
	// Two samples a period apart may differ by 2 % of the linear amplitude: a tone at -20 dB has
	// 0.1, which allows 0.002. The first and last 2048 samples stay out of the comparison.
	for (size_t i = 2048; i + 128 < sound.left.size() - 2048; i++)
		if (std::fabs(sound.left[i + 128] - sound.left[i]) > 0.02 * amplitude)
			broken++;
	EXPECT_EQ(broken, 0u);
	EXPECT_NEAR(rmsDb(sound.left, 0.5, seconds - 0.5), toneRmsDb, 0.5);
}
