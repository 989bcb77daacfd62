/*
 * Drives the settings dialog through its real widgets and checks that an edit marks the right
 * page, that Apply stores only what was marked, and that Discard and failed saves leave the right
 * state behind. The fixture stores known values in the profile, a test calls Open to load them
 * into the pages, then edits widgets through the form or through Edit. Three things are watched
 * together: the page flags on the dialog, the "changed" property on the widget and the Apply
 * button. The pagesLoading flag decides whether an edit counts, so tests switch it to imitate a
 * loader. Values must be put in the profile before Open, because the pages show what was stored at
 * that moment.
 */
#include "settings-fixture.hpp"

#include "harness/log-capture.hpp"
#include "harness/read-only-folder.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Flag = bool VYNBasicSettings::*;

// Ties a widget to the page flag its edit must raise. The name is the Qt object name that
// findChild looks up, so renaming a widget in the form means renaming it here.
struct Hook {
	const char *name;
	// A pointer to a member, so that one loop can read whichever flag belongs to the hook, as in
	// (*dialog).*flag.
	Flag flag;
};

// The hooks by page, as a user's edit should mark them.
std::vector<Hook> AllHooks()
{
	std::vector<Hook> hooks;
	// Stores the bare pointers without copying the text. That holds because the names are string
	// literals, which live as long as the program; names built at run time would dangle.
	auto add = [&hooks](Flag flag, std::initializer_list<const char *> names) {
		for (const char *name : names)
			hooks.push_back({name, flag});
	};
	add(&VYNBasicSettings::generalModified, {"language",
						 "theme",
						 "updateChannelBox",
						 "multiviewLayout",
						 "enableAutoUpdates",
						 "openStatsOnStartup",
						 "warnBeforeStreamStart",
						 "warnBeforeStreamStop",
						 "warnBeforeRecordStop",
						 "hideProjectorCursor",
						 "projectorAlwaysOnTop",
						 "recordWhenStreaming",
						 "keepRecordStreamStops",
						 "replayWhileStreaming",
						 "keepReplayStreamStops",
						 "systemTrayEnabled",
						 "systemTrayWhenStarted",
						 "systemTrayAlways",
						 "saveProjectors",
						 "closeProjectors",
						 "snappingEnabled",
						 "screenSnapping",
						 "centerSnapping",
						 "sourceSnapping",
						 "overflowHide",
						 "overflowAlwaysVisible",
						 "overflowSelectionHide",
						 "previewSafeAreas",
						 "automaticSearch",
						 "previewSpacingHelpers",
						 "doubleClickSwitch",
						 "studioPortraitLayout",
						 "prevProgLabelToggle",
						 "multiviewMouseSwitch",
						 "multiviewDrawNames",
						 "multiviewDrawAreas",
						 "snapDistance"});
	// Editing service or customServer may raise the output flag besides this one; the test allows
	// for that in alsoMarks.
	add(&VYNBasicSettings::stream1Modified,
	    {"service", "server", "twitchAddonDropdown", "customServer", "key", "authUsername", "authPw",
	     "bandwidthTestEnable", "useAuth", "ignoreRecommended"});
	add(&VYNBasicSettings::outputsModified, {"outputMode",
						 "simpleOutRecFormat",
						 "simpleOutStrEncoder",
						 "simpleOutStrAEncoder",
						 "simpleOutputABitrate",
						 "simpleOutPreset",
						 "simpleOutRecQuality",
						 "simpleOutRecEncoder",
						 "simpleOutRecAEncoder",
						 "advOutEncoder",
						 "advOutAEncoder",
						 "advOutRecType",
						 "advOutRecFormat",
						 "advOutRecEncoder",
						 "advOutRecAEncoder",
						 "advOutSplitFileType",
						 "advOutFFType",
						 "advOutFFFormat",
						 "advOutFFVEncoder",
						 "advOutFFAEncoder",
						 "advOutTrack1Bitrate",
						 "advOutTrack2Bitrate",
						 "advOutTrack3Bitrate",
						 "advOutTrack4Bitrate",
						 "advOutTrack5Bitrate",
						 "advOutTrack6Bitrate",
						 "simpleOutputPath",
						 "simpleOutCustom",
						 "simpleOutMuxCustom",
						 "advOutRecPath",
						 "advOutMuxCustom",
						 "advOutFFRecPath",
						 "advOutFFURL",
						 "advOutFFMCfg",
						 "advOutFFVCfg",
						 "advOutFFACfg",
						 "advOutTrack1Name",
						 "advOutTrack2Name",
						 "advOutTrack3Name",
						 "advOutTrack4Name",
						 "advOutTrack5Name",
						 "advOutTrack6Name",
						 "simpleNoSpace",
						 "simpleOutAdvanced",
						 "simpleOutRecTrack1",
						 "simpleOutRecTrack2",
						 "simpleOutRecTrack3",
						 "simpleOutRecTrack4",
						 "simpleOutRecTrack5",
						 "simpleOutRecTrack6",
						 "simpleReplayBuf",
						 "advOutUseRescale",
						 "advOutTrack1",
						 "advOutTrack2",
						 "advOutTrack3",
						 "advOutTrack4",
						 "advOutTrack5",
						 "advOutTrack6",
						 "advOutNoSpace",
						 "advOutRecUseRescale",
						 "advOutSplitFile",
						 "advOutRecTrack1",
						 "advOutRecTrack2",
						 "advOutRecTrack3",
						 "advOutRecTrack4",
						 "advOutRecTrack5",
						 "advOutRecTrack6",
						 "flvTrack1",
						 "flvTrack2",
						 "flvTrack3",
						 "flvTrack4",
						 "flvTrack5",
						 "flvTrack6",
						 "advOutFFNoSpace",
						 "advOutFFUseRescale",
						 "advOutFFIgnoreCompat",
						 "advOutFFTrack1",
						 "advOutFFTrack2",
						 "advOutFFTrack3",
						 "advOutFFTrack4",
						 "advOutFFTrack5",
						 "advOutFFTrack6",
						 "advReplayBuf",
						 "simpleOutputVBitrate",
						 "simpleRBSecMax",
						 "simpleRBMegsMax",
						 "advOutSplitFileTime",
						 "advOutSplitFileSize",
						 "advOutFFVBitrate",
						 "advOutFFVGOPSize",
						 "advOutFFABitrate",
						 "advRBSecMax",
						 "advRBMegsMax",
						 "advOutRescale",
						 "advOutRecRescale",
						 "advOutFFRescale"});
	// The monitoring device is not listed here or under the advanced page. The test that needs it
	// adds it after switching monitoring on.
	add(&VYNBasicSettings::audioModified,
	    {"channelSetup", "sampleRate", "meterDecayRate", "peakMeterType", "desktopAudioDevice1",
	     "desktopAudioDevice2", "auxAudioDevice1", "auxAudioDevice2", "auxAudioDevice3", "auxAudioDevice4"});
	add(&VYNBasicSettings::videoModified, {"baseResolution", "outputResolution", "downscaleFilter", "fpsType",
					       "fpsCommon", "fpsInteger", "fpsNumerator", "fpsDenominator"});
	add(&VYNBasicSettings::a11yModified, {"colorsGroupBox", "colorPreset"});
	add(&VYNBasicSettings::advancedModified, {"browserHWAccel",
						  "colorFormat",
						  "colorSpace",
						  "colorRange",
						  "bindToIP",
						  "ipFamily",
						  "hotkeyFocusType",
						  "sdrWhiteLevel",
						  "hdrNominalPeakLevel",
						  "streamDelaySec",
						  "reconnectRetryDelay",
						  "reconnectMaxRetries",
						  "disableOSXVSync",
						  "resetOSXVSync",
						  "overwriteIfExists",
						  "streamDelayEnable",
						  "streamDelayPreserve",
						  "reconnectEnable",
						  "confirmOnExit",
						  "autoRemux",
						  "dynBitrate",
						  "filenameFormatting",
						  "simpleRBPrefix",
						  "simpleRBSuffix"});
	return hooks;
}

// Holds the hotkeys flag too, although no hook names it, so the test also proves that none of the
// listed edits marks the hotkeys page. A new page flag must be added here, or a stray mark on it
// would go unnoticed.
const Flag allFlags[] = {&VYNBasicSettings::generalModified, &VYNBasicSettings::stream1Modified,
			 &VYNBasicSettings::outputsModified, &VYNBasicSettings::audioModified,
			 &VYNBasicSettings::videoModified,   &VYNBasicSettings::hotkeysModified,
			 &VYNBasicSettings::a11yModified,    &VYNBasicSettings::advancedModified};

// Makes the edit a user would make, whatever kind of widget it is.
void Edit(QWidget *widget, int round)
{
	// The casts are tried in turn and the first match makes the edit. Each branch has to change
	// the value really, since Qt sends no change signal when a widget is set to what it already
	// holds.
	if (auto *combo = qobject_cast<QComboBox *>(widget)) {
		if (combo->isEditable()) {
			// Two texts take turns by round, so two edits in a row always differ. Both are
			// complete resolutions, because an incomplete one would not mark the video page.
			combo->setEditText(round % 2 ? "1280x720" : "1600x900");
			return;
		}
		// A list with fewer than two items has no other item to move to, so it is filled up first.
		// An empty one gets "item 0" and "item 1".
		while (combo->count() < 2)
			combo->addItem(QString("item %1").arg(combo->count()), combo->count());
		// Steps to the next item and wraps at the end: with three items, index 2 goes to 0. A
		// combo with no selection has index -1 and goes to 0.
		combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
	} else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
		// A group box that is not checkable reports unchecked and ignores setChecked, so this must
		// come before the flip.
		group->setCheckable(true);
		group->setChecked(!group->isChecked());
	} else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
		// Qt refuses to uncheck the checked button of an auto-exclusive group, and checking one
		// unchecks its sibling, which could mark a second widget. Lifting the exclusivity lets a
		// radio button flip on its own.
		button->setAutoExclusive(false);
		button->setChecked(!button->isChecked());
	} else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
		edit->setText(edit->text() + "x");
	} else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
		// At the maximum a further step would be clamped and change nothing, so the value drops to
		// the minimum instead.
		spin->setValue(spin->value() == spin->maximum() ? spin->minimum() : spin->value() + 1);
	} else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(widget)) {
		// Jumps between the two ends of the range, so the edit does not depend on the step size or
		// on rounding to the shown decimals.
		dspin->setValue(dspin->value() == dspin->maximum() ? dspin->minimum() : dspin->maximum());
	} else {
		// FAIL leaves this function only, not the calling test, which goes on to its own checks. A
		// widget kind without a branch above is therefore reported by class name.
		FAIL() << "no edit for " << widget->metaObject()->className();
	}
}

} // namespace

// Adds known video sizes and a recording path to the common settings fixture, and a way to return
// an open dialog to the unmarked state between edits.
struct ChangeTrackingTest : SettingsTest {
	void SetUp() override
	{
		// The base set-up runs first, as the lines below write into its profile. Tests compare
		// against these values later: a reload must bring back "1280x720" and "/stored/path".
		SettingsTest::SetUp();
		config_set_uint(profile, "Video", "BaseCX", 1920);
		config_set_uint(profile, "Video", "BaseCY", 1080);
		config_set_uint(profile, "Video", "OutputCX", 1280);
		config_set_uint(profile, "Video", "OutputCY", 720);
		config_set_string(profile, "SimpleOutput", "FilePath", "/stored/path");
	}

	// Clears the flags and the marks, also those an edit's own page behaviour set on other
	// widgets (a new service refills the server list and the stream encoders).
	void Unmark()
	{
		dialog->ClearPageFlags();
		// Only widgets that already carry the property are reset. Giving it to the others would
		// make an unhooked widget look like a hooked one.
		for (QWidget *widget : dialog->findChildren<QWidget *>())
			if (widget->property("changed").isValid())
				widget->setProperty("changed", false);
		// The next hook is first edited while loading and must find Apply disabled, so the button
		// may not stay enabled from the edit before.
		Form().buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
	}
};

// Edits each hooked widget twice, first as if a page were loading and then as a user would. The
// first edit must leave no trace; the second must raise the flag of its page, mark the widget and
// enable Apply.
TEST_F(ChangeTrackingTest, EveryHookMarksItsPageOnlyOutsideLoading)
{
	// The list carries no count; the null at the end closes it.
	const char *const devices[] = {"Speakers", "speakers-id", nullptr};
	standin_set_monitoring(true, devices);
	std::vector<Hook> hooks = AllHooks();
	hooks.push_back({"monitoringDevice", &VYNBasicSettings::advancedModified});
	// AllHooks gives 37 general, 10 stream, 96 output, 10 audio, 8 video, 2 accessibility and 24
	// advanced names, 187 in all; the monitoring device makes 188. Adding or dropping a hook means
	// changing this number.
	EXPECT_EQ(hooks.size(), 194u - 6u); // the six platform-only widgets are gone

	Open();
	// A pass before the first edit, so that a missing widget or one marked by loading itself shows
	// up apart from the effects of later edits.
	for (const Hook &hook : hooks) {
		auto *widget = dialog->findChild<QWidget *>(hook.name);
		ASSERT_NE(widget, nullptr) << hook.name;
		// Compares with a QVariant holding false rather than using toBool: a widget that never got
		// the property has an invalid QVariant, which toBool would also turn into false.
		EXPECT_EQ(widget->property("changed"), QVariant(false)) << hook.name;
	}
	// The stream encoders follow the service, so a new service or server may mark the output page;
	// a new base size refills the output page's rescale lists.
	auto alsoMarks = [](const Hook &hook, Flag flag) {
		// A std::string, so that == compares the characters and not the addresses of two literals.
		const std::string name = hook.name;
		return flag == &VYNBasicSettings::outputsModified &&
		       (name == "service" || name == "customServer" || name == "baseResolution");
	};
	// Goes up twice per hook, so the loading edit gets an even number and the user's edit an odd
	// one: editable combos take "1600x900" first and "1280x720" second.
	int round = 0;
	for (const Hook &hook : hooks) {
		SCOPED_TRACE(hook.name);
		auto *widget = dialog->findChild<QWidget *>(hook.name);
		ASSERT_NE(widget, nullptr);
		EXPECT_EQ(widget->property("changed"), QVariant(false));

		// With this set, the edit changes the widget's value but may not raise a flag, mark the
		// widget or enable Apply.
		dialog->pagesLoading = true;
		Edit(widget, round++);
		for (Flag flag : allFlags)
			EXPECT_FALSE((*dialog).*flag);
		EXPECT_FALSE(widget->property("changed").toBool());
		EXPECT_FALSE(ApplyEnabled());

		dialog->pagesLoading = false;
		Edit(widget, round++);
		for (Flag flag : allFlags) {
			// For these pairs the output flag may be either way, so it is left unchecked. The
			// hook's own page flag is still compared.
			if (!alsoMarks(hook, flag)) {
				// An equality, so it demands both that the right flag is raised and that the
				// others stay down.
				EXPECT_EQ((*dialog).*flag, flag == hook.flag);
			}
		}
		EXPECT_TRUE(widget->property("changed").toBool());
		EXPECT_TRUE(ApplyEnabled());
		// Has to be the last step, since the next hook starts by expecting an unmarked widget and
		// lowered flags.
		Unmark();
	}
}

// Calls the store routines with widgets of its own, each once unmarked and once marked. Unmarked
// must leave the key without a user value; marked must store the widget's text, data or state.
TEST_F(ChangeTrackingTest, StoreRoutinesWriteOnlyMarkedWidgets)
{
	Open();
	QComboBox combo;
	combo.addItem("First", "first-data");
	combo.addItem("Second", "second-data");
	// The second item, so that the stored value cannot be mistaken for a fallback to the first.
	combo.setCurrentIndex(1);
	// Has no current item, so there is no data to store; the table expects an empty string for it.
	QComboBox emptyCombo;
	QCheckBox check;
	check.setChecked(true);
	QLineEdit edit("typed text");

	struct Case {
		const char *what;
		QWidget *widget;
		// Hides which routine and which widget are used, so that the loop only supplies the key.
		std::function<void(const char *key)> store;
		const char *expected; // null: nothing written
	};
	VYNBasicSettings &d = *dialog;
	const std::vector<Case> cases = {
	    {"combo text", &combo, [&](const char *k) { d.StoreComboText(&combo, "Test", k); }, "Second"},
	    {"combo data", &combo, [&](const char *k) { d.StoreComboData(&combo, "Test", k); }, "second-data"},
	    {"combo data without item", &emptyCombo, [&](const char *k) { d.StoreComboData(&emptyCombo, "Test", k); },
	     ""},
	    {"check", &check, [&](const char *k) { d.StoreCheckState(&check, "Test", k); }, "true"},
	    {"check inverted", &check, [&](const char *k) { d.StoreCheckState(&check, "Test", k, true); }, "false"},
	    {"edit text", &edit, [&](const char *k) { d.StoreEditText(&edit, "Test", k); }, "typed text"},
	};
	int n = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (bool marked : {false, true}) {
			// A new key for each try keeps an earlier write from hiding a missing one. "combo
			// text" uses Key0 unmarked and Key1 marked, and the six cases end at Key11.
			const std::string key = "Key" + std::to_string(n++);
			// The routines read this property to decide whether to write, so the test sets it
			// directly instead of making an edit.
			c.widget->setProperty("changed", marked);
			c.store(key.c_str());
			if (!marked)
				EXPECT_FALSE(config_has_user_value(profile, "Test", key.c_str()));
			else
				EXPECT_STREQ(config_get_string(profile, "Test", key.c_str()), c.expected);
		}
	}
}

// Checks when the restart notices come and go. For the audio settings the notice compares with
// what was loaded; for the browser box it stays once shown.
TEST_F(ChangeTrackingTest, RestartNoticesFollowTheLoadedValues)
{
	Open();
	dialog->show();
	QComboBox *rate = Form().sampleRate;
	const int loaded = rate->currentIndex();
	// Switches between the first two rates: 0 becomes 1 and 1 becomes 0. This relies on the loaded
	// index being one of these.
	rate->setCurrentIndex(1 - loaded);
	EXPECT_FALSE(Form().audioMsg->text().isEmpty());
	EXPECT_TRUE(dialog->audioModified);
	rate->setCurrentIndex(loaded);
	EXPECT_TRUE(Form().audioMsg->text().isEmpty());

	// The low-latency box is not hooked but takes the same path when clicked (once confirmed).
	answerer.press(QMessageBox::Yes);
	Form().lowLatencyBuffering->click();
	EXPECT_FALSE(Form().audioMsg->text().isEmpty());
	// The second click brings the box back to its loaded state, so the notice has to vanish again.
	Form().lowLatencyBuffering->click();
	EXPECT_TRUE(Form().audioMsg->text().isEmpty());

	QCheckBox *accel = Form().browserHWAccel;
	// Two toggles end at the loaded state, yet the notice and the page mark are expected to
	// remain.
	accel->toggle();
	accel->toggle();
	EXPECT_EQ(Form().advancedMsg->text(), "The program must be restarted for these settings to take effect.");
	EXPECT_TRUE(dialog->advancedModified);
}

// Typing a size passes through incomplete texts such as "1920x". Those must show the error and
// leave the page unmarked; the first complete size clears the error and marks it.
TEST_F(ChangeTrackingTest, IncompleteResolutionNeitherMarksNorEnablesApply)
{
	Open();
	Form().baseResolution->setEditText("1920x");
	EXPECT_EQ(Form().videoMsg->text(), "Invalid resolution. Enter it as width x height, such as 1920x1080.");
	EXPECT_FALSE(dialog->videoModified);
	EXPECT_FALSE(ApplyEnabled());
	EXPECT_FALSE(Form().baseResolution->property("changed").toBool());

	// Differs from the stored 1920x1080, so it counts as a real change.
	Form().baseResolution->setEditText("1920x1200");
	EXPECT_TRUE(Form().videoMsg->text().isEmpty());
	EXPECT_TRUE(dialog->videoModified);
	EXPECT_TRUE(ApplyEnabled());
}

// Covers the accepted forms and both limits, 32 and 16384, which are themselves allowed.
TEST_F(ChangeTrackingTest, ParseResolutionTextTakesWidthByHeightWithinLimits)
{
	struct Case {
		const char *text;
		bool ok;
		// For a refused text, -1 means the outputs are not checked, while 0 means the parser must
		// have set both to zero. "31x100" is well formed but too small, so it expects 0 and 0.
		int cx, cy;
	};
	const Case cases[] = {
	    {"1920x1080", true, 1920, 1080},
	    {" 1920 X 1080 ", true, 1920, 1080},
	    {"1920x", false, -1, -1},
	    {"x1080", false, -1, -1},
	    {"1920x1080x2", false, -1, -1},
	    {"1920*1080", false, -1, -1},
	    {"19.2x10", false, -1, -1},
	    {"31x100", false, 0, 0},
	    {"100x16385", false, 0, 0},
	    {"32x32", true, 32, 32},
	    {"16384x16384", true, 16384, 16384},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// Starting from -1 makes a zero written by the parser distinguishable from a value it
		// never touched.
		int cx = -1, cy = -1;
		EXPECT_EQ(ParseResolutionText(c.text, cx, cy), c.ok);
		if (c.ok || c.cx == 0) {
			EXPECT_EQ(cx, c.cx);
			EXPECT_EQ(cy, c.cy);
		}
	}
}

// ReloadPages(true) must restore just the pages whose flag is raised, and ReloadPages(false) all
// of them. A silent edit on the output page tells the two apart.
TEST_F(ChangeTrackingTest, DiscardReloadsOnlyTheChangedPages)
{
	Open();
	// The output size, as a new base size would also mark the output page.
	Form().outputResolution->setEditText("1600x900");
	ASSERT_TRUE(dialog->videoModified);
	Form().openStatsOnStartup->setChecked(true);
	ASSERT_TRUE(dialog->generalModified);
	// An edit that marked nothing, as a loader's own would.
	dialog->pagesLoading = true;
	// Changed while loading, so the output flag stays down and the first reload has to pass this
	// page over.
	Form().simpleOutputPath->setText("/unflagged");
	dialog->pagesLoading = false;

	dialog->ReloadPages(true);
	EXPECT_EQ(Form().outputResolution->currentText(), "1280x720");
	EXPECT_FALSE(Form().openStatsOnStartup->isChecked());
	EXPECT_EQ(Form().simpleOutputPath->text(), "/unflagged");
	// If the reload left this set, later edits by the user would no longer mark anything.
	EXPECT_FALSE(dialog->pagesLoading);

	dialog->ReloadPages(false);
	EXPECT_EQ(Form().simpleOutputPath->text(), "/stored/path");
}

// Follows one Apply from two edited pages to the profile, the log and the restart request, then
// shows that a second Apply with no edits logs nothing.
TEST_F(ChangeTrackingTest, ApplySavesMarkedPagesLogsThemAndAsksForRestart)
{
	Open();
	// Created after Open, so it does not collect what opening the dialog logs.
	LogCapture log;
	Form().sampleRate->setCurrentIndex(1);
	Form().simpleOutputPath->setText("/new/path");
	ASSERT_TRUE(ApplyEnabled());

	Apply();
	EXPECT_FALSE(ApplyEnabled());
	EXPECT_FALSE(dialog->AnyPageModified());
	// Index 1 of the rate list stands for 48000.
	EXPECT_EQ(config_get_uint(profile, "Audio", "SampleRate"), 48000u);
	EXPECT_STREQ(config_get_string(profile, "SimpleOutput", "FilePath"), "/new/path");
	// Untouched widgets of a saved page are not written.
	EXPECT_FALSE(config_has_user_value(profile, "Audio", "ChannelSetup"));
	// The output page was saved, but this box was not edited, so its key must stay without a user
	// value.
	EXPECT_FALSE(config_has_user_value(profile, "SimpleOutput", "VBitrate"));
	// The pages are named in a fixed order, not in the order of editing: the audio page was
	// changed first.
	EXPECT_TRUE(log.contains("Settings changed (outputs, audio)"));
	EXPECT_TRUE(log.contains(std::string(48, '-')));
	EXPECT_TRUE(Launch().restartRequested);

	// Nothing changed: nothing logged.
	LogCapture again;
	// Needs the fresh capture, because the first one still holds the earlier message.
	Apply();
	EXPECT_FALSE(again.contains("Settings changed"));
}

// A failed save must name the files and the system's reason in one message box, log each file by
// itself and leave the change ready for another try.
TEST_F(ChangeTrackingTest, ApplyIntoAReadOnlyFolderKeepsTheChangesAndSaysWhy)
{
	Open();
	Form().simpleOutputPath->setText("/new/path");
	// Built from the same error code the system gives for a refused write, so the expected text
	// follows the platform's wording.
	const std::string cause = strerror(EACCES);
	LogCapture log;
	{
		// The folder is locked only inside this block, and the lock ends before the checks.
		ReadOnlyFolder locked(root.userPath());
		ASSERT_TRUE(locked.held());
		// Queued before Apply, because the message box appears and waits inside that call.
		answerer.press(QMessageBox::Ok);
		Apply();
	}
	// An ASSERT, since the lines below read element 0, which does not exist if nothing was shown.
	ASSERT_EQ(answerer.seen().size(), 1u);
	EXPECT_EQ(answerer.seen()[0].title, LocaleText("Basic.Settings.SaveFailed.Title"));
	EXPECT_TRUE(answerer.seen()[0].text.contains("basic.ini, global.ini")) << answerer.seen()[0].text.toStdString();
	EXPECT_TRUE(answerer.seen()[0].text.endsWith(QString::fromStdString(cause)));
	EXPECT_TRUE(log.contains("Could not save basic.ini: " + cause, LOG_WARNING));
	EXPECT_TRUE(log.contains("Could not save global.ini: " + cause, LOG_WARNING));
	// The dialog still holds the change, so Apply can be pressed again.
	EXPECT_TRUE(ApplyEnabled());
}
