/*
 * Exercises a single row of the advanced audio grid in both directions: values set on the engine
 * source must appear in the row's widgets, and edits in the widgets must reach the source and the
 * main window's undo history. A row is built for a source, then either the source or a widget is
 * changed and the other side is read back. Engine changes must leave the history empty, while user
 * edits add steps. Whether repeated edits merge depends on the fixture's clock, which stands still
 * until Later() moves it, so the calls to Later() decide where one step ends and the next begins.
 */
#include "adv-audio-fixture.hpp"

#include "harness/log-capture.hpp"
#include "widgets/balance-slider.hpp"
#include "widgets/vyn-adv-audio-ctrl.hpp"

#include <vyn-audio-controls.h>

#include <QGridLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>

#include <cmath>

namespace {

// The grid belongs to the host widget. Rows are returned as owning pointers, so a test can end a
// row early while the host and grid live on.
struct AdvAudioRowTest : AdvAudioTest {
	QWidget host;
	QGridLayout *grid = new QGridLayout(&host);

	std::unique_ptr<VYNAdvAudioCtrl> Row(vyn_source_t *source)
	{
		auto row = std::make_unique<VYNAdvAudioCtrl>(grid, source);
		// Building a row does not place it; this second call puts its widgets into the grid, which
		// the tests on grid positions need.
		row->AddToGrid(grid);
		return row;
	}
};

} // namespace

TEST_F(AdvAudioRowTest, ShowsTheEngineValuesWithoutAddingSteps)
{
	VYNSource mic = Mic("Mic/Aux");
	// 0.125 is 12.5 percent and 20 * log10(0.125) = -18.06 dB, which the box shows as -18.1.
	vyn_source_set_volume(mic, 0.125f);
	vyn_source_set_flags(mic, 2);
	vyn_source_set_balance_value(mic, 0.25f);
	// The engine counts nanoseconds and the box whole milliseconds: -1500000 is -1.5 ms, cut
	// towards zero to -1.
	vyn_source_set_sync_offset(mic, -1500000);
	// One bit per track, lowest first: 0x5 sets bits 0 and 2, so boxes 0 and 2 are checked.
	vyn_source_set_audio_mixers(mic, 0x5);
	vyn_source_set_monitoring_type(mic, VYN_MONITORING_TYPE_MONITOR_ONLY);

	auto row = Row(mic);
	EXPECT_EQ(row->objectName(), "Mic/Aux");
	EXPECT_EQ(row->NameLabel()->text(), "Mic/Aux");
	EXPECT_EQ(row->StatusLabel()->text(), "Active");
	EXPECT_EQ(row->StatusLabel()->property("themeID").toString(), "error");
	EXPECT_EQ(row->PercentBox()->value(), 12); // truncated when built
	EXPECT_NEAR(row->VolumeBox()->value(), -18.1, 0.01);
	EXPECT_TRUE(row->MonoBox()->isChecked());
	EXPECT_EQ(row->Balance()->value(), 25);
	EXPECT_EQ(row->SyncOffsetBox()->value(), -1);
	ASSERT_NE(row->MonitoringBox(), nullptr);
	EXPECT_EQ(row->MonitoringBox()->currentData().toInt(), 1);
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(row->TrackBox(i)->isChecked(), i == 0 || i == 2) << i;
	EXPECT_FALSE(CanUndo());

	// Changes made elsewhere show up, still without steps.
	vyn_source_set_volume(mic, 0.125f * 1.0001f);
	// The tiny detour just before makes this a real change back to exactly 0.125. The same 12.5
	// percent that read 12 at construction now reads 13.
	vyn_source_set_volume(mic, 0.125f);
	EXPECT_EQ(row->PercentBox()->value(), 13); // rounded when reported
	vyn_source_set_flags(mic, 0);
	EXPECT_FALSE(row->MonoBox()->isChecked());
	vyn_source_set_balance_value(mic, 0.8f);
	EXPECT_EQ(row->Balance()->value(), 80);
	vyn_source_set_sync_offset(mic, 1500000);
	EXPECT_EQ(row->SyncOffsetBox()->value(), 1);
	vyn_source_set_audio_mixers(mic, 0x2);
	EXPECT_TRUE(row->TrackBox(1)->isChecked());
	EXPECT_FALSE(row->TrackBox(0)->isChecked());
	vyn_source_set_monitoring_type(mic, VYN_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	EXPECT_EQ(row->MonitoringBox()->currentData().toInt(), 2);
	standin_source_set_active(mic, false, STANDIN_CALLER);
	EXPECT_EQ(row->StatusLabel()->text(), "Inactive");
	EXPECT_EQ(row->StatusLabel()->property("themeID").toString(), "");
	EXPECT_FALSE(CanUndo());

	// A long new name is cut in the label; the row's sort key stays.
	const QString longName(90, 'x');
	vyn_source_set_name(mic, longName.toUtf8().constData());
	EXPECT_EQ(row->NameLabel()->text(), QString(80, 'x') + "...");
	EXPECT_EQ(row->NameLabel()->toolTip(), longName);
	EXPECT_EQ(row->objectName(), "Mic/Aux");
}

// The clock is not moved between the dB edit and the percent edit, so both fall into one step even
// though they come from different boxes.
TEST_F(AdvAudioRowTest, VolumeEditsInDecibelsAndPercentMergeIntoOneStep)
{
	VYNSource mic = Mic("Mic");
	vyn_source_set_volume(mic, 0.5f);
	auto row = Row(mic);

	// -12 dB is a factor of about 0.251, hence 25 percent in the other box.
	row->VolumeBox()->setValue(-12.0);
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), vyn_db_to_mul(-12.0f));
	EXPECT_EQ(row->PercentBox()->value(), 25);
	// 80 percent is 0.8, and 20 * log10(0.8) = -1.94 dB, shown as -1.9.
	row->PercentBox()->setValue(80);
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), 0.8f);
	EXPECT_NEAR(row->VolumeBox()->value(), -1.9, 0.01);
	EXPECT_EQ(UndoText(), "Undo Volume Change on 'Mic'");

	Undo();
	// Undo goes back to the value before the first of the merged edits, not to the -12 dB in
	// between.
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), 0.5f);
	EXPECT_EQ(row->PercentBox()->value(), 50);
	EXPECT_FALSE(CanUndo());
	Redo();
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), 0.8f);

	// The limits, and below -96 dB means silence.
	row->VolumeBox()->setValue(26.0);
	EXPECT_NEAR(vyn_source_get_volume(mic), vyn_db_to_mul(26.0f), 1e-4);
	// 2000 percent is a factor of 20, slightly above the 19.95 that 26 dB gives, so the two boxes
	// end at slightly different volumes.
	row->PercentBox()->setValue(2000);
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), 20.0f);
	row->VolumeBox()->setValue(-96.0);
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), vyn_db_to_mul(-96.0f));
	EXPECT_EQ(row->VolumeBox()->text(), "-96.0 dB");
	// One tenth below -96 is the box's place for silence: the source gets exactly 0 rather than
	// the tiny factor -96.1 dB would give.
	row->VolumeBox()->setValue(-96.1);
	EXPECT_EQ(vyn_source_get_volume(mic), 0.0f);
	EXPECT_EQ(row->VolumeBox()->text(), "-inf dB");
	EXPECT_EQ(row->PercentBox()->value(), 0);
}

// The special text depends on how the row came to silence. A row built on a silent source shows
// it, but a row that was audible and is then told of zero volume shows the plain number of the
// lowest box value.
TEST_F(AdvAudioRowTest, SilenceReadsMinusInfinityOnlyWhereTheRowHasSeenIt)
{
	VYNSource silent = Mic("Silent");
	vyn_source_set_volume(silent, 0.0f);
	auto silentRow = Row(silent);
	EXPECT_EQ(silentRow->VolumeBox()->text(), "-inf dB");
	EXPECT_EQ(silentRow->VolumeBox()->accessibleDescription(), "-inf dB");
	EXPECT_EQ(silentRow->PercentBox()->value(), 0);

	VYNSource audible = Mic("Audible");
	auto audibleRow = Row(audible);
	vyn_source_set_volume(audible, 0.0f);
	EXPECT_EQ(audibleRow->VolumeBox()->text(), "-96.1 dB");
}

TEST_F(AdvAudioRowTest, MonoBalanceSyncMonitoringAndTracksAreStepsOfTheirOwn)
{
	VYNSource mic = Mic("Mic");
	// 0x10 stands for a flag the row does not handle; it must come through the mono edits
	// unchanged.
	vyn_source_set_flags(mic, 0x10);
	vyn_source_set_audio_mixers(mic, 0x1);
	auto row = Row(mic);
	LogCapture log;

	// Mono keeps the other flags; clicking into the state the engine has is no step.
	row->MonoBox()->click();
	// 0x10 with the mono bit 0x2 added.
	EXPECT_EQ(vyn_source_get_flags(mic), 0x12u);
	EXPECT_EQ(UndoText(), "Undo Mono Downmix On for 'Mic'");
	// The engine drops mono by itself, so the box and the direct slot call that follow both ask
	// for a state already in place. The undo text must therefore still name the earlier step.
	vyn_source_set_flags(mic, 0x10);
	row->MonoBox()->setChecked(false);
	row->downmixMonoChanged(false);
	EXPECT_EQ(UndoText(), "Undo Mono Downmix On for 'Mic'");
	// Bit 0x1 is set after the step was recorded. Undo must not write back the old flags as a
	// whole, or this later change would be lost: 0x13 without 0x2 is 0x11.
	vyn_source_set_flags(mic, 0x13);
	Undo(); // clears the mono bit only
	EXPECT_EQ(vyn_source_get_flags(mic), 0x11u);
	EXPECT_FALSE(row->MonoBox()->isChecked());

	// Close to the centre snaps to it.
	struct {
		int slider;
		float balance;
		int shown;
	} const cases[] = {{45, 0.5f, 50}, {59, 0.5f, 50}, {40, 0.4f, 40},
			   {60, 0.6f, 60}, {0, 0.0f, 0},   {100, 1.0f, 100}};
	for (const auto &c : cases) {
		// 45 and 59 are pulled to 50, while 40 and 60 are far enough out to stay. The slider
		// itself must move to the snapped value, not just the engine.
		row->Balance()->setValue(c.slider);
		EXPECT_FLOAT_EQ(vyn_source_get_balance_value(mic), c.balance) << c.slider;
		EXPECT_EQ(row->Balance()->value(), c.shown) << c.slider;
	}
	// Without this the double click would merge into the slider moves above, and Undo would go
	// back past 1.0, the value the last case left.
	Later();
	QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
			  Qt::NoModifier);
	QCoreApplication::sendEvent(row->Balance(), &click);
	EXPECT_EQ(row->Balance()->value(), 50);
	EXPECT_FLOAT_EQ(vyn_source_get_balance_value(mic), 0.5f);
	EXPECT_EQ(UndoText(), "Undo Balance Change on 'Mic'");
	Undo();
	EXPECT_FLOAT_EQ(vyn_source_get_balance_value(mic), 1.0f);
	EXPECT_EQ(row->Balance()->value(), 100);

	// The offset already shown is no write.
	Later();
	row->SyncOffsetBox()->setValue(250);
	EXPECT_EQ(vyn_source_get_sync_offset(mic), 250000000);
	// 250.4 ms still reads 250 in the box. Reporting 250 again must not round the engine's finer
	// value down to 250000000.
	vyn_source_set_sync_offset(mic, 250400000);
	row->syncOffsetChanged(250);
	EXPECT_EQ(vyn_source_get_sync_offset(mic), 250400000);
	// The step holds the offset from before the edit, so the engine's own change to 250.4 ms does
	// not matter and the result is 0.
	Undo();
	EXPECT_EQ(vyn_source_get_sync_offset(mic), 0);
	EXPECT_EQ(row->SyncOffsetBox()->value(), 0);

	// Monitoring is logged and never merged.
	row->MonitoringBox()->setCurrentIndex(1);
	row->MonitoringBox()->setCurrentIndex(2);
	EXPECT_EQ(vyn_source_get_monitoring_type(mic), VYN_MONITORING_TYPE_MONITOR_AND_OUTPUT);
	EXPECT_TRUE(log.contains("User changed audio monitoring for source 'Mic' to: monitor only", LOG_INFO));
	EXPECT_TRUE(log.contains("User changed audio monitoring for source 'Mic' to: monitor and output", LOG_INFO));
	Undo();
	EXPECT_EQ(vyn_source_get_monitoring_type(mic), VYN_MONITORING_TYPE_MONITOR_ONLY);
	EXPECT_EQ(row->MonitoringBox()->currentIndex(), 1);
	Undo();
	EXPECT_EQ(vyn_source_get_monitoring_type(mic), VYN_MONITORING_TYPE_NONE);

	// Track 3 is bit 2; every click is a step, even into the same state.
	row->TrackBox(2)->click();
	EXPECT_EQ(vyn_source_get_audio_mixers(mic), 0x5u);
	EXPECT_EQ(UndoText(), "Undo Audio Tracks Change on 'Mic'");
	// Emits the signal without toggling the box. The mask stays 0x5 but a step is added, so the
	// first Undo changes nothing visible and the second brings back 0x1.
	emit row->TrackBox(2)->clicked(true);
	Undo();
	EXPECT_EQ(vyn_source_get_audio_mixers(mic), 0x5u);
	Undo();
	EXPECT_EQ(vyn_source_get_audio_mixers(mic), 0x1u);
	EXPECT_FALSE(row->TrackBox(2)->isChecked());
}

TEST_F(AdvAudioRowTest, StepsOutliveTheRowAndDoNothingOnceTheSourceIsGone)
{
	VYNSource mic = Mic("Mic");
	auto row = Row(mic);
	// The guarded pointer turns null when the widget is deleted, which shows that the row takes
	// its widgets with it.
	QPointer<QWidget> stack = row->VolumeStack();
	row->PercentBox()->setValue(40);
	row.reset();
	// Deferred deletions wait for the event loop, so they are delivered by hand here before the
	// check.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_FALSE(stack);

	// The row is gone, so the step has to find and change the source without it.
	Undo();
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), 1.0f);
	Redo();
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), 0.4f);

	Later();
	auto again = Row(mic);
	again->MonoBox()->click();
	again.reset();
	vyn_source_remove(mic);
	// The test's own reference must go as well, and the destroy queue must drain, before the
	// source is really gone for the step.
	mic = nullptr;
	vyn_wait_for_destroy_queue();
	Undo(); // no source any more: nothing happens
	// The step still moves over to the redo side although it had nothing to change.
	EXPECT_TRUE(main->ui->actionMainRedo->isEnabled());
}

TEST_F(AdvAudioRowTest, BalanceIsOffForNonStereoSourcesAndTracksMoveLeftWithoutMonitoring)
{
	VYNSource mono = Mic("Mono");
	// Layout 1 is not stereo, so there is no left and right to balance.
	standin_source_set_speaker_layout(mono, 1);
	auto monoRow = Row(mono);
	EXPECT_FALSE(monoRow->BalanceContainer()->isEnabled());
	// The newest row sits on the grid's last line; with monitoring, the tracks are in column 8.
	EXPECT_EQ(grid->itemAtPosition(grid->rowCount() - 1, 8)->widget(), monoRow->TrackContainer());

	// Has to come before the next row is built, since that row is expected without a monitoring
	// box and with its tracks one column further left.
	standin_set_monitoring(false, nullptr);
	VYNSource mic = Mic("Mic");
	auto row = Row(mic);
	EXPECT_TRUE(row->BalanceContainer()->isEnabled());
	EXPECT_EQ(row->MonitoringBox(), nullptr);
	const int line = grid->rowCount() - 1;
	EXPECT_EQ(grid->itemAtPosition(line, 7)->widget(), row->TrackContainer());
	EXPECT_EQ(grid->itemAtPosition(line, 8), nullptr);
	EXPECT_EQ(grid->horizontalSpacing(), 15);
}
