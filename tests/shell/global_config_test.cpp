/*
 * Checks how the user-wide settings are opened, migrated and given defaults, and how the folders
 * around them are made, moved and cleaned up. Most tests first lay out files below the temporary
 * root, then open a GlobalConfig and read the outcome through the config_get functions or from
 * global.ini itself. The files and the start options in Launch() are the input of Open, so both
 * have to be in place before it is called. Defaults that depend on a profile name are added by
 * SetProfileDefaults after Open.
 */
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"

#include <vyn.h>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class GlobalConfigTest : public TempRootTest {
protected:
	void TearDown() override
	{
		// Launch() outlives the single test, so an option left set would choose a collection or
		// profile in the Open of a later test.
		Launch().startCollection.clear();
		Launch().startProfile.clear();
	}

	QString globalIni() const { return root.userPath("global.ini"); }

	// Saves are told by the file's time: a file marked old and not saved keeps that time.
	void MarkOld()
	{
		// Setting a file time needs an open file. ReadWrite keeps the content, where WriteOnly by
		// itself would empty it.
		QFile file(globalIni());
		ASSERT_TRUE(file.open(QIODevice::ReadWrite));
		ASSERT_TRUE(file.setFileTime(oldTime, QFileDevice::FileModificationTime));
	}
	// Says something only after MarkOld: without it the file has its real time and reads as saved.
	// Writing the file through WriteGlobal also ends the mark.
	bool WasSaved() const { return QFileInfo(globalIni()).lastModified() != oldTime; }

	// A moment in 2001, which no save made during a test can have. It is a whole second, so a file
	// system that stores coarse times gives it back unchanged.
	const QDateTime oldTime = QDateTime::fromSecsSinceEpoch(1000000000);

	void WriteGlobal(const QByteArray &text)
	{
		// Tests may call this before anything has made the user folder, and a file cannot be
		// created in a folder that does not exist.
		QDir().mkpath(root.userPath());
		ASSERT_TRUE(TempRoot::writeFile(globalIni(), text));
	}
};

// Packs a version so that plain number comparison orders versions, as long as minor stays below
// 256 and patch below 65536. 24.0.5 becomes 24 * 16777216 + 5 = 402653189, and 24.1.0 becomes
// 402718720, which is larger.
constexpr int64_t Version(int64_t major, int64_t minor, int64_t patch)
{
	return (major << 24) | (minor << 16) | patch;
}

} // namespace

TEST_F(GlobalConfigTest, FirstRunCreatesFoldersAndGlobalIniWithDefaults)
{
	// The folders come first because Open saves a new global.ini beside them.
	CreateUserDirectories();
	for (const char *folder : {"basic", "logs", "profiler_data", "updates", "plugin_config"})
		EXPECT_TRUE(QDir(root.userPath(folder)).exists()) << folder;

	GlobalConfig config;
	ASSERT_TRUE(config.Open());
	GlobalConfig::SetProfileDefaults(config, "Untitled");
	InitProfileDirectories("Untitled");
	EXPECT_TRUE(QDir(root.userPath("basic/profiles")).exists());
	EXPECT_TRUE(QDir(root.userPath("basic/scenes")).exists());

	// A new file is saved at once with its four flags; the defaults are never written.
	QByteArray saved = TempRoot::readFile(globalIni());
	// A file without a last version counts as new, not as very old, so none of the flags is true.
	// Looking at the raw bytes as well as the getter shows that the values were stored and are not
	// mere defaults.
	for (const char *flag : {"Pre19Defaults", "Pre21Defaults", "Pre23Defaults", "Pre24.1Defaults"}) {
		EXPECT_TRUE(saved.contains(QByteArray(flag) + "=false")) << flag;
		EXPECT_FALSE(config_get_bool(config, "General", flag));
	}
	EXPECT_FALSE(saved.contains("MaxLogs"));

	struct Text {
		const char *section, *key, *value;
	};
	// The last four rows repeat the name given to SetProfileDefaults above; the first three do not
	// depend on it.
	const Text texts[] = {
	    {"General", "ProcessPriority", "Normal"},
	    {"Video", "Renderer", "OpenGL"},
	    {"General", "HotkeyFocusType", "NeverDisableHotkeys"},
	    {"Basic", "Profile", "Untitled"},
	    {"Basic", "ProfileDir", "Untitled"},
	    {"Basic", "SceneCollection", "Untitled"},
	    {"Basic", "SceneCollectionFile", "Untitled"},
	};
	for (const Text &t : texts)
		EXPECT_STREQ(config_get_string(config, t.section, t.key), t.value) << t.key;

	EXPECT_EQ(config_get_uint(config, "General", "MaxLogs"), 10u);
	EXPECT_EQ(config_get_int(config, "General", "InfoIncrement"), -1);
	EXPECT_DOUBLE_EQ(config_get_double(config, "BasicWindow", "SnapDistance"), 10.0);

	const std::pair<const char *, bool> generalBools[] = {
	    {"EnableAutoUpdates", true}, {"ConfirmOnExit", true}, {"BrowserHWAccel", true}};
	for (const auto &[key, value] : generalBools)
		EXPECT_EQ(config_get_bool(config, "General", key), value) << key;
	// These two are expected on whatever platform the test runs, so the defaults must not be set
	// for one system only.
	EXPECT_TRUE(config_get_bool(config, "Video", "DisableOSXVSync"));
	EXPECT_TRUE(config_get_bool(config, "Video", "ResetOSXVSyncOnExit"));
	EXPECT_TRUE(config_get_bool(config, "Basic", "ConfigOnNewProfile"));

	const std::pair<const char *, bool> windowBools[] = {
	    {"PreviewEnabled", true},
	    {"PreviewProgramMode", false},
	    {"SceneDuplicationMode", true},
	    {"SwapScenesMode", true},
	    {"SnappingEnabled", true},
	    {"ScreenSnapping", true},
	    {"SourceSnapping", true},
	    {"CenterSnapping", false},
	    {"SpacingHelpersEnabled", true},
	    {"RecordWhenStreaming", false},
	    {"KeepRecordingWhenStreamStops", false},
	    {"SysTrayEnabled", true},
	    {"SysTrayWhenStarted", false},
	    {"SaveProjectors", false},
	    {"ShowTransitions", true},
	    {"ShowListboxToolbars", true},
	    {"ShowStatusBar", true},
	    {"ShowSourceIcons", true},
	    {"ShowContextToolbars", true},
	    {"StudioModeLabels", true},
	    {"VerticalVolControl", false},
	    {"MultiviewMouseSwitch", true},
	    {"MultiviewDrawNames", true},
	    {"MultiviewDrawAreas", true},
	    {"MediaControlsCountdownTimer", true},
	};
	for (const auto &[key, value] : windowBools) {
		EXPECT_EQ(config_get_bool(config, "BasicWindow", key), value) << key;
		// A default, not a user value: the key can be told apart from what the user set.
		EXPECT_FALSE(config_has_user_value(config, "BasicWindow", key)) << key;
	}
}

TEST_F(GlobalConfigTest, VersionFlagsAndHotkeyMigrationFollowLastVersion)
{
	struct Case {
		int64_t lastVersion;
		bool pre19, pre21, pre23, pre241;
		bool hotkeyMigrated;
	};
	// The hotkey column ends earlier than the last flag: 24.0.5 still counts as before 24.1 but no
	// longer takes over the old hotkey setting. For 20.1.0 only the first flag is false, as that
	// version is past 19 but older than the other three bounds.
	const Case cases[] = {
	    {Version(18, 0, 2), true, true, true, true, true},
	    {Version(20, 1, 0), false, true, true, true, true},
	    {Version(22, 0, 3), false, false, true, true, true},
	    // The bounds are inclusive of the last older release only: 23.0.0 is not "pre 23".
	    {Version(23, 0, 0), false, false, false, true, true},
	    {Version(24, 0, 5), false, false, false, true, false},
	    {Version(24, 1, 0), false, false, false, false, false},
	    {Version(27, 0, 0), false, false, false, false, false},
	};
	for (const Case &c : cases) {
		// Each round writes the file anew without any flags. Flags stored by the round before
		// would otherwise be kept and hide what this version gives. The version is written as its
		// packed number, 385875968 for 23.0.0.
		WriteGlobal("[General]\nLastVersion=" + QByteArray::number(c.lastVersion) +
			    "\nDisableHotkeysInFocus=true\n");
		GlobalConfig config;
		ASSERT_TRUE(config.Open());
		SCOPED_TRACE(c.lastVersion);
		EXPECT_EQ(config_get_bool(config, "General", "Pre19Defaults"), c.pre19);
		EXPECT_EQ(config_get_bool(config, "General", "Pre21Defaults"), c.pre21);
		EXPECT_EQ(config_get_bool(config, "General", "Pre23Defaults"), c.pre23);
		EXPECT_EQ(config_get_bool(config, "General", "Pre24.1Defaults"), c.pre241);
		// The old boolean is true in every round, so only the version decides: a migrated file
		// gets the matching new text, a newer one shows the plain default.
		EXPECT_STREQ(config_get_string(config, "General", "HotkeyFocusType"),
			     c.hotkeyMigrated ? "DisableHotkeysInFocus" : "NeverDisableHotkeys");
		EXPECT_TRUE(TempRoot::readFile(globalIni()).contains("Pre24.1Defaults="));
	}
}

TEST_F(GlobalConfigTest, StoredFlagsAreKeptAndAnUpToDateFileIsNotSaved)
{
	// Pre19Defaults=true contradicts version 27.0.0, which would give false. Reading true later
	// therefore proves that the stored flag won over the version.
	const QByteArray flags = "\nPre19Defaults=true\nPre21Defaults=false\nPre23Defaults=false\n"
				 "Pre24.1Defaults=false\n";
	WriteGlobal("[General]\nLastVersion=" + QByteArray::number(Version(27, 0, 0)) + flags +
		    "\n[BasicWindow]\nMultiviewLayout=2\n");
	MarkOld();
	{
		// The block ends the life of this config before the file under it is written again.
		GlobalConfig config;
		ASSERT_TRUE(config.Open());
		EXPECT_TRUE(config_get_bool(config, "General", "Pre19Defaults"));
		EXPECT_EQ(config_get_int(config, "BasicWindow", "MultiviewLayout"), 2);
		EXPECT_FALSE(WasSaved());
	}

	// An old version saves at every start, changed or not, until a newer version is written.
	WriteGlobal("[General]\nLastVersion=" + QByteArray::number(Version(23, 0, 0)) + flags);
	// The rewrite gave the file a fresh time, so it has to be marked again before WasSaved can be
	// trusted to speak about Open.
	MarkOld();
	GlobalConfig config;
	ASSERT_TRUE(config.Open());
	EXPECT_TRUE(WasSaved());
	EXPECT_TRUE(config_get_bool(config, "General", "Pre19Defaults"));
}

TEST_F(GlobalConfigTest, OldMultiviewLayoutTextsBecomeNumbers)
{
	// Case does not matter for the four old texts. A value that is already a number stays, so
	// opening a migrated file again changes nothing, and an unknown text is left alone instead of
	// falling back to 0.
	const std::pair<QByteArray, QByteArray> cases[] = {
	    {"horizontalTop", "0"},
	    {"HORIZONTALBOTTOM", "1"},
	    {"verticalleft", "2"},
	    {"VerticalRight", "3"},
	    {"1", "1"},
	    {"diagonal", "diagonal"},
	};
	for (const auto &[stored, expected] : cases) {
		WriteGlobal("[BasicWindow]\nMultiviewLayout=" + stored + "\n");
		GlobalConfig config;
		ASSERT_TRUE(config.Open());
		// Compared as text, since the unknown value is not a number and an integer read could not
		// show that it was kept.
		EXPECT_EQ(QByteArray(config_get_string(config, "BasicWindow", "MultiviewLayout")), expected)
		    << stored.data();
	}
}

TEST_F(GlobalConfigTest, CollectionOptionMatchesDisplayNameIgnoringCase)
{
	QDir().mkpath(root.userPath("basic/scenes"));
	// File names and display names differ on purpose, so a match on the wrong one shows. The
	// unreadable file and the folder ending in .json must be passed over without ending the
	// search.
	TempRoot::writeFile(root.userPath("basic/scenes/evening.json"), R"({"name": "Evening Show"})");
	TempRoot::writeFile(root.userPath("basic/scenes/other.json"), R"({"name": "Other"})");
	TempRoot::writeFile(root.userPath("basic/scenes/broken.json"), "{not json");
	// A file of no base name never becomes the collection file.
	TempRoot::writeFile(root.userPath("basic/scenes/.json"), R"({"name": "Evening Show"})");
	QDir().mkpath(root.userPath("basic/scenes/folder.json"));

	// All four flags are present and no old version is named, so Open has no reason of its own to
	// save. A save seen below can then only come from the start option.
	const QByteArray text = "[General]\nPre19Defaults=false\nPre21Defaults=false\nPre23Defaults=false\n"
				"Pre24.1Defaults=false\n\n[Basic]\nSceneCollection=Other\nSceneCollectionFile=other\n";
	WriteGlobal(text);

	MarkOld();
	// An option that matches nothing leaves the stored choice in place and the file untouched.
	Launch().startCollection = "no such collection";
	{
		GlobalConfig config;
		ASSERT_TRUE(config.Open());
		EXPECT_STREQ(config_get_string(config, "Basic", "SceneCollection"), "Other");
		EXPECT_FALSE(WasSaved());
	}

	Launch().startCollection = "EVENING show";
	GlobalConfig config;
	ASSERT_TRUE(config.Open());
	// The display name is stored as the option spells it, while the file name comes from the file
	// that was found, here evening.json without its ending.
	EXPECT_STREQ(config_get_string(config, "Basic", "SceneCollection"), "EVENING show");
	EXPECT_STREQ(config_get_string(config, "Basic", "SceneCollectionFile"), "evening");
	EXPECT_TRUE(TempRoot::readFile(globalIni()).contains("SceneCollectionFile=evening"));
}

TEST_F(GlobalConfigTest, ProfileOptionMatchesProfileNameIgnoringCase)
{
	// The folder has an underscore where the profile name has a space, so the match must come from
	// the Name inside basic.ini. The folder Empty has no basic.ini and must simply be skipped.
	QDir().mkpath(root.userPath("basic/profiles/Streaming_Setup"));
	QDir().mkpath(root.userPath("basic/profiles/Empty"));
	TempRoot::writeFile(root.userPath("basic/profiles/Streaming_Setup/basic.ini"),
			    "[General]\nName=Streaming Setup\n");
	// Carries the wanted name but is a file, not a profile folder; only folders may be considered.
	TempRoot::writeFile(root.userPath("basic/profiles/plain-file"), "[General]\nName=Streaming Setup\n");

	const QByteArray text = "[General]\nPre19Defaults=false\nPre21Defaults=false\nPre23Defaults=false\n"
				"Pre24.1Defaults=false\n\n[Basic]\nProfile=Old\nProfileDir=Old\n";
	WriteGlobal(text);

	MarkOld();
	Launch().startProfile = "Recording";
	{
		GlobalConfig config;
		ASSERT_TRUE(config.Open());
		EXPECT_STREQ(config_get_string(config, "Basic", "Profile"), "Old");
		EXPECT_STREQ(config_get_string(config, "Basic", "ProfileDir"), "Old");
		EXPECT_FALSE(WasSaved());
	}

	Launch().startProfile = "streaming SETUP";
	GlobalConfig config;
	ASSERT_TRUE(config.Open());
	// As with collections, the name keeps the spelling of the option and the folder keeps the one
	// on disk.
	EXPECT_STREQ(config_get_string(config, "Basic", "Profile"), "streaming SETUP");
	EXPECT_STREQ(config_get_string(config, "Basic", "ProfileDir"), "Streaming_Setup");
}

TEST_F(GlobalConfigTest, OpenFailureShowsTheEngineCode)
{
	// A folder where the file should be cannot be opened as a configuration file.
	QDir().mkpath(globalIni());
	ModalAnswerer answerer;
	// The answer is queued before Open runs, because a modal box holds up its caller until a
	// button is pressed.
	answerer.press(QMessageBox::Ok);

	GlobalConfig config;
	EXPECT_FALSE(config.Open());
	EXPECT_EQ(config.Get(), nullptr);
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Error");
	// Compared only up to the minus sign, so the exact code after it is free to differ.
	EXPECT_TRUE(answerer.seen()[0].text.startsWith("Failed to open global.ini: -"))
	    << answerer.seen()[0].text.toStdString();
}

TEST_F(GlobalConfigTest, OldSingleProfileLayoutIsMoved)
{
	// Only the loose files move; a folder that already lies in basic has to stay where it is, as
	// the last check of the first half shows.
	QDir().mkpath(root.userPath("basic/plugin_data"));
	TempRoot::writeFile(root.userPath("basic/basic.ini"), "[General]\nName=Untitled\n");
	TempRoot::writeFile(root.userPath("basic/service.json"), R"({"type": "rtmp_custom"})");
	TempRoot::writeFile(root.userPath("basic/scenes.json"), R"({"name": "Untitled"})");

	InitProfileDirectories("Untitled");

	EXPECT_EQ(TempRoot::readFile(root.userPath("basic/profiles/Untitled/basic.ini")), "[General]\nName=Untitled\n");
	EXPECT_TRUE(QFile::exists(root.userPath("basic/profiles/Untitled/service.json")));
	EXPECT_FALSE(QFile::exists(root.userPath("basic/basic.ini")));
	// The collection file is renamed on its way: scenes.json takes the name passed in, and its
	// content is unchanged.
	EXPECT_EQ(TempRoot::readFile(root.userPath("basic/scenes/Untitled.json")), R"({"name": "Untitled"})");
	EXPECT_FALSE(QFile::exists(root.userPath("basic/scenes.json")));
	EXPECT_TRUE(QDir(root.userPath("basic/plugin_data")).exists());

	// Already migrated: nothing moves again.
	TempRoot::writeFile(root.userPath("basic/stray.ini"), "x");
	InitProfileDirectories("Untitled");
	EXPECT_TRUE(QFile::exists(root.userPath("basic/stray.ini")));
}

TEST_F(GlobalConfigTest, NamesThatLeaveTheirFolderAreNotUsed)
{
	// Only a name that is exactly one or two dots is refused, so "..name" passes. The backslash is
	// refused on every platform, not just where it separates folders.
	const std::pair<const char *, bool> names[] = {
	    {"Untitled", true}, {"My Profile", true}, {"", false},     {".", false},
	    {"..", false},      {"a/b", false},       {"a\\b", false}, {"..name", true},
	};
	for (const auto &[name, safe] : names)
		EXPECT_EQ(IsSafeConfigPathName(name), safe) << name;
	EXPECT_FALSE(IsSafeConfigPathName(nullptr));

	// A translation of "Untitled" with a separator would move the old files out of the profiles folder.
	TempRoot::writeFile(root.userPath("basic/basic.ini"), "[General]\n");
	// Taken from basic/profiles, "../escaped" would end in basic/escaped, the folder checked
	// below. The name is swapped for "Untitled" and the old file still moves.
	InitProfileDirectories("../escaped");
	EXPECT_TRUE(QFile::exists(root.userPath("basic/profiles/Untitled/basic.ini")));
	EXPECT_FALSE(QDir(root.userPath("basic/escaped")).exists());

	GlobalConfig config;
	ASSERT_TRUE(config.Open());
	// Only the two keys that become paths are checked here; both fall back to "Untitled".
	GlobalConfig::SetProfileDefaults(config, "..");
	EXPECT_STREQ(config_get_string(config, "Basic", "ProfileDir"), "Untitled");
	EXPECT_STREQ(config_get_string(config, "Basic", "SceneCollectionFile"), "Untitled");
}

TEST_F(GlobalConfigTest, UnsafeCollectionFileNamesAreReplacedAtStart)
{
	struct Case {
		const char *collection;
		const char *file;
		const char *used;
	};
	// A refused file name is rebuilt from the collection name, with the space of "My Show" turned
	// into an underscore. When the collection name is unusable too, as with "../..", the result is
	// characters_only. The last row has a usable file name, which is kept although it differs from
	// what the collection name would give.
	const Case cases[] = {
	    {"Untitled", "../../../../outside-collection", "Untitled"},
	    {"My Show", "/tmp/outside", "My_Show"},
	    {"My Show", "a\\b", "My_Show"},
	    {"My Show", "..", "My_Show"},
	    {"../..", "../x", "characters_only"},
	    {"My Show", "My_Show_2", "My_Show_2"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		// Both values go into one arg call, so a percent sign in the first could not be taken for
		// a place marker of the second.
		WriteGlobal(QString("[Basic]\nSceneCollection=%1\nSceneCollectionFile=%2\n")
				.arg(c.collection, c.file)
				.toUtf8());
		GlobalConfig config;
		ASSERT_TRUE(config.Open());
		GlobalConfig::SetProfileDefaults(config, "Untitled");
		// Reading the key itself shows that the stored value was replaced, and that
		// SafeSceneCollectionFile agrees with it instead of correcting it on its own. The default
		// "Untitled" must not displace the rebuilt name.
		EXPECT_STREQ(config_get_string(config, "Basic", "SceneCollectionFile"), c.used);
		EXPECT_EQ(SafeSceneCollectionFile(config), c.used);
	}
	EXPECT_EQ(SafeSceneCollectionFile(nullptr), "");
}

TEST_F(GlobalConfigTest, StaleSaveFilesAreRemovedAndNothingElse)
{
	const QStringList stale = {"global.ini.tmp", "basic/scenes/Untitled.json.tmp",
				   "basic/profiles/Mine/basic.ini.tmp", "basic/profiles/Mine/service.json.tmp"};
	// The last entry ends in .tmp as well, but lies in logs: the place counts, not just the
	// ending. Copies ending in .bak or .invalid are not leftovers of a save and stay.
	const QStringList kept = {"global.ini",
				  "basic/scenes/Untitled.json",
				  "basic/scenes/Untitled.json.bak",
				  "basic/scenes/Untitled.json.invalid",
				  "basic/profiles/Mine/basic.ini",
				  "logs/2026-01-01 10-00-00.tmp"};
	for (const QString &name : stale + kept) {
		QDir().mkpath(QFileInfo(root.userPath(name)).path());
		ASSERT_TRUE(TempRoot::writeFile(root.userPath(name), "x"));
	}
	// The return value is the number of files removed, four here.
	EXPECT_EQ(RemoveStaleSaveFiles(), stale.size());
	for (const QString &name : stale)
		EXPECT_FALSE(QFile::exists(root.userPath(name))) << name.toStdString();
	for (const QString &name : kept)
		EXPECT_TRUE(QFile::exists(root.userPath(name))) << name.toStdString();
}

TEST_F(GlobalConfigTest, ProfileDefaultsKeepTheUsersChoice)
{
	// The profile is chosen but the collection is not, so the defaults may fill in only the
	// second.
	WriteGlobal("[Basic]\nProfile=Mine\nProfileDir=Mine\n");
	GlobalConfig config;
	ASSERT_TRUE(config.Open());
	GlobalConfig::SetProfileDefaults(config, "Sans titre");
	EXPECT_STREQ(config_get_string(config, "Basic", "Profile"), "Mine");
	EXPECT_STREQ(config_get_string(config, "Basic", "SceneCollection"), "Sans titre");
	// The space stays in this file name: a name that is usable as it is does not get the
	// underscores of a rebuilt one.
	EXPECT_STREQ(config_get_string(config, "Basic", "SceneCollectionFile"), "Sans titre");
}

TEST_F(GlobalConfigTest, FolderFailuresShowTheBoxAndThrow)
{
	// A file where the configuration folder should be.
	TempRoot::writeFile(root.userPath(), "not a folder");
	ModalAnswerer answerer;
	// One press for the direct call and one for CreateUserDirectories, which stops at its first
	// failing folder and so shows a single box.
	answerer.press(QMessageBox::Ok).press(QMessageBox::Ok);

	EXPECT_TRUE(MakeUserDirectory(root.home().toUtf8().constData())); // existing: success, no box
	EXPECT_FALSE(MakeUserDirectory(root.userPath("logs").toUtf8().constData()));
	// What is thrown is a plain const char pointer, which a handler for std::exception would not
	// catch.
	try {
		CreateUserDirectories();
		ADD_FAILURE() << "no failure thrown";
	} catch (const char *text) {
		EXPECT_STREQ(text, "Failed to create required user directories");
	}
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[0].text, "Failed to create directory " + root.userPath("logs"));
	EXPECT_EQ(answerer.seen()[1].text, "Failed to create directory " + root.userPath("basic"));
}

TEST(TimeStringTest, FormatsTimeWithMillisecondsAndDateTime)
{
	EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")
			.match(QString::fromStdString(CurrentTimeString()))
			.hasMatch())
	    << CurrentTimeString();
	// Only the date and the comma are fixed; the time after them just has to begin with something
	// other than a space.
	EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d, \\S")
			.match(QString::fromStdString(CurrentDateTimeString()))
			.hasMatch())
	    << CurrentDateTimeString();
}
