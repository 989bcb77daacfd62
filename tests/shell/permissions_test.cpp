/*
 * Checks the dialog for the system's permissions: what its buttons show, what a click asks of the
 * platform and when the dialog appears at start-up. The platform is a controllable one that hands
 * out preset states and records the calls made to it as text, which the tests compare. Config
 * values are read back from the file where the next run depends on them. The last test starts the
 * whole program and watches its log to see that it stops at the dialog.
 */
#include "harness/modal-answerer.hpp"
#include "harness/program-run.hpp"
#include "harness/temp-root.hpp"
#include "shell/app-locale.hpp"
#include "shell/vyn-permissions.hpp"

#include <standin/platform-control.h>
#include <util/bmem.h>
#include <util/config-file.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using S = MacPermissionStatus;

// Copies the recorded calls into a string, one call per line. The C string has to be released with
// bfree(), and null counts as no calls.
std::string PlatformCalls()
{
	char *calls = standin_platform_calls();
	std::string text = calls ? calls : "";
	bfree(calls);
	return text;
}

// Finds a button by its object name and returns null when the dialog has none of that name.
QPushButton *Button(QWidget *dialog, const char *name)
{
	return dialog->findChild<QPushButton *>(name);
}

class PermissionsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin_platform_reset();
		ASSERT_TRUE(dir.isValid());
		path = (dir.path() + "/global.ini").toStdString();
		ASSERT_EQ(config_open(&global, path.c_str(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
	}
	void TearDown() override
	{
		config_close(global);
		standin_platform_reset();
	}

	QTemporaryDir dir;
	std::string path;
	config_t *global = nullptr;
};

} // namespace

TEST_F(PermissionsTest, ButtonsShowEachRowsStatus)
{
	// The states are passed in the order screen capture, video, audio, accessibility.
	VYNPermissions dialog(nullptr, S::Granted, S::Denied, S::NotDetermined, S::Restricted, global);
	// No locale is loaded in this fixture, so texts appear as their lookup keys.
	EXPECT_EQ(dialog.windowTitle(), "MacPermissions.Title");

	struct Row {
		const char *button;
		const char *text;
		bool enabled;
		int status;
	};
	// The "status" property holds the state as a number: 0 not determined, 1 restricted, 2 denied,
	// 3 granted. Denied and restricted look the same to the user, and only a granted row is
	// disabled.
	const Row rows[] = {
	    {"capturePermissionButton", "MacPermissions.AccessGranted", false, 3},
	    {"videoPermissionButton", "MacPermissions.OpenPreferences", true, 2},
	    {"audioPermissionButton", "MacPermissions.RequestAccess", true, 0},
	    {"accessibilityPermissionButton", "MacPermissions.OpenPreferences", true, 1},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.button);
		QPushButton *button = Button(&dialog, row.button);
		ASSERT_NE(button, nullptr);
		EXPECT_EQ(button->text(), row.text);
		EXPECT_EQ(button->isEnabled(), row.enabled);
		EXPECT_EQ(button->property("status").toInt(), row.status);
	}
}

TEST(PermissionsLocaleTest, OpenPreferencesTextNamesTheItem)
{
	TempRoot root;
	const char *tags[] = {"en-US", nullptr};
	standin_platform_set_preferred_languages(tags);
	config_t *global = nullptr;
	ASSERT_EQ(config_open(&global, (root.home() + "/global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
		  CONFIG_SUCCESS);
	{
		// The inner block ends the dialog and the locale before the config they were given is
		// closed.
		AppLocale locale;
		ASSERT_TRUE(locale.InitLocale(global));
		VYNPermissions dialog(nullptr, S::Denied, S::Restricted, S::NotDetermined, S::Granted, global);
		EXPECT_EQ(Button(&dialog, "capturePermissionButton")->text(), "Open the settings for Screen Recording");
		EXPECT_EQ(Button(&dialog, "videoPermissionButton")->text(), "Open the settings for Camera");
		EXPECT_EQ(Button(&dialog, "audioPermissionButton")->text(), "Request access");
		EXPECT_EQ(Button(&dialog, "accessibilityPermissionButton")->text(), "Access granted");
		EXPECT_EQ(dialog.windowTitle(), "App Permissions");
		// There is no application menu on this platform: the text names where the entry is.
		EXPECT_EQ(dialog.findChild<QLabel *>("label_2")->text(),
			  "This window can be opened again from Help > Review App Permissions.");
	}
	config_close(global);
	// This test has no fixture to reset the platform, so it takes back its own setting.
	standin_platform_set_preferred_languages(nullptr);
}

TEST_F(PermissionsTest, DecidedDevicePermissionOpensTheSettingsWithoutAsking)
{
	// The first number is the permission, the second its state: here video, denied.
	standin_platform_set_permission(1, 2);
	VYNPermissions dialog(nullptr, S::Granted, S::Denied, S::Granted, S::Granted, global);
	Button(&dialog, "videoPermissionButton")->click();
	// The whole record is compared, so a prompt in addition to the settings page would fail the
	// test.
	EXPECT_EQ(PlatformCalls(), "privacy_pane Camera\n");
	EXPECT_EQ(Button(&dialog, "videoPermissionButton")->property("status").toInt(), 2);
}

TEST_F(PermissionsTest, UndecidedDevicePermissionAsksAndShowsTheAnswer)
{
	standin_platform_set_permission(0, 0);
	VYNPermissions dialog(nullptr, S::Granted, S::Granted, S::NotDetermined, S::Granted, global);
	QPushButton *audio = Button(&dialog, "audioPermissionButton");
	audio->click();
	EXPECT_EQ(PlatformCalls(), "permission_prompt 0\n");
	// The platform still reports the permission as undecided after the prompt, so the row keeps
	// offering the request.
	EXPECT_EQ(audio->text(), "MacPermissions.RequestAccess");

	// The user granted it in the system's prompt.
	standin_platform_set_permission(0, 3);
	// The click reads the state afresh, so the same open dialog goes from asking to granted and
	// disables the button.
	audio->click();
	EXPECT_EQ(audio->text(), "MacPermissions.AccessGranted");
	EXPECT_FALSE(audio->isEnabled());
	EXPECT_EQ(audio->property("status").toInt(), 3);
	EXPECT_EQ(PlatformCalls().find("privacy_pane"), std::string::npos);
}

TEST_F(PermissionsTest, ScreenAndAccessibilityOpenTheSettingsAndAskTheSystem)
{
	standin_platform_set_permission(2, 2);
	standin_platform_set_permission(3, 2);
	VYNPermissions dialog(nullptr, S::Denied, S::Granted, S::Granted, S::Denied, global);
	Button(&dialog, "capturePermissionButton")->click();
	Button(&dialog, "accessibilityPermissionButton")->click();
	// For these two permissions the settings page is opened first and the system is asked
	// afterwards, even though they are already denied.
	EXPECT_EQ(PlatformCalls(),
		  "privacy_pane ScreenCapture\npermission_prompt 2\nprivacy_pane Accessibility\npermission_prompt 3\n");
	// The rows change only when the dialog is opened again.
	EXPECT_EQ(Button(&dialog, "capturePermissionButton")->property("status").toInt(), 2);
}

TEST_F(PermissionsTest, StartUpShowsItUntilItWasLeftWithContinue)
{
	ModalAnswerer answerer;
	// Closed with the window's close button: shown again next time.
	answerer.then([](QWidget *w) { w->close(); });
	// The return value tells whether the dialog was shown. It appears even with everything
	// granted, because only the stored key decides.
	EXPECT_TRUE(VYNPermissions::ShowAtStartup(global, S::Granted, S::Granted, S::Granted, S::Granted));
	EXPECT_EQ(config_get_int(global, "General", "MacOSPermissionsDialogLastShown"), 0);

	answerer.pressText("MacPermissions.Continue");
	EXPECT_TRUE(VYNPermissions::ShowAtStartup(global, S::Granted, S::Granted, S::Granted, S::Granted));
	// Leaving with Continue is what stores the 1 that suppresses the dialog from then on.
	EXPECT_EQ(config_get_int(global, "General", "MacOSPermissionsDialogLastShown"), 1);

	EXPECT_FALSE(VYNPermissions::ShowAtStartup(global, S::Granted, S::Granted, S::Granted, S::Granted));
	// The third call opened nothing, so two dialogs were seen in all.
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[0].className, "VYNPermissions");

	// Stored in the file, so the next run skips it as well.
	config_t *reread = nullptr;
	ASSERT_EQ(config_open(&reread, path.c_str(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	EXPECT_EQ(config_get_int(reread, "General", "MacOSPermissionsDialogLastShown"), 1);
	config_close(reread);
}

TEST_F(PermissionsTest, StartUpShowsItWhileTheKeyIsBelowOne)
{
	// 0 is the value read while nothing was stored, and a negative number must count as not yet
	// seen too.
	for (int value : {0, -3}) {
		config_set_int(global, "General", "MacOSPermissionsDialogLastShown", value);
		// A new one for each round, so that the count below covers a single dialog.
		ModalAnswerer answerer;
		answerer.reject();
		EXPECT_TRUE(VYNPermissions::ShowAtStartup(global, S::Granted, S::Granted, S::Granted, S::Granted))
		    << value;
		EXPECT_EQ(answerer.seen().size(), 1);
	}
}

namespace {

// Joins the text of all log files in the order of their names, so the caller need not know what
// the program called its file.
QString LogText(const TempRoot &root)
{
	QDir logs(root.userPath("logs"));
	QString text;
	for (const QString &name : logs.entryList({"*.txt"}, QDir::Files, QDir::Name))
		text += QString::fromUtf8(TempRoot::readFile(logs.filePath(name)));
	return text;
}

} // namespace

// A first run stops at the dialog, after the four states were read and before the engine starts.
TEST(PermissionsStartupTest, FirstRunWaitsAtTheDialog)
{
	TempRoot root;
	ProgramRun run;
	// The program gets the temporary root as its home, so its logs end up where LogText() looks.
	run.home = root.home();
	run.permissionsDialogSeen = false;
	bool reached = false;
	run.whileRunning = [&](qint64 pid) {
		QElapsedTimer timer;
		timer.start();
		// The log is read before the time is checked, so a line that appears at the last moment
		// still counts. It is polled every 20 ms for up to 30 seconds.
		while (!(reached = LogText(root).contains("Permission for screen capture")) && timer.elapsed() < 30000)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		// Nobody answers the dialog here: the run stays there.
		std::this_thread::sleep_for(std::chrono::milliseconds(300));
		// The dialog would keep the program running for ever, so it is ended from outside.
		kill(pid_t(pid), SIGKILL);
	};
	RunProgram(run);
	EXPECT_TRUE(reached);
	// This line belongs to a later stage of the start, so its absence shows that the run did not
	// get past the dialog.
	EXPECT_FALSE(LogText(root).contains("Portable mode: "));
}
