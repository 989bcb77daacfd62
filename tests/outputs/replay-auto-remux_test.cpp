/*
 * Runs a saved replay through automatic remuxing from end to end. The fixture writes a simple-mode
 * profile and starts small video output; the test starts the replay buffer, saves, and waits for
 * an mp4 beside the mkv. Settings reach the window through Config(), so the profile is filled
 * before ResetOutputs() is called.
 */
#include "harness/eventually.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/basic-output-handler.hpp"
#include "outputs/vyn-remux.hpp"
#include "shell/controls-split-button.hpp"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Null until SetUp opens it; the fixture, not this class, closes the profile.
class RemuxProfileBasic : public VYNBasic {
public:
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

// Video packets of a file, read back as a player would; -1 when it does not open.
int64_t VideoPackets(const QString &path)
{
	AVFormatContext *ctx = nullptr;
	// On failure FFmpeg frees the context itself, so the early return has nothing to release.
	if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
		return -1;
	int64_t video = 0;
	// A file that opens but has unreadable stream information gives 0, so a check for more than 0
	// refuses it as well as the -1.
	if (avformat_find_stream_info(ctx, nullptr) >= 0) {
		AVPacket *pkt = av_packet_alloc();
		while (av_read_frame(ctx, pkt) >= 0) {
			video += ctx->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
			av_packet_unref(pkt);
		}
		av_packet_free(&pkt);
	}
	avformat_close_input(&ctx);
	return video;
}

// A simple-mode profile whose replay buffer writes mkv files, remuxed automatically.
struct ReplayAutoRemuxTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray ini = QFile::encodeName(root.userPath("basic.ini"));
		QDir().mkpath(root.userPath());
		ASSERT_EQ(config_open(&main.profile, ini.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		recordings = root.home() + "/Movies";
		QDir().mkpath(recordings);
		config_t *p = main.profile;
		config_set_string(p, "Output", "Mode", "Simple");
		config_set_string(p, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
		config_set_string(p, "SimpleOutput", "FilePath", recordings.toUtf8().constData());
		config_set_string(p, "SimpleOutput", "RecFormat2", "mkv");
		config_set_int(p, "SimpleOutput", "VBitrate", 500);
		config_set_int(p, "SimpleOutput", "ABitrate", 160);
		config_set_string(p, "SimpleOutput", "StreamEncoder", "x264");
		config_set_string(p, "SimpleOutput", "RecEncoder", "x264");
		config_set_string(p, "SimpleOutput", "RecQuality", "Stream");
		config_set_string(p, "SimpleOutput", "StreamAudioEncoder", "aac");
		config_set_string(p, "SimpleOutput", "RecAudioEncoder", "aac");
		config_set_int(p, "SimpleOutput", "RecTracks", 1);
		config_set_bool(p, "SimpleOutput", "RecRB", true);
		config_set_int(p, "SimpleOutput", "RecRBTime", 5);
		config_set_int(p, "Video", "OutputCX", 320);
		config_set_int(p, "Video", "OutputCY", 180);
		config_set_bool(p, "Video", "AutoRemux", true);

		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	}
	void TearDown() override
	{
		main.hide();
		// The output handler goes before the engine is reset and the profile closed. The window is
		// a member and outlives this method, so its pointer is cleared too.
		main.ReplaceOutputHandler(nullptr);
		standin_reset();
		config_close(main.profile);
		main.profile = nullptr;
	}

	// Returns true so that it can lead a polled condition: each poll first waits for the engine's
	// queued work, then looks at the state.
	static bool Drained()
	{
		standin_wait_async();
		return true;
	}

	// Also false before a remux dialog exists, so callers must check the output file as well.
	bool RemuxRunning() const
	{
		for (const VYNRemux *remux : main.findChildren<VYNRemux *>())
			if (remux->Running())
				return true;
		return false;
	}

	RemuxProfileBasic main;
	QString recordings;
};

} // namespace

TEST_F(ReplayAutoRemuxTest, ASavedReplayIsRemuxedBesideItself)
{
	main.ResetOutputs();
	ASSERT_TRUE(main.ReplayBufferButton());
	main.ReplayBufferClicked();
	ASSERT_EVENTUALLY(Drained() && main.ReplayBufferButton()->mainButton()->isChecked(), 10000);

	// Nine more frames at 30 per second are about 0.3 seconds of video, so the replay has
	// something to save.
	const uint32_t buffered = vyn_get_total_frames();
	ASSERT_EVENTUALLY(vyn_get_total_frames() >= buffered + 9, 20000);
	main.ReplayBufferSave();
	ASSERT_EVENTUALLY(Drained() && !main.LastReplay().empty(), 10000);

	const QFileInfo replay(QString::fromStdString(main.LastReplay()));
	ASSERT_EQ(replay.suffix(), "mkv");
	// completeBaseName() cuts only the last suffix, so dots within the name stay.
	const QString target = replay.absolutePath() + "/" + replay.completeBaseName() + ".mp4";
	ASSERT_EVENTUALLY(!RemuxRunning() && VideoPackets(target) > 0, 20000) << target.toStdString();
	// Equal counts show that no video packet was lost on the way; the wait above has already ruled
	// out -1 on both sides.
	EXPECT_EQ(VideoPackets(target), VideoPackets(replay.absoluteFilePath()));

	main.ReplayBufferClicked();
	ASSERT_EVENTUALLY(Drained() && !main.ReplayBufferButton()->mainButton()->isChecked(), 10000);
}
