/*
 * Tests the advanced audio dialog: which sources it lists, in what order, and how its header,
 * options and size behave. Sources are created or switched through the engine, and the dialog is
 * then read in two ways, through its list of rows and through what the grid shows, which must
 * agree on order. Removed rows leave the list at once, but the tests deliver pending deletions
 * before they compare the grid. The last tests go through the main window, to check that it keeps
 * a single dialog, that closing asks for a save, and that edits reach the mixer strip and the undo
 * history.
 */
#include "adv-audio-fixture.hpp"

#include "ui_VYNAdvAudio.h"
#include "ui_VYNBasic.h"
#include "widgets/vol-control.hpp"
#include "widgets/vyn-adv-audio-ctrl.hpp"
#include "widgets/vyn-basic-adv-audio.hpp"

#include <QGridLayout>
#include <QTest>

namespace {

struct AdvAudioDialogTest : AdvAudioTest {
	// Reads the object names, which are the sort keys fixed when a row is built. After a rename
	// they differ from the label texts that GridNames returns.
	QStringList Names(const VYNBasicAdvAudio &dialog) const
	{
		QStringList names;
		for (VYNAdvAudioCtrl *row : dialog.Rows())
			names << row->objectName();
		return names;
	}

	// Names as the grid shows them from the top, below the header.
	QStringList GridNames(const VYNBasicAdvAudio &dialog) const
	{
		QStringList names;
		QGridLayout *grid = dialog.Grid();
		for (int line = 1; line < grid->rowCount(); line++) {
			if (QLayoutItem *item = grid->itemAtPosition(line, 1))
				names << static_cast<QLabel *>(item->widget())->text();
		}
		return names;
	}

	std::unique_ptr<VYNBasicAdvAudio> Dialog()
	{
		auto dialog = std::make_unique<VYNBasicAdvAudio>(main.get());
		// The unique pointer owns this dialog, so it must not also delete itself when closed.
		dialog->setAttribute(Qt::WA_DeleteOnClose, false);
		return dialog;
	}
};

} // namespace

TEST_F(AdvAudioDialogTest, ListsTheActiveAudioSourcesInLocaleOrderAndFollowsActivity)
{
	VYNSource b = Mic("beta"), upper = Mic("Alpha"), c = Mic("gamma"), idle = Mic("delta", false);
	// Active and first by name, but without audio: if it were let in, it would show up at the head
	// of the list.
	VYNSource picture = Adopt(vyn_source_create("color_source", "aaa colour", nullptr, nullptr));
	standin_source_set_active(picture, true, STANDIN_CALLER);

	auto dialog = Dialog();
	EXPECT_EQ(Names(*dialog), (QStringList{"Alpha", "beta", "gamma"}));
	EXPECT_EQ(GridNames(*dialog), Names(*dialog));

	standin_source_set_active(idle, true, STANDIN_CALLER);
	EXPECT_EQ(Names(*dialog), (QStringList{"Alpha", "beta", "delta", "gamma"}));
	EXPECT_EQ(GridNames(*dialog), Names(*dialog));
	// Going inactive is enough to drop a row in this view; the source itself still exists.
	standin_source_set_active(b, false, STANDIN_CALLER);
	EXPECT_EQ(Names(*dialog), (QStringList{"Alpha", "delta", "gamma"}));
	// The removed row's widgets may still be in the grid until their deferred deletion is
	// delivered.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_EQ(GridNames(*dialog), Names(*dialog));

	// A second announcement lists nothing twice; a source without audio never gets a row.
	dialog->SourceAdded(c);
	dialog->SourceAdded(picture);
	// The row for this source is already gone, so a second removal must do nothing.
	dialog->SourceRemoved(b);
	EXPECT_EQ(Names(*dialog), (QStringList{"Alpha", "delta", "gamma"}));
}

TEST_F(AdvAudioDialogTest, AllSourcesViewFollowsCreationAndRemoval)
{
	VYNSource on = Mic("b-on"), off = Mic("a-off", false);
	auto dialog = Dialog();
	EXPECT_EQ(Names(*dialog), (QStringList{"b-on"}));

	// Showing all sources adds the inactive one at its sorted place, not at the end.
	dialog->Form()->activeOnly->setChecked(false);
	EXPECT_EQ(Names(*dialog), (QStringList{"a-off", "b-on"}));

	VYNSource created = Mic("c-new", false);
	EXPECT_EQ(Names(*dialog), (QStringList{"a-off", "b-on", "c-new"}));
	// In this view activity no longer decides, so all three rows stay.
	standin_source_set_active(on, false, STANDIN_CALLER);
	EXPECT_EQ(Names(*dialog).size(), 3);
	vyn_source_remove(created);
	EXPECT_EQ(Names(*dialog), (QStringList{"a-off", "b-on"}));
	// Active again before the filter returns, so that the filtered list has exactly this one
	// source left.
	standin_source_set_active(on, true, STANDIN_CALLER);

	dialog->Form()->activeOnly->setChecked(true);
	EXPECT_EQ(Names(*dialog), (QStringList{"b-on"}));
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_EQ(GridNames(*dialog), (QStringList{"b-on"}));
}

TEST_F(AdvAudioDialogTest, EqualNamesKeepTheirOrderAndRenamedRowsTheirPlace)
{
	// The second source starts inactive and joins later, so its row is inserted next to one with
	// an equal name. It must land after that row.
	VYNSource first = Mic("Same"), second = Mic("Same", false), other = Mic("Zed");
	auto dialog = Dialog();
	standin_source_set_active(second, true, STANDIN_CALLER);
	ASSERT_EQ(Names(*dialog), (QStringList{"Same", "Same", "Zed"}));
	EXPECT_EQ(dialog->Rows()[0]->GetSource(), first.Get());
	EXPECT_EQ(dialog->Rows()[1]->GetSource(), second.Get());

	// The row keeps "Zed" as its sort key. "Yak" therefore goes in before it, and the grid ends
	// with "Aaa" although that would sort first by label.
	vyn_source_set_name(other, "Aaa");
	VYNSource late = Mic("Yak");
	EXPECT_EQ(Names(*dialog), (QStringList{"Same", "Same", "Yak", "Zed"}));
	EXPECT_EQ(GridNames(*dialog), (QStringList{"Same", "Same", "Yak", "Aaa"}));
}

TEST_F(AdvAudioDialogTest, PercentChoiceIsRememberedAndIconsFollowTheMainWindow)
{
	VYNSource mic = Mic("Mic");
	{
		// This dialog ends with the block, so the one built afterwards can know the choice just
		// from the configuration.
		auto dialog = Dialog();
		EXPECT_FALSE(dialog->Form()->usePercent->isChecked());
		// Page 0 of the stack is the dB box and page 1 the percent box.
		EXPECT_EQ(dialog->Rows()[0]->VolumeStack()->currentIndex(), 0);
		dialog->Form()->usePercent->setChecked(true);
		EXPECT_EQ(dialog->Rows()[0]->VolumeStack()->currentIndex(), 1);
		EXPECT_EQ(config_get_int(global, "BasicWindow", "AdvAudioVolumeType"), 1);

		// Widgets of a dialog that is not shown count as invisible anyway, so the icon checks
		// would prove nothing without this.
		dialog->show();
		dialog->SetIconsVisible(false);
		EXPECT_FALSE(dialog->Form()->label_8->isVisible());
		EXPECT_FALSE(dialog->Rows()[0]->IconLabel()->isVisible());
		// A row created after both settings were changed has to pick them up too.
		VYNSource later = Mic("Later");
		EXPECT_FALSE(dialog->RowOf(later)->IconLabel()->isVisible());
		EXPECT_EQ(dialog->RowOf(later)->VolumeStack()->currentIndex(), 1);
		// Changing the filter must not bring the icons back.
		dialog->Form()->activeOnly->setChecked(false);
		EXPECT_FALSE(dialog->RowOf(later)->IconLabel()->isVisible());
	}
	auto dialog = Dialog();
	EXPECT_TRUE(dialog->Form()->usePercent->isChecked());
	EXPECT_EQ(dialog->Rows()[0]->VolumeStack()->currentIndex(), 1);
}

TEST_F(AdvAudioDialogTest, HeaderMatchesTheColumnsWithAndWithoutMonitoring)
{
	VYNSource mic = Mic("Mic");
	for (bool monitoring : {true, false}) {
		// Set before the dialog is built, because header and rows choose their columns then. The
		// header label and the row's tracks must share column 8, or 7 without monitoring.
		standin_set_monitoring(monitoring, nullptr);
		auto dialog = Dialog();
		dialog->show();
		QGridLayout *grid = dialog->Grid();
		const int tracks = monitoring ? 8 : 7;
		EXPECT_EQ(grid->itemAtPosition(0, tracks)->widget(), dialog->Form()->label_5) << monitoring;
		EXPECT_EQ(grid->itemAtPosition(1, tracks)->widget(), dialog->Rows()[0]->TrackContainer()) << monitoring;
		EXPECT_EQ(dialog->Form()->label_6->isVisible(), monitoring);
		EXPECT_EQ(grid->itemAtPosition(0, 8) == nullptr, !monitoring);
		EXPECT_EQ(dialog->Form()->label_5->text(), "Tracks");
	}
}

TEST_F(AdvAudioDialogTest, OpensLargeEnoughKeepsTheUsersSizeAndAsksForASaveWhenClosed)
{
	VYNSource mic = Mic("Mic"), idle = Mic("Idle", false);
	main->SetSaveHoldCount(0);
	main->on_actionAdvAudioProperties_triggered();
	// The dialog deletes itself when closed; this pointer turns null then, which is checked at the
	// end.
	QPointer<VYNBasicAdvAudio> dialog = main->findChild<VYNBasicAdvAudio *>();
	ASSERT_TRUE(dialog);
	ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
	EXPECT_EQ(dialog->size(), QSize(1100, 340));
	EXPECT_EQ(dialog->windowTitle(), "Advanced Audio Properties");
	EXPECT_TRUE(dialog->Rows()[0]->VolumeBox()->isVisible());
	EXPECT_TRUE(dialog->Form()->label_5->isVisible());

	// Opening again raises the one dialog.
	main->on_actionAdvAudioProperties_triggered();
	EXPECT_EQ(main->findChildren<VYNBasicAdvAudio *>().size(), 1);

	// A size chosen by the user must survive the list growing from one row to two.
	dialog->resize(900, 500);
	dialog->Form()->activeOnly->setChecked(false);
	QCoreApplication::processEvents();
	EXPECT_EQ(dialog->size(), QSize(900, 500));

	// Cleared first, so that the flag found at the end comes from closing the dialog.
	main->SetCollectionDirty(false);
	dialog->Form()->closeButton->click();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_FALSE(dialog);
	EXPECT_TRUE(main->CollectionDirty());
}

TEST_F(AdvAudioDialogTest, PercentAndMonoSurviveReopeningReachTheStripAndUndoTwice)
{
	VYNSource mic = Mic("Mic/Aux");
	vyn_source_set_audio_mixers(mic, 0x1);
	standin_source_set_audio_active(mic, true, STANDIN_CALLER);
	// Gives the source its mixer strip, so that the test can follow edits made in the dialog from
	// there.
	main->ActivateAudioSource(mic);
	ASSERT_EQ(main->MixerStrips().size(), 1u);
	VolControl *strip = main->MixerStrips()[0];

	auto dialog = Dialog();
	dialog->Form()->usePercent->setChecked(true);
	VYNAdvAudioCtrl *row = dialog->Rows()[0];
	row->MonoBox()->click();
	// Typed: "5" then "50".
	row->PercentBox()->setValue(5);
	// The clock stands still, so 5 and 50 become one step. A factor of 0.5 is -6.02 dB, which the
	// strip shows as -6.0.
	row->PercentBox()->setValue(50);
	// The edits must last beyond the dialog in which they were made. The strip's text is read
	// after events have been processed.
	dialog.reset();
	QCoreApplication::processEvents();
	EXPECT_EQ(strip->VolumeText(), "-6.0 dB");

	dialog = Dialog();
	row = dialog->Rows()[0];
	EXPECT_EQ(row->VolumeStack()->currentIndex(), 1);
	EXPECT_EQ(row->PercentBox()->value(), 50);
	EXPECT_TRUE(row->MonoBox()->isChecked());

	// The first Undo takes back the merged volume edit, the second the mono click. The reopened
	// row has to follow both, and an empty history afterwards proves there were just two steps.
	Undo();
	Undo();
	QCoreApplication::processEvents();
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), 1.0f);
	EXPECT_EQ(vyn_source_get_flags(mic) & 2u, 0u);
	EXPECT_EQ(row->PercentBox()->value(), 100);
	EXPECT_FALSE(row->MonoBox()->isChecked());
	EXPECT_EQ(strip->VolumeText(), "0.0 dB");
	EXPECT_FALSE(CanUndo());
}
