/*
 * Checks how names and paths for output files are made: the format with prefix and suffix, the
 * container's extension, names made fit for files, and the search for a free name. Paths are built
 * in a temporary folder under a fixed clock, so the expected names can be written out in full. The
 * tests create files to occupy a name and then ask again. Two further concerns are the warning for
 * an unusable folder, which goes to a tray message, a box or the log, and the check that a window
 * position is on a screen.
 */
#include "shell/output-file-naming.hpp"

#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "shell/locale-text.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cwctype>

namespace {

// Creates an empty file to occupy a name. The ASSERT leaves only this function, so the calling
// test goes on after a failure.
void Touch(const std::string &path)
{
	QFile file(QString::fromStdString(path));
	ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
}

// A fixed wall clock, so that two recordings fall into the same second.
class OutputPathTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin_reset();
		standin_set_wall_time(1700000000, 0); // 2023-11-14 22:13:20 UTC
		ASSERT_TRUE(dir.isValid());
		folder = dir.path().toStdString();
	}
	void TearDown() override
	{
		// The target refers to objects local to a test, so it is cleared here even if an ASSERT
		// ended that test early.
		SetOutputPathWarningTarget(nullptr, nullptr);
		standin_reset();
	}

	QTemporaryDir dir;
	std::string folder;
};

// Needs the temporary root, because the search looks in the user's folder for scene collections.
class SceneCollectionFileTest : public TempRootTest {};

} // namespace

TEST(OutputFileNaming, BuildFilenameFormat)
{
	struct Case {
		const char *format, *prefix, *suffix, *expected;
	};
	// The prefix goes in front of the last path part, not of the whole format: "Games/%CCYY-%MM"
	// becomes "Games/Replay %CCYY-%MM". A blank is added only where prefix or suffix does not
	// bring one. Null and empty both mean none. Backslashes become slashes, and characters such as
	// ":" and "?" become underscores.
	const Case cases[] = {
	    {"%CCYY-%MM-%DD %hh-%mm-%ss", "Replay", nullptr, "Replay %CCYY-%MM-%DD %hh-%mm-%ss"},
	    {"%CCYY-%MM-%DD %hh-%mm-%ss", "Replay ", "", "Replay %CCYY-%MM-%DD %hh-%mm-%ss"},
	    {"%CCYY", "", "end", "%CCYY end"},
	    {"%CCYY", nullptr, " end", "%CCYY end"},
	    {"%CCYY", "Replay", "end", "Replay %CCYY end"},
	    {"Games/%CCYY-%MM", "Replay", nullptr, "Games/Replay %CCYY-%MM"},
	    {"Games\\%CCYY", "Replay", nullptr, "Games/Replay %CCYY"},
	    {"a/b\\%CCYY", "Replay", nullptr, "a/b/Replay %CCYY"},
	    {"/%CCYY", "Replay", nullptr, "Replay /%CCYY"}, // a leading "/" is no folder
	    {"%hh:%mm?", nullptr, nullptr, "%hh_%mm_"},
	    {"a*b\"c|d>e<f", nullptr, nullptr, "a_b_c_d_e_f"},
	    {"a\\b", nullptr, nullptr, "a/b"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(BuildFilenameFormat(c.format, c.prefix, c.suffix), c.expected) << c.format;
}

TEST(OutputFileNaming, ContainerFileExtension)
{
	// Names without an entry of their own are used as the extension unchanged. The comparison is
	// case-sensitive, so "HLS" passes through while "hls" gives "m3u8".
	const std::pair<const char *, const char *> cases[] = {
	    {"fragmented_mp4", "mp4"},
	    {"fragmented_mov", "mov"},
	    {"hls", "m3u8"},
	    {"mpegts", "ts"},
	    {"mkv", "mkv"},
	    {"png", "png"},
	    {"HLS", "HLS"},
	};
	for (const auto &[container, extension] : cases)
		EXPECT_EQ(ContainerFileExtension(container), extension);
}

TEST_F(OutputPathTest, NeverOverwritesAnExistingFile)
{
	const char *format = "%CCYY-%MM-%DD %hh-%mm-%ss";
	// Both rounds share one folder without getting in each other's way, because one writes names
	// with blanks and the other with underscores.
	for (bool noBlank : {false, true}) {
		SCOPED_TRACE(noBlank);
		const std::string first = MakeOutputFilePath(folder.c_str(), "fragmented_mp4", noBlank, false, format);
		const std::string stem = folder + (noBlank ? "/2023-11-14_22-13-20" : "/2023-11-14 22-13-20");
		ASSERT_EQ(first, stem + ".mp4");
		Touch(first);

		// Counting starts at 2, as the file without a number is the first. The number is written "
		// (2)" or, without blanks, "_2".
		const std::string second = MakeOutputFilePath(folder.c_str(), "fragmented_mp4", noBlank, false, format);
		EXPECT_EQ(second, stem + (noBlank ? "_2.mp4" : " (2).mp4"));
		Touch(second);
		EXPECT_EQ(MakeOutputFilePath(folder.c_str(), "fragmented_mp4", noBlank, false, format),
			  stem + (noBlank ? "_3.mp4" : " (3).mp4"));

		// Overwriting allowed: the plain name again.
		EXPECT_EQ(MakeOutputFilePath(folder.c_str(), "fragmented_mp4", noBlank, true, format), first);
	}
}

TEST_F(OutputPathTest, CreatesTheSubFoldersOfTheFormat)
{
	const std::string format = BuildFilenameFormat("Replays\\%CCYY/%MM-%DD", "Replay", nullptr);
	// The slash at the end of the folder must not be doubled in the result. The blank between
	// prefix and date becomes an underscore because blanks are not wanted.
	const std::string path = MakeOutputFilePath((folder + "/").c_str(), "mkv", true, false, format.c_str());
	EXPECT_EQ(path, folder + "/Replays/2023/Replay_11-14.mkv");
	EXPECT_TRUE(QDir(QString::fromStdString(folder + "/Replays/2023")).exists());
}

TEST_F(OutputPathTest, AFormatCannotLeaveTheRecordingFolder)
{
	struct Case {
		const char *format;
		const char *relative;
	};
	// Parts made of "." or ".." are dropped when they stand for folders, so "a/./../b/%CCYY" ends
	// up as "a/b/2023.mkv". A ".." in last place is the file name, and with the extension it reads
	// "...mkv", which is no parent folder any more.
	for (const Case &c : {Case{"../../x", "x.mkv"}, Case{"..\\..\\x", "x.mkv"}, Case{"/tmp/x", "tmp/x.mkv"},
			      Case{"a/./../b/%CCYY", "a/b/2023.mkv"}, Case{"..", "...mkv"}}) {
		SCOPED_TRACE(c.format);
		const std::string format = BuildFilenameFormat(c.format, nullptr, nullptr);
		EXPECT_EQ(MakeOutputFilePath(folder.c_str(), "mkv", true, true, format.c_str()),
			  folder + "/" + c.relative);
	}
	// The folders of an absolute format are made inside the recording folder.
	EXPECT_TRUE(QDir(QString::fromStdString(folder + "/tmp")).exists());
}

TEST_F(OutputPathTest, AnUnusableFolderWarnsAndGivesNoPath)
{
	const std::string missing = folder + "/missing";
	QWidget mainWindow;
	QStringList trayMessages;
	SetOutputPathWarningTarget(&mainWindow, [&](const QString &text) { trayMessages << text; });

	// Hidden to the tray: a tray message.
	EXPECT_EQ(MakeOutputFilePath("", "mkv", false, false, "%CCYY"), "");
	// A null folder is treated like an empty one.
	EXPECT_EQ(MakeOutputFilePath(nullptr, "mkv", false, false, "%CCYY"), "");
	EXPECT_EQ(trayMessages, QStringList({LocaleText("Output.BadPath.Text"), LocaleText("Output.BadPath.Text")}));

	// Visible: a warning box on the window.
	mainWindow.show();
	// Set up only now, since the calls before this point must not open a box.
	ModalAnswerer answerer;
	answerer.press(QMessageBox::Ok);
	EXPECT_EQ(MakeOutputFilePath(missing.c_str(), "mkv", false, false, "%CCYY"), "");
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, LocaleText("Output.BadPath.Title"));
	EXPECT_EQ(answerer.seen()[0].text, LocaleText("Output.BadPath.Text"));
	// Still the two from before: a visible window gets the box instead of a tray message, not
	// both.
	EXPECT_EQ(trayMessages.size(), 2);
	// The recording folder itself is not created, unlike the sub-folders that come from a format.
	EXPECT_FALSE(QDir(QString::fromStdString(missing)).exists());

	// Without a main window only the log hears of it.
	SetOutputPathWarningTarget(nullptr, nullptr);
	standin_log_capture_begin(LOG_WARNING);
	EXPECT_EQ(MakeOutputFilePath(missing.c_str(), "mkv", false, false, "%CCYY"), "");
	EXPECT_TRUE(standin_log_find(LOG_WARNING, LocaleText("Output.BadPath.Text").toUtf8().constData()));
	standin_log_capture_end();
}

TEST(OutputFileNaming, MakeFileSafeName)
{
	struct Case {
		const char *name, *expected;
	};
	// Blanks and tabs become underscores, and other punctuation is dropped, the hyphen included:
	// "a\tb_c-d" gives "a_b_cd". When nothing usable is left, the name is "characters_only".
	const Case cases[] = {
	    {"My Scene!", "My_Scene"},
	    {"!!!...", "characters_only"},
	    {"a\tb_c-d", "a_b_cd"},
	    {"Scene 2", "Scene_2"},
	};
	for (const Case &c : cases) {
		std::string out;
		EXPECT_TRUE(MakeFileSafeName(c.name, out)) << c.name;
		EXPECT_EQ(out, c.expected) << c.name;
	}

	std::string out = "unchanged";
	EXPECT_FALSE(MakeFileSafeName("", out));
	// Neither byte can occur in UTF-8, so the conversion fails and the output keeps its old value.
	EXPECT_FALSE(MakeFileSafeName("\xff\xfe", out));
	EXPECT_EQ(out, "unchanged");

	// Accented letters count as letters where the locale's classification says so.
	EXPECT_TRUE(MakeFileSafeName("Caf\xc3\xa9!", out));
	// The expectation asks iswalpha() about U+00E9 itself, so the test holds in any locale.
	EXPECT_EQ(out, std::iswalpha(wint_t(0xE9)) ? "Caf\xc3\xa9" : "Caf");
}

TEST(OutputFileNaming, FindClosestUnusedFileName)
{
	QTemporaryDir dir;
	const std::string base = dir.path().toStdString() + "/name";

	std::string path = base;
	EXPECT_TRUE(FindClosestUnusedFileName(path, "json"));
	EXPECT_EQ(path, base + ".json");

	Touch(base + ".json");
	Touch(base + "2.json");
	// The path is both input and output, so it has to be set back to the bare name before each
	// search.
	path = base;
	FindClosestUnusedFileName(path, "json");
	// "name.json" and "name2.json" are taken, so the first free number is 3.
	EXPECT_EQ(path, base + "3.json");

	// Without an extension only the bare name counts. "name2.json" from above does not occupy
	// "name2".
	Touch(base);
	path = base;
	FindClosestUnusedFileName(path, nullptr);
	EXPECT_EQ(path, base + "2");
}

TEST_F(SceneCollectionFileTest, FindsTheFirstFreeName)
{
	const std::string scenes = root.userPath("basic/scenes").toStdString();
	ASSERT_TRUE(QDir().mkpath(QString::fromStdString(scenes)));

	std::string file;
	ASSERT_TRUE(GetUnusedSceneCollectionFile("Untitled", file));
	// The result is a name without folder or extension, although the search looks for files ending
	// in ".json".
	EXPECT_EQ(file, "Untitled");

	Touch(scenes + "/Untitled.json");
	ASSERT_TRUE(GetUnusedSceneCollectionFile("Untitled", file));
	EXPECT_EQ(file, "Untitled2");

	Touch(scenes + "/Untitled2.json");
	ASSERT_TRUE(GetUnusedSceneCollectionFile("Untitled", file));
	EXPECT_EQ(file, "Untitled3");

	// The name is made fit for files first and then checked for being free.
	ASSERT_TRUE(GetUnusedSceneCollectionFile("My Scene!", file));
	EXPECT_EQ(file, "My_Scene");

	standin_log_capture_begin(LOG_WARNING);
	EXPECT_FALSE(GetUnusedSceneCollectionFile("\xff", file));
	EXPECT_TRUE(standin_log_find(LOG_WARNING, "Failed to create safe file name for '\xff'"));
	standin_log_capture_end();
}

TEST(OutputFileNaming, WindowPositionValid)
{
	const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
	EXPECT_TRUE(WindowPositionValid(QRect(screen.topLeft() + QPoint(10, 10), QSize(200, 100))));
	// The window starts 150 to the left of and 50 above the corner, so a piece of 50 by 50 remains
	// on the screen, and that is enough.
	EXPECT_TRUE(WindowPositionValid(QRect(screen.topLeft() - QPoint(150, 50), QSize(200, 100))));
	// Where a second screen stood once.
	EXPECT_FALSE(WindowPositionValid(QRect(screen.right() + 100, screen.top(), 800, 600)));
}
