/*
 * Checks that message boxes and the name prompt become wide enough for their window title, and
 * that an empty start path becomes the home folder. The dialogs are modal, so a queued answer
 * measures each one while it is open and then rejects it to let the opening call return.
 */
#include "harness/modal-answerer.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/message-box-title-fit.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <string>

namespace {

const QString kLongTitle = "Import Scene Collection From Another Program";

} // namespace

TEST(MessageBoxTitleFitTest, BoxesAreAtLeastAsWideAsTheirTitle)
{
	struct Case {
		const char *what;
		std::function<void()> open;
	} cases[] = {
	    {"question", [] { QuestionBox(nullptr, kLongTitle, "Go?"); }},
	    {"warning", [] { WarningBox(nullptr, kLongTitle, "x"); }},
	    {"critical", [] { CriticalBox(nullptr, kLongTitle, "x"); }},
	    // A box built anywhere else is fitted by the application's filter.
	    {"plain box",
	     [] {
		     // The filter is local to this case, so it is removed from the application before it
		     // goes out of scope.
		     MessageBoxTitleFit filter;
		     qApp->installEventFilter(&filter);
		     QMessageBox box(QMessageBox::Information, kLongTitle, "x");
		     box.exec();
		     qApp->removeEventFilter(&filter);
	     }},
	};
	for (const Case &c : cases) {
		int width = 0, needed = 0;
		ModalAnswerer answerer;
		answerer.then([&](QWidget *w) {
			width = w->width();
			needed = MessageBoxTitleFit::TitleWidth(w);
			qobject_cast<QDialog *>(w)->reject();
		});
		c.open();
		ASSERT_EQ(answerer.seen().size(), 1) << c.what;
		// Makes sure that a real width was measured. With a needed width of 0 the next check would
		// hold for a box of any size.
		EXPECT_GT(needed, 200) << c.what;
		EXPECT_GE(width, needed) << c.what;
	}
}

TEST(MessageBoxTitleFitTest, ShortTitlesLeaveTheBoxItsOwnSize)
{
	QMessageBox fitted(QMessageBox::Information, "Hi", "A message with a longer text than its title");
	// Fitting happens before the box is shown, and a title shorter than the content must not
	// change the width.
	MessageBoxTitleFit::Fit(&fitted);
	QMessageBox plain(QMessageBox::Information, "Hi", "A message with a longer text than its title");
	fitted.show();
	plain.show();
	EXPECT_EQ(fitted.width(), plain.width());
}

TEST(MessageBoxTitleFitTest, NamePromptWidensOnlyForALongTitle)
{
	for (const QString &title : {QString("Add Scene"), kLongTitle + " " + kLongTitle}) {
		int width = 0, needed = 0;
		ModalAnswerer answerer;
		answerer.then([&](QWidget *w) {
			width = w->width();
			needed = MessageBoxTitleFit::TitleWidth(w);
			qobject_cast<QDialog *>(w)->reject();
		});
		std::string name;
		NameDialog::PromptForName(nullptr, title, "Name", name);
		// The prompt has a width of 555 unless the title needs more: a needed width of 300 gives
		// 555, one of 900 gives 900.
		EXPECT_EQ(width, qMax(555, needed)) << title.toStdString();
	}
}

TEST(DialogStartTest, AnEmptyStartIsTheHomeFolder)
{
	EXPECT_EQ(DialogStart(QString()), QDir::homePath());
	EXPECT_EQ(DialogStart("/tmp/clip.mp4"), "/tmp/clip.mp4");
}
