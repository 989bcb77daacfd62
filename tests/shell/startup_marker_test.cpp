/*
 * Follows the marker file that tells a later start that a run is active or ended badly.
 * CheckAndCreate reports whether the file was already there and creates it if not, and Finish
 * deletes it only if this run owns it, by creation or through TakeOver. The remaining test covers
 * the two questions put to the user, answered by a helper that must be prepared before the
 * question opens, since asking blocks until a button is pressed.
 */
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "shell/studio-main.hpp"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class StartupMarkerTest : public TempRootTest {
protected:
	QString Marker() const { return root.userPath("safe_mode"); }
	// What the instance that already runs left.
	void OtherInstanceMarker()
	{
		ASSERT_TRUE(QDir().mkpath(root.userPath()));
		ASSERT_TRUE(TempRoot::writeFile(Marker(), QByteArray()));
	}
};

// A return of false means that no marker was found, so the run owns the empty file it has just
// created, together with the missing folder.
TEST_F(StartupMarkerTest, FirstRunCreatesFolderAndMarkerAndDeletesItAtTheEnd)
{
	ASSERT_FALSE(QDir(root.userPath()).exists());
	EXPECT_EQ(QString::fromStdString(SafeModeMarker::Path()), Marker());

	SafeModeMarker marker;
	EXPECT_FALSE(marker.CheckAndCreate());
	EXPECT_TRUE(QFile::exists(Marker()));
	EXPECT_EQ(QFile(Marker()).size(), 0);
	EXPECT_TRUE(marker.Owned());

	marker.Finish();
	EXPECT_FALSE(QFile::exists(Marker()));
}

TEST_F(StartupMarkerTest, SecondInstanceLeavesTheRunningInstancesMarker)
{
	OtherInstanceMarker();

	// Cancelled at the second-instance question, or launched anyway: the marker stays.
	for (bool launchAnyway : {false, true}) {
		SafeModeMarker marker;
		EXPECT_TRUE(marker.CheckAndCreate());
		EXPECT_FALSE(marker.Owned());

		ModalAnswerer answerer;
		answerer.pressRole(launchAnyway ? QMessageBox::YesRole : QMessageBox::NoRole);
		EXPECT_EQ(AskLaunchSecondInstance(), launchAnyway);
		marker.Finish();
		EXPECT_TRUE(QFile::exists(Marker())) << launchAnyway;
	}

	// A --multi run beside it skips the check and, not being the only instance, takes nothing over.
	SafeModeMarker skipped;
	// CheckAndCreate was not called on this marker, so it owns nothing and Finish leaves the file
	// alone.
	skipped.Finish();
	EXPECT_TRUE(QFile::exists(Marker()));
}

TEST_F(StartupMarkerTest, OnlyInstanceTakesOverAMarkerLeftByACrash)
{
	OtherInstanceMarker();
	SafeModeMarker marker;
	EXPECT_TRUE(marker.CheckAndCreate());
	marker.TakeOver();
	EXPECT_TRUE(marker.Owned());
	marker.Finish();
	EXPECT_FALSE(QFile::exists(Marker()));
}

TEST_F(StartupMarkerTest, PromptsOfferTheirButtonsWithTheSaferChoiceAsDefault)
{
	// The declining button must come second in the list, because the check of the default text
	// reads entry 1.
	struct Case {
		bool (*ask)();
		QString title;
		QMessageBox::Icon icon;
		QStringList buttons;
		QMessageBox::ButtonRole yes;
	};
	const Case cases[] = {
	    {AskLaunchSecondInstance,
	     "AlreadyRunning.Title",
	     QMessageBox::Question,
	     {"AlreadyRunning.LaunchAnyway", "Cancel"},
	     QMessageBox::YesRole},
	    {AskLaunchSafeMode,
	     "AutoSafeMode.Title",
	     QMessageBox::Warning,
	     {"AutoSafeMode.LaunchSafe", "AutoSafeMode.LaunchNormal"},
	     QMessageBox::AcceptRole},
	};
	for (const Case &c : cases) {
		QStringList buttons;
		QString defaultText;
		QMessageBox::Icon icon = QMessageBox::NoIcon;
		ModalAnswerer answerer;
		// Runs while the box is open: copies out what the checks below need, then clicks the
		// default button so that the question returns.
		answerer.then([&](QWidget *w) {
			auto *box = qobject_cast<QMessageBox *>(w);
			ASSERT_NE(box, nullptr);
			icon = box->icon();
			for (QAbstractButton *button : box->buttons())
				buttons << button->text();
			defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
			box->defaultButton()->click();
		});
		EXPECT_FALSE(c.ask()) << "the default button declines";
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].title, c.title);
		EXPECT_EQ(icon, c.icon);
		// The order of the buttons may differ with the platform's layout, so both lists are sorted
		// and only the texts count.
		buttons.sort();
		QStringList expected = c.buttons;
		expected.sort();
		EXPECT_EQ(buttons, expected);
		EXPECT_EQ(defaultText, c.buttons[1]);

		ModalAnswerer yes;
		yes.pressRole(c.yes);
		EXPECT_TRUE(c.ask());
	}
}

} // namespace
