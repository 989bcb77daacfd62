#include "shell/clickable-label.hpp"
#include "shell/locale-text.hpp"
#include "shell/media-slider.hpp"
#include "source-dialogs/media-controls.hpp"

#include <standin-control.h>
#include <standin/scene-control.h>
#include <vyn.h>

#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct MediaControlsTest : ::testing::Test {
	VYNSource clip;
	std::unique_ptr<MediaControls> controls;

	void SetUp() override
	{
		standin_reset();
		clip = Adopt(vyn_source_create("ffmpeg_source", "Clip", nullptr, nullptr));
		// Set before AttachSource, so that the controls find a playing clip with a position when
		// they first look at it.
		standin_media_set(clip, VYN_MEDIA_STATE_PLAYING, 30000, 90000);
		controls = std::make_unique<MediaControls>();
		controls->AttachSource(clip);
	}

	void TearDown() override
	{
		controls.reset();
		clip = nullptr;
		standin_reset();
	}

	struct Form {
		QPushButton *playPauseButton, *previousButton, *stopButton, *nextButton;
		MediaSlider *slider;
		QLabel *timerLabel;
		ClickableLabel *durationLabel;
	};
	// Looks the widgets up by object name at each call, so a renamed widget gives a null pointer
	// here and no compile error. The values must stand in the order of Form's fields.
	Form ui() const
	{
		auto button = [this](const char *name) { return controls->findChild<QPushButton *>(name); };
		return {button("playPauseButton"),
			button("previousButton"),
			button("stopButton"),
			button("nextButton"),
			controls->findChild<MediaSlider *>("slider"),
			controls->findChild<QLabel *>("timerLabel"),
			controls->findChild<ClickableLabel *>("durationLabel")};
	}
	QString Theme() const { return ui().playPauseButton->property("themeID").toString(); }

	// Triggers the action that has this shortcut instead of sending a key event, so no keyboard
	// focus is needed. A missing action fails the test.
	void Key(Qt::Key key)
	{
		for (QAction *action : controls->actions())
			if (action->shortcut() == QKeySequence(key)) {
				action->trigger();
				return;
			}
		ADD_FAILURE() << "no action for key " << key;
	}
};

} // namespace

TEST(MediaTimeText, FieldsAreHoursMinutesSeconds)
{
	// 3725 seconds are 1 hour, 2 minutes and 5 seconds. Hours do not wrap at 24 and may take more
	// than two digits.
	EXPECT_EQ(MediaControls::TimeText(3725000), "01:02:05");
	EXPECT_EQ(MediaControls::TimeText(100LL * 3600 * 1000), "100:00:00");
	EXPECT_EQ(MediaControls::TimeText(0), "00:00:00");
}

TEST_F(MediaControlsTest, ShowsThePlayingStateAndTimes)
{
	EXPECT_EQ(Theme(), "pauseIcon");
	EXPECT_EQ(ui().timerLabel->text(), "00:00:30");
	// A new installation counts down, unless the configuration says otherwise.
	// The clock runs, so the countdown may already be a second less.
	const QString duration = ui().durationLabel->text();
	EXPECT_TRUE(duration == "-00:01:00" || duration == "-00:00:59" || duration == "00:01:30")
	    << duration.toStdString();
	// 30 of 90 seconds is 341 of 1024; the playing clock may have moved on a little.
	EXPECT_GE(ui().slider->value(), 341);
	// One slider step is 90000 / 1024, about 88 ms, so four steps leave about a third of a second.
	EXPECT_LE(ui().slider->value(), 345);
	EXPECT_TRUE(ui().previousButton->isHidden());
	EXPECT_TRUE(ui().nextButton->isHidden());
}

TEST_F(MediaControlsTest, ButtonsAndKeysFollowTheEngineState)
{
	ui().playPauseButton->click();
	EXPECT_EQ(vyn_source_media_get_state(clip), VYN_MEDIA_STATE_PAUSED);
	EXPECT_EQ(Theme(), "playIcon");
	EXPECT_EQ(ui().playPauseButton->text(), LocaleText("ContextBar.MediaControls.PlayMedia"));

	// Paused, the position stands still and the 5 second steps can be read exactly: 30 + 5 = 35,
	// then 35 - 10 = 25.
	Key(Qt::Key_Right);
	EXPECT_EQ(ui().timerLabel->text(), "00:00:35");
	Key(Qt::Key_Left);
	Key(Qt::Key_Left);
	EXPECT_EQ(ui().timerLabel->text(), "00:00:25");

	Key(Qt::Key_Space);
	EXPECT_EQ(vyn_source_media_get_state(clip), VYN_MEDIA_STATE_PLAYING);
	EXPECT_EQ(Theme(), "pauseIcon");

	ui().stopButton->click();
	EXPECT_EQ(vyn_source_media_get_state(clip), VYN_MEDIA_STATE_STOPPED);
	EXPECT_EQ(Theme(), "restartIcon");
	EXPECT_EQ(ui().playPauseButton->text(), LocaleText("ContextBar.MediaControls.RestartMedia"));
	EXPECT_EQ(ui().timerLabel->text(), "--:--:--");
	EXPECT_FALSE(ui().slider->isEnabled());

	Key(Qt::Key_Space);
	EXPECT_EQ(vyn_source_media_get_state(clip), VYN_MEDIA_STATE_PLAYING);
	EXPECT_TRUE(ui().slider->isEnabled());
}

TEST_F(MediaControlsTest, SeekingPausesAndResumesOnlyWhenItWasPlaying)
{
	emit ui().slider->sliderPressed();
	EXPECT_EQ(vyn_source_media_get_state(clip), VYN_MEDIA_STATE_PAUSED);
	// 512 of 1024 is half of 90 seconds, so 45000 ms. The tolerance covers the clock, which runs
	// again after the release.
	emit ui().slider->sliderMoved(512);
	emit ui().slider->sliderReleased();
	EXPECT_EQ(vyn_source_media_get_state(clip), VYN_MEDIA_STATE_PLAYING);
	EXPECT_NEAR(double(vyn_source_media_get_time(clip)), 45000.0, 50.0);

	vyn_source_media_play_pause(clip, true);
	// The clip was paused before this press, so the release must move it without starting it.
	emit ui().slider->sliderPressed();
	emit ui().slider->sliderMoved(256);
	emit ui().slider->sliderReleased();
	EXPECT_EQ(vyn_source_media_get_state(clip), VYN_MEDIA_STATE_PAUSED);
	EXPECT_NEAR(double(vyn_source_media_get_time(clip)), 22500.0, 50.0);
	// Paused, nothing ticks: the time label shows the new position at once.
	EXPECT_EQ(ui().timerLabel->text(), "00:00:22");
}

TEST_F(MediaControlsTest, DurationLabelSwitchesToTheCountdownAndBack)
{
	vyn_source_media_play_pause(clip, true);
	vyn_source_media_set_time(clip, 30000);
	emit ui().durationLabel->clicked();
	emit ui().durationLabel->clicked();
	// Which mode comes first depends on the configuration. Two clicks lead back to it, with the
	// text made anew for 30 seconds; the other mode then shows 90 - 30 = 60 seconds left or the
	// full 90.
	const QString before = ui().durationLabel->text();
	emit ui().durationLabel->clicked();
	const QString after = ui().durationLabel->text();
	EXPECT_NE(before, after);
	EXPECT_TRUE(after == "-00:01:00" || after == "00:01:30");
	emit ui().durationLabel->clicked();
	EXPECT_EQ(ui().durationLabel->text(), before);
}

TEST_F(MediaControlsTest, SourceWithoutControllableMediaHidesTheControls)
{
	VYNSource text = Adopt(vyn_source_create("text_ft2_source", "Text", nullptr, nullptr));
	controls->AttachSource(text);
	EXPECT_FALSE(controls->isEnabled());
	EXPECT_EQ(Theme(), "restartIcon");
	clip = nullptr;
	controls->AttachSource(VYNSource());
	// The text source is still held here, so the empty result means that the controls have let go
	// of it.
	EXPECT_FALSE(controls->CurrentSource());
}
