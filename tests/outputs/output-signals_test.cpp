#include "harness/english-locale.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/simple-output.hpp"
#include "outputs/status-bar-widget.hpp"
#include "outputs/vyn-basic-status-bar.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn-output.h>

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class ProfileBasic : public VYNBasic {
public:
	// Null until SetUp() opens it and again after TearDown(), so Config() gives a usable
	// configuration only in between.
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

// Recording counts as running while its flag says so.
class FlagHandler : public SimpleOutput {
public:
	using SimpleOutput::SimpleOutput;
	bool RecordingActive() const override { return recordingActive; }
};

struct OutputSignalsTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray ini = QFile::encodeName(root.userPath("basic.ini"));
		QDir().mkpath(root.userPath());
		ASSERT_EQ(config_open(&main.profile, ini.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		config_set_string(main.profile, "SimpleOutput", "FilePath", root.home().toUtf8().constData());
		main.ReplaceOutputHandler(std::make_unique<FlagHandler>(&main));
		// Borrowed from the window's form, so it is valid as long as main is.
		bar = main.ui->statusbar;
	}
	void TearDown() override
	{
		// Cleared here as well, so that a test that ends early while paused does not leave the
		// flag set for the next one.
		recordingPausedFlag = false;
		standin_reset();
		main.ReplaceOutputHandler(nullptr);
		config_close(main.profile);
		main.profile = nullptr;
	}

	// Runs the bar's update at once instead of waiting for a timer. The call goes by name through
	// the meta object, which works whatever the slot's access is.
	void Tick() { QMetaObject::invokeMethod(bar, "UpdateStatusBar"); }

	ProfileBasic main;
	VYNBasicStatusBar *bar = nullptr;
	// The name has to be the object name of a widget inside the bar. A missing one gives null
	// here, and text() uses the label it finds directly.
	QWidget *field(const char *name) const { return bar->barWidget->findChild<QWidget *>(name); }
	QString text(const char *name) const { return bar->barWidget->findChild<QLabel *>(name)->text(); }
};

} // namespace

TEST_F(OutputSignalsTest, RecordingTimeRunsStandsStillWhilePausedAndNamesTheFile)
{
	EnglishLocale english(root.userPath("locale"));
	// The flag has to be up before the ticks, because the recording time runs only for a recording
	// that counts as active. The path set next is what the notice at the end names.
	main.OutputHandler()->recordingActive = true;
	main.OutputHandler()->SetLastRecordingPath("/tmp/a.mkv");
	main.RecordingStart();
	EXPECT_EQ(main.ui->recordButton->text(), "Stop Recording");
	EXPECT_TRUE(main.DiskSpaceTimer()->isActive());

	Tick();
	EXPECT_EQ(text("recordTime"), "00:00:01");
	EXPECT_TRUE(field("recordTime")->isEnabled());
	EXPECT_TRUE(field("kbps")->isHidden()) << "no stream, no bitrate";
	EXPECT_TRUE(field("issuesFrame")->isHidden());

	// Both the shared flag and the bar are told of the pause. The two ticks that follow must add
	// nothing: the time stays at 00:00:01, and the single tick after the pause brings it to
	// 00:00:02, not 00:00:04.
	recordingPausedFlag = true;
	bar->RecordingPaused();
	Tick();
	Tick();
	EXPECT_EQ(text("recordTime"), "00:00:01 (PAUSED)");

	recordingPausedFlag = false;
	bar->RecordingUnpaused();
	Tick();
	EXPECT_EQ(text("recordTime"), "00:00:02");

	main.OutputHandler()->recordingActive = false;
	main.RecordingStop(VYN_OUTPUT_SUCCESS, QString());
	EXPECT_EQ(text("recordTime"), "00:00:00");
	EXPECT_FALSE(field("recordTime")->isEnabled());
	EXPECT_EQ(text("message"), "Recording saved to /tmp/a.mkv");
	EXPECT_FALSE(main.DiskSpaceTimer()->isActive());
	EXPECT_EQ(main.ui->recordButton->text(), "Start Recording");
}

// A notice longer than the bar keeps the end of the file name: its middle is left out.
TEST_F(OutputSignalsTest, ALongRecordingNoticeKeepsTheEndOfTheFileName)
{
	EnglishLocale english(root.userPath("locale"));
	const QString path = QStringLiteral("/home/someone/Videos/some folder/2026-12-28 07-31-42.mkv");
	main.OutputHandler()->SetLastRecordingPath(path.toStdString());
	main.RecordingStop(VYN_OUTPUT_SUCCESS, QString());
	auto *message = bar->barWidget->findChild<QLabel *>("message");
	// The label's text stays whole. Only what is painted gets shortened, which is why the rest of
	// the test compares pictures.
	EXPECT_EQ(message->text(), "Recording saved to " + path);

	// Drawn alone at half the width it needs, outside the bar's layout.
	QWidget *parent = message->parentWidget();
	QWidget holder;
	message->setParent(&holder);
	// Half the width of the full text is certain to be too narrow, so the label has to leave
	// something out when it paints.
	message->resize(message->fontMetrics().horizontalAdvance(message->text()) / 2, message->sizeHint().height());
	const QImage shown = message->grab().toImage();
	// A plain label is given the text already shortened in the middle to the same inner width.
	// With font, palette, alignment, margins and size copied over, it paints what the bar's label
	// should look like.
	QLabel expected(
	    message->fontMetrics().elidedText(message->text(), Qt::ElideMiddle, message->contentsRect().width()));
	expected.setFont(message->font());
	expected.setPalette(message->palette());
	expected.setAlignment(message->alignment());
	expected.setContentsMargins(message->contentsMargins());
	expected.resize(message->size());
	// Both are drawn the same way but may differ in the background under the text.
	const QImage want = expected.grab().toImage().convertToFormat(QImage::Format_RGB32);
	const QImage got = shown.convertToFormat(QImage::Format_RGB32);
	// The loop below reads both pictures at the same coordinates, so their sizes have to match
	// first.
	ASSERT_EQ(got.size(), want.size());
	int differing = 0;
	// Counts the pixels whose grey values, from 0 to 255, lie more than 64 apart, which passes
	// over faint differences in the background. Fewer than one in fifty may differ: a picture of
	// 200 by 20 has 4000 pixels, so 79 would pass and 80 would fail.
	for (int y = 0; y < got.height(); y++)
		for (int x = 0; x < got.width(); x++)
			differing += qAbs(qGray(got.pixel(x, y)) - qGray(want.pixel(x, y))) > 64;
	EXPECT_LT(differing, got.width() * got.height() / 50) << "the end of the file name is shown";
	EXPECT_EQ(message->toolTip(), message->text());
	// A widget deletes its children, so the label goes back to its old parent before holder leaves
	// scope. The bar still uses it.
	message->setParent(parent);
}

// The bar's pictures and times say what they stand for to an assistive tool.
TEST_F(OutputSignalsTest, TheBarsPicturesAndTimesAreNamed)
{
	EnglishLocale english(root.userPath("locale"));
	// The window and its own bar were built with the fixture, before the locale was loaded. A
	// second bar is made here so that its names are looked up in English.
	VYNBasicStatusBar named(&main);
	auto accessible = [&named](const char *field, QAccessible::Text which) {
		QAccessibleInterface *iface =
		    QAccessible::queryAccessibleInterface(named.barWidget->findChild<QWidget *>(field));
		// A widget without an accessible interface gives an empty string, so it shows up as a
		// failed comparison and not as a crash.
		return iface ? iface->text(which) : QString();
	};
	EXPECT_EQ(accessible("statusIcon", QAccessible::Name), "Status");
	EXPECT_EQ(accessible("streamIcon", QAccessible::Name), "Stream");
	EXPECT_EQ(accessible("recordIcon", QAccessible::Name), "Recording");
	// A time label's name is the time it shows, so its description has to say which output the
	// time belongs to.
	EXPECT_EQ(accessible("streamTime", QAccessible::Name), "00:00:00");
	EXPECT_EQ(accessible("streamTime", QAccessible::Description), "Stream");
	EXPECT_EQ(accessible("recordTime", QAccessible::Description), "Recording");
}

TEST_F(OutputSignalsTest, ADelayedStreamCountsDownAndShowsBitrateDropsAndReconnects)
{
	EnglishLocale english(root.userPath("locale"));
	BasicOutputHandler *handler = main.OutputHandler();
	// The bar reads the byte and frame counts from the handler's stream output, so one has to be
	// there before the bitrate can be checked.
	handler->streamOutput = Adopt(vyn_output_create("rtmp_output", "test_stream", nullptr, nullptr));
	handler->streamDelayActive = true;
	main.StreamDelayStarting(3);
	EXPECT_EQ(text("delayInfo"), "Delay (starting in 3 sec)");
	ASSERT_NE(main.ui->streamButton->menu(), nullptr) << "stop and force stop while delayed";
	Tick();
	EXPECT_EQ(text("delayInfo"), "Delay (starting in 2 sec)");
	EXPECT_EQ(text("streamTime"), "00:00:01") << "the stream time runs from the delay";
	// The countdown stood at 2, so these two ticks use it up. From then on the label gives the
	// length of the whole delay, 3 sec, and no longer the time left.
	Tick();
	Tick();
	EXPECT_EQ(text("delayInfo"), "Delay (3 sec)");

	// The bitrate is the bytes sent divided by the time passed on this clock. It gets a known
	// value before the stream starts and is then moved by hand, one second for each tick.
	standin_clock_set_ns(1000000000ull);
	handler->streamingActive = true;
	main.StreamingStart();
	vyn_output_t *out = handler->streamOutput;
	standin_output_set_stats(out, 0, 0, 0, 0.0f, false, 0);
	// The bitrate updates on every second tick; the delay's ticks already counted.
	standin_clock_advance_ns(1000000000ull);
	Tick();
	EXPECT_EQ(text("kbps"), "0 kbps");
	// The previous tick took a reading, so this one takes none. The tick after it comes two
	// seconds after that reading and finds 500000 more bytes: 4000000 bits in 2 seconds make 2000
	// kbps. Likewise 5 dropped frames out of 100 make 5.0%.
	standin_clock_advance_ns(1000000000ull);
	Tick();
	standin_clock_advance_ns(1000000000ull);
	standin_output_set_stats(out, 500000, 5, 100, 0.0f, false, 0);
	Tick();
	EXPECT_EQ(text("kbps"), "2000 kbps") << "500000 bytes in two seconds";
	EXPECT_EQ(text("droppedFrames"), "Dropped Frames 5 (5.0%)");

	// The wait is 2 seconds and the first tick still shows all of it. Two more ticks use it up,
	// and the message changes from waiting to attempting. The attempt number stays 1 because
	// Reconnect was called once.
	QMetaObject::invokeMethod(bar, "Reconnect", Q_ARG(int, 2));
	Tick();
	EXPECT_EQ(text("message"), "Disconnected, reconnecting in 2 second(s) (attempt 1)");
	Tick();
	Tick();
	EXPECT_EQ(text("message"), "Attempting to reconnect... (attempt 1)");
	QMetaObject::invokeMethod(bar, "ReconnectSuccess");
	EXPECT_EQ(text("message"), "Reconnection successful");

	handler->streamingActive = false;
	handler->streamDelayActive = false;
	main.StreamingStop(VYN_OUTPUT_SUCCESS, QString());
	EXPECT_EQ(text("streamTime"), "00:00:00");
	EXPECT_TRUE(field("kbps")->isHidden());
	EXPECT_EQ(main.ui->streamButton->menu(), nullptr);
	EXPECT_EQ(main.ui->streamButton->text(), "Start Streaming");
	EXPECT_TRUE(main.ui->profileMenu->isEnabled());
}

TEST_F(OutputSignalsTest, EveryStreamStopCodeGivesItsMessage)
{
	main.show();
	// The connection, general and disconnect errors add the output's own error text after a blank
	// line, while the path, stream and HDR messages leave it out. A full disk and the unlisted
	// code -42 both fall back to the general error. An encode error has a title of its own.
	const struct {
		int code;
		const char *title;
		const char *text;
	} cases[] = {
	    {VYN_OUTPUT_BAD_PATH, "Output.ConnectFail.Title", "Output.ConnectFail.BadPath"},
	    {VYN_OUTPUT_CONNECT_FAILED, "Output.ConnectFail.Title", "Output.ConnectFail.ConnectFailed\n\nrefused"},
	    {VYN_OUTPUT_INVALID_STREAM, "Output.ConnectFail.Title", "Output.ConnectFail.InvalidStream"},
	    {VYN_OUTPUT_ERROR, "Output.ConnectFail.Title", "Output.ConnectFail.Error\n\nrefused"},
	    {VYN_OUTPUT_DISCONNECTED, "Output.ConnectFail.Title", "Output.ConnectFail.Disconnected\n\nrefused"},
	    {VYN_OUTPUT_NO_SPACE, "Output.ConnectFail.Title", "Output.ConnectFail.Error\n\nrefused"},
	    {VYN_OUTPUT_HDR_DISABLED, "Output.ConnectFail.Title", "Output.ConnectFail.HdrDisabled"},
	    {-42, "Output.ConnectFail.Title", "Output.ConnectFail.Error\n\nrefused"},
	    {VYN_OUTPUT_ENCODE_ERROR, "Output.StreamEncodeError.Title", "Output.StreamEncodeError.Msg.LastError"},
	};
	for (const auto &c : cases) {
		ModalAnswerer answers;
		answers.press(QMessageBox::Ok);
		main.StreamingStop(c.code, "refused");
		ASSERT_EQ(answers.seen().size(), 1) << c.code;
		EXPECT_EQ(answers.seen()[0].title, c.title) << c.code;
		EXPECT_EQ(answers.seen()[0].text, c.text) << c.code;
		// No locale is loaded in this test, so the button's text is the key. It must be back to
		// offering a start after each code.
		EXPECT_EQ(main.ui->streamButton->text(), "Basic.Main.StartStreaming");
	}
}

TEST_F(OutputSignalsTest, EveryRecordingStopCodeGivesItsMessage)
{
	main.show();
	// Only the general error shows the output's own text, here after two line break tags because
	// the message is rich text. With an empty error the tags are left out too, as the last case
	// shows. The full disk and unsupported cases are given a text that must not appear.
	const struct {
		int code;
		const char *error;
		const char *title;
		const char *text;
	} cases[] = {
	    {VYN_OUTPUT_ENCODE_ERROR, "", "Output.RecordError.Title", "Output.RecordError.EncodeErrorMsg"},
	    {VYN_OUTPUT_NO_SPACE, "full", "Output.RecordNoSpace.Title", "Output.RecordNoSpace.Msg"},
	    {VYN_OUTPUT_UNSUPPORTED, "x", "Output.RecordFail.Title", "Output.RecordFail.Unsupported"},
	    {VYN_OUTPUT_ERROR, "disk gone", "Output.RecordError.Title", "Output.RecordError.Msg<br><br>disk gone"},
	    {VYN_OUTPUT_ERROR, "", "Output.RecordError.Title", "Output.RecordError.Msg"},
	};
	for (const auto &c : cases) {
		ModalAnswerer answers;
		answers.press(QMessageBox::Ok);
		main.RecordingStop(c.code, c.error);
		ASSERT_EQ(answers.seen().size(), 1) << c.code;
		EXPECT_EQ(answers.seen()[0].title, c.title) << c.code;
		EXPECT_EQ(answers.seen()[0].text, c.text) << c.code;
	}
}

TEST_F(OutputSignalsTest, ThePauseButtonFollowsWhetherTheRecordingCanPause)
{
	main.OutputHandler()->recordingActive = true;
	// A null leaves the profile's value from an earlier case in place, so the order of the cases
	// matters. The last one still has the encoder vyn_x264 from the case before it, so the type
	// ffmpeg alone is what rules out pausing. The modes are written in both cases of the first
	// letter, and either spelling must work.
	const struct {
		const char *mode, *recType, *recEncoder, *quality;
		bool offered;
	} cases[] = {
	    {"Simple", nullptr, nullptr, "Stream", false},    {"Simple", nullptr, nullptr, "Small", true},
	    {"advanced", "Standard", "none", nullptr, false}, {"Advanced", "Standard", "vyn_x264", nullptr, true},
	    {"Advanced", "ffmpeg", nullptr, nullptr, false},
	};
	for (const auto &c : cases) {
		config_set_string(main.profile, "Output", "Mode", c.mode);
		if (c.recType)
			config_set_string(main.profile, "AdvOut", "RecType", c.recType);
		if (c.recEncoder)
			config_set_string(main.profile, "AdvOut", "RecEncoder", c.recEncoder);
		if (c.quality)
			config_set_string(main.profile, "SimpleOutput", "RecQuality", c.quality);
		// The FFmpeg case is set to write to a file, so even a recording to disk of that type must
		// offer no pause button.
		config_set_bool(main.profile, "AdvOut", "FFOutputToFile", true);
		main.UpdatePause(true);
		EXPECT_EQ(bool(main.PauseButton()), c.offered) << c.mode << " " << (c.recType ? c.recType : "");
	}
	main.UpdatePause(false);
	EXPECT_FALSE(main.PauseButton());
}

TEST_F(OutputSignalsTest, AutoRemuxTargets)
{
	config_set_bool(main.profile, "Video", "AutoRemux", true);
	config_set_string(main.profile, "Output", "Mode", "Simple");
	config_set_string(main.profile, "SimpleOutput", "RecFormat2", "mkv");
	// The codecs choose the container: h264 with aac goes to mp4, while PCM sound or ProRes video
	// goes to mov. AV1 with PCM fits neither, so the target is empty, which means no remux. A file
	// ending in AVI and an empty path give an empty target as well.
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "/r/a.mkv", "h264", "aac"), "/r/a.mp4");
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "/r/a.mkv", "h264", "pcm_s16le"), "/r/a.mov");
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "/r/a.mkv", "prores", "aac"), "/r/a.mov");
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "/r/a.mkv", "av1", "pcm_s16le"), "");
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "/r/a.AVI", "h264", "aac"), "");
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "", "h264", "aac"), "");
	// The recording already ends in mp4, so the target gets .remuxed before the ending. Otherwise
	// the source and the target would be the same file.
	config_set_string(main.profile, "SimpleOutput", "RecFormat2", "fragmented_mp4");
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "/r/a.mp4", "h264", "aac"), "/r/a.remuxed.mp4");
	// A recording of the ffmpeg type is left as it is, although the setting is still on and the
	// codecs would suit mp4.
	config_set_string(main.profile, "Output", "Mode", "Advanced");
	config_set_string(main.profile, "AdvOut", "RecType", "ffmpeg");
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "/r/a.mkv", "h264", "aac"), "");
	config_set_bool(main.profile, "Video", "AutoRemux", false);
	config_set_string(main.profile, "Output", "Mode", "Simple");
	EXPECT_EQ(VYNBasic::AutoRemuxTarget(main.profile, "/r/a.mkv", "h264", "aac"), "");
}

TEST_F(OutputSignalsTest, AUrlRecordingIgnoresTheFreeSpaceOfAnyFolder)
{
	config_set_string(main.profile, "Output", "Mode", "advanced");
	config_set_string(main.profile, "AdvOut", "RecType", "FFmpeg");
	// With this off the recording goes to a URL, so the 1000 bytes free in the folder set below
	// must not count. Turning it on at the end is the only change, and the same folder then counts
	// as too full.
	config_set_bool(main.profile, "AdvOut", "FFOutputToFile", false);
	config_set_string(main.profile, "AdvOut", "FFFilePath", root.home().toUtf8().constData());
	standin_set_free_disk_space(root.home().toUtf8().constData(), 1000);
	EXPECT_TRUE(main.OutputPathValid());
	EXPECT_FALSE(main.LowDiskSpace());
	config_set_bool(main.profile, "AdvOut", "FFOutputToFile", true);
	EXPECT_TRUE(main.LowDiskSpace());
}

TEST_F(OutputSignalsTest, PicturesAreRenderedWhenTheBarIsFirstShownAndFollowTheOutputs)
{
	auto picture = [this](const char *name) { return bar->barWidget->findChild<QLabel *>(name)->pixmap(); };
	const char *labels[] = {"statusIcon", "streamIcon", "recordIcon"};
	for (const char *label : labels)
		EXPECT_TRUE(picture(label).isNull()) << label << " rendered before the bar was shown";

	main.show();
	for (const char *label : labels) {
		EXPECT_FALSE(picture(label).isNull()) << label;
		// The size is compared without the screen's scale factor, since on a scaled display the
		// pixmap holds more pixels than 16 by 16.
		EXPECT_EQ(picture(label).deviceIndependentSize().toSize(), QSize(16, 16)) << label;
	}

	// A pixmap's cache key identifies its contents and is shared by copies. Getting the same key
	// back after the recording proves the stored picture is reused and not drawn again to look
	// alike.
	const qint64 idle = picture("recordIcon").cacheKey();
	main.OutputHandler()->recordingActive = true;
	main.RecordingStart();
	EXPECT_NE(picture("recordIcon").cacheKey(), idle);
	EXPECT_FALSE(picture("recordIcon").isNull());
	main.OutputHandler()->recordingActive = false;
	main.RecordingStop(VYN_OUTPUT_SUCCESS, QString());
	EXPECT_EQ(picture("recordIcon").cacheKey(), idle) << "the idle picture is rendered once";
	main.hide();
}
