// The audio page's questions on surround layouts and low-latency buffering, the output pages'
// bitrate lists that follow the layout, and the page's standing warnings.
#include "settings/audio-bitrate-lists.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasicSettings.h"

// acceptedChannelSetupIndex holds the last layout that was loaded or agreed to. The question is
// asked only on the step from a layout without surround to one with it; a step between two
// surround layouts passes silently.
void VYNBasicSettings::SurroundWarning(int index)
{
	// Also ends the way back after a No: the box returns to the accepted index and is not asked
	// about again.
	if (index == -1 || index == acceptedChannelSetupIndex)
		return;
	if (pagesLoading) {
		acceptedChannelSetupIndex = index;
		return;
	}
	const bool toSurround = IsSurroundLayout(ui->channelSetup->itemText(index));
	const bool fromSurround = IsSurroundLayout(ui->channelSetup->itemText(acceptedChannelSetupIndex));
	if (toSurround && !fromSurround) {
		const QString text = LocaleText("Basic.Settings.ProgramRestart") + kGap +
				     LocaleText("Basic.Settings.Audio.MultichannelWarning") + kGap +
				     LocaleText("Basic.Settings.Audio.MultichannelWarning.Confirm");
		const auto answer =
		    QuestionBox(this, LocaleText("Basic.Settings.Audio.MultichannelWarning.Title"), text);
		if (answer == QMessageBox::No) {
			// Queued, so that the box is set back only after the slots of the current change have
			// run. The accepted index is not touched.
			QMetaObject::invokeMethod(ui->channelSetup, "setCurrentIndex", Qt::QueuedConnection,
						  Q_ARG(int, acceptedChannelSetupIndex));
			return;
		}
	}
	acceptedChannelSetupIndex = index;
}

// Surround rebuilds the bitrate lists for the encoders in use; other layouts only cap the existing
// choices at 320.
void VYNBasicSettings::SpeakerLayoutChanged(int index)
{
	if (IsSurroundLayout(ui->channelSetup->itemText(index))) {
		RebuildSimpleAudioBitrates(ui->simpleOutputABitrate, ui->simpleOutStrAEncoder->currentData() == "opus");
		const std::string streamAudio = ui->advOutAEncoder->currentData().toString().toStdString();
		std::string recordAudio = ui->advOutRecAEncoder->currentData().toString().toStdString();
		// With "none" the recording list follows the stream's encoder.
		if (recordAudio == "none")
			recordAudio = streamAudio;
		RebuildTrackBitrates(AdvTrackBitrateCombos(ui.get()), streamAudio, recordAudio);
	} else {
		// The capped values are saved with the audio page, so that cancelling keeps the stored ones.
		QList<QComboBox *> combos = AdvTrackBitrateCombos(ui.get());
		combos.prepend(ui->simpleOutputABitrate);
		CapAudioBitrates(combos, 320);
	}
	UpdateAudioWarnings();
}

void VYNBasicSettings::LowLatencyBufferingChanged(bool checked)
{
	if (checked) {
		const QString text = LocaleText("Basic.Settings.Audio.LowLatencyBufferingWarning") + kGap +
				     LocaleText("Basic.Settings.Audio.LowLatencyBufferingWarning.Confirm");
		const auto answer =
		    QuestionBox(this, LocaleText("Basic.Settings.Audio.LowLatencyBufferingWarning.Title"), text);
		if (answer == QMessageBox::No) {
			// Unchecking skips the question, so setting the box back does not ask again.
			QMetaObject::invokeMethod(ui->lowLatencyBuffering, "setChecked", Qt::QueuedConnection,
						  Q_ARG(bool, false));
			return;
		}
	}
	// Runs after this slot has returned, while the restart notice is updated at once.
	QMetaObject::invokeMethod(this, &VYNBasicSettings::UpdateAudioWarnings, Qt::QueuedConnection);
	AudioChangedRestart();
}

void VYNBasicSettings::UpdateAudioWarnings()
{
	QString text;
	if (IsSurroundLayout(ui->channelSetup->currentText()))
		text = LocaleText("Basic.Settings.Audio.MultichannelWarning.Enabled") + kGap +
		       LocaleText("Basic.Settings.Audio.MultichannelWarning");
	if (ui->lowLatencyBuffering->isChecked()) {
		// The gap goes in only between two warnings; with neither of them the label ends up empty.
		if (!text.isEmpty())
			text += kGap;
		text += LocaleText("Basic.Settings.Audio.LowLatencyBufferingWarning.Enabled") + kGap +
			LocaleText("Basic.Settings.Audio.LowLatencyBufferingWarning");
	}
	ui->audioMsg_2->setText(text);
}
