// The advanced output page while the dialog is open: split-file rows, the recording tab's
// warnings and error, recording encoders the container cannot hold, the track bitrate lists and
// the replay buffer's memory estimate.
#include "main-window/vyn-basic.hpp"
#include "settings/audio-bitrate-lists.hpp"
#include "settings/page-helpers.hpp"
#include "settings/record-encoder-compat.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "source-dialogs/vyn-properties-view.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/bmem.h>
#include <vyn-data.h>
#include <vyn-encoder.h>

#include <QFormLayout>
#include <QLabel>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Keeps the advanced output page consistent while the user edits it. AdvOutRecCheckCodecs marks
// the encoders that do not suit the chosen container and then has the warnings rebuilt, unless a
// changed encoder choice has already done so. AdvReplayBufferChanged combines the recording
// encoder's settings, the checked tracks and the replay length into a memory estimate, and
// AdvAudioEncodersChanged refills the track bitrate lists it reads. The work is done on the
// widgets and the encoder views; the profile's encoder files are only read, when a view is absent.
QList<QCheckBox *> AdvRecTracks(Ui::VYNBasicSettings *ui)
{
	return {ui->advOutRecTrack1, ui->advOutRecTrack2, ui->advOutRecTrack3,
		ui->advOutRecTrack4, ui->advOutRecTrack5, ui->advOutRecTrack6};
}

} // namespace

void VYNBasicSettings::AdvOutSplitFileChanged()
{
	const bool split = ui->advOutSplitFile->isChecked();
	// With splitting off the type becomes -1, which matches neither row, so one pair of tests
	// hides both. Index 2, manual splitting, has no row of its own either.
	const int type = split ? ui->advOutSplitFileType->currentIndex() : -1;
	ui->advOutSplitFileType->setEnabled(split);
	ui->advOutSplitFileTimeLabel->setVisible(type == 0);
	ui->advOutSplitFileTime->setVisible(type == 0);
	ui->advOutSplitFileSizeLabel->setVisible(type == 1);
	ui->advOutSplitFileSize->setVisible(type == 1);
}

// Collects any number of warnings but at most one error, and shows them in a single label that is
// rebuilt on each call. An error replaces the warnings instead of joining them.
void VYNBasicSettings::AdvOutRecCheckWarnings()
{
	QString warning;
	QString error;

	// Index 0 is the entry that records with the stream encoder.
	if (ui->advOutRecEncoder->currentIndex() == 0)
		AppendWarning(warning, LocaleText("OutputWarnings.CannotPause"));

	const QString format = ui->advOutRecFormat->currentData().toString();
	// FLV has its own page of radio buttons. The other formats use check boxes, which can all be
	// cleared, so only they need the test for a missing track.
	if (format == "flv") {
		ui->advRecTrackWidget->setCurrentWidget(ui->flvTracks);
	} else {
		ui->advRecTrackWidget->setCurrentWidget(ui->recTracks);
		const QList<QCheckBox *> tracks = AdvRecTracks(ui.get());
		if (std::none_of(tracks.begin(), tracks.end(), [](QCheckBox *box) { return box->isChecked(); }))
			error = LocaleText("OutputWarnings.NoTracksSelected");
	}

	// The remux option names its target format. For mp4 and mov recordings a translated addition
	// is appended to "mp4" before it goes into the label's text.
	QString remux = QStringLiteral("mp4");
	if (format == "mp4" || format == "mov") {
		AppendWarning(warning, LocaleText("OutputWarnings.MP4Recording"));
		remux += " " + LocaleText("Basic.Settings.Advanced.AutoRemux.MP4");
	}
	ui->autoRemux->setText(LocaleText("Basic.Settings.Advanced.AutoRemux").arg(remux));

	if (ui->advOutRecEncoder->currentIndex() == -1 || ui->advOutRecAEncoder->currentIndex() == -1)
		AppendWarning(warning, LocaleText("OutputWarnings.CodecIncompatible"));

	// Null if the container's layout is not a form; the label is then created without being added
	// to a row.
	auto *form = qobject_cast<QFormLayout *>(ui->advOutRecTopContainer->layout());
	if (advOutputWarningLabel) {
		// Taking the row out as well keeps the form from gathering empty rows.
		if (form && form->indexOf(advOutputWarningLabel) != -1)
			form->removeRow(advOutputWarningLabel);
		else
			delete advOutputWarningLabel;
	}
	if (error.isEmpty() && warning.isEmpty())
		return;

	auto *label = new QLabel(error.isEmpty() ? warning : error, this);
	label->setObjectName(error.isEmpty() ? "warningLabel" : "errorLabel");
	label->setWordWrap(true);
	advOutputWarningLabel = label;
	if (form)
		form->addRow(label);
}

void VYNBasicSettings::AdvOutRecCheckCodecs()
{
	QComboBox *formats = ui->advOutRecFormat;
	const QString format = formats->currentData().toString();
	const QString formatName = formats->currentText();

	const QByteArray tipKey = "Basic.Settings.Output.Format.TT." + format.toUtf8();
	const QString tip = LocaleText(tipKey.constData());
	// A lookup that gives back its own key is taken as a missing text, and the tool tip is cleared
	// instead of showing the key.
	formats->setToolTip(tip == QString::fromUtf8(tipKey) ? QString() : tip);

	const QString streamVideo = ui->advOutEncoder->currentData().toString();
	const QString streamAudio = ui->advOutAEncoder->currentData().toString();
	// Both indexes are noted before marking, because marking may clear a choice. Comparing them
	// afterwards shows whether the change slots have already run.
	const int videoIndex = ui->advOutRecEncoder->currentIndex();
	const int audioIndex = ui->advOutRecAEncoder->currentIndex();

	MarkRecordEncoderCompat(ui->advOutRecEncoder, format, formatName, streamVideo);
	MarkRecordEncoderCompat(ui->advOutRecAEncoder, format, formatName, streamAudio);

	// A cleared choice has already run its change slots.
	if (videoIndex == ui->advOutRecEncoder->currentIndex() && audioIndex == ui->advOutRecAEncoder->currentIndex())
		AdvOutRecCheckWarnings();
}

// Takes the settings from the view of the encoder that records. If that view does not exist, it
// rebuilds them from the encoder's defaults and the profile file. The bitrate and rate control
// found there decide whether a size can be computed or the user has to set one.
void VYNBasicSettings::AdvReplayBufferChanged()
{
	// By data: the compatibility note may have been added to the item's text.
	const bool streamEncoderRecords = ui->advOutRecEncoder->currentData().toString() == "none";

	VYNData settings;
	if (streamEncoderRecords && streamEncoderView) {
		settings = streamEncoderView->Settings();
	} else if (!streamEncoderRecords && recordEncoderView) {
		settings = recordEncoderView->Settings();
	} else {
		QComboBox *encoder = streamEncoderRecords ? ui->advOutEncoder : ui->advOutRecEncoder;
		const QByteArray id = encoder->currentData().toString().toUtf8();
		settings = Adopt(vyn_encoder_defaults(id.constData()));
		// Without defaults for the encoder the function stops here, leaving the estimate and the
		// controls as they were.
		if (!settings)
			return;
		// The stored settings of the encoder that records: the stream encoder keeps its own.
		ApplyStoredEncoderSettings(settings,
					   streamEncoderRecords ? "streamEncoder.json" : "recordEncoder.json");
	}

	// Kept to 32 bits, so that no stored value can overflow the estimate.
	const int64_t videoBitrate = std::clamp<int64_t>(vyn_data_get_int(settings, "bitrate"), INT_MIN, INT_MAX);
	const char *rateControlText = vyn_data_get_string(settings, "rate_control");
	const char *rateControl = rateControlText ? rateControlText : "";
	// The replay buffer is off the table for lossless rate control and for the FFmpeg recording
	// type at index 1. The check box is then disabled too, but its check state is not changed.
	const bool allowed = std::strcmp(rateControl, "lossless") != 0 && ui->advOutRecType->currentIndex() != 1;
	const bool enabled = ui->advReplayBuf->isChecked();

	int64_t audioBitrate = 0;
	const QList<QCheckBox *> tracks = AdvRecTracks(ui.get());
	const QList<QComboBox *> bitrates = AdvTrackBitrateCombos(ui.get());
	// Adds up each checked track: 6000 kbit/s of video with two tracks at 160 makes 6320.
	for (int i = 0; i < 6; i++)
		if (tracks[i]->isChecked())
			audioBitrate += BitrateText(bitrates[i]);

	const int64_t seconds = ui->advRBSecMax->value();
	const int64_t limit = ReplayMemoryLimit();
	const int64_t estimate = ReplayMegabytes(videoBitrate + audioBitrate, seconds);
	// Only CBR, VBR and ABR, in any letter case, with a bitrate other than zero allow an estimate.
	// Otherwise the size box appears, with its maximum set to the memory limit.
	const bool known =
	    videoBitrate != 0 && (astrcmpi(rateControl, "CBR") == 0 || astrcmpi(rateControl, "VBR") == 0 ||
				  astrcmpi(rateControl, "ABR") == 0);

	QLabel *label = ui->advRBEstimate;
	// Drops the name a previous warning may have left, because ShowReplayEstimate sets one only
	// when the estimate is too large.
	label->setObjectName(QString());
	if (known) {
		ui->advRBMegsMax->hide();
		ui->advRBMegsMaxLabel->hide();
		ShowReplayEstimate(label, estimate, limit);
	} else {
		ui->advRBMegsMax->show();
		ui->advRBMegsMaxLabel->show();
		ui->advRBMegsMax->setMaximum(int(std::min<int64_t>(limit, INT_MAX)));
		label->setText(LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"));
	}

	ui->advReplayBufferFrame->setEnabled(allowed && enabled);
	// Qt does not restyle a widget when its object name changes, so the style is removed and
	// applied again. This has to come after the name is final.
	label->style()->unpolish(label);
	label->style()->polish(label);
	ui->advReplayBuf->setEnabled(allowed);

	UpdateAutomaticReplayBufferCheckboxes();
}

// The two audio encoders share one set of track bitrate lists, so the lists are rebuilt from both
// ids whenever either changes.
void VYNBasicSettings::AdvAudioEncodersChanged()
{
	const std::string streamAudio = ui->advOutAEncoder->currentData().toString().toStdString();
	std::string recordAudio = ui->advOutRecAEncoder->currentData().toString().toStdString();
	// A recording audio encoder of "none" uses the stream's encoder, so both arguments then name
	// the same one.
	if (recordAudio == "none")
		recordAudio = streamAudio;
	const QList<QComboBox *> combos = AdvTrackBitrateCombos(ui.get());
	RebuildTrackBitrates(combos, streamAudio, recordAudio);
	// The cap has to follow the rebuild, which would otherwise refill the lists without it.
	// Surround layouts keep the higher rates.
	if (!IsSurroundLayout(ui->channelSetup->currentText()))
		CapAudioBitrates(combos, 320);
}
