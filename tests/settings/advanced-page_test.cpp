/*
 * Checks that the advanced page loads its stored values, writes back just what the user changed,
 * and carries side effects such as the monitoring switch and the vertical sync call. A table of
 * rows ties each config key to a way of reading its widget and a way of editing it, and one test
 * runs through the table twice. The standin_ controls set the devices, addresses and video state
 * and record platform calls. They must be set before Open, which loads the page; Apply then saves,
 * and the config, the log and the recorded calls are compared.
 */
#include "settings-fixture.hpp"

#include "harness/log-capture.hpp"
#include "shell/locale-text.hpp"

#include <standin/platform-control.h>
#include <util/bmem.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

#include <functional>
#include <string>

namespace {

struct AdvancedPageTest : SettingsTest {
	// The standin_ state is global and would leak into a later test in the same process, so it is
	// put back before the base class tears down.
	void TearDown() override
	{
		standin_set_video_active(false);
		standin_set_bind_ips(nullptr);
		standin_platform_reset();
		SettingsTest::TearDown();
	}

	// A null value becomes "(none)", because a std::string must not be built from null; a missing
	// key then shows up as a plain mismatch.
	std::string Stored(config_t *config, const char *section, const char *key)
	{
		const char *value = config_get_string(config, section, key);
		return value ? value : "(none)";
	}

	// Copies the recorded calls and releases the buffer, which the caller owns. No record at all
	// reads as an empty text.
	static std::string PlatformCalls()
	{
		char *calls = standin_platform_calls();
		std::string text = calls ? calls : "";
		bfree(calls);
		return text;
	}
};

// One stored value of the page: how to see it in the form and how to change it as a user would.
struct KeyRow {
	bool global;
	const char *section;
	const char *key;
	const char *stored;                                   // written before the page loads
	std::function<QString(Ui::VYNBasicSettings &)> shown; // the form's value, as stored text
	std::function<void(Ui::VYNBasicSettings &)> edit;     // a user edit
	const char *edited;                                   // what the save then writes
};

QString Bool(bool value)
{
	return value ? "true" : "false";
}

// The box is given as a pointer to member because the form does not exist yet when the table is
// built. It is stored ticked, so one click must save "false".
KeyRow Check(bool global, const char *section, const char *key, QCheckBox *Ui::VYNBasicSettings::*box)
{
	return {global,
		section,
		key,
		"true",
		[box](Ui::VYNBasicSettings &ui) { return Bool((ui.*box)->isChecked()); },
		[box](Ui::VYNBasicSettings &ui) { (ui.*box)->click(); },
		"false"};
}

// The new value is given twice, as the number for the spin box and as the text expected in the
// config.
KeyRow Spin(const char *section, const char *key, QSpinBox *Ui::VYNBasicSettings::*box, const char *stored, int edited,
	    const char *editedText)
{
	return {false,
		section,
		key,
		stored,
		[box](Ui::VYNBasicSettings &ui) { return QString::number((ui.*box)->value()); },
		[box, edited](Ui::VYNBasicSettings &ui) { (ui.*box)->setValue(edited); },
		editedText};
}

// The text is typed key by key because setText does not emit textEdited, so it would not pass for
// a user's edit.
KeyRow Edit(const char *section, const char *key, QLineEdit *Ui::VYNBasicSettings::*edit, const char *stored,
	    const char *edited)
{
	return {false,
		section,
		key,
		stored,
		[edit](Ui::VYNBasicSettings &ui) { return (ui.*edit)->text(); },
		[edit, edited](Ui::VYNBasicSettings &ui) {
			(ui.*edit)->clear();
			QTest::keyClicks(ui.*edit, edited);
		},
		edited};
}

// Both values are item data, not the visible text, so the rows do not depend on the language.
KeyRow Data(bool global, const char *section, const char *key, QComboBox *Ui::VYNBasicSettings::*combo,
	    const char *stored, const char *edited)
{
	return {
	    global,
	    section,
	    key,
	    stored,
	    [combo](Ui::VYNBasicSettings &ui) { return (ui.*combo)->currentData().toString(); },
	    [combo, edited](Ui::VYNBasicSettings &ui) { (ui.*combo)->setCurrentIndex((ui.*combo)->findData(edited)); },
	    edited};
}

std::vector<KeyRow> PageKeys()
{
	using U = Ui::VYNBasicSettings;
	// In each row the edited value differs from the stored one; otherwise a save that wrote
	// nothing could not be told from a correct one.
	return {
	    Data(false, "Video", "ColorFormat", &U::colorFormat, "I444", "P010"),
	    Data(false, "Video", "ColorSpace", &U::colorSpace, "601", "2100HLG"),
	    Data(false, "Video", "ColorRange", &U::colorRange, "Full", "Partial"),
	    Spin("Video", "SdrWhiteLevel", &U::sdrWhiteLevel, "250", 400, "400"),
	    Spin("Video", "HdrNominalPeakLevel", &U::hdrNominalPeakLevel, "800", 1200, "1200"),
	    Check(true, "Video", "DisableOSXVSync", &U::disableOSXVSync),
	    Check(true, "Video", "ResetOSXVSyncOnExit", &U::resetOSXVSync),
	    Check(true, "General", "ConfirmOnExit", &U::confirmOnExit),
	    Edit("Output", "FilenameFormatting", &U::filenameFormatting, "%CCYY-%MM", "%hh-%mm"),
	    Check(false, "Output", "OverwriteIfExists", &U::overwriteIfExists),
	    Edit("SimpleOutput", "RecRBPrefix", &U::simpleRBPrefix, "Before", "Pre"),
	    Edit("SimpleOutput", "RecRBSuffix", &U::simpleRBSuffix, "After", "Post"),
	    Check(false, "Output", "DelayEnable", &U::streamDelayEnable),
	    Spin("Output", "DelaySec", &U::streamDelaySec, "30", 45, "45"),
	    Check(false, "Output", "DelayPreserve", &U::streamDelayPreserve),
	    Check(false, "Output", "Reconnect", &U::reconnectEnable),
	    Spin("Output", "RetryDelay", &U::reconnectRetryDelay, "5", 9, "9"),
	    Spin("Output", "MaxRetries", &U::reconnectMaxRetries, "12", 20, "20"),
	    Data(false, "Output", "BindIP", &U::bindToIP, "10.0.0.2", "default"),
	    Data(false, "Output", "IPFamily", &U::ipFamily, "IPv6", "IPv4"),
	    Check(false, "Video", "AutoRemux", &U::autoRemux),
	    Check(false, "Output", "DynamicBitrate", &U::dynBitrate),
	    Data(true, "General", "HotkeyFocusType", &U::hotkeyFocusType, "DisableHotkeysInFocus",
		 "NeverDisableHotkeys"),
	    Data(false, "Audio", "MonitoringDeviceId", &U::monitoringDevice, "hs", "spk"),
	};
}

const char *const kDevices[] = {"Speakers", "spk", "Headset", "hs", nullptr};
const char *const kBindIps[] = {"Office", "10.0.0.2", nullptr};

} // namespace

TEST_F(AdvancedPageTest, PageLoadsEveryKeyAndWritesOnlyTheEditedOnes)
{
	standin_set_monitoring(true, kDevices);
	standin_set_bind_ips(kBindIps);
	const std::vector<KeyRow> keys = PageKeys();
	for (const KeyRow &row : keys)
		config_set_string(Config(row.global), row.section, row.key, row.stored);
	config_set_string(profile, "Audio", "MonitoringDeviceName", "Headset");
	config_set_bool(profile, "AdvOut", "RecRB", true);
	config_set_int(profile, "AdvOut", "RecRBTime", 33);
	config_set_int(profile, "AdvOut", "RecRBSize", 777);

	Open();
	for (const KeyRow &row : keys)
		EXPECT_EQ(row.shown(Form()).toStdString(), row.stored) << row.key;
	EXPECT_TRUE(Form().advReplayBuf->isChecked());
	EXPECT_EQ(Form().advRBSecMax->value(), 33);
	EXPECT_EQ(Form().advRBMegsMax->value(), 777);
	// Filling the widgets must not count as an edit, or the page would be saved without a change
	// by the user.
	EXPECT_FALSE(dialog->advancedModified);

	// One user edit at a time: that key alone changes (the monitoring name goes with its id).
	for (const KeyRow &row : keys) {
		SCOPED_TRACE(row.key);
		// The previous round saved its edit, so the stored values are all written again before the
		// dialog is reopened.
		for (const KeyRow &other : keys)
			config_set_string(Config(other.global), other.section, other.key, other.stored);
		config_set_string(profile, "Audio", "MonitoringDeviceName", "Headset");
		Open();
		row.edit(Form());
		ASSERT_TRUE(dialog->advancedModified);
		Apply();
		// Comparing addresses picks out the edited row; the other rows must still hold their
		// stored text exactly.
		for (const KeyRow &other : keys)
			EXPECT_EQ(Stored(Config(other.global), other.section, other.key),
				  &other == &row ? row.edited : other.stored)
			    << other.key;
		// The name has no row of its own: it becomes "Speakers" when the id changes to "spk" and
		// stays "Headset" in the other rounds.
		EXPECT_EQ(Stored(profile, "Audio", "MonitoringDeviceName"),
			  std::string(row.key) == "MonitoringDeviceId" ? "Speakers" : "Headset");
	}
}

TEST_F(AdvancedPageTest, BrowserAccelerationIsWrittenOnEverySave)
{
	config_set_bool(profile, "Output", "DynamicBitrate", false);
	Open();
	// Without a user value beforehand, the check after the save proves that this save wrote the
	// key, though a different box was clicked.
	ASSERT_FALSE(config_has_user_value(global, "General", "BrowserHWAccel"));
	Form().dynBitrate->click();
	Apply();
	EXPECT_TRUE(config_has_user_value(global, "General", "BrowserHWAccel"));
	EXPECT_EQ(config_get_bool(global, "General", "BrowserHWAccel"), Form().browserHWAccel->isChecked());
	EXPECT_TRUE(Form().advancedMsg->text().isEmpty()) << "the restart notice is for a changed box only";
}

TEST_F(AdvancedPageTest, ColourFormatWarningFollowsSpaceAndFormat)
{
	// With an SDR space, NV12 is fine, the P formats and I010 get the precise-SDR warning, and
	// I444 and RGB the general one. With a 2100 space, P010 and P216 are fine, I010 gets the
	// general warning, and the 8-bit NV12 and I444 get the 2100 warning.
	struct Case {
		const char *space;
		const char *format;
		const char *warning; // null: none
	};
	const Case cases[] = {
	    {"709", "NV12", nullptr},
	    {"709", "I444", "Basic.Settings.Advanced.FormatWarning"},
	    {"sRGB", "RGB", "Basic.Settings.Advanced.FormatWarning"},
	    {"601", "P010", "Basic.Settings.Advanced.FormatWarningPreciseSdr"},
	    {"709", "I010", "Basic.Settings.Advanced.FormatWarningPreciseSdr"},
	    {"709", "P416", "Basic.Settings.Advanced.FormatWarningPreciseSdr"},
	    {"2100PQ", "P010", nullptr},
	    {"2100HLG", "P216", nullptr},
	    {"2100PQ", "I010", "Basic.Settings.Advanced.FormatWarning"},
	    {"2100PQ", "NV12", "Basic.Settings.Advanced.FormatWarning2100"},
	    {"2100HLG", "I444", "Basic.Settings.Advanced.FormatWarning2100"},
	};
	// The page's load shows the warning of what is stored; user edits keep it current.
	config_set_string(profile, "Video", "ColorSpace", "2100PQ");
	config_set_string(profile, "Video", "ColorFormat", "NV12");
	Open();
	EXPECT_EQ(Form().advancedMsg2->text(), LocaleText("Basic.Settings.Advanced.FormatWarning2100"));
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.space) + " " + c.format);
		// Space and format change one after the other, so a passing pair may show its own warning
		// in between; the text is read once both are set.
		Form().colorSpace->setCurrentIndex(Form().colorSpace->findData(c.space));
		Form().colorFormat->setCurrentIndex(Form().colorFormat->findData(c.format));
		EXPECT_EQ(Form().advancedMsg2->text(), c.warning ? LocaleText(c.warning) : QString());
		EXPECT_FALSE(Form().advancedMsg2->text().startsWith("Basic."));
	}
}

TEST_F(AdvancedPageTest, ColonsLeaveTheFileNameFormatOnlyWhenTheUserPutsThemThere)
{
	config_set_string(profile, "Output", "FilenameFormatting", "%CCYY:%MM");
	Open();
	QLineEdit *format = Form().filenameFormatting;
	// A colon that came from the profile is shown unchanged; removing it on load would alter a
	// value the user had not touched.
	EXPECT_EQ(format->text(), "%CCYY:%MM");

	format->clear();
	QTest::keyClicks(format, "%CCYY:%MM");
	EXPECT_EQ(format->text(), "%CCYY%MM");

	// Typing in the middle goes on where the user typed.
	format->setCursorPosition(5);
	// Position 5 is right after %CCYY. The colon is dropped with the cursor still at 5, and the
	// dash then goes in there and moves it to 6.
	QTest::keyClicks(format, ":-");
	EXPECT_EQ(format->text(), "%CCYY-%MM");
	EXPECT_EQ(format->cursorPosition(), 6);

	// Pasting delivers the colons in one edit, so they must all be removed at once, not just one
	// per key press.
	QApplication::clipboard()->setText("%hh:%mm:%ss");
	format->selectAll();
	format->paste();
	EXPECT_EQ(format->text(), "%hh%mm%ss");

	Apply();
	EXPECT_EQ(Stored(profile, "Output", "FilenameFormatting"), "%hh%mm%ss");
}

TEST_F(AdvancedPageTest, UnlistedValuesShowAsDisabledFirstItemsAndStayWhenUntouched)
{
	standin_set_monitoring(true, kDevices);
	// Neither this address nor the device id below is offered by the lists, so the page has to add
	// items for them.
	config_set_string(profile, "Output", "BindIP", "192.168.7.7");
	config_set_string(profile, "Audio", "MonitoringDeviceName", "Old headset");
	config_set_string(profile, "Audio", "MonitoringDeviceId", "old-hs");
	config_set_bool(profile, "Output", "DynamicBitrate", false);
	// Capturing starts before the dialog opens, so a device switch logged during loading would be
	// caught as well.
	LogCapture log;
	Open();

	struct Case {
		QComboBox *combo;
		const char *text;
		const char *data;
	};
	const Case cases[] = {{Form().bindToIP, "192.168.7.7", "192.168.7.7"},
			      {Form().monitoringDevice, "Old headset", "old-hs"}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.data);
		ASSERT_NE(c.combo, nullptr);
		EXPECT_EQ(c.combo->currentIndex(), 0);
		EXPECT_EQ(c.combo->currentText(), c.text);
		EXPECT_EQ(c.combo->currentData().toString(), c.data);
		auto *model = qobject_cast<QStandardItemModel *>(c.combo->model());
		ASSERT_NE(model, nullptr);
		// No flags means the item can be shown as the current one but not chosen again from the
		// list.
		EXPECT_EQ(model->item(0)->flags(), Qt::NoItemFlags);
		EXPECT_EQ(c.combo->findData(c.data), 0) << "listed once";
	}

	// An unrelated edit makes Apply save the page, which must then leave both unlisted values and
	// the device's name alone.
	Form().dynBitrate->click();
	Apply();
	EXPECT_EQ(Stored(profile, "Output", "BindIP"), "192.168.7.7");
	EXPECT_EQ(Stored(profile, "Audio", "MonitoringDeviceId"), "old-hs");
	EXPECT_EQ(Stored(profile, "Audio", "MonitoringDeviceName"), "Old headset");
	EXPECT_FALSE(log.contains("Audio monitoring device:"));

	// Loading the page again does not list the stored value twice.
	Form().dynBitrate->click();
	// Answering No discards the click and loads the page again over the same widgets, where the
	// item added earlier could be repeated.
	answerer.press(QMessageBox::No);
	EXPECT_TRUE(dialog->AskToApplyChanges());
	EXPECT_EQ(Form().bindToIP->currentIndex(), 0);
	int copies = 0;
	for (int i = 0; i < Form().bindToIP->count(); i++)
		copies += Form().bindToIP->itemData(i) == "192.168.7.7";
	EXPECT_EQ(copies, 1);
}

TEST_F(AdvancedPageTest, MonitoringDeviceSwitchesAndLogsOnlyWhenItsIdChanged)
{
	standin_set_monitoring(true, kDevices);
	struct Case {
		const char *name;
		// The choices are made in order. "hs" then "spk" ends on the stored device, so the
		// comparison must be with the stored id, not with whether the list was touched.
		std::vector<const char *> picks; // ids the user chooses in turn
		bool switched;
	};
	const Case cases[] = {
	    {"untouched", {}, false},
	    {"away and back", {"hs", "spk"}, false},
	    {"other device", {"hs"}, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		config_set_string(profile, "Audio", "MonitoringDeviceName", "Speakers");
		config_set_string(profile, "Audio", "MonitoringDeviceId", "spk");
		config_set_bool(profile, "Output", "DynamicBitrate", false);
		LogCapture log;
		Open();
		for (const char *id : c.picks)
			Form().monitoringDevice->setCurrentIndex(Form().monitoringDevice->findData(id));
		// The click marks the page as changed, so the save also runs in the case where no device
		// was picked.
		Form().dynBitrate->click();
		Apply();

		const char *name = nullptr, *id = nullptr;
		// The return value tells whether a device was set at all; the two pointers are read only
		// when one was.
		EXPECT_EQ(standin_last_monitoring_device(&name, &id), c.switched);
		EXPECT_EQ(log.count("Audio monitoring device:"), c.switched ? 1u : 0u);
		if (c.switched) {
			EXPECT_STREQ(name, "Headset");
			EXPECT_STREQ(id, "hs");
			EXPECT_TRUE(log.contains("Audio monitoring device:\n\tname: Headset\n\tid: hs", LOG_INFO));
		}
	}
}

TEST_F(AdvancedPageTest, VerticalSyncBoxesEnableEachOtherAndReachTheWindowServer)
{
	for (bool disabled : {false, true}) {
		SCOPED_TRACE(disabled);
		config_set_bool(global, "Video", "DisableOSXVSync", disabled);
		Open();
		// Resetting vertical sync on exit makes sense only while it is switched off, so the second
		// box is enabled only with the first one ticked.
		EXPECT_EQ(Form().resetOSXVSync->isEnabled(), disabled);

		// Calls made while the dialog was loading are cleared, which leaves those caused by the
		// click and the save.
		standin_platform_reset();
		Form().disableOSXVSync->click();
		EXPECT_EQ(Form().resetOSXVSync->isEnabled(), !disabled);
		Apply();
		EXPECT_EQ(config_get_bool(global, "Video", "DisableOSXVSync"), !disabled);
		// Vertical sync goes on when the box is cleared.
		EXPECT_EQ(PlatformCalls(), disabled ? "vsync 1\n" : "vsync 0\n");
	}

	// A save without touching the box leaves the window server alone.
	Open();
	standin_platform_reset();
	Form().dynBitrate->click();
	Apply();
	EXPECT_EQ(PlatformCalls(), "");
}

TEST_F(AdvancedPageTest, VideoSettingsAreLockedWhileVideoIsActive)
{
	// Both states are run so that the unlocked case also proves the tooltip is empty when there is
	// nothing to explain.
	for (bool active : {true, false}) {
		SCOPED_TRACE(active);
		standin_set_video_active(active);
		Open();
		EXPECT_EQ(Form().advancedVideoContainer->isEnabled(), !active);
		EXPECT_EQ(Form().advancedVideoContainer->toolTip().isEmpty(), !active);
		// The lock covers the video group only; a general option on the same page stays usable in
		// both states.
		EXPECT_TRUE(Form().confirmOnExit->isEnabled());
	}
}
