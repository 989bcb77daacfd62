/*
 * Drives the video settings page through its form widgets and checks what it shows, what it marks
 * as changed and what it writes to the profile. The usual path is to store values in the "Video"
 * section, let Open() load them into the page, edit the widgets as a user would, and call Apply()
 * to bring the result back to the profile. SetUp stores a 1920x1080 base with a 1280x720 output,
 * which a test can replace before it opens the dialog. The screen list and the video-active state
 * live outside the dialog, so TearDown resets both.
 */
#include "settings-fixture.hpp"

#include "settings/settings-video.hpp"
#include "shell/locale-text.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

const QStringList downscalesOf1080 = {"1920x1080", "1536x864", "1440x810", "1280x720", "1152x648", "1096x616",
				      "960x540",   "852x480",  "768x432",  "696x392",  "640x360"};
// The same divisors applied to the output size, but here widths are only cut down to an even
// number: 1280 / 1.75 = 731.4 becomes 730, which is no multiple of 4.
const QStringList rescalesOf720 = {"1280x720", "1024x576", "960x540", "852x480", "768x432", "730x410",
				   "640x360",  "568x320",  "512x288", "464x260", "426x240"};

struct VideoPageTest : SettingsTest {
	void SetUp() override
	{
		SettingsTest::SetUp();
		// With no screens reported, the lists do not depend on the monitors of the machine that
		// runs the test.
		SetScreenListFunc([] { return QList<ScreenGeometry>{}; });
		SetVideo(1920, 1080, 1280, 720);
	}

	void TearDown() override
	{
		SetScreenListFunc(nullptr);
		standin_set_video_active(false);
		SettingsTest::TearDown();
	}

	// Call it before Open(), so that the page loads these sizes.
	void SetVideo(int baseCX, int baseCY, int outCX, int outCY)
	{
		config_set_uint(profile, "Video", "BaseCX", uint64_t(baseCX));
		config_set_uint(profile, "Video", "BaseCY", uint64_t(baseCY));
		config_set_uint(profile, "Video", "OutputCX", uint64_t(outCX));
		config_set_uint(profile, "Video", "OutputCY", uint64_t(outCY));
	}

	// Hides the fixture's Apply(), so a test in this file also settles before it reads the
	// profile.
	void Apply()
	{
		SettingsTest::Apply();
		Settle();
	}

	// Asks for a value that was really set. A plain read could return a default and would not show
	// whether the page wrote the key.
	bool HasKey(const char *key) { return config_has_user_value(profile, "Video", key); }
	// A std::string cannot be built from null, so use it only for keys that have a value or a
	// default.
	std::string Text(const char *key) { return config_get_string(profile, "Video", key); }
};

TEST_F(VideoPageTest, LoadingListsTheDownscalesOfTheBaseAndKeepsAnOutputOfTheSameAspect)
{
	Open();
	Settle();
	EXPECT_EQ(ItemTexts(Form().outputResolution), downscalesOf1080);
	EXPECT_EQ(Form().outputResolution->currentText(), "1280x720");
	EXPECT_EQ(Form().baseResolution->currentText(), "1920x1080");
	for (QComboBox *rescale : {Form().advOutRescale, Form().advOutRecRescale, Form().advOutFFRescale}) {
		EXPECT_EQ(ItemTexts(rescale), rescalesOf720);
		// The rescale lists start at the output size, yet the text shown is the size of the base,
		// which is not among their items.
		EXPECT_EQ(rescale->currentText(), "1920x1080");
	}
	EXPECT_TRUE(Form().baseAspect->text().contains("16:9")) << Form().baseAspect->text().toStdString();
	EXPECT_TRUE(Form().scaledAspect->text().contains("16:9"));
	// Filling the widgets during loading must not count as a change by the user.
	EXPECT_FALSE(dialog->videoModified);
	EXPECT_FALSE(Form().outputResolution->property("changed").toBool());
	EXPECT_EQ(dialog->outputResCX, 1280);
	EXPECT_EQ(dialog->outputResCY, 720);
}

TEST_F(VideoPageTest, ABaseOfAnotherAspectMovesTheOutputToTheNearestPixelCountAndMarksThePage)
{
	Open();
	Settle();
	// 1280x720 has 921600 pixels. Among the 4:3 sizes, 1080x810 has 874800 (46800 away) and
	// 1152x864 has 995328 (73728 away), so 1080x810 is the nearest.
	Form().baseResolution->setEditText("1440x1080");

	EXPECT_TRUE(Form().baseAspect->text().contains("4:3"));
	EXPECT_EQ(Form().outputResolution->currentText(), "1080x810");
	EXPECT_TRUE(Form().scaledAspect->text().contains("4:3"));
	EXPECT_TRUE(Form().outputResolution->property("changed").toBool());
	EXPECT_TRUE(dialog->videoModified);
	// The output box now shows 1080x810, but this list still begins with the output size it was
	// loaded with.
	EXPECT_EQ(ItemTexts(Form().advOutRescale).first(), "1280x720");

	Apply();
	EXPECT_EQ(config_get_uint(profile, "Video", "BaseCX"), 1440u);
	EXPECT_EQ(config_get_uint(profile, "Video", "OutputCX"), 1080u);
	EXPECT_EQ(config_get_uint(profile, "Video", "OutputCY"), 810u);
}

TEST_F(VideoPageTest, TypingTheBaseKeyByKeyStillMovesTheOutputFromTheSizeItWasGiven)
{
	Open();
	Settle();
	const QString typed = "1440x1080";
	// Each setEditText() stands for one key press, so the page also handles every unfinished text
	// from "1" to "1440x108".
	for (int length = 1; length <= typed.size(); length++)
		Form().baseResolution->setEditText(typed.left(length));
	// "1440x108" on the way moved the output to 1440x108; the end result still starts from 1280x720.
	EXPECT_EQ(Form().outputResolution->currentText(), "1080x810");

	// Back on a base of the output's own aspect, the size the user gave comes back.
	Form().baseResolution->setEditText("1920x1080");
	EXPECT_EQ(Form().outputResolution->currentText(), "1280x720");

	// A size the user types is the one later base changes start from.
	Form().outputResolution->setEditText("640x360");
	// 640x360 has 230400 pixels. 576x432 has 248832, which is 18432 away, while the next smaller
	// step, 520x392, is 26560 away. Starting from the earlier 1280x720 would give 1080x810
	// instead.
	Form().baseResolution->setEditText("1440x1080");
	EXPECT_EQ(Form().outputResolution->currentText(), "576x432");
}

TEST_F(VideoPageTest, AStoredOutputOfAnotherAspectIsShownButMarksThePage)
{
	// 1280x800 is 16:10 on a 16:9 base. The page keeps the stored size instead of replacing it,
	// and sets its modified flag while the Apply button stays disabled.
	SetVideo(1920, 1080, 1280, 800);
	Open();
	Settle();
	EXPECT_EQ(Form().outputResolution->currentText(), "1280x800");
	EXPECT_TRUE(dialog->videoModified);
	EXPECT_FALSE(ApplyEnabled());
}

TEST_F(VideoPageTest, AspectRatioIsReducedWith8To5ShownAs16To10)
{
	struct Case {
		int w, h, x, y;
	};
	// Both sides are divided by their greatest common divisor: 1280x800 shares 160, giving 8:5,
	// which is then shown as 16:10. 640x0 shares 640 and gives 1:0. 0x0 has no divisor to use and
	// must come back as 0:0 without a division by zero.
	const Case cases[] = {{1920, 1080, 16, 9}, {1280, 800, 16, 10}, {1920, 1200, 16, 10}, {1280, 1024, 5, 4},
			      {1440, 1080, 4, 3},  {0, 0, 0, 0},        {640, 0, 1, 0},       {1080, 1920, 9, 16}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
		EXPECT_EQ(ReducedAspectRatio(c.w, c.h), std::make_pair(c.x, c.y));
	}

	Open();
	Settle();
	for (const auto &[text, ratio] :
	     {std::pair{"1920x1200", "16:10"}, {"1280x1024", "5:4"}, {"1920x1080", "16:9"}}) {
		Form().baseResolution->setEditText(text);
		EXPECT_TRUE(Form().baseAspect->text().contains(ratio)) << text;
	}
}

TEST_F(VideoPageTest, BaseListHoldsEachScreenInPixelsOnceThenTheTwoCommonSizes)
{
	// The first screen is 1512 x 2 = 3024 by 982 x 2 = 1964 pixels. The other two both come to
	// 1920x1080, which is also one of the common sizes, so five candidates leave three entries.
	SetScreenListFunc([] {
		return QList<ScreenGeometry>{
		    {QSize(1512, 982), 2.0}, {QSize(1920, 1080), 1.0}, {QSize(1707, 960), 1.125}};
	});
	Open();
	Settle();
	// 1707 x 1.125 = 1920.375 and 960 x 1.125 = 1080: rounds onto the list's 1920x1080.
	EXPECT_EQ(ItemTexts(Form().baseResolution), (QStringList{"3024x1964", "1920x1080", "1280x720"}));
}

TEST_F(VideoPageTest, InvalidTextShowsTheErrorAndIsNeverSaved)
{
	Open();
	Settle();
	Form().baseResolution->setEditText("1920x1200");
	EXPECT_TRUE(Form().videoMsg->text().isEmpty());
	Form().baseResolution->setEditText("1920x");
	EXPECT_EQ(Form().videoMsg->text(), LocaleText("Basic.Settings.Video.InvalidResolution"));
	// The rejected text left the lists as the last valid base made them.
	EXPECT_EQ(ItemTexts(Form().outputResolution).first(), "1920x1200");

	// The stored height tells the outcomes apart: 1080 means nothing was saved, while 1200 would
	// mean that the last valid base had been written in place of the rejected text.
	Apply();
	EXPECT_EQ(config_get_uint(profile, "Video", "BaseCX"), 1920u);
	EXPECT_EQ(config_get_uint(profile, "Video", "BaseCY"), 1080u);
}

TEST_F(VideoPageTest, OnlyChangedVideoKeysAreWritten)
{
	config_set_string(profile, "Video", "ScaleType", "area");
	Open();
	Settle();
	// Touches a single widget, so FPSInt is the one key this Apply() may add. The frame rate keys
	// checked below must stay without a user value.
	Form().fpsInteger->setValue(48);
	Apply();
	EXPECT_EQ(config_get_int(profile, "Video", "FPSInt"), 48);
	for (const char *key : {"FPSType", "FPSCommon", "FPSNum", "FPSDen"})
		EXPECT_FALSE(HasKey(key)) << key;
	EXPECT_EQ(Text("ScaleType"), "area");
	EXPECT_EQ(config_get_uint(profile, "Video", "OutputCX"), 1280u);

	Form().downscaleFilter->setCurrentIndex(3);
	// Changing the type writes FPSType but not FPSCommon, because the list of common rates itself
	// was not touched.
	Form().fpsType->setCurrentIndex(2);
	Apply();
	EXPECT_EQ(Text("ScaleType"), "lanczos");
	EXPECT_EQ(config_get_uint(profile, "Video", "FPSType"), 2u);
	EXPECT_FALSE(HasKey("FPSCommon"));
}

TEST_F(VideoPageTest, DownscaleFilterFollowsTheStoredNameAndIsKeptWhenNothingIsScaled)
{
	// A name outside the four filters, such as "sharp", selects index 2, the same as "bicubic".
	const std::pair<const char *, int> cases[] = {{"bilinear", 0}, {"area", 1},  {"bicubic", 2},
						      {"lanczos", 3},  {"sharp", 2}, {"", 2}};
	for (const auto &[name, index] : cases) {
		SCOPED_TRACE(name);
		config_set_string(profile, "Video", "ScaleType", name);
		// The dialog of the previous round has already loaded its filter, so a fresh one is opened
		// for each stored name.
		dialog.reset();
		Open();
		EXPECT_TRUE(Form().downscaleFilter->isEnabled());
		EXPECT_EQ(Form().downscaleFilter->count(), 4);
		EXPECT_EQ(Form().downscaleFilter->currentIndex(), index);
	}

	config_set_string(profile, "Video", "ScaleType", "lanczos");
	// With base and output equal there is nothing to scale. The list shrinks to one disabled item,
	// whose data still carries the stored name so that it is not lost.
	SetVideo(1280, 720, 1280, 720);
	dialog.reset();
	Open();
	ASSERT_EQ(Form().downscaleFilter->count(), 1);
	EXPECT_FALSE(Form().downscaleFilter->isEnabled());
	EXPECT_EQ(Form().downscaleFilter->currentData().toString(), "lanczos");

	// Scaling again offers the four filters with the kept one selected.
	Form().outputResolution->setEditText("960x540");
	EXPECT_EQ(Form().downscaleFilter->count(), 4);
	EXPECT_EQ(Form().downscaleFilter->currentData().toString(), "lanczos");
}

TEST_F(VideoPageTest, FrameRateLoadsByStoredNameThenShownTextWithFallbacks)
{
	struct Case {
		uint64_t type;
		const char *common;
		int typeIndex, commonIndex;
	};
	// The rate is looked up whatever the type is: type 2 with "33" still selects entry 4 of the
	// common list. A type outside 0 to 2 falls back to 0 and an unknown rate to entry 4, so 7 with
	// "nonsense" gives 0 and 4.
	const Case cases[] = {
	    {0, "24 NTSC", 0, 2}, {0, "50 PAL", 0, 7}, {0, "60", 0, 9},       {1, "10", 1, 0},
	    {2, "33", 2, 4},      {3, "20", 0, 1},     {7, "nonsense", 0, 4}, {0, "", 0, 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.type << " " << c.common);
		config_set_uint(profile, "Video", "FPSType", c.type);
		config_set_string(profile, "Video", "FPSCommon", c.common);
		dialog.reset();
		Open();
		EXPECT_EQ(Form().fpsType->currentIndex(), c.typeIndex);
		EXPECT_EQ(Form().fpsTypes->currentIndex(), c.typeIndex);
		EXPECT_EQ(Form().fpsCommon->currentIndex(), c.commonIndex);
	}
}

TEST_F(VideoPageTest, CommonFrameRateIsStoredByItsUntranslatedName)
{
	config_set_string(profile, "Video", "FPSCommon", "25 PAL");
	Open();
	// What another language shows for the rates with a name.
	Form().fpsCommon->setItemText(3, "25 (PAL-Norm)");
	Form().fpsCommon->setItemText(7, "50 (PAL-Norm)");
	Form().fpsCommon->setCurrentIndex(7);
	Apply();
	EXPECT_EQ(Text("FPSCommon"), "50 PAL");

	uint32_t num = 0, den = 0;
	// Reads the stored name back through the main window, which must turn "50 PAL" into 50/1.
	main->GetFPSCommon(num, den);
	EXPECT_EQ(num, 50u);
	EXPECT_EQ(den, 1u);

	// A profile that an earlier version wrote with the shown text still finds its rate.
	config_set_string(profile, "Video", "FPSCommon", "25 (PAL-Norm)");
	// Reloads the open dialog, because the changed item texts exist only in this combo box and a
	// new dialog would not have them.
	dialog->LoadVideoPage();
	EXPECT_EQ(Form().fpsCommon->currentIndex(), 3);
}

TEST_F(VideoPageTest, PageIsDisabledWithItsMessageWhileVideoIsActive)
{
	standin_set_video_active(true);
	Open();
	EXPECT_FALSE(Form().videoPage->isEnabled());
	EXPECT_EQ(Form().videoMsg->text(), LocaleText("Basic.Settings.Video.CurrentlyActive"));

	standin_set_video_active(false);
	// The active state is looked at while the page loads, so the page has to be loaded again to
	// become usable.
	dialog->LoadVideoPage();
	EXPECT_TRUE(Form().videoPage->isEnabled());
	EXPECT_TRUE(Form().videoMsg->text().isEmpty());
}

TEST_F(VideoPageTest, RecreatedOutputBoxKeepsItsMarkValidatorBuddyAndTabOrder)
{
	Open();
	Settle();
	Form().outputResolution->setEditText("1152x648");
	ASSERT_TRUE(Form().outputResolution->property("changed").toBool());
	QComboBox *old = Form().outputResolution;
	// Takes the line edit away from the old box, so the new one must become editable on its own
	// and not by copying this state.
	old->setEditable(false);

	dialog->RecreateOutputResolutionWidget();
	QComboBox *combo = Form().outputResolution;
	ASSERT_NE(combo, nullptr);
	EXPECT_EQ(dialog->findChildren<QComboBox *>("outputResolution").size(), 1);
	EXPECT_EQ(combo->objectName(), "outputResolution");
	EXPECT_TRUE(combo->isEditable());
	EXPECT_TRUE(combo->property("changed").toBool());
	EXPECT_EQ(combo->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
	ASSERT_NE(combo->lineEdit(), nullptr);
	// Compares pointers: both boxes must share one validator object, not two equal ones.
	EXPECT_EQ(combo->lineEdit()->validator(), Form().baseResolution->lineEdit()->validator());
	EXPECT_EQ(Form().outputResLabel->buddy(), combo);
	EXPECT_EQ(Form().outputResLayout->indexOf(combo), 0);

	// Tab goes base, output, filter.
	QWidget *next = Form().baseResolution;
	int seenOutput = -1, seenFilter = -1;
	// The focus chain is a ring, so without a limit the loop would never end if the filter were
	// missing from it.
	for (int step = 0; step < 20 && seenFilter == -1; step++) {
		next = next->nextInFocusChain();
		// An editable combo box has its line edit as a child, and either of the two may turn up in
		// the chain. The first one met sets the step.
		if (next == combo || next->parentWidget() == combo)
			seenOutput = seenOutput == -1 ? step : seenOutput;
		if (next == Form().downscaleFilter)
			seenFilter = step;
	}
	// Needed beside the next check, which would pass with seenOutput still at -1.
	EXPECT_NE(seenOutput, -1);
	EXPECT_GT(seenFilter, seenOutput);

	// It is hooked again: an edit reaches the page and the output's own slot.
	dialog->videoModified = false;
	combo->setEditText("960x540");
	EXPECT_TRUE(dialog->videoModified);
	EXPECT_EQ(dialog->outputResCX, 960);
	combo->setEditText("96");
	EXPECT_EQ(Form().videoMsg->text(), LocaleText("Basic.Settings.Video.InvalidResolution"));
}

} // namespace
