/*
 * Drives the main window's profile commands: listing, switching, creating, duplicating, renaming,
 * removing, importing and exporting, and the fallback for missing encoders. A test lays out
 * profile folders on disk, queues answers for the dialogs to come, and then triggers a menu entry,
 * a slot or a method. The outcome is read from the emitted events, the global keys, the menu and
 * the files. Folder name and display name differ on purpose, as with "Second" and "Second
 * Profile": menu entries are found by the display name, paths are built from the folder.
 */
#include "main-window/basic-profiles.hpp"
#include "main-window/switching-fixture.hpp"
#include "outputs/advanced-output.hpp"
#include "outputs/simple-output.hpp"
#include "shell/launch-state.hpp"
#include "harness/log-capture.hpp"
#include "harness/read-only-folder.hpp"

#include <standin/data-control.h>
#include <standin/runtime-control.h>
#include <util/base.h>
#include <vyn-encoder.h>
#include <vyn-service.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

using Events = std::vector<vyn_frontend_event>;

// Starts with "Untitled" as the current profile and "Second" as another one. The menu is refreshed
// here because the second profile is written straight to disk, behind the window's back.
struct ProfilesTest : SwitchingFixture {
	void SetUp() override
	{
		SwitchingFixture::SetUp();
		WriteProfile("Second", "[General]\nName=Second Profile\n");
		main->RefreshProfiles();
	}

	QString ProfilePath(const QString &relative) const { return root.userPath("basic/profiles/" + relative); }

	// Pairs of display name and checked state, sorted so that a comparison does not depend on the
	// order of the menu.
	std::vector<std::pair<std::string, bool>> SortedEntries()
	{
		auto entries = Entries(main->ui->profileMenu);
		std::sort(entries.begin(), entries.end());
		return entries;
	}

	// A missing value reads as an empty string, so the two cannot be told apart here.
	std::string ProfileValue(const char *section, const char *name)
	{
		const char *value = config_get_string(main->Config(), section, name);
		return value ? value : "";
	}

	// Calls the slot by name. On the window's own thread the call runs to its end, dialogs
	// included, before Trigger returns, so answers must be queued beforehand.
	void Trigger(const char *slot) { QMetaObject::invokeMethod(main.get(), slot); }
};

// Answers a name dialog: fills in its line edit and accepts it. The text is held by value because
// the function runs after Type has returned.
std::function<void(QWidget *)> Type(const QString &text)
{
	return [text](QWidget *w) {
		w->findChild<QLineEdit *>()->setText(text);
		qobject_cast<QDialog *>(w)->accept();
	};
}

std::function<void(QWidget *)> Choose(const QString &path)
{
	return [path](QWidget *w) {
		auto *dialog = qobject_cast<QFileDialog *>(w);
		// Leaves just this function when it fails; the test itself goes on.
		ASSERT_NE(dialog, nullptr);
		// The folder shown is the answer; accept() would first wait for the file model.
		dialog->setDirectory(path);
		// QFileDialog declares done as protected, so it is called by name.
		QMetaObject::invokeMethod(dialog, "done", Q_ARG(int, QDialog::Accepted));
	};
}

} // namespace

TEST_F(ProfilesTest, MenuListsFoldersWithABasicIniUnderTheirNames)
{
	// Without a stored name the folder's own name is listed. The next two lines add what must not
	// be listed: a folder without a basic.ini, and an ini file that lies directly in the profiles
	// folder.
	WriteProfile("Unnamed", "[Video]\nBaseCX=1280\n");
	QDir().mkpath(ProfilePath("NoIni"));
	ASSERT_TRUE(TempRoot::writeFile(ProfilePath("stray.ini"), "[General]\nName=Stray\n"));

	main->RefreshProfiles();
	const std::vector<std::pair<std::string, bool>> expected = {
	    {"Second Profile", false}, {"Unnamed", false}, {"Untitled", true}};
	EXPECT_EQ(SortedEntries(), expected);
	EXPECT_TRUE(main->ui->actionRemoveProfile->isEnabled());
	EXPECT_EQ(Entry(main->ui->profileMenu, "Second Profile")->property("file_name").toString(),
		  ProfilePath("Second"));

	// The lookup goes from display name to folder and respects case, so neither "second profile"
	// nor the folder name "Second" finds anything.
	std::string folder;
	EXPECT_TRUE(GetProfileDir("Second Profile", folder));
	EXPECT_EQ(folder, "Second");
	EXPECT_FALSE(GetProfileDir("second profile", folder));
	EXPECT_FALSE(GetProfileDir("Second", folder));
}

// Triggering a checked entry would normally uncheck it, so the window has to check it again, and
// it must do so without starting a switch.
TEST_F(ProfilesTest, ChoosingTheCurrentProfileOnlyChecksItAgain)
{
	QAction *current = Entry(main->ui->profileMenu, "Untitled");
	current->trigger();
	EXPECT_TRUE(current->isChecked());
	EXPECT_TRUE(events.empty());
	EXPECT_EQ(GlobalValue("ProfileDir"), "Untitled");
}

// The listed text names the audio keys stored in the current profile, whether or not they differ.
// In the third case only the sample rate changes, yet both are listed; in the last the channel
// setup is left out because only the other profile stores it.
TEST_F(ProfilesTest, RestartIsNeededOnlyWhenTheAudioFormatDiffers)
{
	const struct {
		const char *current;
		const char *other;
		bool restart;
		const char *listed;
	} cases[] = {
	    {"", "", false, ""},
	    {"ChannelSetup=Stereo\nSampleRate=48000\n", "ChannelSetup=Stereo\nSampleRate=48000\n", false,
	     "\nBasic.Settings.Audio.Channels\nBasic.Settings.Audio.SampleRate"},
	    {"ChannelSetup=Stereo\nSampleRate=48000\n", "ChannelSetup=Stereo\nSampleRate=44100\n", true,
	     "\nBasic.Settings.Audio.Channels\nBasic.Settings.Audio.SampleRate"},
	    {"ChannelSetup=Stereo\n", "ChannelSetup=5.1\n", true, "\nBasic.Settings.Audio.Channels"},
	    {"SampleRate=48000\n", "ChannelSetup=5.1\nSampleRate=44100\n", true, "\nBasic.Settings.Audio.SampleRate"},
	};
	for (const auto &c : cases) {
		WriteProfile("Untitled", QByteArray("[General]\nName=Untitled\n[Audio]\n") + c.current);
		WriteProfile("Other", QByteArray("[Audio]\n") + c.other);
		// These handles carry no defaults, so a key that is not in the file counts as absent.
		ConfigHandle current, other;
		current.Open(Path("basic/profiles/Untitled/basic.ini").c_str(), CONFIG_OPEN_EXISTING);
		other.Open(Path("basic/profiles/Other/basic.ini").c_str(), CONFIG_OPEN_EXISTING);

		QString listed;
		EXPECT_EQ(NeedsRestartForProfile(current, other, listed), c.restart) << c.other;
		EXPECT_EQ(listed.toStdString(), c.listed) << c.other;
	}
}

TEST_F(ProfilesTest, SwitchingMakesTheOtherProfileCurrentWithOneChangedEvent)
{
	LogCapture log;
	Entry(main->ui->profileMenu, "Second Profile")->trigger();

	EXPECT_EQ(events, (Events{VYN_FRONTEND_EVENT_PROFILE_CHANGING, VYN_FRONTEND_EVENT_PROFILE_CHANGED}));
	EXPECT_EQ(GlobalValue("Profile"), "Second Profile");
	EXPECT_EQ(GlobalValue("ProfileDir"), "Second");
	EXPECT_EQ(ProfileValue("General", "Name"), "Second Profile");
	// The check mark has moved along, and the old profile is still listed.
	const std::vector<std::pair<std::string, bool>> expected = {{"Second Profile", true}, {"Untitled", false}};
	EXPECT_EQ(SortedEntries(), expected);
	EXPECT_TRUE(log.contains("Switched to profile 'Second Profile' (Second)", LOG_INFO));

	// The global configuration was written.
	ConfigHandle written;
	// Read through a separate handle, because the one in memory would show the new value even if
	// it had never been saved.
	ASSERT_EQ(written.Open(Path("global.ini").c_str(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	EXPECT_STREQ(config_get_string(written, "Basic", "ProfileDir"), "Second");
}

// The switch takes place whatever the answer is; the answer decides only whether a restart is
// requested.
TEST_F(ProfilesTest, SwitchToADifferentSampleRateAsksForARestart)
{
	WriteProfile("Untitled", "[General]\nName=Untitled\n[Audio]\nSampleRate=48000\n");
	WriteProfile("Second", "[General]\nName=Second Profile\n[Audio]\nSampleRate=44100\n");

	for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
		SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
		// The round before left "Second" current and may have set the restart flag, so both are
		// put back before the question is asked again.
		OpenCurrent("Untitled", "Untitled");
		Launch().restartRequested = false;

		ModalAnswerer answerer;
		answerer.press(answer);
		Entry(main->ui->profileMenu, "Second Profile")->trigger();
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].title, "Restart");
		EXPECT_EQ(answerer.seen()[0].text, "LoadProfileNeedsRestart");
		EXPECT_EQ(Launch().restartRequested, answer == QMessageBox::Yes);
		EXPECT_EQ(GlobalValue("ProfileDir"), "Second");
	}
	// The flag is reached through Launch() and not through the fixture, so it is cleared here for
	// later tests.
	Launch().restartRequested = false;
}

TEST_F(ProfilesTest, NewProfileGetsItsOwnFolderAndBecomesCurrent)
{
	// The safe form of the name is taken by another profile's folder.
	WriteProfile("Fresh", "[General]\nName=Something Else\n");

	ModalAnswerer answerer;
	// Unchecking the box is what turns ConfigOnNewProfile off in the global file, as checked
	// below.
	answerer.then([](QWidget *w) {
		w->findChild<QLineEdit *>()->setText("Fresh");
		w->findChild<QCheckBox *>()->setChecked(false);
		qobject_cast<QDialog *>(w)->accept();
	});
	Trigger("on_actionNewProfile_triggered");

	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "AddProfile.Title");
	// The list event comes between the two switch events.
	EXPECT_EQ(events, (Events{VYN_FRONTEND_EVENT_PROFILE_CHANGING, VYN_FRONTEND_EVENT_PROFILE_LIST_CHANGED,
				  VYN_FRONTEND_EVENT_PROFILE_CHANGED}));
	EXPECT_EQ(GlobalValue("Profile"), "Fresh");
	// The folder gets a number because "Fresh" is taken, while the display name stays as typed.
	EXPECT_EQ(GlobalValue("ProfileDir"), "Fresh2");
	EXPECT_FALSE(config_get_bool(global, "Basic", "ConfigOnNewProfile"));
	EXPECT_EQ(ProfileValue("General", "Name"), "Fresh");

	ConfigHandle written;
	ASSERT_EQ(written.Open(Path("basic/profiles/Fresh2/basic.ini").c_str(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	EXPECT_STREQ(config_get_string(written, "General", "Name"), "Fresh");
	// Untitled, Second Profile, Something Else and Fresh.
	EXPECT_EQ(Entries(main->ui->profileMenu).size(), 4u);
}

// A new profile that cannot be written switches nothing, and the box and the log say why.
TEST_F(ProfilesTest, NewProfileThatCannotBeWrittenChangesNothingAndSaysWhy)
{
	struct Case {
		const char *name;
		bool readOnlyFolder; // else the engine refuses the new basic.ini
		int error;
	};
	// The causes lie at different depths: with a read-only parent the new folder cannot be made at
	// all, while a refused basic.ini fails at the later step of writing the file.
	for (const Case &c : {Case{"read-only profiles folder", true, EACCES}, Case{"refused basic.ini", false, EIO}}) {
		SCOPED_TRACE(c.name);
		events.clear();
		const std::string folderBefore = GlobalValue("ProfileDir");
		const std::string nameBefore = ProfileValue("General", "Name");
		// Copied at once, since a later strerror call may overwrite the text it returned.
		const std::string cause = strerror(c.error);
		LogCapture log;
		ModalAnswerer answerer;
		// The first answer names the profile, the second closes the box that reports the failure.
		answerer.then(Type("Fresh")).press(QMessageBox::Ok);
		{
			// The lock lasts until the end of this block, so the folder is writable again for the
			// checks and for the next round. It is optional because the second case needs no lock.
			std::optional<ReadOnlyFolder> locked;
			if (c.readOnlyFolder) {
				locked.emplace(ProfilePath(""));
				// If the folder could not be made read-only, the expected failure would not come,
				// so the test stops here.
				ASSERT_TRUE(locked->held());
			} else {
				standin_fail_writes_under(ProfilePath("Fresh/basic.ini").toUtf8().constData());
			}
			Trigger("on_actionNewProfile_triggered");
			standin_clear_write_failures();
		}

		ASSERT_EQ(answerer.seen().size(), 2u);
		EXPECT_EQ(answerer.seen()[1].title, "Basic.Main.ProfileWriteFailed.Title");
		// The message must end with the system's text for the error, and the log must carry the
		// same text after a colon.
		EXPECT_TRUE(answerer.seen()[1].text.endsWith(QString::fromStdString(cause)))
		    << answerer.seen()[1].text.toStdString();
		EXPECT_TRUE(log.contains(": " + cause, LOG_WARNING));
		EXPECT_TRUE(events.empty());
		// No half-made folder may remain, since it would take the name on the next try.
		EXPECT_FALSE(QDir(ProfilePath("Fresh")).exists());
		EXPECT_EQ(GlobalValue("ProfileDir"), folderBefore);
		EXPECT_EQ(ProfileValue("General", "Name"), nameBefore);
	}
}

TEST_F(ProfilesTest, DuplicateCopiesEveryFileOfTheFolder)
{
	OpenCurrent("Untitled", "Untitled");
	ASSERT_TRUE(TempRoot::writeFile(ProfilePath("Untitled/service.json"), R"({"type":"rtmp_custom"})"));
	ASSERT_TRUE(TempRoot::writeFile(ProfilePath("Untitled/notes.txt"), "kept"));
	// Files are copied whatever their name, but a subfolder is not.
	QDir().mkpath(ProfilePath("Untitled/sub"));

	EXPECT_TRUE(main->DuplicateProfile("Copy"));
	EXPECT_EQ(events, (Events{VYN_FRONTEND_EVENT_PROFILE_CHANGING, VYN_FRONTEND_EVENT_PROFILE_LIST_CHANGED,
				  VYN_FRONTEND_EVENT_PROFILE_CHANGED}));
	EXPECT_EQ(TempRoot::readFile(ProfilePath("Copy/notes.txt")), "kept");
	EXPECT_TRUE(QFile::exists(ProfilePath("Copy/service.json")));
	EXPECT_FALSE(QDir(ProfilePath("Copy/sub")).exists());
	EXPECT_EQ(ProfileValue("General", "Name"), "Copy");
	EXPECT_EQ(GlobalValue("ProfileDir"), "Copy");
	// The profile it was made from keeps its name.
	ConfigHandle original;
	original.Open(Path("basic/profiles/Untitled/basic.ini").c_str(), CONFIG_OPEN_EXISTING);
	EXPECT_STREQ(config_get_string(original, "General", "Name"), "Untitled");

	// The name is taken now, so a second copy under it is refused.
	EXPECT_FALSE(main->DuplicateProfile("Copy"));
}

TEST_F(ProfilesTest, RenameMovesTheProfileAndEmitsOnlyTheRenamedEvent)
{
	OpenCurrent("Untitled", "Untitled");
	ASSERT_TRUE(TempRoot::writeFile(ProfilePath("Untitled/service.json"), R"({"type":"rtmp_custom"})"));

	ModalAnswerer answerer;
	// The current name is refused with a box. Once that is accepted the name dialog opens again
	// and takes the new name, which makes three dialogs in all.
	answerer.then(Type("Untitled")).accept().then(Type("Renamed"));
	Trigger("on_actionRenameProfile_triggered");

	ASSERT_EQ(answerer.seen().size(), 3);
	EXPECT_EQ(answerer.seen()[0].title, "RenameProfile.Title");
	EXPECT_EQ(answerer.seen()[1].title, "NameExists.Title");
	// A rename keeps the same profile in use, so no changing or changed event may be seen.
	EXPECT_EQ(events, (Events{VYN_FRONTEND_EVENT_PROFILE_RENAMED}));
	EXPECT_FALSE(QDir(ProfilePath("Untitled")).exists());
	EXPECT_TRUE(QFile::exists(ProfilePath("Renamed/service.json")));
	EXPECT_EQ(GlobalValue("Profile"), "Renamed");
	EXPECT_EQ(ProfileValue("General", "Name"), "Renamed");
	const std::vector<std::pair<std::string, bool>> expected = {{"Renamed", true}, {"Second Profile", false}};
	EXPECT_EQ(SortedEntries(), expected);
}

TEST_F(ProfilesTest, CancelledRenameChangesNothingAndEmitsNothing)
{
	OpenCurrent("Untitled", "Untitled");
	ModalAnswerer answerer;
	// Closes the name dialog as if cancelled.
	answerer.reject();
	Trigger("on_actionRenameProfile_triggered");
	EXPECT_TRUE(events.empty());
	EXPECT_TRUE(QFile::exists(ProfilePath("Untitled/basic.ini")));
	EXPECT_EQ(GlobalValue("Profile"), "Untitled");
}

// service.json can be copied but the dangling link cannot, so the rename fails partway. The old
// folder must still be whole and the partly filled new one gone, which rules out deleting anything
// old before all copies have succeeded.
TEST_F(ProfilesTest, RenameWithAFileThatCannotBeCopiedKeepsTheOldProfile)
{
	OpenCurrent("Untitled", "Untitled");
	ASSERT_TRUE(TempRoot::writeFile(ProfilePath("Untitled/service.json"), "{}"));
	// A link to nothing is listed as a file but cannot be read.
	ASSERT_EQ(symlink("/nonexistent/streamEncoder.json", ProfilePath("Untitled/streamEncoder.json").toUtf8()), 0);

	ModalAnswerer answerer;
	answerer.then(Type("Renamed")).accept();
	Trigger("on_actionRenameProfile_triggered");

	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[1].title, "Basic.Main.RenameFailed.Title");
	EXPECT_TRUE(events.empty());
	EXPECT_TRUE(QFile::exists(ProfilePath("Untitled/service.json")));
	EXPECT_FALSE(QDir(ProfilePath("Renamed")).exists());
	EXPECT_EQ(GlobalValue("ProfileDir"), "Untitled");
	EXPECT_EQ(ProfileValue("General", "Name"), "Untitled");
}

TEST_F(ProfilesTest, RemovingTheCurrentProfileSwitchesToAnother)
{
	OpenCurrent("Untitled", "Untitled");
	ModalAnswerer answerer;
	answerer.press(QMessageBox::Yes);
	Trigger("on_actionRemoveProfile_triggered");

	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].text, "ConfirmRemove.Text");
	EXPECT_EQ(events, (Events{VYN_FRONTEND_EVENT_PROFILE_CHANGING, VYN_FRONTEND_EVENT_PROFILE_LIST_CHANGED,
				  VYN_FRONTEND_EVENT_PROFILE_CHANGED}));
	EXPECT_FALSE(QDir(ProfilePath("Untitled")).exists());
	EXPECT_EQ(GlobalValue("ProfileDir"), "Second");
	EXPECT_EQ(ProfileValue("General", "Name"), "Second Profile");
	// With one profile left there is nothing to switch to, so removal is disabled.
	EXPECT_FALSE(main->ui->actionRemoveProfile->isEnabled());

	// The last profile stays.
	events.clear();
	// Trigger reaches the slot even though the menu entry is disabled, so the slot has to refuse
	// by itself. No new answer is queued, as no question is expected.
	Trigger("on_actionRemoveProfile_triggered");
	EXPECT_TRUE(events.empty());
	EXPECT_TRUE(QDir(ProfilePath("Second")).exists());
}

TEST_F(ProfilesTest, RemovalNeverDeletesOutsideTheProfileFolder)
{
	ASSERT_TRUE(TempRoot::writeFile(root.userPath("basic/keep.txt"), "mine"));
	config_set_string(global, "Basic", "Profile", "Broken");
	// Joined to basic/profiles, ".." leads to the basic folder. Deleting that would take keep.txt
	// and all profiles with it.
	config_set_string(global, "Basic", "ProfileDir", "..");

	main->DeleteProfile("Broken");
	EXPECT_EQ(TempRoot::readFile(root.userPath("basic/keep.txt")), "mine");
	EXPECT_TRUE(QDir(ProfilePath("Second")).exists());
}

TEST_F(ProfilesTest, DeleteProfileByName)
{
	LogCapture log;
	// An unknown name is not an error for the caller; it leaves a warning in the log.
	main->DeleteProfile("Nobody");
	EXPECT_TRUE(log.contains("Profile 'Nobody' not found", LOG_WARNING));

	ModalAnswerer answerer;
	main->DeleteProfile("Second Profile");
	// Deleting by name asks nothing, and since the profile is not in use, no switch events come
	// with the list event.
	EXPECT_TRUE(answerer.seen().isEmpty());
	EXPECT_EQ(events, (Events{VYN_FRONTEND_EVENT_PROFILE_LIST_CHANGED}));
	EXPECT_FALSE(QDir(ProfilePath("Second")).exists());
	EXPECT_EQ(GlobalValue("ProfileDir"), "Untitled");
}

TEST_F(ProfilesTest, ImportRefusesATakenNameAndNeverOverwrites)
{
	// "Second" is an existing folder, but its display name is "Second Profile", so the name counts
	// as free and the import goes ahead into that folder. The existing basic.ini stays, the
	// missing service.json is added, and other.txt is ignored.
	const QString source = root.home() + "/exports/Second";
	QDir().mkpath(source);
	ASSERT_TRUE(TempRoot::writeFile(source + "/basic.ini", "[General]\nName=Imported\n"));
	ASSERT_TRUE(TempRoot::writeFile(source + "/service.json", "{\"imported\":true}"));
	ASSERT_TRUE(TempRoot::writeFile(source + "/other.txt", "not a profile file"));

	// The folder's name matches a folder, not a display name: it is copied in without overwriting.
	ModalAnswerer answerer;
	answerer.then(Choose(source));
	Trigger("on_actionImportProfile_triggered");
	EXPECT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(TempRoot::readFile(ProfilePath("Second/basic.ini")), "[General]\nName=Second Profile\n");
	EXPECT_EQ(TempRoot::readFile(ProfilePath("Second/service.json")), "{\"imported\":true}");
	EXPECT_FALSE(QFile::exists(ProfilePath("Second/other.txt")));

	// Here the folder's name equals the display name of a listed profile, so the import is
	// refused. The two dialogs are the folder chooser and the box that says so.
	const QString taken = root.home() + "/exports/Untitled";
	QDir().mkpath(taken);
	ASSERT_TRUE(TempRoot::writeFile(taken + "/basic.ini", "[General]\nName=Untitled\n"));
	ModalAnswerer refused;
	refused.then(Choose(taken)).accept();
	Trigger("on_actionImportProfile_triggered");
	ASSERT_EQ(refused.seen().size(), 2);
	EXPECT_EQ(refused.seen()[1].text, "Basic.MainMenu.Profile.Exists");
}

TEST_F(ProfilesTest, ExportReplacesTheFourProfileFiles)
{
	ASSERT_TRUE(TempRoot::writeFile(ProfilePath("Untitled/service.json"), "{\"new\":1}"));
	const QString target = root.home() + "/out";
	QDir().mkpath(target + "/Untitled");
	ASSERT_TRUE(TempRoot::writeFile(target + "/Untitled/service.json", "old"));
	// The profile has no recordEncoder.json of its own, so this older copy must be deleted from
	// the target. Otherwise the export would mix files of two states.
	ASSERT_TRUE(TempRoot::writeFile(target + "/Untitled/recordEncoder.json", "old"));

	ModalAnswerer answerer;
	answerer.then(Choose(target));
	Trigger("on_actionExportProfile_triggered");
	EXPECT_EQ(TempRoot::readFile(target + "/Untitled/service.json"), "{\"new\":1}");
	EXPECT_EQ(TempRoot::readFile(target + "/Untitled/basic.ini"), "[General]\nName=Untitled\n");
	EXPECT_FALSE(QFile::exists(target + "/Untitled/recordEncoder.json"));
}

// Each value is set for streaming and for recording alike, and both must follow the same rule.
TEST_F(ProfilesTest, SimpleModeHardwareEncodersFallBackWhenTheEngineLacksThem)
{
	OpenCurrent("Untitled", "Untitled");
	standin_encoder_type nvenc = {};
	nvenc.id = "ffmpeg_nvenc";
	nvenc.type = VYN_ENCODER_VIDEO;
	nvenc.codec = "h264";

	const struct {
		const char *value;
		bool nvencPresent;
		const char *after;
	} cases[] = {
	    {"nvenc_av1", false, "x264"}, {"nvenc_av1", true, "nvenc_av1"}, {"nvenc", false, "x264"},
	    {"qsv", false, "x264"},       {"x264", false, "x264"},          {"amd_hevc", false, "x264"},
	};
	for (const auto &c : cases) {
		if (c.nvencPresent)
			standin_register_encoder_type(&nvenc);
		config_set_string(main->Config(), "SimpleOutput", "StreamEncoder", c.value);
		config_set_string(main->Config(), "SimpleOutput", "RecEncoder", c.value);
		main->FallBackSimpleEncoders();
		EXPECT_EQ(ProfileValue("SimpleOutput", "StreamEncoder"), c.after) << c.value << c.nvencPresent;
		EXPECT_EQ(ProfileValue("SimpleOutput", "RecEncoder"), c.after) << c.value << c.nvencPresent;
		// Runs in each round, so that the encoder registered for one case is not there for the
		// next.
		standin_unregister_encoder_type("ffmpeg_nvenc");
	}

	// A change is saved at once.
	ConfigHandle written;
	// Opened from disk, as the window's configuration would show the change even without a save.
	written.Open(Path("basic/profiles/Untitled/basic.ini").c_str(), CONFIG_OPEN_EXISTING);
	EXPECT_STREQ(config_get_string(written, "SimpleOutput", "StreamEncoder"), "x264");
}

TEST_F(ProfilesTest, SwitchResetsVideoServiceAndOutputsFromTheNewProfile)
{
	// The two profiles differ in output mode and canvas, and the second also has a service file,
	// so each part that the switch must reset leaves its own trace.
	WriteProfile("Untitled", "[General]\nName=Untitled\n[Output]\nMode=Simple\n[Video]\nBaseCX=1280\nBaseCY=720\n");
	WriteProfile("Second", "[General]\nName=Second Profile\n[Output]\nMode=Advanced\n"
			       "[Video]\nBaseCX=1920\nBaseCY=1080\nOutputCX=1920\nOutputCY=1080\n");
	ASSERT_TRUE(
	    TempRoot::writeFile(ProfilePath("Second/service.json"),
				R"({"type":"rtmp_custom","settings":{"server":"rtmp://second.example/live"}})"));
	OpenCurrent("Untitled", "Untitled");
	main->ResetOutputs();
	// Confirms the starting point; without it, the advanced handler found at the end would not
	// prove that the switch replaced anything.
	ASSERT_NE(dynamic_cast<SimpleOutput *>(main->OutputHandler()), nullptr);

	Entry(main->ui->profileMenu, "Second Profile")->trigger();

	vyn_video_info video = {};
	// Asks the engine for the video settings it was last reset with, which shows that the new
	// canvas was applied and not merely read.
	ASSERT_TRUE(standin_last_reset_video(&video));
	EXPECT_EQ(video.base_width, 1920u);
	EXPECT_EQ(video.base_height, 1080u);
	VYNData service = Adopt(vyn_service_get_settings(main->GetService()));
	EXPECT_STREQ(vyn_data_get_string(service, "server"), "rtmp://second.example/live");
	// The second profile's Mode=Advanced has to replace the handler object itself, not just its
	// settings.
	EXPECT_NE(dynamic_cast<AdvancedOutput *>(main->OutputHandler()), nullptr);
}
