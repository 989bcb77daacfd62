/*
 * Edits one widget of the general page at a time, applies, and checks that only the keys belonging
 * to it reach the config. PageKeys pairs each key with an edit and with the value expected
 * afterwards, and the sharded test walks that table with a freshly opened dialog for each key.
 * Further tests check that the preview takes over the saved values and that the capture warning
 * appears once. SetUp adds a second language and update branch, so that those combos have another
 * row to change to.
 */
#include "settings-fixture.hpp"

#include "preview/vyn-basic-preview.hpp"
#include "shell/update-branches.hpp"
#include "ui_VYNBasic.h"

#include <QDoubleSpinBox>

#include <functional>
#include <string>
#include <vector>

namespace {

struct GeneralSaveTest : SettingsTest {
	void SetUp() override
	{
		SettingsTest::SetUp();
		ASSERT_TRUE(TempRoot::writeFile(root.bundleResource("locale.ini"),
						"[en-US]\nName=English\n[de-DE]\nName=Deutsch\n"));
		AppUpdateBranches().ReplaceUpdateBranches(R"([
			{"name": "beta", "display_name": "Beta", "description": "b", "enabled": true, "visible": true, "macos": true}
		])");
	}

	void TearDown() override
	{
		// The branch list is shared by the whole run, so the added one must not reach later tests.
		AppUpdateBranches().ReplaceUpdateBranches("[]");
		SettingsTest::TearDown();
	}
};

// A key of the page and the user edit that should write it.
struct KeyRow {
	// Passed to Config, which gives the config that holds the key.
	bool global;
	const char *section;
	const char *key;
	std::function<void(Ui::VYNBasicSettings &)> edit;
	// Read from the form after Apply, so it describes the edited widget and needs no fixed
	// default.
	std::function<std::string(Ui::VYNBasicSettings &)> expected;
};

using U = Ui::VYNBasicSettings;

// The spelling in which the config returns a stored flag as text.
std::string Bool(bool value)
{
	return value ? "true" : "false";
}

// The box is a pointer to member because the table is built before a dialog exists, and each
// opened one has its own form. Flipping the box makes a change whatever its default is.
KeyRow Box(const char *section, const char *key, QCheckBox *U::*box, bool global = true)
{
	return {global, section, key, [box](U &ui) { (ui.*box)->setChecked(!(ui.*box)->isChecked()); },
		[box](U &ui) { return Bool((ui.*box)->isChecked()); }};
}

// Moves from row 0 to 1 and from any other row to 0, so the combo needs at least two rows. asInt
// is for data stored as a number.
KeyRow Other(const char *section, const char *key, QComboBox *U::*combo, bool asInt = false)
{
	return {true, section, key,
		[combo](U &ui) { (ui.*combo)->setCurrentIndex((ui.*combo)->currentIndex() == 0 ? 1 : 0); },
		[combo, asInt](U &ui) {
			const QVariant data = (ui.*combo)->currentData();
			return asInt ? std::to_string(data.toInt()) : data.toString().toStdString();
		}};
}

// A key without a row here is not checked, neither for being written nor for being left alone, so
// a new widget of the page needs one.
std::vector<KeyRow> PageKeys()
{
	return {
	    Other("General", "Language", &U::language),
	    Box("General", "EnableAutoUpdates", &U::enableAutoUpdates),
	    Other("General", "UpdateBranch", &U::updateChannelBox),
	    Box("General", "OpenStatsOnStartup", &U::openStatsOnStartup, false),
	    Box("BasicWindow", "SnappingEnabled", &U::snappingEnabled),
	    Box("BasicWindow", "ScreenSnapping", &U::screenSnapping),
	    Box("BasicWindow", "CenterSnapping", &U::centerSnapping),
	    Box("BasicWindow", "SourceSnapping", &U::sourceSnapping),
	    {true, "BasicWindow", "SnapDistance",
	     [](U &ui) { ui.snapDistance->setValue(ui.snapDistance->value() + 2); },
	     [](U &ui) { return QString::number(ui.snapDistance->value()).toStdString(); }},
	    Box("BasicWindow", "OverflowAlwaysVisible", &U::overflowAlwaysVisible),
	    Box("BasicWindow", "OverflowHidden", &U::overflowHide),
	    Box("BasicWindow", "OverflowSelectionHidden", &U::overflowSelectionHide),
	    Box("BasicWindow", "ShowSafeAreas", &U::previewSafeAreas),
	    Box("BasicWindow", "SpacingHelpersEnabled", &U::previewSpacingHelpers),
	    Box("BasicWindow", "TransitionOnDoubleClick", &U::doubleClickSwitch),
	    Box("General", "AutomaticCollectionSearch", &U::automaticSearch),
	    Box("BasicWindow", "HideProjectorCursor", &U::hideProjectorCursor),
	    Box("BasicWindow", "ProjectorAlwaysOnTop", &U::projectorAlwaysOnTop),
	    Box("BasicWindow", "RecordWhenStreaming", &U::recordWhenStreaming),
	    Box("BasicWindow", "KeepRecordingWhenStreamStops", &U::keepRecordStreamStops),
	    Box("BasicWindow", "ReplayBufferWhileStreaming", &U::replayWhileStreaming),
	    Box("BasicWindow", "KeepReplayBufferStreamStops", &U::keepReplayStreamStops),
	    Box("BasicWindow", "SysTrayEnabled", &U::systemTrayEnabled),
	    Box("BasicWindow", "SysTrayWhenStarted", &U::systemTrayWhenStarted),
	    Box("BasicWindow", "SysTrayMinimizeToTray", &U::systemTrayAlways),
	    Box("BasicWindow", "SaveProjectors", &U::saveProjectors),
	    Box("BasicWindow", "CloseExistingProjectors", &U::closeProjectors),
	    Box("BasicWindow", "StudioPortraitLayout", &U::studioPortraitLayout),
	    Box("BasicWindow", "StudioModeLabels", &U::prevProgLabelToggle),
	    Box("BasicWindow", "MultiviewMouseSwitch", &U::multiviewMouseSwitch),
	    Box("BasicWindow", "MultiviewDrawNames", &U::multiviewDrawNames),
	    Box("BasicWindow", "MultiviewDrawAreas", &U::multiviewDrawAreas),
	    Other("BasicWindow", "MultiviewLayout", &U::multiviewLayout, true),
	};
}

const char *const kWarnings[] = {"WarnBeforeStartingStream", "WarnBeforeStoppingStream", "WarnBeforeStoppingRecord"};
// These three are saved together: changing one box writes all of them.
const char *const kOverflow[] = {"OverflowAlwaysVisible", "OverflowHidden", "OverflowSelectionHidden"};

// Compares the text, not the pointers, as equal literals need not share an address.
bool IsOneOf(const char *key, const char *const (&keys)[3])
{
	for (const char *k : keys)
		if (std::string(k) == key)
			return true;
	return false;
}

} // namespace

// The keys in shards that ctest runs side by side, each opening the dialog once per key.
struct GeneralSaveKeys : GeneralSaveTest, ::testing::WithParamInterface<int> {};
// Shard 1 takes rows 1, 5, 9 and so on; the four shards together cover each row once, however long
// the table grows.
constexpr int KeyShards = 4;

TEST_P(GeneralSaveKeys, EachKeyIsWrittenOnlyWhenItsWidgetChangedButTheWarningsAlways)
{
	const std::vector<KeyRow> keys = PageKeys();
	for (size_t index = size_t(GetParam()); index < keys.size(); index += KeyShards) {
		const KeyRow &row = keys[index];
		SCOPED_TRACE(row.key);
		// Every key is cleared first, because an earlier round's values would look like keys
		// written by this save.
		for (const KeyRow &other : keys)
			config_remove_value(Config(other.global), other.section, other.key);
		for (const char *warning : kWarnings)
			config_remove_value(global, "BasicWindow", warning);
		Open();
		row.edit(Form());
		// An edit that does not mark the page as changed would make the rest of the round
		// meaningless.
		ASSERT_TRUE(dialog->generalModified);
		Apply();

		for (const KeyRow &other : keys) {
			config_t *config = Config(other.global);
			// After an edit of OverflowHidden, OverflowAlwaysVisible must be written too, but
			// ShowSafeAreas must not.
			const bool overflowGroup = IsOneOf(row.key, kOverflow) && IsOneOf(other.key, kOverflow);
			// Comparing addresses works because both references point into the same vector.
			const bool written = &other == &row || overflowGroup;
			EXPECT_EQ(config_has_user_value(config, other.section, other.key), written) << other.key;
			if (written) {
				const char *text = config_get_string(config, other.section, other.key);
				// A std::string must not be built from a null pointer, which a missing key could
				// give.
				std::string value = text ? text : "";
				// Doubles are stored with more digits than the box shows.
				if (std::string(other.key) == "SnapDistance")
					value = QString::number(config_get_double(config, other.section, other.key))
						    .toStdString();
				EXPECT_EQ(value, other.expected(Form())) << other.key;
			}
		}
		// The warning keys have no row in the table because they are written on each save, even
		// when untouched.
		for (const char *warning : kWarnings)
			EXPECT_TRUE(config_has_user_value(global, "BasicWindow", warning)) << warning;
		// Only a change of the update branch calls for a new update check.
		EXPECT_EQ(dialog->updateCheckPending, std::string(row.key) == "UpdateBranch");
	}
}

// Range leaves out its end, so the parameters are 0 to 3.
INSTANTIATE_TEST_SUITE_P(Shard, GeneralSaveKeys, ::testing::Range(0, KeyShards));

TEST_F(GeneralSaveTest, PreviewFollowsTheSavedDisplayKeys)
{
	Open();
	const bool safeAreas = main->SafeAreasShown();
	const bool spacing = main->SpacingHelpersShown();
	// Both boxes are set to the opposite of what the preview shows now, so a preview that ignores
	// the save fails whatever its defaults are.
	Form().previewSafeAreas->setChecked(!safeAreas);
	Form().previewSpacingHelpers->setChecked(!spacing);
	Form().overflowHide->setChecked(true);
	Form().overflowAlwaysVisible->setChecked(true);
	// One flag differs from the other two, so mixing it up with either of them would be noticed.
	Form().overflowSelectionHide->setChecked(false);
	Apply();

	EXPECT_EQ(main->SafeAreasShown(), !safeAreas);
	EXPECT_EQ(main->SpacingHelpersShown(), !spacing);
	EXPECT_TRUE(main->ui->preview->overflowHidden);
	EXPECT_TRUE(main->ui->preview->overflowAlwaysVisible);
	EXPECT_FALSE(main->ui->preview->overflowSelectionHidden);
}

TEST_F(GeneralSaveTest, CaptureWarningShowsOnceForAConfiguration)
{
	Open();
	struct Step {
		int state;
		bool loading;
		bool shows;
	};
	// Clearing the box, or a load setting it, says nothing; the first check does, once.
	const Step steps[] = {{0, false, false}, {2, true, false}, {2, false, true}, {2, false, false}};
	for (const Step &step : steps) {
		SCOPED_TRACE(testing::Message() << step.state << " " << step.loading);
		// Earlier messages stay in the list, so only the growth during this step counts.
		const qsizetype before = answerer.seen().size();
		if (step.shows)
			answerer.press(QMessageBox::Ok);
		// Set by hand to stand for a page load, and cleared again before the next step.
		dialog->pagesLoading = step.loading;
		dialog->HideVYNWindowWarning(step.state);
		dialog->pagesLoading = false;
		// Fatal, because back() below needs a message to exist.
		ASSERT_EQ(answerer.seen().size() - before, step.shows ? 1 : 0);
		if (step.shows) {
			EXPECT_EQ(answerer.seen().back().title.toStdString(),
				  "Hide the studio's windows from screen capture");
			EXPECT_FALSE(answerer.seen().back().text.startsWith("Basic."));
		}
	}

	// The mark is on disk at once, whatever the dialog ends with.
	ConfigHandle saved;
	// Read through a separate handle, as the dialog's own config would show the mark even if it
	// had not been written to the file.
	saved.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING);
	EXPECT_TRUE(config_get_bool(saved, "General", "WarnedAboutHideVYNFromCapture"));
}
