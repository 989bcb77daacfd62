/*
 * Opens the broadcast dialog on a scripted service and checks what the user would see: texts,
 * enabled buttons, restored settings and message boxes. Opening the dialog fetches the categories
 * first and then the broadcast list through a worker, so replies and settings must be in place
 * before Open. Boxes and file dialogs that come up are handled by the answerer, which works
 * through the answers queued beforehand and records what it has seen; tests check those records by
 * count and position. The list arrives later, so tests that need it wait for it.
 */
#include "services/youtube-broadcast-fixture.hpp"

#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"

#include <util/config-file.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

// Chooses a file in the file dialog.
std::function<void(QWidget *)> Choose(const QString &path)
{
	// The path is captured by copy because the function runs later, when the file dialog comes up
	// and the reference passed to Choose may be gone.
	return [path](QWidget *w) {
		auto *dialog = qobject_cast<QFileDialog *>(w);
		ASSERT_NE(dialog, nullptr);
		dialog->selectFile(path);
		// Qt's own file dialog keeps the typed name in a child called fileNameEdit. Filling it as
		// well makes accept use this path; a dialog without that child has to do with selectFile.
		if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
			name->setText(path);
		// accept is protected in QFileDialog, so it is called by name as a slot.
		QMetaObject::invokeMethod(dialog, "accept");
	};
}

struct BroadcastFormTest : BroadcastDialogTest {
	void SetUp() override
	{
		BroadcastDialogTest::SetUp();
		answerer.pass(LocaleText("YouTube.Actions.Notify.Title"));
	}
};

} // namespace

TEST_F(BroadcastFormTest, AnAccountWithoutTheApiGivesADialogThatNeverShows)
{
	TestAccount plain(Auth::Def{kTestService, Auth::Type::StreamKeyAccount});
	// The casts give both entries the type Auth *, without which the braced list has no common
	// type to deduce. The two rows are no account at all and an account of another type.
	for (Auth *account : {static_cast<Auth *>(nullptr), static_cast<Auth *>(&plain)}) {
		LogCapture log;
		Mark();
		// Built directly and not through Open, since the account is what changes here.
		VYNYoutubeActions dialog(main.get(), account, false);
		EXPECT_FALSE(dialog.IsUsable());
		EXPECT_FALSE(dialog.isVisible());
		EXPECT_TRUE(log.contains("YouTube API auth NOT found."));
		EXPECT_EQ(log.lines().size(), 1u);
		EXPECT_TRUE(Requests().empty());
	}
	// The refusal is only logged; no box may come up for it.
	EXPECT_TRUE(answerer.seen().isEmpty());
}

TEST_F(BroadcastFormTest, AFailingCategoryListShowsTheErrorOverTheParent)
{
	Answer(
	    kCategories,
	    json{{"error", {{"message", "<b>Quota</b> exceeded"}, {"errors", {{{"reason", "quotaExceeded"}}}}}}}.dump(),
	    403);
	QWidget *parent = nullptr;
	// The parent is noted while the box is up, since the box may be gone by the time Open returns.
	// The callback also has to press Ok, as it stands in for a queued press.
	answerer.then([&parent](QWidget *w) {
		parent = w->parentWidget();
		static_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
	});
	auto dialog = Open();
	EXPECT_FALSE(dialog->IsUsable());
	ASSERT_EQ(answerer.seen().size(), 1);
	// The box belongs to the main window because the dialog itself never becomes usable.
	EXPECT_EQ(parent, main.get());
	EXPECT_EQ(answerer.seen()[0].title, "Live broadcast creation error");
	// The service's words are text inside our markup, not markup of their own.
	EXPECT_TRUE(answerer.seen()[0].text.startsWith("YouTube access error '&lt;b&gt;Quota&lt;/b&gt; exceeded'"))
	    << answerer.seen()[0].text.toStdString();
}

TEST_F(BroadcastFormTest, ButtonsFollowTheFormAndTheScheduleBox)
{
	auto dialog = Open();
	ASSERT_TRUE(dialog->IsUsable());
	auto *category = Find<QComboBox>(dialog.get(), "categoryBox");
	EXPECT_EQ(category->count(), 3);
	EXPECT_EQ(category->currentData().toString(), "20");

	auto *title = Find<QLineEdit>(dialog.get(), "title");
	auto *privacy = Find<QComboBox>(dialog.get(), "privacyBox");
	auto *yes = Find<QRadioButton>(dialog.get(), "yesMakeForKids");
	auto *no = Find<QRadioButton>(dialog.get(), "notMakeForKids");
	auto *tabs = Find<QTabWidget>(dialog.get(), "tabWidget");
	auto *okButton = Find<QPushButton>(dialog.get(), "okButton");
	auto *saveButton = Find<QPushButton>(dialog.get(), "saveButton");
	auto *schedule = Find<QCheckBox>(dialog.get(), "checkScheduledLater");
	auto *autoStart = Find<QCheckBox>(dialog.get(), "checkAutoStart");
	auto *autoStop = Find<QCheckBox>(dialog.get(), "checkAutoStop");
	auto *when = Find<QDateTimeEdit>(dialog.get(), "scheduledTime");
	EXPECT_EQ(title->text(), "My Broadcast");
	// A text missing from the locale file shows up as its key, which starts with "YouTube.".
	// Widgets that are neither labels nor buttons leave the text empty and pass.
	for (QWidget *widget : dialog->findChildren<QWidget *>()) {
		QString text;
		if (auto *label = qobject_cast<QLabel *>(widget))
			text = label->text();
		else if (auto *button = qobject_cast<QAbstractButton *>(widget))
			text = button->text();
		EXPECT_FALSE(text.contains("YouTube."))
		    << widget->objectName().toStdString() << ": " << text.toStdString();
	}
	EXPECT_EQ(tabs->tabText(0), "Create New Broadcast");
	EXPECT_EQ(title->maxLength(), 100);
	EXPECT_FALSE(okButton->isEnabled()) << "neither made-for-kids choice is made";

	struct Case {
		const char *name;
		QString title;
		// An index in the privacy box; -1 selects nothing, which must disable the buttons.
		int privacy;
		QRadioButton *kids;
		int tab;
		bool enabled;
		const char *okText;
		const char *saveText;
	} cases[] = {
	    {"all set", "Show", 0, no, 0, true, "Create broadcast and start streaming", "Create broadcast"},
	    {"made for kids", "Show", 2, yes, 0, true, "Create broadcast and start streaming", "Create broadcast"},
	    {"no title", "", 0, no, 0, false, "Create broadcast and start streaming", "Create broadcast"},
	    {"no privacy", "Show", -1, no, 0, false, "Create broadcast and start streaming", "Create broadcast"},
	    {"second tab, nothing chosen", "Show", 0, no, 1, false, "Select broadcast and start streaming",
	     "Select broadcast"},
	};
	// The rows share one dialog, and whatever a row sets stays set, so each row sets all four
	// inputs.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tabs->setCurrentIndex(c.tab);
		title->setText(c.title);
		privacy->setCurrentIndex(c.privacy);
		c.kids->setChecked(true);
		EXPECT_EQ(okButton->isEnabled(), c.enabled);
		EXPECT_EQ(saveButton->isEnabled(), c.enabled);
		EXPECT_EQ(okButton->text(), c.okText);
		EXPECT_EQ(saveButton->text(), c.saveText);
		// isVisibleTo answers for the dialog as if it were on screen, so the result depends on the
		// chosen tab and not on whether the window is shown.
		EXPECT_EQ(Find<QPushButton>(dialog.get(), "pushButton")->isVisibleTo(dialog.get()), c.tab == 1);
	}

	// The last row left the second tab open, and there the schedule box would not count as
	// visible.
	tabs->setCurrentIndex(0);
	EXPECT_FALSE(when->isVisibleTo(dialog.get()));
	schedule->setChecked(true);
	EXPECT_TRUE(when->isVisibleTo(dialog.get()));
	EXPECT_TRUE(autoStart->isVisibleTo(dialog.get()));
	// Ticking the schedule box brings up the two automatic options and clears both. Unticking it
	// hides them and sets both again, which the last checks of this test rely on.
	EXPECT_FALSE(autoStart->isChecked());
	EXPECT_FALSE(autoStop->isChecked());
	EXPECT_EQ(okButton->text(), "Schedule broadcast");
	EXPECT_EQ(saveButton->text(), "Schedule and select broadcast");
	schedule->setChecked(false);
	EXPECT_FALSE(when->isVisibleTo(dialog.get()));
	EXPECT_FALSE(autoStop->isVisibleTo(dialog.get()));
	EXPECT_TRUE(autoStart->isChecked());
	EXPECT_TRUE(autoStop->isChecked());
}

TEST_F(BroadcastFormTest, AThumbnailOfTwoMebibytesIsTakenAndOneByteMoreRefused)
{
	const QString fits = root.userPath("fits.png"), tooLarge = root.userPath("large.png");
	// 2 MiB is 2 * 1024 * 1024 = 2097152 bytes, so the limit itself is still accepted. The files
	// hold only the letter x: choosing one here depends on its size and not on being a real image.
	for (const auto &[path, size] : {std::pair{fits, 2097152}, std::pair{tooLarge, 2097153}}) {
		QFile file(path);
		ASSERT_TRUE(file.open(QFile::WriteOnly));
		file.write(QByteArray(size, 'x'));
	}
	auto dialog = Open();
	auto *button = Find<QPushButton>(dialog.get(), "selectFileButton");
	auto *name = Find<QLabel>(dialog.get(), "selectedFileName");

	// The answers are used in order: the file dialog first, then the warning it leads to. That
	// makes the warning entry 1 of the seen list.
	answerer.then(Choose(tooLarge)).press(QMessageBox::Ok);
	button->click();
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[1].text, "Selected file is too large (Limit: 2 MiB).");
	EXPECT_EQ(name->text(), "No file selected");

	answerer.then(Choose(fits));
	button->click();
	// One more than before: a file that fits brings up the file dialog and nothing else.
	EXPECT_EQ(answerer.seen().size(), 3);
	EXPECT_EQ(name->text(), fits);
	EXPECT_EQ(button->text(), "Clear");

	// A set thumbnail is cleared without asking for a file.
	emit Find<ClickableLabel>(dialog.get(), "thumbnailPreview")->clicked();
	EXPECT_EQ(answerer.seen().size(), 3);
	EXPECT_EQ(name->text(), "No file selected");
	EXPECT_EQ(button->text(), "Select file...");
}

TEST_F(BroadcastFormTest, RememberedFieldsComeBackEachFromItsOwnKey)
{
	config_t *profile = main->Config();
	config_set_bool(profile, "YouTube", "RememberSettings", true);
	config_set_string(profile, "YouTube", "Title", "Evening <Show>");
	config_set_string(profile, "YouTube", "Description", "About it");
	config_set_string(profile, "YouTube", "Privacy", "unlisted");
	config_set_string(profile, "YouTube", "CategoryID", "22");
	config_set_string(profile, "YouTube", "Latency", "ultraLow");
	config_set_bool(profile, "YouTube", "MadeForKids", false);
	config_set_bool(profile, "YouTube", "DVR", false);
	// These three values check the order of restoring too. Ticking the schedule box clears both
	// automatic options and unticking it sets both, so start on and stop off can only come from
	// their own keys, applied after the schedule box.
	config_set_bool(profile, "YouTube", "ScheduleForLater", true);
	config_set_bool(profile, "YouTube", "AutoStart", true);
	config_set_bool(profile, "YouTube", "AutoStop", false);
	config_set_string(profile, "YouTube", "Projection", "360");
	// No such file exists, so the remembered path must be dropped and the label must read as if
	// nothing had been chosen.
	config_set_string(profile, "YouTube", "ThumbnailFile", root.userPath("gone.png").toUtf8().constData());

	auto dialog = Open();
	EXPECT_EQ(Find<QLineEdit>(dialog.get(), "title")->text(), "Evening <Show>");
	EXPECT_EQ(Find<QPlainTextEdit>(dialog.get(), "description")->toPlainText(), "About it");
	EXPECT_EQ(Find<QComboBox>(dialog.get(), "privacyBox")->currentData().toString(), "unlisted");
	EXPECT_EQ(Find<QComboBox>(dialog.get(), "categoryBox")->currentData().toString(), "22");
	EXPECT_EQ(Find<QComboBox>(dialog.get(), "latencyBox")->currentData().toString(), "ultraLow");
	EXPECT_TRUE(Find<QRadioButton>(dialog.get(), "notMakeForKids")->isChecked());
	EXPECT_FALSE(Find<QCheckBox>(dialog.get(), "checkDVR")->isChecked());
	EXPECT_TRUE(Find<QCheckBox>(dialog.get(), "checkScheduledLater")->isChecked());
	EXPECT_TRUE(Find<QCheckBox>(dialog.get(), "checkAutoStart")->isChecked());
	EXPECT_FALSE(Find<QCheckBox>(dialog.get(), "checkAutoStop")->isChecked());
	EXPECT_TRUE(Find<QCheckBox>(dialog.get(), "check360Video")->isChecked());
	EXPECT_EQ(Find<QLabel>(dialog.get(), "selectedFileName")->text(), "No file selected");
	// The remember box itself comes back unticked, although its key is true.
	EXPECT_FALSE(Find<QCheckBox>(dialog.get(), "checkRememberSettings")->isChecked());
	// Title, privacy and the made-for-kids choice are all restored, so the form is complete
	// without a click.
	EXPECT_TRUE(Find<QPushButton>(dialog.get(), "okButton")->isEnabled());
}

TEST_F(BroadcastFormTest, BroadcastTitlesInTheListArePlainText)
{
	// Has to be set before Open, which starts the request for the list.
	listed = json::array(
	    {{{"id", "E1"},
	      {"snippet", {{"title", "<i>Late</i> & live"}, {"scheduledStartTime", "2026-01-15T18:00:00Z"}}},
	      {"status", {{"lifeCycleStatus", "ready"}}}}});
	auto dialog = Open();
	QWidget *list = Find<QWidget>(dialog.get(), "scrollAreaWidgetContents");
	// The loading label goes only once the list worker has finished and its deletion has run,
	// after the broadcasts came in.
	auto labels = [list] { return list->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly); };
	ASSERT_EVENTUALLY(labels().size() == 1 && qobject_cast<ClickableLabel *>(labels()[0]), 10000)
	    << "the sample labels and the loading label are gone, the broadcast is listed";
	// Only the beginning is compared, because how the date after it reads depends on the locale
	// and time zone.
	EXPECT_TRUE(labels()[0]->text().startsWith("<big>&lt;i&gt;Late&lt;/i&gt; &amp; live</big><br/>Scheduled for "))
	    << labels()[0]->text().toStdString();
	// This search goes through all levels, so a second entry nested deeper would be found as well.
	EXPECT_EQ(list->findChildren<ClickableLabel *>().size(), 1);
}

TEST_F(BroadcastFormTest, ClosingWhileTheListRequestHangsDoesNotWaitForIt)
{
	listDelay = std::chrono::milliseconds(20000);
	// Waiting for the second request makes sure the list call is really under way; closing sooner
	// could pass without ever meeting the hang.
	auto dialog = Open();
	// The categories, then the list request that hangs.
	ASSERT_EVENTUALLY(server.requestCount() >= 2, 10000);
	QElapsedTimer closing;
	closing.start();
	dialog.reset();
	// 5 seconds leave room for a slow machine yet stay far below the 20 seconds of the held reply,
	// so a close that waits for the reply can't pass.
	EXPECT_LT(closing.elapsed(), 5000);
}
