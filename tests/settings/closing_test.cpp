/*
 * Checks what happens when the dialog is applied or closed: refusal of incomplete output settings,
 * failed saves, restart requests, the close question and pending account work. Tests open the
 * dialog, make an edit, queue the answers for the message boxes and then trigger Apply, OK or
 * close. The answerer keeps a record of the boxes shown, which the tests compare along with the
 * page flags, the Apply button and the stored profile. Answers must be queued before the call that
 * shows a box, since that call waits for them. A last test covers the icon properties of the page
 * list.
 */
#include "settings-fixture.hpp"

#include "harness/log-capture.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>

namespace {

struct ClosingTest : SettingsTest {
	QPushButton *Button(QDialogButtonBox::StandardButton which) { return Form().buttonBox->button(which); }

	// Marks the output page changed through a user edit.
	void EditOutputs() { Form().simpleOutputPath->setText("/edited/path"); }

	// Replaces the items with a single one whose text and data are the same, either selected or
	// not. Signals are blocked, so the dialog neither marks the page nor adjusts other lists while
	// a case is being set up.
	static void SetChoices(QComboBox *combo, bool chosen, const char *data = "x")
	{
		QSignalBlocker quiet(combo);
		combo->clear();
		combo->addItem(data, data);
		// Adding the first item to an empty combo selects it, so the unchosen state needs an
		// explicit -1.
		combo->setCurrentIndex(chosen ? 0 : -1);
	}
};

// A one-colour icon, so that reading a single pixel is enough to recognise it.
QIcon Solid(Qt::GlobalColor color)
{
	QPixmap pixmap(16, 16);
	pixmap.fill(color);
	return QIcon(pixmap);
}

} // namespace

// Runs each combination of mode, lists and tracks through Apply. A refused case must show the
// expected warning and save nothing; it is then tried again through the close question.
TEST_F(ClosingTest, ApplyIsRefusedWhileTheOutputSetUpIsIncomplete)
{
	struct Case {
		const char *what;
		int mode;              // 0 simple, 1 advanced
		const char *unchosen;  // combo left without a choice, or nullptr
		const char *format;    // recording format data
		const char *quality;   // simple recording quality data
		bool track;            // a recording track is ticked
		const char *refusedAs; // title of the warning, nullptr: accepted
	};
	// A missing track is accepted when the format data is exactly "flv" or when the simple
	// recording quality is "Stream". The comparison is case-sensitive, so "FLV" is refused.
	const Case cases[] = {
	    {"simple, all set", 0, nullptr, "mkv", "Small", true, nullptr},
	    {"simple encoder", 0, "simpleOutStrAEncoder", "mkv", "Small", true, "No Encoder Selected"},
	    {"simple container", 0, "simpleOutRecFormat", "mkv", "Small", true, "No Recording Format Selected"},
	    {"encoder before container", 0, "simpleOutRecEncoder", "mkv", "Small", true, "No Encoder Selected"},
	    {"simple, no track", 0, nullptr, "mkv", "Small", false, "No Audio Track Selected"},
	    {"simple, no track, flv", 0, nullptr, "flv", "Small", false, nullptr},
	    {"simple, no track, stream quality", 0, nullptr, "mkv", "Stream", false, nullptr},
	    {"advanced, all set", 1, nullptr, "mkv", "Small", true, nullptr},
	    {"advanced encoder", 1, "advOutRecAEncoder", "mkv", "Small", true, "No Encoder Selected"},
	    {"advanced, no track", 1, nullptr, "mkv", "Small", false, "No Audio Track Selected"},
	    {"advanced, no track, flv", 1, nullptr, "flv", "Small", false, nullptr},
	    {"advanced, no track, FLV is not flv", 1, nullptr, "FLV", "Small", false, "No Audio Track Selected"},
	    // The simple page's lists do not count in advanced mode.
	    {"advanced ignores simple lists", 1, "simpleOutRecFormat", "mkv", "Small", true, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Open();
		Ui::VYNBasicSettings &ui = Form();
		ui.outputMode->setCurrentIndex(c.mode);
		// With no name in unchosen, each list gets a selection; otherwise the one whose object
		// name matches is left without.
		for (QComboBox *combo :
		     {ui.simpleOutRecEncoder, ui.simpleOutStrEncoder, ui.simpleOutRecAEncoder, ui.simpleOutStrAEncoder,
		      ui.advOutRecEncoder, ui.advOutEncoder, ui.advOutRecAEncoder, ui.advOutAEncoder})
			SetChoices(combo, !c.unchosen || combo->objectName() != c.unchosen);
		for (QComboBox *combo : {ui.simpleOutRecFormat, ui.advOutRecFormat})
			SetChoices(combo, !c.unchosen || combo->objectName() != c.unchosen, c.format);
		SetChoices(ui.simpleOutRecQuality, true, c.quality);
		// Clears the tracks on both pages before one on each is set from the case, so ticks loaded
		// from the profile cannot make a "no track" case pass.
		for (QCheckBox *track : SimpleRecTracks() + AdvRecTracks())
			track->setChecked(false);
		ui.simpleOutRecTrack3->setChecked(c.track);
		ui.advOutRecTrack6->setChecked(c.track);
		// The lists were filled silently, so this edit makes sure that there is a change to apply,
		// and a path to look for in the profile afterwards.
		EditOutputs();

		// The record of boxes grows over all cases, so only the difference from this count tells
		// what this Apply showed.
		const int before = int(answerer.seen().size());
		if (c.refusedAs)
			answerer.press(QMessageBox::Ok);
		Apply();
		if (c.refusedAs) {
			ASSERT_EQ(answerer.seen().size(), before + 1);
			EXPECT_EQ(answerer.seen().back().title, c.refusedAs);
			// Nothing saved; the edit and the change mark stay.
			EXPECT_TRUE(dialog->outputsModified);
			EXPECT_TRUE(ApplyEnabled());
			EXPECT_FALSE(config_has_user_value(profile, "SimpleOutput", "FilePath"));
			EXPECT_EQ(ui.simpleOutputPath->text(), "/edited/path");

			// The Yes answer of the close question is refused the same way.
			answerer.press(QMessageBox::Yes).press(QMessageBox::Ok);
			// Two boxes appear in turn, the question and then the warning, and use up the queued
			// Yes and Ok in that order. False means that the dialog may not close.
			EXPECT_FALSE(dialog->AskToApplyChanges());
			EXPECT_TRUE(dialog->outputsModified);
		} else {
			EXPECT_EQ(answerer.seen().size(), before);
			EXPECT_FALSE(dialog->outputsModified);
			EXPECT_FALSE(ApplyEnabled());
			EXPECT_STREQ(config_get_string(profile, "SimpleOutput", "FilePath"), "/edited/path");
		}
		// An answer left over would mean an expected box never came, and it would be taken by a
		// box in the next case.
		EXPECT_EQ(answerer.pending(), 0);
		// An accepted case has stored the path. Without removing it, the "nothing saved" check of
		// a later refused case would fail.
		config_remove_value(profile, "SimpleOutput", "FilePath");
	}
}

// The save goes through a temporary file, so a folder of that name blocks basic.ini alone while
// global.ini can still be written. OK must then leave the dialog open with its change.
TEST_F(ClosingTest, UnwritableConfigurationIsReportedAndKeepsTheDialogChanged)
{
	Open();
	dialog->show();
	// A folder where the save puts its temporary file makes the write fail.
	ASSERT_TRUE(QDir().mkpath(root.userPath("basic.ini.tmp")));
	EditOutputs();

	LogCapture log;
	answerer.press(QMessageBox::Ok);
	Button(QDialogButtonBox::Ok)->click();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Settings Not Saved");
	EXPECT_TRUE(answerer.seen()[0].text.contains("basic.ini"));
	// Only the file that failed may be named.
	EXPECT_FALSE(answerer.seen()[0].text.contains("global.ini"));
	EXPECT_TRUE(log.contains("Settings: could not save basic.ini"));
	EXPECT_TRUE(dialog->isVisible());
	EXPECT_TRUE(dialog->outputsModified);
	EXPECT_TRUE(ApplyEnabled());

	// Once the file can be written, Apply goes through.
	ASSERT_TRUE(QDir().rmdir(root.userPath("basic.ini.tmp")));
	Apply();
	EXPECT_EQ(answerer.seen().size(), 1);
	EXPECT_FALSE(ApplyEnabled());
	// Reads the file afresh from disk, because the profile in memory would show the new path even
	// if nothing had been written.
	ConfigHandle saved;
	saved.Open(root.userPath("basic.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING);
	EXPECT_STREQ(config_get_string(saved, "SimpleOutput", "FilePath"), "/edited/path");
}

// Shows that each Apply sets the restart request anew: changing the rate raises it, and applying
// the loaded rate again takes it back.
TEST_F(ClosingTest, RestartRequestFollowsTheLastApplyOnly)
{
	Open();
	Ui::VYNBasicSettings &ui = Form();
	const int rate = ui.sampleRate->currentIndex();
	ui.sampleRate->setCurrentIndex(rate == 0 ? 1 : 0);
	Apply();
	EXPECT_TRUE(Launch().restartRequested);
	ui.sampleRate->setCurrentIndex(rate);
	Apply();
	EXPECT_FALSE(Launch().restartRequested);

	// Applied, then another edit thrown away with No: no restart either.
	ui.sampleRate->setCurrentIndex(rate == 0 ? 1 : 0);
	Apply();
	ASSERT_TRUE(Launch().restartRequested);
	EditOutputs();
	answerer.press(QMessageBox::No);
	// True means that the dialog may close. After No the edit is dropped, which also disables
	// Apply.
	EXPECT_TRUE(dialog->ConfirmCloseWithChanges());
	EXPECT_FALSE(Launch().restartRequested);
	EXPECT_FALSE(ApplyEnabled());
}

// Goes through no change, Cancel and Yes on one dialog. The pending account reload must be done
// whether or not the dialog ends up closing.
TEST_F(ClosingTest, CloseQuestionAnswersAndPendingAccountWork)
{
	Open();
	dialog->show();

	// No change: nothing asked, whatever work is pending is done.
	dialog->accountReloadPending = true;
	EXPECT_TRUE(dialog->ConfirmCloseWithChanges());
	EXPECT_TRUE(answerer.seen().isEmpty());
	EXPECT_FALSE(dialog->accountReloadPending);

	// Cancel keeps the dialog and its edit; the pending reload is done all the same.
	EditOutputs();
	dialog->accountReloadPending = true;
	answerer.press(QMessageBox::Cancel);
	// Calls close rather than the question itself, so it also proves that Cancel stops the window
	// from closing.
	dialog->close();
	EXPECT_TRUE(dialog->isVisible());
	EXPECT_TRUE(dialog->outputsModified);
	EXPECT_FALSE(dialog->accountReloadPending);

	// Yes saves and closes.
	answerer.press(QMessageBox::Yes);
	dialog->close();
	EXPECT_FALSE(dialog->isVisible());
	EXPECT_STREQ(config_get_string(profile, "SimpleOutput", "FilePath"), "/edited/path");
	EXPECT_FALSE(dialog->AnyPageModified());
	// Two boxes in total, from Cancel and Yes; the first check without changes added none.
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[1].title, "Confirm Changes");
}

TEST_F(ClosingTest, WritingAnIconPropertyChangesOnlyItsRow)
{
	Open();
	QListWidget *list = Form().listWidget;
	// The order matches the rows of the page list, since the index serves for both.
	const char *properties[] = {"generalIcon", "streamIcon",  "outputIcon",        "audioIcon",
				    "videoIcon",   "hotkeysIcon", "accessibilityIcon", "advancedIcon"};
	for (int row = 0; row < 8; row++) {
		SCOPED_TRACE(properties[row]);
		// Rows already done are red too, so colour could not show a wrongly replaced icon. The
		// cache key differs for a new icon even if it looks the same.
		QList<qint64> before;
		for (int i = 0; i < 8; i++)
			before << list->item(i)->icon().cacheKey();
		// setProperty returns true only for a declared property. A misspelt name would merely
		// create a dynamic one and return false.
		ASSERT_TRUE(dialog->setProperty(properties[row], Solid(Qt::red)));
		for (int i = 0; i < 8; i++) {
			if (i == row)
				EXPECT_EQ(list->item(i)->icon().pixmap(16, 16).toImage().pixelColor(8, 8),
					  QColor(Qt::red));
			else
				EXPECT_EQ(list->item(i)->icon().cacheKey(), before[i]) << i;
		}
	}
}
