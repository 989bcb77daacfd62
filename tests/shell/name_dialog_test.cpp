/*
 * Checks the prompt for a name: trimming, the length limit, the optional check box and what
 * happens on cancel. Queued answers edit the widgets of the open dialog and then accept or reject
 * it. The tests afterwards look at the return value and at the variables passed in, which may
 * change only when the dialog was accepted.
 */
#include "harness/modal-answerer.hpp"
#include "shell/name-dialog.hpp"
#include "shell/vyn-event-filter.hpp"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(TrimNameWhitespaceTest, RemovesOnlyBlanksAndTabsAtTheEnds)
{
	// Blanks inside a name stay, and so do newlines and the no-break space (the bytes C2 A0) at
	// its ends.
	const std::pair<std::string, std::string> cases[] = {
	    {"  Scene\t", "Scene"},           {"\t a b \t", "a b"}, {"   ", ""}, {"", ""}, {"\nName\n", "\nName\n"},
	    {"\xC2\xA0Name", "\xC2\xA0Name"},
	};
	for (const auto &[input, expected] : cases) {
		std::string name = input;
		TrimNameWhitespace(name);
		EXPECT_EQ(name, expected) << input;
	}
}

TEST(NameDialogTest, PromptForNameLimitsLengthAndTrimsOnOk)
{
	// Pairs of the limit passed in and the one the line edit gets. 0 and values above 32767 fall
	// back to 170; 1 and 32767 are the outermost limits taken as given.
	const std::pair<unsigned int, int> lengths[] = {{0, 170}, {1, 1}, {32767, 32767}, {32768, 170}, {40, 40}};
	for (const auto &[given, expected] : lengths) {
		ModalAnswerer answerer;
		int maxLength = -1;
		bool checkBoxVisible = true;
		QString selected;
		answerer.then([&](QWidget *w) {
			auto *edit = w->findChild<QLineEdit *>();
			ASSERT_NE(edit, nullptr);
			maxLength = edit->maxLength();
			// The initial text comes up selected and already cut to the limit: with a limit of 1
			// only "S" is left of "Scene 2".
			selected = edit->selectedText();
			checkBoxVisible = w->findChild<QCheckBox *>()->isVisible();
			// With a limit of 1 only the first blank survives, and trimming turns it into an empty
			// name.
			edit->setText("  typed name\t");
			qobject_cast<QDialog *>(w)->accept();
		});

		// A value that differs from the expected result shows that the prompt really wrote to it.
		std::string name = "before";
		EXPECT_TRUE(NameDialog::PromptForName(nullptr, "Title", "Prompt", name, "Scene 2", given));
		// The line edit itself cuts what is typed to its maximum length.
		EXPECT_EQ(name, expected == 1 ? "" : "typed name");
		EXPECT_EQ(maxLength, expected) << given;
		EXPECT_EQ(selected, QString("Scene 2").left(expected));
		EXPECT_FALSE(checkBoxVisible);
	}
}

TEST(NameDialogTest, OnlyBlanksGiveAnEmptyNameAndCancelChangesNothing)
{
	ModalAnswerer answerer;
	answerer.then([](QWidget *w) {
		w->findChild<QLineEdit *>()->setText("   ");
		qobject_cast<QDialog *>(w)->accept();
	});
	answerer.reject();

	std::string name = "kept";
	// A name made of blanks is still accepted: the call returns true and hands back an empty
	// string, so callers have to check for that themselves.
	EXPECT_TRUE(NameDialog::PromptForName(nullptr, "Title", "Prompt", name));
	EXPECT_EQ(name, "");

	name = "kept";
	EXPECT_FALSE(NameDialog::PromptForName(nullptr, "Title", "Prompt", name, "initial"));
	EXPECT_EQ(name, "kept");
}

TEST(NameDialogTest, PromptWithOptionWritesBackTheCheckBoxOnlyOnOk)
{
	ModalAnswerer answerer;
	QString label;
	bool initiallyChecked = false;
	bool selected = true;
	answerer.then([&](QWidget *w) {
		auto *box = w->findChild<QCheckBox *>();
		label = box->text();
		initiallyChecked = box->isChecked();
		// Unlike PromptForName(), this prompt does not select its initial text.
		selected = w->findChild<QLineEdit *>()->hasSelectedText();
		EXPECT_EQ(w->findChild<QLineEdit *>()->maxLength(), 170);
		box->setChecked(false);
		qobject_cast<QDialog *>(w)->accept();
	});
	answerer.then([](QWidget *w) {
		// The box is ticked before the cancel, so a prompt that wrote it back anyway would turn
		// the option to true.
		w->findChild<QCheckBox *>()->setChecked(true);
		qobject_cast<QDialog *>(w)->reject();
	});

	std::string name;
	bool option = true;
	// The initial text is left as it is, which shows that trimming applies to it as well.
	EXPECT_TRUE(NameDialog::PromptForNameWithOption(nullptr, "Title", "Prompt", name, "Copy settings", option,
							" Profile 1 "));
	EXPECT_EQ(name, "Profile 1");
	EXPECT_FALSE(option);
	EXPECT_EQ(label, "Copy settings");
	EXPECT_TRUE(initiallyChecked);
	EXPECT_FALSE(selected);

	name = "unchanged";
	EXPECT_FALSE(NameDialog::PromptForNameWithOption(nullptr, "Title", "Prompt", name, "Copy", option));
	EXPECT_EQ(name, "unchanged");
	EXPECT_FALSE(option);
}

TEST(NameDialogTest, KeepsHotkeysWorkingAndEscapeStillCancels)
{
	ModalAnswerer answerer;
	bool hasFilter = false;
	answerer.then([&](QWidget *w) {
		hasFilter = w->findChild<VYNEventFilter *>() != nullptr;
		// Sent as a key press and not as reject(), to show that the installed filter lets Escape
		// through to the dialog.
		QTest::keyClick(w, Qt::Key_Escape);
	});

	std::string name = "kept";
	EXPECT_FALSE(NameDialog::PromptForName(nullptr, "Title", "Prompt", name, "typed"));
	EXPECT_TRUE(hasFilter);
	EXPECT_EQ(name, "kept");
	// The answer was used, so the dialog did open and did not fail before it was shown.
	EXPECT_EQ(answerer.pending(), 0);
}
