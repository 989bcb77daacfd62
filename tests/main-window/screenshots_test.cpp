/*
 * Takes screenshots of the program output, of scenes and of a source, then checks the written
 * files, the status bar message, the event and the log. A request only starts the work: render
 * ticks have to follow, and the event loop must run until the window no longer reports a pending
 * screenshot. In most tests the ticks are given by hand through Finish, while the last one leaves
 * them to the engine's own clock. Plain colours make it possible to tell from a single pixel which
 * scene was drawn. The settings come from a config file in the test's own folder.
 */
#include "harness/english-locale.hpp"
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "main-window/screenshot-obj.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <standin-control.h>
#include <util/bmem.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Hands the window the test's config. While the VYNBasic constructor runs, this override is not
// yet in effect, so the pointer matters only from its assignment in SetUp onwards.
class ProfileBasic : public VYNBasic {
public:
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

// A window showing scene A (red, with a small green source on top) on program and scene B (blue).
struct ScreenshotTest : TempRootTest {
	void SetUp() override
	{
		locale = std::make_unique<EnglishLocale>(root.userPath());
		ASSERT_TRUE(locale->loaded());
		ASSERT_EQ(config_open(&profile, root.userPath("basic.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
		recordings = root.home() + "/Movies";
		QDir().mkpath(recordings);
		config_set_string(profile, "Output", "Mode", "Simple");
		config_set_string(profile, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
		config_set_string(profile, "SimpleOutput", "FilePath", recordings.toUtf8().constData());

		standin_reset();
		// Frames are drawn by hand.
		standin_set_frame_pump(0);
		vyn_video_info ovi{};
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		// Base and output size are equal, so pictures are not scaled and pixel positions can be
		// checked directly.
		ovi.base_width = ovi.output_width = 320;
		ovi.base_height = ovi.output_height = 180;
		ovi.output_format = VIDEO_FORMAT_NV12;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);

		main = std::make_unique<ProfileBasic>();
		main->profile = profile;
		main->SetSaveHoldCount(0);
		vyn_frontend_add_event_callback(RecordEvent, this);
		main->InitDefaultTransitions();
		// With a cut no blend is under way when a picture is taken, so the colours are pure.
		main->SetTransition(VYNSource(main->FindTransition("Cut")));

		// Colours are written as alpha, blue, green, red: 0xFF0000FF is opaque red and 0xFFFF0000
		// opaque blue.
		a = AddScene("A", 0xFF0000FF);
		b = AddScene("B", 0xFFFF0000);
		VYNSource green =
		    Adopt(vyn_source_create("color_source", "Green", Colour(0xFF00FF00, 64, 48), nullptr));
		// Added after the red fill, so it lies on top. It covers only 64 by 48 pixels at the top
		// left, and the centre at 160, 90 stays red.
		vyn_scene_add(a, green);
		main->SetCurrentScene(VYNSource(vyn_scene_get_source(a)), true);
		// Forgets the events caused by the setup itself, so that tests count only their own.
		events.clear();
	}
	// The window is destroyed before the config it reads is closed. The scene handles and the
	// output channel are emptied before the wait, as anything still held there would not be
	// destroyed by then.
	void TearDown() override
	{
		standin_set_frame_pump(-1);
		vyn_frontend_remove_event_callback(RecordEvent, this);
		main.reset();
		a = b = VYNScene();
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_set_output_source(0, nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
		config_close(profile);
		locale.reset();
	}

	static void RecordEvent(enum vyn_frontend_event event, void *data)
	{
		static_cast<ScreenshotTest *>(data)->events << event;
	}

	static VYNData Colour(uint32_t abgr, int cx = 320, int cy = 180)
	{
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_int(settings, "color", abgr);
		vyn_data_set_int(settings, "width", cx);
		vyn_data_set_int(settings, "height", cy);
		return settings;
	}

	VYNScene AddScene(const char *name, uint32_t abgr)
	{
		VYNScene scene = Adopt(vyn_scene_create(name));
		// The engine's signals are not connected in this fixture, so the window has to be told of
		// the scene by hand.
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		VYNSource fill = Adopt(
		    vyn_source_create("color_source", (std::string(name) + " fill").c_str(), Colour(abgr), nullptr));
		vyn_scene_add(scene, fill);
		return scene;
	}

	// Runs the three render ticks by hand and lets the writer hand back.
	bool Finish()
	{
		for (int tick = 0; tick < 3; tick++)
			standin_tick(0.033f);
		QElapsedTimer timer;
		timer.start();
		// Waiting with qWait keeps the event loop running, which the hand-back to the window
		// needs. After five seconds the loop gives up and the function returns false instead of
		// hanging.
		while (main->PendingScreenshot() && timer.elapsed() < 5000)
			QTest::qWait(5);
		return !main->PendingScreenshot();
	}

	static std::string LastScreenshot()
	{
		// The caller owns the text and frees it with bfree. Null, when there is no screenshot yet,
		// becomes an empty string.
		char *text = vyn_frontend_get_last_screenshot();
		std::string path = text ? text : "";
		bfree(text);
		return path;
	}

	std::unique_ptr<EnglishLocale> locale;
	config_t *profile = nullptr;
	QString recordings;
	std::unique_ptr<ProfileBasic> main;
	VYNScene a, b;
	QList<int> events;
};

} // namespace

TEST_F(ScreenshotTest, EachTargetIsSavedAsAPngOfItsPicturesInTheRecordingFolder)
{
	struct Case {
		const char *what;
		std::function<void(VYNBasic *)> take;
		QSize size;
		QColor colour; // at the centre
	};
	// The cases share one window and build on each other: the last one needs the studio mode and
	// the scene B that the case before it set.
	const Case cases[] = {
	    {"program output", [](VYNBasic *m) { m->Screenshot(); }, QSize(320, 180), Qt::red},
	    {"current scene", [](VYNBasic *m) { m->ScreenshotScene(); }, QSize(320, 180), Qt::red},
	    {"selected source",
	     [](VYNBasic *m) {
		     // Newest first: the green source is the top row.
		     SourceTreeModel *stm = m->ui->sources->GetStm();
		     m->ui->sources->selectionModel()->select(stm->index(0, 0), QItemSelectionModel::ClearAndSelect);
		     m->ScreenshotSelectedSource();
	     },
	     QSize(64, 48), Qt::green},
	    {"studio-mode program",
	     [this](VYNBasic *m) {
		     m->SetPreviewProgramMode(true);
		     // In studio mode this changes just the preview. The program stays on red A, so the
		     // two studio cases expect different colours.
		     m->SetCurrentScene(VYNSource(vyn_scene_get_source(b)), true);
		     m->ScreenshotProgram();
	     },
	     QSize(320, 180), Qt::red},
	    {"studio-mode preview", [](VYNBasic *m) { m->ScreenshotScene(); }, QSize(320, 180), Qt::blue},
	};

	QStringList paths;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		events.clear();
		c.take(main.get());
		ASSERT_TRUE(main->PendingScreenshot());
		ASSERT_TRUE(Finish());

		const QString path = QString::fromStdString(main->LastScreenshotPath());
		const QFileInfo file(path);
		EXPECT_EQ(file.absolutePath(), QDir(recordings).absolutePath());
		EXPECT_TRUE(file.fileName().startsWith("Screenshot "));
		EXPECT_EQ(file.suffix(), "png");
		// The name pattern goes down to seconds only, and several pictures can fall within the
		// same second, so each still needs a name of its own.
		EXPECT_FALSE(paths.contains(path)) << "an earlier picture was overwritten";
		paths << path;

		const QImage image(path, "png");
		ASSERT_FALSE(image.isNull());
		EXPECT_EQ(image.size(), c.size);
		// The centre is 160, 90 for a full picture and 32, 24 for the green source.
		EXPECT_EQ(image.pixelColor(c.size.width() / 2, c.size.height() / 2), c.colour);

		EXPECT_EQ(main->ui->statusbar->CurrentMessage(),
			  LocaleText("Basic.StatusBar.ScreenshotSavedTo").arg(path));
		EXPECT_EQ(events.count(VYN_FRONTEND_EVENT_SCREENSHOT_TAKEN), 1);
		EXPECT_EQ(LastScreenshot(), path.toStdString());
	}
}

TEST_F(ScreenshotTest, AFileThatCannotBeWrittenIsReportedAndNotAnnounced)
{
	// A folder where the picture should go cannot be replaced by it.
	config_set_string(profile, "Output", "FilenameFormatting", "shot");
	// Keeps the writer from avoiding the folder by choosing another name, so the target is exactly
	// the blocked path.
	config_set_bool(profile, "Output", "OverwriteIfExists", true);
	const QString blocked = recordings + "/Screenshot shot.png";
	QDir().mkpath(blocked);
	LogCapture log;

	main->Screenshot();
	// A failed write must end the pending state just as a successful one does.
	ASSERT_TRUE(Finish());

	EXPECT_TRUE(main->LastScreenshotPath().empty());
	EXPECT_EQ(LastScreenshot(), "");
	EXPECT_FALSE(events.contains(VYN_FRONTEND_EVENT_SCREENSHOT_TAKEN));
	EXPECT_FALSE(log.contains("Saved screenshot to"));
	EXPECT_TRUE(log.contains("Could not save screenshot to '" + blocked.toStdString() + "'", LOG_WARNING));
	const QString notice = main->ui->statusbar->CurrentMessage();
	// Filling in an empty cause gives the fixed beginning of the message. The real one must begin
	// the same way and, by the next check, be longer.
	EXPECT_TRUE(notice.startsWith(LocaleText("Basic.StatusBar.ScreenshotFailed").arg(blocked, QString())))
	    << notice.toStdString();
	EXPECT_GT(notice.size(), LocaleText("Basic.StatusBar.ScreenshotFailed").arg(blocked, QString()).size())
	    << "the cause is named";
	EXPECT_TRUE(QFileInfo(blocked).isDir());

	// The next screenshot may start.
	QDir(blocked).removeRecursively();
	main->Screenshot();
	ASSERT_TRUE(Finish());
	EXPECT_EQ(main->LastScreenshotPath(), blocked.toStdString());
}

TEST_F(ScreenshotTest, TheTBarHalfWayGivesTheHalfWayPicture)
{
	// A cut has no half-way picture, so a transition that blends is needed here.
	main->SetTransition(VYNSource(main->FindTransition("Fade")));
	main->SetPreviewProgramMode(true);
	main->SetCurrentScene(VYNSource(vyn_scene_get_source(b)), true);
	// At half way, red 255 falls to about 127 while blue rises to about 128. The tolerance of 3
	// leaves room for rounding.
	main->TBarChanged(512);
	ASSERT_TRUE(main->TBarActive());

	// The program output, blend and all.
	main->Screenshot();
	ASSERT_TRUE(Finish());
	const QImage image(QString::fromStdString(main->LastScreenshotPath()), "png");
	ASSERT_EQ(image.size(), QSize(320, 180));
	// Red scene A half-way to blue scene B.
	const QColor centre = image.pixelColor(160, 90);
	EXPECT_NEAR(centre.red(), 127, 3);
	// Neither scene has green at the centre, so this value is exact.
	EXPECT_EQ(centre.green(), 0);
	EXPECT_NEAR(centre.blue(), 128, 3);
	// A's green source, blended with B's blue.
	const QColor corner = image.pixelColor(10, 10);
	// The green source is opaque and hides A's red fill here, so no red can get into the blend.
	EXPECT_EQ(corner.red(), 0);
	EXPECT_NEAR(corner.green(), 127, 3);
	EXPECT_NEAR(corner.blue(), 128, 3);
}

TEST_F(ScreenshotTest, TheFolderFollowsTheOutputMode)
{
	struct Case {
		const char *mode;
		const char *recType;
		const char *folder; // below the home folder
	};
	for (const Case &c : {Case{"Advanced", "Standard", "adv-standard"}, Case{"Advanced", "FFmpeg", "adv-ffmpeg"},
			      Case{"Simple", "Standard", "Movies"}}) {
		SCOPED_TRACE(c.mode + std::string(" ") + c.recType);
		// Both folders exist in each case, so a wrong choice shows as a file in the wrong place
		// and not as a failed write.
		for (const char *folder : {"adv-standard", "adv-ffmpeg"})
			QDir().mkpath(root.home() + "/" + folder);
		config_set_string(profile, "Output", "Mode", c.mode);
		config_set_string(profile, "AdvOut", "RecType", c.recType);
		// The two recording types read different keys. Both are set each time, and the last case
		// shows that Simple mode uses neither.
		config_set_string(profile, "AdvOut", "RecFilePath",
				  (root.home() + "/adv-standard").toUtf8().constData());
		config_set_string(profile, "AdvOut", "FFFilePath", (root.home() + "/adv-ffmpeg").toUtf8().constData());

		main->Screenshot();
		ASSERT_TRUE(Finish());
		const QFileInfo file(QString::fromStdString(main->LastScreenshotPath()));
		EXPECT_EQ(file.absolutePath(), QDir(root.home() + "/" + c.folder).absolutePath());
		EXPECT_TRUE(file.isFile());
	}
}

TEST_F(ScreenshotTest, TheEngineClockCompletesAScreenshotWithinASecond)
{
	// As in a program run: the engine's own clock ticks, nobody drives it.
	standin_set_frame_pump(1);
	ASSERT_TRUE(standin_frame_pump_running());
	LogCapture log;

	// The second round shows that the first left nothing behind that would block a new request;
	// the log check at the end would catch a refusal.
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		events.clear();
		QElapsedTimer timer;
		timer.start();
		main->Screenshot();
		ASSERT_TRUE(main->PendingScreenshot());
		// The limit is one second, counted from before the request, and the event loop runs
		// meanwhile so that the result can arrive.
		while (main->PendingScreenshot() && timer.elapsed() < 1000)
			QTest::qWait(5);
		EXPECT_FALSE(main->PendingScreenshot()) << "still in progress after a second";
		EXPECT_EQ(events.count(VYN_FRONTEND_EVENT_SCREENSHOT_TAKEN), 1);
		EXPECT_TRUE(QFileInfo(QString::fromStdString(main->LastScreenshotPath())).isFile());
	}
	EXPECT_FALSE(log.contains("Cannot take new screenshot, screenshot currently in progress"));
}
