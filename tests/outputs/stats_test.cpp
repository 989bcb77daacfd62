/*
 * Checks the statistics window against an engine whose video figures, disk space, clock and output
 * counters are set by hand. The fixture opens a profile and a recording folder under a temporary
 * root, zeroes the frame counts, takes the shared baselines and registers a front end with two
 * outputs. A test then sets figures, fires the window's refresh timer directly and reads texts and
 * theme names back from its labels. Front-end events drive the time-left estimate. Figures have to
 * be set before the refresh that should show them, and the clock advanced between two refreshes
 * for a bitrate to come out.
 */
#include "harness/english-locale.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-refs.hpp"

#include <standin-control.h>
#include <standin/fake-studio-api.hpp>
#include <util/config-file.h>
#include <vyn.h>

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kGiB = 1073741824;

// The profile configuration comes from the test instead of a profile folder.
class ProfileBasic : public VYNBasic {
	Q_OBJECT

public:
	// Opened in SetUp and closed in TearDown; this class does not close it. It is null outside
	// that span, and Config() then returns null.
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

// A main window for the recording folder and the profile, and a front end whose outputs and
// events the test controls.
struct StatsTest : TempRootTest {
	void SetUp() override
	{
		// The instance is registered before its profile is open, which works because Config()
		// reads the pointer at each call.
		VYNBasic::SetStandaloneInstance(&main, nullptr);
		QDir().mkpath(root.userPath());
		ASSERT_EQ(config_open(&main.profile, QFile::encodeName(root.userPath("basic.ini")).constData(),
				      CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
		recordings = root.home() + "/Movies";
		QDir().mkpath(recordings);
		config_set_string(main.profile, "SimpleOutput", "FilePath", recordings.toUtf8().constData());
		// 100 GiB is the figure the time-left test divides by its mean bitrate.
		standin_set_free_disk_space(recordings.toUtf8().constData(), int64_t(100 * kGiB));

		// The frame counts are set by hand: the engine's clock stays off.
		standin_set_frame_pump(0);
		vyn_video_info ovi = {};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 1280;
		ovi.base_height = ovi.output_height = 720;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		standin_set_video_stats(30.0, 10000000, 0, 0, 0, 0, VIDEO_FORMAT_NONE);
		// The baselines are static and outlive a window, so they are taken again here, after the
		// counts were set to zero. Without this a test would count from whatever the previous one
		// left.
		VYNBasicStats::InitializeValues();

		stream = Adopt(vyn_output_create("rtmp_output", "stats_stream", nullptr, nullptr));
		record = Adopt(vyn_output_create("rtmp_output", "stats_record", nullptr, nullptr));
		frontend.streamingOutput = stream;
		frontend.recordingOutput = record;
		frontend.Register();
		// The clock starts at 1000 s and moves on through Advance(), so the time between two
		// refreshes is exact.
		standin_clock_set_ns(1000000000000ULL);
	}
	// Windows made on the stack in a test body are gone by now. The callbacks and the instance are
	// withdrawn first, the output references dropped before the engine is reset, and the profile
	// closed last.
	void TearDown() override
	{
		vyn_frontend_set_callbacks_internal(nullptr);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		stream = nullptr;
		record = nullptr;
		standin_reset();
		config_close(main.profile);
		main.profile = nullptr;
	}

	// Finds the label by its object name. A label that does not exist gives "(missing)", which
	// keeps it apart from one that exists and is empty.
	static std::string Text(const VYNBasicStats &stats, const char *name)
	{
		auto *label = stats.findChild<QLabel *>(name);
		return label ? label->text().toStdString() : "(missing)";
	}
	static std::string Theme(const VYNBasicStats &stats, const char *name)
	{
		auto *label = stats.findChild<QLabel *>(name);
		return label ? label->property("themeID").toString().toStdString() : "(missing)";
	}
	// Emits the timer's timeout signal by name, so the connected refresh runs without waiting for
	// the interval and also while the timer is stopped. A failed assertion here leaves this
	// helper, not the calling test.
	static void Refresh(VYNBasicStats &stats)
	{
		auto *timer = stats.findChild<QTimer *>("updateTimer");
		ASSERT_NE(timer, nullptr);
		ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
	}
	static void Advance(double seconds) { standin_clock_advance_ns(uint64_t(seconds * 1e9)); }

	ProfileBasic main;
	FakeStudioAPI frontend;
	VYNOutput stream;
	VYNOutput record;
	QString recordings;
};

} // namespace

TEST_F(StatsTest, ResourceFiguresCarryTheirWarningColours)
{
	VYNBasicStats stats(nullptr, true);

	// The video runs at 30 fps: 23.9 is about 80 % of that and an error, 28.0 about 93 % and a
	// warning, 29.0 about 97 % and unmarked.
	struct FpsCase {
		double fps;
		const char *text;
		const char *theme;
	} fpsCases[] = {{23.9, "23.90", "error"}, {28.0, "28.00", "warning"}, {29.0, "29.00", ""}};
	for (const FpsCase &c : fpsCases) {
		standin_set_video_stats(c.fps, 0, 0, 0, 0, 0, VIDEO_FORMAT_NONE);
		Refresh(stats);
		EXPECT_EQ(Text(stats, "fpsValue"), c.text);
		EXPECT_EQ(Theme(stats, "fpsValue"), c.theme) << c.fps;
	}

	// The units are powers of 1024, and the larger one starts just above its limit: exactly 1 GiB
	// reads 1024.0 MB, one byte more reads 1.0 GB. A negative byte count is shown as zero and
	// marked as an error.
	struct DiskCase {
		int64_t bytes;
		const char *text;
		const char *theme;
	} diskCases[] = {
	    {int64_t(kGiB), "1024.0 MB", "warning"}, {int64_t(kGiB) + 1, "1.0 GB", "warning"},
	    {int64_t(5 * kGiB), "5.0 GB", ""},       {int64_t(999 * kMiB), "999.0 MB", "error"},
	    {int64_t(2048 * kGiB), "2.0 TB", ""},    {-1, "0.0 MB", "error"},
	};
	for (const DiskCase &c : diskCases) {
		standin_set_free_disk_space(recordings.toUtf8().constData(), c.bytes);
		Refresh(stats);
		EXPECT_EQ(Text(stats, "diskValue"), c.text);
		EXPECT_EQ(Theme(stats, "diskValue"), c.theme) << c.bytes;
	}

	// The current settings are read back so that the frame rate alone changes. At 60 fps a frame
	// lasts 16.67 ms: 16.7 ms is over it, 12.6 ms is 75.6 % of it and 12.4 ms is 74.4 %, which
	// puts the last two on either side of the warning limit.
	vyn_video_info ovi = {};
	ASSERT_TRUE(vyn_get_video_info(&ovi));
	ovi.fps_num = 60;
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	struct RenderCase {
		uint64_t ns;
		const char *text;
		const char *theme;
	} renderCases[] = {{16700000, "16.7 ms", "error"}, {12600000, "12.6 ms", "warning"}, {12400000, "12.4 ms", ""}};
	for (const RenderCase &c : renderCases) {
		standin_set_video_stats(60.0, c.ns, 0, 0, 0, 0, VIDEO_FORMAT_NONE);
		Refresh(stats);
		EXPECT_EQ(Text(stats, "renderTimeValue"), c.text);
		EXPECT_EQ(Theme(stats, "renderTimeValue"), c.theme) << c.ns;
	}

	standin_set_cpu_usage(12.34);
	standin_set_resident_size(300 * kMiB + kMiB / 2);
	Refresh(stats);
	EXPECT_EQ(Text(stats, "cpuValue"), "12%");
	EXPECT_EQ(Text(stats, "memoryValue"), "300.5 MB");
	// The figure has two significant digits, so 12.34 reads 12 and a three-digit value turns to
	// exponent form.
	standin_set_cpu_usage(123);
	Refresh(stats);
	EXPECT_EQ(Text(stats, "cpuValue"), "1.2e+02%");
}

TEST_F(StatsTest, FrameRatiosCountFromTheSharedBaselines)
{
	VYNBasicStats stats(nullptr, true);
	// Stays unrefreshed until the end, where it shows that a reset made through the first window
	// reaches it.
	VYNBasicStats other(nullptr, true);

	// Counts since InitializeValues (all zero): 5.0 % is a warning, 1.0 % nothing, above 5 % an error.
	struct RatioCase {
		uint32_t total, part;
		const char *text;
		const char *theme;
	} cases[] = {{1000, 50, "50 / 1000 (5.0%)", "warning"},
		     {1000, 10, "10 / 1000 (1.0%)", ""},
		     {1000, 51, "51 / 1000 (5.1%)", "error"},
		     {0, 0, "0 / 0 (0.0%)", ""}};
	for (const RatioCase &c : cases) {
		// After the render time come the rendered and lagged frames, then the video total and the
		// skipped frames. Both pairs get the same numbers here, so both labels must agree. The
		// case with no frames must give 0.0 % although its total is zero.
		standin_set_video_stats(30.0, 0, c.total, c.part, c.total, c.part, VIDEO_FORMAT_NONE);
		Refresh(stats);
		EXPECT_EQ(Text(stats, "missedValue"), c.text);
		EXPECT_EQ(Theme(stats, "missedValue"), c.theme);
		EXPECT_EQ(Text(stats, "skippedValue"), c.text);
		EXPECT_EQ(Theme(stats, "skippedValue"), c.theme);
	}

	// The engine restarted its counts: the lower counts become the baselines.
	standin_set_video_stats(30.0, 0, 2000, 100, 2000, 100, VIDEO_FORMAT_NONE);
	// The baselines are now 2000 and 100. The next counts, 500 and 10, lie below them, and the
	// refresh takes them over instead of subtracting into a negative or wrapped number.
	VYNBasicStats::InitializeValues();
	standin_set_video_stats(30.0, 0, 500, 10, 500, 10, VIDEO_FORMAT_NONE);
	Refresh(stats);
	EXPECT_EQ(Text(stats, "missedValue"), "0 / 0 (0.0%)");
	EXPECT_EQ(VYNBasicStats::SharedBaselines().renderTotal, 500u);

	// A reset in one window restarts the counts of every window.
	standin_set_video_stats(30.0, 0, 900, 60, 800, 40, VIDEO_FORMAT_NONE);
	stats.Reset();
	EXPECT_EQ(Text(stats, "missedValue"), "0 / 0 (0.0%)");
	EXPECT_EQ(Text(stats, "skippedValue"), "0 / 0 (0.0%)");
	// A copy of the baselines as the reset left them. The two totals differ, 900 and 800, so a
	// mix-up of the render and video counts would show.
	const VYNBasicStats::Baselines base = VYNBasicStats::SharedBaselines();
	EXPECT_EQ(base.renderTotal, 900u);
	EXPECT_EQ(base.renderLagged, 60u);
	EXPECT_EQ(base.videoTotal, 800u);
	EXPECT_EQ(base.videoSkipped, 40u);
	// Against those baselines the render figures are 1000 - 900 = 100 with 62 - 60 = 2 lagged, and
	// the video figures 900 - 800 = 100 with 41 - 40 = 1 skipped.
	standin_set_video_stats(30.0, 0, 1000, 62, 900, 41, VIDEO_FORMAT_NONE);
	Refresh(other);
	EXPECT_EQ(Text(other, "missedValue"), "2 / 100 (2.0%)");
	EXPECT_EQ(Theme(other, "missedValue"), "warning");
	EXPECT_EQ(Text(other, "skippedValue"), "1 / 100 (1.0%)");
}

TEST_F(StatsTest, OutputRowsShowStatusDataAndBitrate)
{
	VYNBasicStats stats(nullptr, true);
	// Row 0 is the stream and row 1 the recording. The references are taken once and read again
	// after each refresh, which updates the labels in place.
	const StatsOutputRow &streamRow = stats.OutputRows()[0];
	const StatsOutputRow &recordRow = stats.OutputRows()[1];
	EXPECT_EQ(streamRow.nameLabel->text().toStdString(), LocaleText("Basic.Stats.Output.Stream").toStdString());
	EXPECT_EQ(recordRow.nameLabel->text().toStdString(), LocaleText("Basic.Stats.Output.Recording").toStdString());
	EXPECT_EQ(streamRow.statusLabel->text().toStdString(), LocaleText("Basic.Stats.Status.Inactive").toStdString());

	standin_output_started(stream, STANDIN_CALLER);
	standin_output_started(record, STANDIN_CALLER);
	// The first refresh with zero bytes gives the bitrate a count and a time to measure from.
	standin_output_set_stats(stream, 0, 0, 0, 0, false, 0);
	Refresh(stats);
	Advance(2.0);
	// 500 000 bytes in 2 s are 2000 kb/s.
	standin_output_set_stats(stream, 500000, 30, 1000, 0, false, 0);
	// The recording gets 7 dropped frames on purpose: its row must leave that field blank all the
	// same.
	standin_output_set_stats(record, 3 * kMiB, 7, 1000, 0, false, 0);
	Refresh(stats);
	EXPECT_EQ(streamRow.statusLabel->text().toStdString(), LocaleText("Basic.Stats.Status.Live").toStdString());
	EXPECT_EQ(streamRow.statusLabel->property("themeID").toString().toStdString(), "good");
	EXPECT_EQ(streamRow.droppedLabel->text().toStdString(), "30 / 1000 (3.0%)");
	EXPECT_EQ(streamRow.droppedLabel->property("themeID").toString().toStdString(), "warning");
	EXPECT_EQ(streamRow.sentLabel->text().toStdString(), "0.5 MB");
	EXPECT_EQ(streamRow.bitrateLabel->text().toStdString(), "2000 kb/s");
	EXPECT_EQ(recordRow.statusLabel->text().toStdString(),
		  LocaleText("Basic.Stats.Status.Recording").toStdString());
	EXPECT_EQ(recordRow.statusLabel->property("themeID").toString().toStdString(), "");
	EXPECT_EQ(recordRow.droppedLabel->text().toStdString(), "") << "a recording drops no network frames";
	EXPECT_EQ(recordRow.sentLabel->text().toStdString(), "3.0 MB");

	// The clock is not advanced here, so the 500 000 new bytes have no time to be divided by. The
	// true flag puts the stream in the reconnecting state, and 80 of 1000 dropped frames is 8 %,
	// an error.
	standin_output_set_stats(stream, 1000000, 80, 1000, 0, true, 0);
	Refresh(stats);
	EXPECT_EQ(streamRow.statusLabel->text().toStdString(),
		  LocaleText("Basic.Stats.Status.Reconnecting").toStdString());
	EXPECT_EQ(streamRow.statusLabel->property("themeID").toString().toStdString(), "error");
	EXPECT_EQ(streamRow.droppedLabel->property("themeID").toString().toStdString(), "error");
	EXPECT_EQ(streamRow.bitrateLabel->text().toStdString(), "0 kb/s") << "under 0.01 s since the last refresh";

	// A byte counter that went back starts the bitrate from zero, never negative.
	Advance(1.0);
	standin_output_set_stats(stream, 1000, 80, 1000, 0, false, 0);
	Refresh(stats);
	EXPECT_EQ(streamRow.bitrateLabel->text().toStdString(), "0 kb/s");
	Advance(1.0);
	// The count that went back left zero as the starting point, not 1000: 125 000 bytes in 1 s are
	// 1000 kb/s, while counting from 1000 would give 992.
	standin_output_set_stats(stream, 125000, 80, 1000, 0, false, 0);
	Refresh(stats);
	EXPECT_EQ(streamRow.bitrateLabel->text().toStdString(), "1000 kb/s");

	// Reset makes the dropped frames count from now; a lower count drops the row's baselines.
	stats.Reset();
	EXPECT_EQ(streamRow.droppedLabel->text().toStdString(), "0 / 0 (0.0%)");
	// The reset took 80 of 1000 as the row's baselines, so 83 of 1100 reads as 3 of 100.
	standin_output_set_stats(stream, 125000, 83, 1100, 0, false, 0);
	Refresh(stats);
	EXPECT_EQ(streamRow.droppedLabel->text().toStdString(), "3 / 100 (3.0%)");
	// A total of 50 is below the baseline of 1000, so the row counts from zero again and shows 1
	// of 50. The shared frame counts differ: there the lower counts become the baselines and 0 / 0
	// is shown.
	standin_output_set_stats(stream, 125000, 1, 50, 0, false, 0);
	Refresh(stats);
	EXPECT_EQ(streamRow.droppedLabel->text().toStdString(), "1 / 50 (2.0%)");
}

TEST_F(StatsTest, WithoutOutputsNothingIsShown)
{
	frontend.streamingOutput = nullptr;
	frontend.recordingOutput = nullptr;
	// A frame rate of 12 would be marked as an error if it were shown, so an empty label proves
	// that the refresh left the figures alone.
	standin_set_video_stats(12.0, 0, 0, 0, 0, 0, VIDEO_FORMAT_NONE);
	VYNBasicStats stats(nullptr, true);
	Refresh(stats);
	EXPECT_EQ(Text(stats, "fpsValue"), "");
	EXPECT_EQ(Text(stats, "diskValue"), "");
	EXPECT_EQ(stats.OutputRows()[0].statusLabel->text(), "");
}

TEST_F(StatsTest, TimeLeftFollowsTheRecording)
{
	VYNBasicStats stats(nullptr, true);
	auto *timeLeftTimer = stats.findChild<QTimer *>("timeLeftTimer");
	ASSERT_NE(timeLeftTimer, nullptr);
	EXPECT_FALSE(timeLeftTimer->isActive());
	EXPECT_EQ(Text(stats, "timeLeftValue"), "");

	frontend.on_event(VYN_FRONTEND_EVENT_RECORDING_STARTED);
	EXPECT_TRUE(timeLeftTimer->isActive());
	EXPECT_EQ(timeLeftTimer->interval(), 30000);
	EXPECT_EQ(Text(stats, "timeLeftValue"), LocaleText("Calculating").toStdString());

	// A recording that has written nothing yet leaves the estimate open.
	standin_output_started(record, STANDIN_CALLER);
	Refresh(stats);
	// The slot is called directly instead of waiting for the 30 s timer. The refresh before it has
	// recorded a sample of 0 kb/s, from which no time can be worked out.
	ASSERT_TRUE(QMetaObject::invokeMethod(&stats, "RecordingTimeLeft"));
	EXPECT_EQ(Text(stats, "timeLeftValue"), LocaleText("Calculating").toStdString());

	// The open estimate kept its 0 kb/s sample: a mean of 6000 kb/s fills 100 GiB in 39 h 46 min.
	uint64_t bytes = 0;
	// Each turn writes 2 000 000 bytes in 2 s, which is 8000 kb/s. With the earlier zero the mean
	// is (0 + 3 × 8000) / 4 = 6000 kb/s, and 858 993 459 200 bits at that rate last about 143 165
	// s. Without the zero sample the result would be 29 h 49 min.
	for (int i = 0; i < 3; i++) {
		Advance(2.0);
		bytes += 2000000;
		standin_output_set_stats(record, bytes, 0, 0, 0, false, 0);
		Refresh(stats);
	}
	ASSERT_TRUE(QMetaObject::invokeMethod(&stats, "RecordingTimeLeft"));
	const QString expected = QString("39 %1, 46 %2").arg(LocaleText("Hours"), LocaleText("Minutes"));
	EXPECT_EQ(Text(stats, "timeLeftValue"), expected.toStdString());

	// A vast disk at a trickle is clamped, not overflowed.
	standin_set_free_disk_space(recordings.toUtf8().constData(), INT64_MAX);
	Advance(2000.0);
	bytes += 1;
	standin_output_set_stats(record, bytes, 0, 0, 0, false, 0);
	Refresh(stats);
	ASSERT_TRUE(QMetaObject::invokeMethod(&stats, "RecordingTimeLeft"));
	EXPECT_EQ(Text(stats, "timeLeftValue"),
		  QString("596523 %1, 14 %2").arg(LocaleText("Hours"), LocaleText("Minutes")).toStdString());

	frontend.on_event(VYN_FRONTEND_EVENT_RECORDING_STOPPED);
	EXPECT_FALSE(timeLeftTimer->isActive());
	EXPECT_EQ(Text(stats, "timeLeftValue"), "");

	// A window opened while a recording runs estimates too.
	frontend.recordingActive = true;
	VYNBasicStats late(nullptr, true);
	EXPECT_TRUE(late.findChild<QTimer *>("timeLeftTimer")->isActive());
	EXPECT_EQ(Text(late, "timeLeftValue"), LocaleText("Calculating").toStdString());
}

TEST_F(StatsTest, TheEventCallbackGoesWithTheWindow)
{
	// On the heap because closing the window deletes it; one on the stack would be destroyed
	// twice.
	auto *closed = new VYNBasicStats(nullptr, true);
	closed->show();
	EXPECT_EQ(frontend.eventCallbacks.Size(), 1u);
	QPointer<VYNBasicStats> guard = closed;
	closed->close();
	// Deletion on close is deferred to the event loop, and none runs here, so the pending
	// deletions are delivered by hand.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(guard.isNull()) << "deleted on close";
	EXPECT_EQ(frontend.eventCallbacks.Size(), 0u);

	// Deleted with its parent, never closed.
	{
		QWidget dock;
		// The parent owns this window and destroys it at the end of the block, so the callback has
		// to go in the destructor, not just on close.
		new VYNBasicStats(&dock, false);
		EXPECT_EQ(frontend.eventCallbacks.Size(), 1u);
	}
	EXPECT_EQ(frontend.eventCallbacks.Size(), 0u);

	VYNBasicStats exiting(nullptr, true);
	// The exit event removes the callback while the window still lives. The recording event that
	// follows therefore must not start its timer.
	frontend.on_event(VYN_FRONTEND_EVENT_EXIT);
	EXPECT_EQ(frontend.eventCallbacks.Size(), 0u);
	frontend.on_event(VYN_FRONTEND_EVENT_RECORDING_STARTED);
	EXPECT_FALSE(exiting.findChild<QTimer *>("timeLeftTimer")->isActive());
}

TEST_F(StatsTest, RefreshRunsOnlyWhileShown)
{
	VYNBasicStats stats(nullptr, true);
	auto *timer = stats.findChild<QTimer *>("updateTimer");
	EXPECT_FALSE(timer->isActive()) << "not shown yet";
	stats.show();
	EXPECT_TRUE(timer->isActive());
	EXPECT_EQ(timer->interval(), 2000);
	stats.hide();
	EXPECT_FALSE(timer->isActive());
	stats.Reset();
	EXPECT_TRUE(timer->isActive()) << "a reset refreshes even while hidden";
	EXPECT_NE(stats.findChild<QPushButton *>("closeButton"), nullptr);

	// The second constructor argument decides whether there is a close button; the reset button is
	// there either way.
	VYNBasicStats docked(nullptr, false);
	EXPECT_EQ(docked.findChild<QPushButton *>("closeButton"), nullptr);
	EXPECT_NE(docked.findChild<QPushButton *>("resetButton"), nullptr);
}

TEST_F(StatsTest, OpensTitledAndInsideTheScreenAndKeepsItsPlace)
{
	// The title is compared with literal English text, so that locale has to be loaded before the
	// window is built.
	EnglishLocale english{root.home()};
	ASSERT_TRUE(english.loaded());
	QScreen *screen = QGuiApplication::primaryScreen();
	ASSERT_NE(screen, nullptr);
	const QRect area = screen->availableGeometry();

	auto *stats = new VYNBasicStats(nullptr, true);
	EXPECT_EQ(stats->windowTitle().toStdString(), "Stats");
	EXPECT_FALSE(stats->windowIcon().isNull());
	EXPECT_TRUE(area.contains(stats->geometry())) << "a new window opens inside the screen";
	EXPECT_EQ(stats->size(), QSize(800, 280));
	stats->show();
	// Position and size both differ from the default, so the reopened window can match only by
	// reading the stored geometry.
	stats->setGeometry(area.left() + 10, area.top() + 20, 700, 240);
	// Read back rather than assumed, in case the platform adjusted the requested rectangle.
	const QRect placed = stats->geometry();
	stats->close();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	const char *stored = config_get_string(main.profile, "Stats", "geometry");
	ASSERT_NE(stored, nullptr);
	EXPECT_TRUE(QFile::exists(root.userPath("basic.ini"))) << "saved at close";

	VYNBasicStats reopened(nullptr, true);
	EXPECT_EQ(reopened.geometry(), placed);

	// A place on a screen that is gone is replaced by the centred default.
	{
		QWidget offscreen;
		offscreen.setGeometry(area.right() + 5000, area.bottom() + 5000, 300, 200);
		// The profile key holds Qt's saved geometry as base64. A widget that is not shown is
		// enough to make a valid value for a place 5000 pixels past the screen's corner.
		config_set_string(main.profile, "Stats", "geometry", offscreen.saveGeometry().toBase64().constData());
	}
	VYNBasicStats moved(nullptr, true);
	EXPECT_TRUE(area.contains(moved.geometry()));
}

#include "stats_test.moc"
