/*
 * Checks the message box helpers through the boxes they open: text, icon, buttons, default button
 * and return value. Each helper blocks until its box is answered, so the answers are queued
 * beforehand and are used in the order in which the boxes appear. What a test wants to know about
 * a box is copied out inside the answer, while the box still exists.
 */
#include "harness/modal-answerer.hpp"
#include "shell/message-boxes.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

namespace {

// Sorted, because the order of the buttons depends on the platform's style.
QStringList ButtonTexts(QMessageBox *box)
{
	QStringList texts;
	for (QAbstractButton *button : box->buttons())
		texts << button->text();
	texts.sort();
	return texts;
}

} // namespace

TEST(ErrorBoxTest, ShowsFormattedTextCutTo4095Bytes)
{
	ModalAnswerer answerer;
	QMessageBox::StandardButtons buttons;
	// Answers the first box; the press() queued after it answers the second.
	answerer.then([&](QWidget *w) {
		auto *box = qobject_cast<QMessageBox *>(w);
		// A failed ASSERT inside an answer leaves only the lambda, not the test.
		ASSERT_NE(box, nullptr);
		buttons = box->standardButtons();
		box->button(QMessageBox::Ok)->click();
	});
	answerer.press(QMessageBox::Ok);

	ErrorBox(nullptr, "Failed to open global.ini: %d", -2);
	// 5000 characters are more than the box takes, so 905 of them are dropped and 4095 remain.
	std::string longText(5000, 'x');
	ErrorBox(nullptr, "%s", longText.c_str());

	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[0].title, "Error");
	EXPECT_EQ(answerer.seen()[0].text, "Failed to open global.ini: -2");
	EXPECT_EQ(buttons, QMessageBox::Ok);
	EXPECT_EQ(answerer.seen()[1].text, QString(4095, 'x'));
}

TEST(QuestionBoxTest, AddsMaskedButtonsAndReturnsThePressedOne)
{
	// One call of QuestionBox(): the buttons asked for, the default, the button to press and the
	// sorted texts the box should then show.
	struct Case {
		QMessageBox::StandardButtons mask;
		QMessageBox::StandardButton defaultButton;
		QMessageBox::StandardButton press;
		QStringList texts;
	};
	const Case cases[] = {
	    {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Yes, {"No", "Yes"}},
	    {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No, {"No", "Yes"}},
	    {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
	     QMessageBox::NoButton,
	     QMessageBox::Cancel,
	     {"Cancel", "No", "Yes"}},
	    {QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
	     QMessageBox::NoButton,
	     QMessageBox::Discard,
	     {"Cancel", "Discard", "Save"}},
	    // Buttons outside the table are ignored.
	    {QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::Help,
	     QMessageBox::NoButton,
	     QMessageBox::Yes,
	     {"Yes"}},
	};

	for (const Case &c : cases) {
		ModalAnswerer answerer;
		QStringList texts;
		QPushButton *defaultButton = nullptr;
		QAbstractButton *expectedDefault = nullptr;
		answerer.then([&](QWidget *w) {
			auto *box = qobject_cast<QMessageBox *>(w);
			ASSERT_NE(box, nullptr);
			EXPECT_EQ(box->icon(), QMessageBox::Question);
			texts = ButtonTexts(box);
			defaultButton = box->defaultButton();
			expectedDefault = box->button(c.defaultButton);
			box->button(c.press)->click();
		});

		EXPECT_EQ(QuestionBox(nullptr, "Title", "Text", c.mask, c.defaultButton), c.press);
		EXPECT_EQ(texts, c.texts);
		// NoButton names no button in the box, so there is nothing to compare the default with.
		if (c.defaultButton != QMessageBox::NoButton) {
			// The box may be gone by now, so the two pointers are only compared and never
			// followed.
			EXPECT_EQ(defaultButton, expectedDefault);
		}
	}
}

TEST(OkBoxesTest, ShowOneTranslatedOkButtonWithTheirIcon)
{
	struct Seen {
		QMessageBox::Icon icon;
		QStringList texts;
		Qt::TextFormat format;
	};
	QList<Seen> seen;
	ModalAnswerer answerer;
	for (int i = 0; i < 4; i++) {
		// All four answers are queued up front, since each call below returns only after its box
		// was closed.
		answerer.then([&](QWidget *w) {
			auto *box = qobject_cast<QMessageBox *>(w);
			ASSERT_NE(box, nullptr);
			// Recorded before the checks that follow, so the entry is there even if one of them
			// ends the lambda.
			seen.append({box->icon(), ButtonTexts(box), box->textFormat()});
			ASSERT_EQ(box->buttons().size(), 1);
			EXPECT_EQ(box->buttonRole(box->buttons()[0]), QMessageBox::AcceptRole);
			box->buttons()[0]->click();
		});
	}

	InformationBox(nullptr, "T", "info");
	WarningBox(nullptr, "T", "<b>plain</b>", false);
	WarningBox(nullptr, "T", "rich", true);
	CriticalBox(nullptr, "T", "critical");

	ASSERT_EQ(seen.size(), 4);
	EXPECT_EQ(seen[0].icon, QMessageBox::Information);
	EXPECT_EQ(seen[1].icon, QMessageBox::Warning);
	// The last argument of WarningBox() chooses the format: false leaves AutoText, true sets
	// RichText.
	EXPECT_EQ(seen[1].format, Qt::AutoText);
	EXPECT_EQ(seen[2].format, Qt::RichText);
	EXPECT_EQ(seen[3].icon, QMessageBox::Critical);
	for (const Seen &s : seen)
		EXPECT_EQ(s.texts, QStringList{"OK"});
}
