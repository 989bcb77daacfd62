/*
 * Streams from the main window, set to the simple output mode, to an RTMP server the test runs
 * itself, and checks what the user would see and what reached the server. The fixture opens a
 * profile, sets up the video and then builds the outputs. A test names a server address through
 * UseServer, starts the stream and runs the event loop until the button, the status bar or a
 * message box shows the expected state. The recordings the server keeps are read back packet by
 * packet to prove that pictures and sound arrived.
 */
#include "harness/eventually.hpp"
#include "harness/english-locale.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/rtmp-test-server.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/simple-output.hpp"
#include "outputs/status-bar-widget.hpp"
#include "outputs/vyn-basic-status-bar.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-output.h>
#include <vyn.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// UseServer sends this key and NoLineHoldsTheKey looks for it, so the log is searched for exactly
// the text the service was given.
const char *const streamKey = "live_key_93c1";

// Makes the window read the fixture's profile instead of its own. The fixture opens and closes it;
// until then Config() gives null.
class ProfileBasic : public VYNBasic {
public:
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

// Video and audio packets of a recording, read back as a player would.
std::pair<int64_t, int64_t> Packets(const QString &path)
{
	// A file that opens but holds nothing gives {0, 0}, while {-1, -1} means it could not be
	// opened, which fails any comparison with a sent frame count.
	int64_t video = 0, audio = 0;
	AVFormatContext *ctx = nullptr;
	// On failure avformat_open_input frees the context itself, so the early return leaves nothing
	// to close.
	if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
		return {-1, -1};
	// Some containers do not list their streams in the header, so the types are known after this
	// probing. The packets it reads are kept and still come out of av_read_frame, so the count is
	// not short.
	if (avformat_find_stream_info(ctx, nullptr) >= 0) {
		AVPacket *pkt = av_packet_alloc();
		while (av_read_frame(ctx, pkt) >= 0) {
			const AVMediaType type = ctx->streams[pkt->stream_index]->codecpar->codec_type;
			// Each comparison adds 0 or 1; a packet of another type counts in neither sum.
			video += type == AVMEDIA_TYPE_VIDEO;
			audio += type == AVMEDIA_TYPE_AUDIO;
			// Each successful read hands over a reference to the packet's data, which has to be
			// dropped before the packet is used for the next read.
			av_packet_unref(pkt);
		}
		av_packet_free(&pkt);
	}
	avformat_close_input(&ctx);
	return {video, audio};
}

// The main window with the simple output mode, streaming to a custom server.
struct RtmpStreamWindowTest : TempRootTest {
	void SetUp() override
	{
		// Skipping leaves SetUp early but TearDown still runs, which is why TearDown checks for an
		// output handler first.
		const QString missing = RtmpTestServer::missing();
		if (!missing.isEmpty())
			GTEST_SKIP() << missing.toStdString();
		QString why;
		ASSERT_TRUE(server.start(&why)) << why.toStdString();
		english = std::make_unique<EnglishLocale>(root.userPath("locale"));
		const QByteArray ini = QFile::encodeName(root.userPath("basic.ini"));
		QDir().mkpath(root.userPath());
		ASSERT_EQ(config_open(&main.profile, ini.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		config_t *p = main.profile;
		config_set_string(p, "Output", "Mode", "Simple");
		config_set_string(p, "SimpleOutput", "FilePath", root.home().toUtf8().constData());
		config_set_int(p, "SimpleOutput", "VBitrate", 500);
		config_set_int(p, "SimpleOutput", "ABitrate", 128);
		config_set_string(p, "SimpleOutput", "StreamEncoder", "x264");
		config_set_string(p, "SimpleOutput", "StreamAudioEncoder", "aac");
		config_set_string(p, "SimpleOutput", "RecEncoder", "x264");
		config_set_string(p, "SimpleOutput", "RecAudioEncoder", "aac");
		config_set_string(p, "SimpleOutput", "Preset", "veryfast");
		// One retry after one second keeps the reconnect test short and gives the numbers in its
		// notice: "in 1 second(s) (attempt 1)".
		config_set_bool(p, "Output", "Reconnect", true);
		config_set_uint(p, "Output", "RetryDelay", 1);
		config_set_uint(p, "Output", "MaxRetries", 1);
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		// The profile and the video have to be in place by now, since the outputs are built from
		// them.
		main.ResetOutputs();
		bar = main.ui->statusbar;
		main.show();
	}
	// The order matters: the stream is forced to stop, its queued calls are delivered while the
	// handler still exists, and the handler goes before the profile it reads is closed.
	void TearDown() override
	{
		if (main.OutputHandler())
			main.OutputHandler()->StopStreaming(true);
		standin_wait_async();
		QCoreApplication::processEvents();
		main.ReplaceOutputHandler(nullptr);
		standin_reset();
		config_close(main.profile);
		main.profile = nullptr;
	}

	// Both local references are released here, so a caller has nothing to free and can call this
	// again to change servers.
	void UseServer(const QString &url)
	{
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "server", url.toUtf8().constData());
		vyn_data_set_string(settings, "key", streamKey);
		vyn_service_t *service = vyn_service_create("rtmp_custom", "default_service", settings, nullptr);
		vyn_data_release(settings);
		main.SetService(service);
		vyn_service_release(service);
	}

	QString Button() const { return main.ui->streamButton->text(); }
	QString Message() const { return bar->CurrentMessage(); }
	// The name has to belong to a label in the bar, because findChild gives null for an unknown
	// one.
	QString Field(const char *name) const { return bar->barWidget->findChild<QLabel *>(name)->text(); }
	// Calls the slot by name and, being on the bar's own thread, runs it at once, so a test
	// decides when the bar refreshes.
	void Tick() { QMetaObject::invokeMethod(bar, "UpdateStatusBar"); }

	// Records the failure itself, so callers can ignore the result. It stops at the first line
	// that holds the key.
	bool NoLineHoldsTheKey() const
	{
		for (const std::string &line : log.texts())
			if (line.find(streamKey) != std::string::npos) {
				ADD_FAILURE() << "the key was logged: " << line;
				return false;
			}
		return true;
	}

	// Members are destroyed from the last to the first, so the window goes before the locale, the
	// log capture and the server it uses.
	RtmpTestServer server;
	LogCapture log;
	std::unique_ptr<EnglishLocale> english;
	ProfileBasic main;
	VYNBasicStatusBar *bar = nullptr;
};

} // namespace

TEST_F(RtmpStreamWindowTest, AStreamStartedFromTheWindowReachesTheServerAndTheBitrateShows)
{
	UseServer(server.url());
	main.StartStreaming();
	EXPECT_EQ(Button(), "Connecting...");
	EXPECT_FALSE(main.ui->streamButton->isEnabled());
	ASSERT_TRUE(QTest::qWaitFor([&] { return Button() == "Stop Streaming"; }, 5000))
	    << server.errorLog().toStdString();
	// Half a second of pictures goes out.
	const uint32_t framesBefore = vyn_get_total_frames();
	// At 30 frames a second, 15 frames are the half second.
	ASSERT_EVENTUALLY(vyn_get_total_frames() >= framesBefore + 15, 20000);
	Tick();
	Tick();
	Tick();
	EXPECT_TRUE(bar->barWidget->findChild<QLabel *>("kbps")->isVisible());
	// Takes the number before the first space. Text without a number turns into 0, so an empty
	// label fails as a zero bitrate does.
	EXPECT_GT(Field("kbps").split(QLatin1Char(' ')).value(0).toInt(), 0) << Field("kbps").toStdString();

	main.StopStreaming();
	ASSERT_TRUE(QTest::qWaitFor([&] { return Button() == "Start Streaming"; }, 5000));
	// Read after the stop, when the count no longer grows, and used as the lower bound for the
	// packets in the server's file.
	const int sent = vyn_output_get_total_frames(main.OutputHandler()->streamOutput);
	EXPECT_GE(sent, 10);
	const QStringList recordings = server.recordings();
	ASSERT_EQ(recordings.size(), 1);
	const auto [video, audio] = Packets(recordings[0]);
	EXPECT_GE(video, sent) << "every frame sent arrived";
	EXPECT_GT(audio, 0);
	NoLineHoldsTheKey();
}

TEST_F(RtmpStreamWindowTest, ALostServerShowsTheReconnectNoticeThenTheLastRetryEndsTheStream)
{
	// Answers the box of the end, and of an early end should the server come back too late.
	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	UseServer(server.url());
	main.StartStreaming();
	ASSERT_TRUE(QTest::qWaitFor([&] { return Button() == "Stop Streaming"; }, 5000));
	// The same output is watched through the loss and the reconnection, because a retry does not
	// make a new one.
	vyn_output_t *stream = main.OutputHandler()->streamOutput;

	server.kill();
	ASSERT_EVENTUALLY(vyn_output_reconnecting(stream), 20000) << "the lost connection is noticed";
	// The notice comes through a queued call.
	EXPECT_EVENTUALLY((Tick(), Message() == "Disconnected, reconnecting in 1 second(s) (attempt 1)"), 20000)
	    << Message().toStdString();
	QString why;
	// The server has to be back before the single retry, which comes a second after the loss.
	ASSERT_TRUE(server.start(&why)) << why.toStdString();
	ASSERT_EVENTUALLY(Message() == "Reconnection successful", 20000) << Message().toStdString();
	// A successful retry leaves the stream running for the user: the button still offers to stop
	// it and no box has appeared.
	EXPECT_EQ(Button(), "Stop Streaming");
	EXPECT_TRUE(answers.seen().isEmpty());

	// Down for good: after the one retry the stream ends with the disconnect message.
	server.kill();
	ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen().isEmpty(); }, 5000));
	EXPECT_EQ(answers.seen()[0].title, "Failed to connect");
	EXPECT_TRUE(answers.seen()[0].text.startsWith("Disconnected from server.\n\n"))
	    << answers.seen()[0].text.toStdString();
	EXPECT_EQ(Button(), "Start Streaming");
	// The reconnect notice must not stay on the bar once the stream has ended.
	EXPECT_EQ(Message(), "");
	NoLineHoldsTheKey();
}

TEST_F(RtmpStreamWindowTest, AServerThatRefusesTheStreamEndsTheStartWithTheKeyMessage)
{
	// The server turns away the first two addresses. The third uses the port of a temporary server
	// that was not started, so the connection itself fails and the text differs.
	const struct {
		QString url;
		QString text;
	} cases[] = {
	    {server.url("closed"), "Could not access the specified channel or stream key"},
	    {server.url("nosuchapp"), "Could not access the specified channel or stream key"},
	    {QStringLiteral("rtmp://127.0.0.1:%1/live").arg(RtmpTestServer().port()),
	     "Failed to connect to the server"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.url.toStdString());
		UseServer(c.url);
		// A new answerer for each address makes seen()[0] the box of this attempt.
		ModalAnswerer answers;
		answers.press(QMessageBox::Ok);
		main.StartStreaming();
		ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen().isEmpty(); }, 5000));
		EXPECT_EQ(answers.seen()[0].title, "Failed to connect");
		EXPECT_TRUE(answers.seen()[0].text.startsWith(c.text)) << answers.seen()[0].text.toStdString();
		EXPECT_EQ(Button(), "Start Streaming");
		EXPECT_FALSE(main.ui->streamButton->isChecked());
		EXPECT_FALSE(main.OutputHandler()->streamingActive) << "never looked like it streamed";
	}
	// The address may be logged, but stars have to stand in the place of the key.
	EXPECT_TRUE(log.contains("Failed to connect to " + server.url("closed").toStdString() + "/****"));
	NoLineHoldsTheKey();
}

TEST_F(RtmpStreamWindowTest, WithTheDelayOnTheStatusBarCountsDownToTheStart)
{
	// Set after SetUp has built the outputs, so the delay must be picked up when the stream
	// starts.
	config_set_bool(main.profile, "Output", "DelayEnable", true);
	config_set_int(main.profile, "Output", "DelaySec", 1);
	UseServer(server.url());
	main.StartStreaming();
	ASSERT_TRUE(QTest::qWaitFor([&] { return Field("delayInfo") == "Delay (starting in 1 sec)"; }, 2000))
	    << Field("delayInfo").toStdString();
	// Without a delay the button stays disabled at "Connecting..." until the server accepts the
	// stream.
	EXPECT_EQ(Button(), "Stop Streaming") << "a delayed stream can be stopped while it counts down";
	// Nothing may reach the server during the countdown; its first recording marks the real start.
	EXPECT_TRUE(server.recordings().isEmpty());
	ASSERT_TRUE(QTest::qWaitFor([&] { return !server.recordings().isEmpty(); }, 3000));
	ASSERT_TRUE(QTest::qWaitFor([&] { return main.OutputHandler()->streamingActive.load(); }, 3000));
	Tick();
	// Once the stream is active the label drops the countdown and shows the plain length of the
	// delay.
	EXPECT_EQ(Field("delayInfo"), "Delay (1 sec)");

	main.ForceStopStreaming();
	ASSERT_TRUE(QTest::qWaitFor([&] { return Button() == "Start Streaming"; }, 3000));
}
