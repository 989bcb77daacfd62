/*
 * Exercises the main window's transition list through its methods and combo box, with modal
 * dialogs answered by steps queued beforehand. The fixture gives each test a fresh window with the
 * default transitions loaded and index 0 selected. A test queues its answers before the call that
 * opens the dialogs, because it reads the results as soon as that call returns. Effects are then
 * checked in the combo texts, the recorded frontend events, the properties dialogs and output
 * source 0.
 */
#include "harness/modal-answerer.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The callback is registered with a null data pointer, so it writes to this file-level vector;
// SetUp empties it to keep one test's events out of the next.
std::vector<int> events;

void RecordEvent(enum vyn_frontend_event event, void *)
{
	events.push_back(int(event));
}

struct TransitionListTest : ::testing::Test {
	void SetUp() override
	{
		standin_reset();
		events.clear();
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		vyn_frontend_add_event_callback(RecordEvent, nullptr);
		main->InitDefaultTransitions();
		main->ui->transitions->setCurrentIndex(0);
	}
	void TearDown() override
	{
		// The window goes while the frontend callbacks still exist. Output 0 then lets go of its
		// transition, and the destroy queue is drained last so that no source lives on into the
		// next test.
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_set_output_source(0, nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	// Types a name into the next name prompt and confirms it; records the proposal seen.
	void TypeName(ModalAnswerer &answerer, const QString &name)
	{
		// The step runs only when a dialog is up, so the name is captured by value. A dialog
		// without a line edit leaves an empty proposal, which fails the test's comparison instead
		// of crashing here.
		answerer.then([this, name](QWidget *dialog) {
			auto *edit = dialog->findChild<QLineEdit *>();
			proposals << (edit ? edit->text() : QString());
			if (edit)
				edit->setText(name);
			static_cast<QDialog *>(dialog)->accept();
		});
	}

	QStringList Names() const
	{
		QStringList names;
		for (int i = 0; i < main->ui->transitions->count(); i++)
			names << main->ui->transitions->itemText(i);
		return names;
	}

	int PropertiesWindows() const
	{
		int count = 0;
		for (QDialog *dialog : main->findChildren<QDialog *>("VYNBasicProperties"))
			count += dialog->isVisible() ? 1 : 0;
		return count;
	}

	std::unique_ptr<VYNBasic> main;
	QStringList proposals;
};

} // namespace

TEST_F(TransitionListTest, AddMenuOffersOnlyConfigurableTypes)
{
	std::unique_ptr<QMenu> menu(main->BuildAddTransitionMenu(main.get()));
	QStringList texts;
	for (QAction *action : menu->actions())
		texts << action->text();
	EXPECT_TRUE(texts.contains("Swipe"));
	EXPECT_TRUE(texts.contains("Stinger"));
	EXPECT_FALSE(texts.contains("Fade"));
	EXPECT_FALSE(texts.contains("Cut"));
}

TEST_F(TransitionListTest, AddingProposesNumberedNamesAndPromptsAgainOnBadNames)
{
	ModalAnswerer answerer;
	TypeName(answerer, "Swipe");
	main->AddTransition("standin_swipe_transition");
	EXPECT_EQ(main->ui->transitions->currentText(), "Swipe");
	EXPECT_STREQ(vyn_source_get_name(main->GetCurrentTransition()), "Swipe");
	EXPECT_EQ(PropertiesWindows(), 1) << "a new transition opens its properties";
	// The vector has not been cleared since SetUp, so this also requires that loading the default
	// transitions raises no list change.
	EXPECT_EQ(std::count(events.begin(), events.end(), int(VYN_FRONTEND_EVENT_TRANSITION_LIST_CHANGED)), 1);

	// The name is taken, then blank, then taken again, then free.
	TypeName(answerer, "Swipe (2)");
	main->AddTransition("standin_swipe_transition");
	TypeName(answerer, "Fade");
	answerer.accept();
	TypeName(answerer, "   ");
	answerer.accept();
	TypeName(answerer, "Swipe (3)");
	main->AddTransition("standin_swipe_transition");
	// The first two additions give one proposal each. The third prompts three times and proposes
	// "Swipe (3)" each time: the proposal comes from the names in the list, not from the text just
	// refused.
	EXPECT_EQ(proposals, (QStringList{"Swipe", "Swipe (2)", "Swipe (3)", "Swipe (3)", "Swipe (3)"}));
	// Two prompts for the first additions, then prompt, warning, prompt, warning, prompt. Index 3
	// is therefore the warning about the taken name and index 5 the one about the blank name.
	ASSERT_EQ(answerer.seen().size(), 7);
	EXPECT_EQ(answerer.seen()[3].title, LocaleText("NameExists.Title"));
	EXPECT_EQ(answerer.seen()[5].title, LocaleText("NoNameEntered.Title"));
	EXPECT_EQ(Names().count("Swipe (3)"), 1);
	EXPECT_EQ(main->ui->transitions->currentText(), "Swipe (3)");

	// Cancel ends without change.
	answerer.reject();
	const QStringList before = Names();
	main->AddTransition("standin_swipe_transition");
	EXPECT_EQ(Names(), before);
	// Without this check an unchanged list could also mean that no prompt was opened to take the
	// rejection.
	EXPECT_EQ(answerer.pending(), 0);
}

TEST_F(TransitionListTest, RenamingToItsOwnNameWarnsThenRenamesTheListEntry)
{
	ModalAnswerer answerer;
	TypeName(answerer, "Wipe");
	main->AddTransition("standin_swipe_transition");
	VYNSource wipe = main->GetCurrentTransition();

	events.clear();
	TypeName(answerer, "Wipe");
	answerer.accept();
	TypeName(answerer, "Left Wipe");
	main->RenameTransition(wipe);
	// Index 0 is the prompt from the addition and index 1 the first rename prompt, so the warning
	// is at index 2.
	EXPECT_EQ(answerer.seen()[2].title, LocaleText("NameExists.Title"));
	EXPECT_STREQ(vyn_source_get_name(wipe), "Left Wipe");
	EXPECT_TRUE(Names().contains("Left Wipe"));
	EXPECT_FALSE(Names().contains("Wipe"));
	// The whole rename raises one event; the refused attempt adds none.
	EXPECT_EQ(events, (std::vector<int>{VYN_FRONTEND_EVENT_TRANSITION_LIST_CHANGED}));

	// The props menu offers rename and properties only for the user's transitions.
	std::unique_ptr<QMenu> menu(main->BuildTransitionPropertiesMenu());
	ASSERT_TRUE(menu);
	ASSERT_EQ(menu->actions().size(), 2);
	EXPECT_EQ(menu->actions()[0]->text(), LocaleText("Rename"));
	EXPECT_EQ(menu->actions()[1]->text(), LocaleText("Properties"));
	main->ui->transitions->setCurrentText("Fade");
	EXPECT_EQ(main->BuildTransitionPropertiesMenu(), nullptr);
	EXPECT_FALSE(main->ui->transitionRemove->isEnabled());
}

TEST_F(TransitionListTest, RemovingErasesItsQuickTransitionsAndSelectsANeighbour)
{
	ModalAnswerer answerer;
	TypeName(answerer, "Swipe");
	main->AddTransition("standin_swipe_transition");
	VYNSource swipe = main->GetCurrentTransition();
	// The two entries for the removed source sit on either side of the one for Cut, so erasing
	// must not skip or take a neighbour.
	main->AppendQuickTransition(swipe, 300, 10, false);
	main->AppendQuickTransition(main->FindTransition("Cut"), 300, 11, false);
	main->AppendQuickTransition(swipe, 500, 12, false);

	// The default transitions stay, whatever is asked.
	main->ui->transitions->setCurrentText("Fade");
	// Calling the slot by name bypasses the disabled button, so the slot's own check has to
	// protect the default transition.
	QMetaObject::invokeMethod(main.get(), "on_transitionRemove_clicked");
	EXPECT_TRUE(Names().contains("Fade"));
	EXPECT_EQ(answerer.pending(), 0);

	main->ui->transitions->setCurrentText("Swipe");
	answerer.pressRole(QMessageBox::NoRole);
	QMetaObject::invokeMethod(main.get(), "on_transitionRemove_clicked");
	EXPECT_TRUE(Names().contains("Swipe")) << "declined";

	events.clear();
	answerer.pressRole(QMessageBox::YesRole);
	QMetaObject::invokeMethod(main.get(), "on_transitionRemove_clicked");
	EXPECT_FALSE(Names().contains("Swipe"));
	EXPECT_EQ(main->GetQuickTransition(10), nullptr);
	EXPECT_EQ(main->GetQuickTransition(12), nullptr);
	EXPECT_NE(main->GetQuickTransition(11), nullptr);
	VYNSource program = Adopt(vyn_get_output_source(0));
	EXPECT_EQ(program, main->GetCurrentTransition()) << "the neighbour became current";
	EXPECT_NE(program, swipe);
	EXPECT_EQ(std::count(events.begin(), events.end(), int(VYN_FRONTEND_EVENT_TRANSITION_LIST_CHANGED)), 1);
}
