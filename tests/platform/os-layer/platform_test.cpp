/*
 * Tests the platform functions for bundles, the instance lock, folders, languages, permissions,
 * windows and the dock, inside a temporary folder tree. A test puts an answer in place through a
 * standin_platform_ control, an environment variable or a file, then calls the function and
 * compares the result. Calls with no result of their own leave lines in a record, which Calls()
 * fetches to check their order and arguments. The fixture resets the controls before and after
 * each test, so answers set in one do not reach the next.
 */
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"

#include <standin/platform-control.h>
#include <util/bmem.h>
#include <vyn-platform.hpp>

#include <QDir>
#include <QFile>
#include <QWidget>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

#ifdef __APPLE__
// A macro and not a constant, because the expected log lines join it to the text that follows as
// adjacent string literals.
#define PREFIX "[macOS] "
#else
#define PREFIX "" // no other system's name on this one
#endif

// The caller owns the returned buffer, so the text is copied before bfree gives it back.
std::string Calls()
{
	char *text = standin_platform_calls();
	std::string calls = text;
	bfree(text);
	return calls;
}

class PlatformTest : public TempRootTest {
protected:
	void SetUp() override { standin_platform_reset(); }
	void TearDown() override
	{
		standin_platform_reset();
		// The environment belongs to the whole process. Removing the variable here covers a test
		// that stops early on a failed assertion too.
		qunsetenv("VYN_STANDIN_PERMISSIONS");
	}
};

TEST_F(PlatformTest, BundleComesFromTheNamedFolderAndItsInfoPlist)
{
	// The bundle is the folder that VYN_BUNDLE_PATH names; without that variable the path is
	// empty, as a later test checks.
	EXPECT_EQ(GetBundlePath(), root.bundlePath().toStdString());
	EXPECT_EQ(GetBundleIdentifier(), VYN_BUNDLE_ID);
	EXPECT_TRUE(IsRunningFromBundle());

	std::string path;
	EXPECT_TRUE(FindBundleDataFile("locale.ini", path));
	EXPECT_EQ(path, root.bundlePath().toStdString() + "/Contents/Resources/locale.ini");
	// A missing file still fills the path.
	EXPECT_FALSE(FindBundleDataFile("no/such.file", path));
	EXPECT_EQ(path, root.bundlePath().toStdString() + "/Contents/Resources/no/such.file");
}

TEST_F(PlatformTest, IdentifierIsTheValueAfterItsKey)
{
	const QString plist = root.bundlePath() + "/Contents/Info.plist";
	// CFBundleName stands first, so taking the first string would give "Other". The line break
	// before the value and the spaces around it must be skipped as well.
	ASSERT_TRUE(TempRoot::writeFile(plist, "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n"
					       "<key>CFBundleName</key><string>Other</string>\n"
					       "<key>CFBundleIdentifier</key>\n  <string> org.example.one </string>\n"
					       "</dict></plist>\n"));
	EXPECT_EQ(GetBundleIdentifier(), "org.example.one");

	ASSERT_TRUE(
	    TempRoot::writeFile(plist, "<plist><dict><key>CFBundleName</key><string>x</string></dict></plist>"));
	// The string of another key must not be taken instead. Without an identifier the program does
	// not count as running from a bundle, even though the folder exists.
	EXPECT_EQ(GetBundleIdentifier(), "");
	EXPECT_FALSE(IsRunningFromBundle());
}

TEST_F(PlatformTest, ProgramOutsideABundleIsNotRunningFromOne)
{
	qunsetenv("VYN_BUNDLE_PATH");
	// Test programs live in build/bin, not in Contents/MacOS of a bundle.
	EXPECT_EQ(GetBundlePath(), "");
	EXPECT_FALSE(IsRunningFromBundle());
	std::string path;
	EXPECT_FALSE(FindBundleDataFile("locale.ini", path));
	// Put back because the variable is shared by the process; the checks above do not end the test
	// when they fail, so this line is still reached.
	qputenv("VYN_BUNDLE_PATH", root.bundlePath().toUtf8());
}

TEST_F(PlatformTest, RunningInstanceIsSeenThroughTheLockOfTheConfigurationFolder)
{
	const QString lockPath = root.userPath(QString(".instance-") + VYN_BUNDLE_ID + ".lock");
	QDir().mkpath(root.userPath());

	// Another process holds the lock: this one sees a running instance.
	int other = open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT, 0600);
	ASSERT_GE(other, 0);
	// A flock lock belongs to the open file description and not to the process, so a second open
	// of the file can play the other process here.
	ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
	bool found = false;
	DetectRunningInstance(found);
	EXPECT_TRUE(found);
	// This was the only descriptor of that open file, so closing it drops the lock.
	close(other);

	// Once it is gone this process takes the lock and keeps it.
	DetectRunningInstance(found);
	EXPECT_FALSE(found);
	// The second call meets a lock this process holds itself, and must not take that for another
	// instance.
	DetectRunningInstance(found);
	EXPECT_FALSE(found);
	other = open(QFile::encodeName(lockPath).constData(), O_RDWR);
	ASSERT_GE(other, 0);
	// A fresh open that fails to get the lock shows that the calls above kept it.
	EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
	close(other);

	// The control decides even though this process holds the lock.
	standin_platform_set_running_instance(true);
	DetectRunningInstance(found);
	EXPECT_TRUE(found);
}

TEST_F(PlatformTest, InstanceLockStaysInTheConfigurationFolder)
{
	ASSERT_TRUE(TempRoot::writeFile(root.bundlePath() + "/Contents/Info.plist",
					"<plist><dict><key>CFBundleIdentifier</key><string>../../escape</string>"
					"</dict></plist>"));
	bool found = true;
	DetectRunningInstance(found);
	EXPECT_FALSE(found);
	// The slashes of the identifier become underscores, so "../../escape" turns into
	// ".._.._escape" and the name stays a single file inside the folder.
	EXPECT_TRUE(QFile::exists(root.userPath(".instance-.._.._escape.lock")));
	EXPECT_FALSE(QFile::exists(root.home() + "/escape.lock"));
}

TEST_F(PlatformTest, MoviesFolderIsTheVideosFolderElseHome)
{
	const std::string movies = GetMoviesFolderPath();
	// Searching backwards from position 0 can match at the start alone, so this tests for a
	// prefix. The next check rules out HOME itself, which is the fallback.
	EXPECT_EQ(movies.rfind(root.home().toStdString(), 0), 0u) << movies;
	EXPECT_NE(movies, root.home().toStdString());
	EXPECT_TRUE(QDir(QString::fromStdString(movies)).exists());

	// A videos folder that cannot be made falls back to HOME.
	QDir(QString::fromStdString(movies)).removeRecursively();
	// A plain file occupies the name, so the folder cannot be created there.
	ASSERT_TRUE(TempRoot::writeFile(QString::fromStdString(movies), "not a folder"));
	EXPECT_EQ(GetMoviesFolderPath(), root.home().toStdString());

	standin_platform_set_movies_folder("/media/recordings");
	EXPECT_EQ(GetMoviesFolderPath(), "/media/recordings");
}

TEST_F(PlatformTest, PreferredLanguagesMatchTheLocales)
{
	const std::vector<std::pair<std::string, std::string>> locales = {
	    {"de-DE", "Deutsch"}, {"en-GB", "English (UK)"}, {"en-US", "English (USA)"}, {"pt-BR", "Português"}};
	// The answers follow the order of the tags, with each locale listed once. In the second case
	// en-US matches exactly, en-AU falls back to en-GB, the first English locale, and en leads to
	// en-GB again, which is dropped.
	struct Case {
		std::vector<const char *> tags;
		std::vector<std::string> expected;
	} cases[] = {
	    {{"de-AT", "en-US"}, {"de-DE", "en-US"}}, // fallback, then the exact match over en-GB
	    {{"en-US", "en-AU", "en"}, {"en-US", "en-GB"}},
	    {{"de-CH", "de-AT"}, {"de-DE"}}, // the same locale once
	    {{"ja-JP", "pt-PT"}, {"pt-BR"}}, // no locale for ja
	    {{"pt-BR-x-private"}, {"pt-BR"}},
	};
	for (Case &c : cases) {
		// The control takes a bare array without a length, so a null pointer has to end the list.
		c.tags.push_back(nullptr);
		standin_platform_set_preferred_languages(c.tags.data());
		EXPECT_EQ(MatchPreferredLocales(locales), c.expected) << c.tags[0];
	}
}

TEST_F(PlatformTest, PermissionsAreGrantedUnlessToldOtherwise)
{
	LogCapture log;
	EXPECT_EQ(CheckMacPermission(MacPermission::Microphone, false), MacPermissionStatus::Granted);
	EXPECT_EQ(CheckMacPermission(MacPermission::Camera, false), MacPermissionStatus::Granted);
	EXPECT_EQ(CheckMacPermission(MacPermission::ScreenCapture, false), MacPermissionStatus::Granted);
	EXPECT_EQ(CheckMacPermission(MacPermission::Accessibility, false), MacPermissionStatus::Granted);
	EXPECT_EQ(log.texts(), (std::vector<std::string>{PREFIX "Permission for audio device access granted.",
							 PREFIX "Permission for video device access granted.",
							 PREFIX "Permission for screen capture granted.",
							 PREFIX "Permission for accessibility granted."}));
	EXPECT_TRUE(log.contains("granted", LOG_INFO));

	// A restricted camera is not asked for, and reads as denied.
	log.clear();
	// Kind 1 is the camera, and for it the value 1 reads as restricted.
	standin_platform_set_permission(1, 1);
	EXPECT_EQ(CheckMacPermission(MacPermission::Camera, true), MacPermissionStatus::Restricted);
	EXPECT_EQ(log.texts(), (std::vector<std::string>{PREFIX "Permission for video device access denied."}));

	// Undecided devices and denied screen capture are asked for; nobody answers here.
	standin_platform_set_permission(0, 0);
	// The same value 1 that means restricted for the camera reads as denied for screen capture.
	standin_platform_set_permission(2, 1);
	EXPECT_EQ(CheckMacPermission(MacPermission::Microphone, true), MacPermissionStatus::NotDetermined);
	EXPECT_EQ(CheckMacPermission(MacPermission::ScreenCapture, true), MacPermissionStatus::Denied);
	EXPECT_EQ(CheckMacPermission(MacPermission::ScreenCapture, false), MacPermissionStatus::Denied);
	// Two prompts for the four requests since the restriction: the restricted camera and the check
	// made with false add no line.
	EXPECT_EQ(Calls(), "permission_prompt 0\npermission_prompt 2\n");

	// Unknown kinds give 0 and log nothing.
	log.clear();
	EXPECT_EQ(CheckMacPermission(static_cast<MacPermission>(7), true), MacPermissionStatus::NotDetermined);
	EXPECT_TRUE(log.texts().empty());
}

TEST_F(PlatformTest, PermissionSettingDecidesWithoutAControl)
{
	// Spaces after a comma are accepted, and the microphone's 9 has the same result as no setting
	// at all.
	qputenv("VYN_STANDIN_PERMISSIONS", "camera=2, accessibility=2,microphone=9");
	EXPECT_EQ(CheckMacPermission(MacPermission::Camera, false), MacPermissionStatus::Denied);
	EXPECT_EQ(CheckMacPermission(MacPermission::Accessibility, false), MacPermissionStatus::Denied);
	EXPECT_EQ(CheckMacPermission(MacPermission::Microphone, false), MacPermissionStatus::Granted);
	// A value set through the control wins over the environment, which still says 2 for the
	// camera.
	standin_platform_set_permission(1, 3);
	EXPECT_EQ(CheckMacPermission(MacPermission::Camera, false), MacPermissionStatus::Granted);
}

TEST_F(PlatformTest, WindowAndDockCallsAreRecorded)
{
	QWidget window;
	EXPECT_FALSE(IsAlwaysOnTop(&window));
	ApplyAlwaysOnTop(&window, true);
	EXPECT_TRUE(IsAlwaysOnTop(&window));
	// Changing window flags in Qt hides a widget, so visibility is checked after each switch. The
	// test itself does not show the window.
	EXPECT_TRUE(window.isVisible());
	ApplyAlwaysOnTop(&window, false);
	EXPECT_FALSE(IsAlwaysOnTop(&window));
	EXPECT_TRUE(window.isVisible());
	// A null window is accepted and leaves no line in the record below.
	ApplyAlwaysOnTop(nullptr, true);
	EXPECT_FALSE(IsAlwaysOnTop(nullptr));

	UseSRGBWindowColorSpace(&window);
	SetWindowServerVSync(false);
	SetDockIconVisible(false);
	SetDockTileIcon(1);
	SetDockTileIcon(2);
	// The record shows 0 for this call, so a number outside the known icons falls back to 0.
	SetDockTileIcon(5);
	SetAppAppearanceDark(true);
	SetAppAppearanceDark(false);
	OpenPrivacyPreferencePane("ScreenCapture");
	EXPECT_EQ(Calls(), "always_on_top 1\nalways_on_top 0\nsrgb\nvsync 0\ndock_icon 0\ndock_tile 1\ndock_tile 2\n"
			   "dock_tile 0\nappearance dark\nappearance light\nprivacy_pane ScreenCapture\n");
	EXPECT_FALSE(CanHideWindowsFromCapture());
}

TEST_F(PlatformTest, VersionAndTrayAnswersAreSettable)
{
	// By default the system counts as at least 11 but below 13; the control then changes the
	// answer for 13.
	EXPECT_FALSE(IsMacOSVersionAtLeast(13));
	EXPECT_TRUE(IsMacOSVersionAtLeast(11));
	standin_platform_set_macos_at_least_13(true);
	EXPECT_TRUE(IsMacOSVersionAtLeast(13));

	EXPECT_FALSE(IsSystemTrayAvailable()); // offscreen platform
	standin_platform_set_tray_available(true);
	EXPECT_TRUE(IsSystemTrayAvailable());
}

} // namespace
