// The advanced streaming and standard recording tabs: their keys, the two encoder property views
// and the profile files those views are stored in.
#include "main-window/vyn-basic.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/config-save.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "source-dialogs/vyn-properties-view.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>
#include <util/base.h>
#include <util/bmem.h>
#include <vyn-encoder.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cerrno>

namespace {

// Encoder kinds that the refilled combos leave out: deprecated and internal types.
constexpr uint32_t kHiddenEncoderCaps = VYN_ENCODER_CAP_DEPRECATED | VYN_ENCODER_CAP_INTERNAL;

// 1..6 for the first checked button, 0 when none is.
template <typename Button> int FirstChecked(Button *const (&buttons)[6])
{
	// Checks by position, so with the third and fifth buttons both checked the answer is 3. A null
	// entry is skipped, so an array may hold buttons that were not built.
	for (int i = 0; i < 6; i++)
		if (buttons[i] && buttons[i]->isChecked())
			return i + 1;
	return 0;
}

// Frees the old view before the slot takes the new one, so the slot never points at a deleted
// view. A null view just empties the slot. The caller still has to put the new view into a layout.
void ReplaceView(VYNPropertiesView *&slot, VYNPropertiesView *view)
{
	delete slot;
	slot = view;
}

// No selection gives an empty string, which callers use as an encoder id that matches no real
// encoder.
std::string CurrentData(const QComboBox *combo)
{
	return combo->currentIndex() == -1 ? std::string() : combo->currentData().toString().toStdString();
}

} // namespace

// Returns false and leaves the selection alone when the value is not listed, so that callers can
// choose their own fallback: clear the combo, insert an item or keep what is there.
bool SelectComboByData(QComboBox *combo, const char *value)
{
	// A null value is looked up as an empty string, and a null combo counts as not found. Callers
	// can therefore pass the result of a config read directly.
	const int index = combo ? combo->findData(QString::fromUtf8(value ? value : "")) : -1;
	if (index == -1)
		return false;
	// This can fire the combo's change slots. Loaders that must not trigger them rely on
	// pagesLoading being set.
	combo->setCurrentIndex(index);
	return true;
}

// Builds the settings in two layers: the encoder's defaults first, then the values stored in the
// profile file. The returned view is in no layout yet and belongs to the caller;
// PlaceStreamEncoderView and PlaceRecordEncoderView put it into a slot and a layout.
VYNPropertiesView *VYNBasicSettings::MakeEncoderPropertiesView(const char *encoder, const char *file, bool changed)
{
	VYNData settings = Adopt(vyn_encoder_defaults(encoder));
	// An encoder without defaults still needs a settings object, because the stored values are
	// applied to it and the view is built on it.
	if (!settings)
		settings = Adopt(vyn_data_create());
	ApplyStoredEncoderSettings(settings, file);

	auto *view = new VYNPropertiesView(settings, encoder, vyn_get_encoder_properties, 170);
	view->setFrameShape(QFrame::NoFrame);
	view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
	// SaveEncoderFile reads this property and skips a view where it is false. A view built while
	// loading starts as false, while one built after the user picked an encoder starts as true and
	// so is written even if no property was edited.
	view->setProperty("changed", changed);
	connect(view, &VYNPropertiesView::Changed, this, &VYNBasicSettings::OutputsChanged);
	return view;
}

// Lays the stored values over whatever the object already holds. A null file, a missing main
// window, a path that cannot be built or a file that cannot be read all leave the settings as they
// were, which in practice means the defaults.
void VYNBasicSettings::ApplyStoredEncoderSettings(vyn_data_t *settings, const char *file)
{
	char path[512];
	if (!file || !mainWindow || mainWindow->GetProfilePath(path, sizeof(path), file) <= 0)
		return;
	// SaveEncoderFile passes the same "bak" suffix when it writes, so the two calls have to stay
	// in step.
	VYNData stored = Adopt(vyn_data_create_from_json_file_safe(path, "bak"));
	if (stored)
		vyn_data_apply(settings, stored);
}

// The new view is built before ReplaceView deletes the old one. Its connections are made anew on
// each call, because those of the old view disappear with it. Edits here affect both the stream
// delay estimate and the replay buffer estimate, since the stream encoder may also be the one that
// records.
void VYNBasicSettings::PlaceStreamEncoderView(const char *encoder, const char *file, bool changed)
{
	ReplaceView(streamEncoderView, MakeEncoderPropertiesView(encoder, file, changed));
	ui->advOutEncoderLayout->addWidget(streamEncoderView);
	connect(streamEncoderView, &VYNPropertiesView::Changed, this, &VYNBasicSettings::UpdateStreamDelayEstimate);
	connect(streamEncoderView, &VYNPropertiesView::Changed, this, &VYNBasicSettings::AdvReplayBufferChanged);
}

// Unlike the stream view, this one feeds only the replay buffer estimate, as the stream delay does
// not depend on the recording encoder.
void VYNBasicSettings::PlaceRecordEncoderView(const char *encoder, const char *file, bool changed)
{
	ReplaceView(recordEncoderView, MakeEncoderPropertiesView(encoder, file, changed));
	ui->advOutRecEncoderProps->layout()->addWidget(recordEncoderView);
	connect(recordEncoderView, &VYNPropertiesView::Changed, this, &VYNBasicSettings::AdvReplayBufferChanged);
}

// Gives 1 to 6, or 0 when no button is checked. LoadAdvRecordSettings turns a stored 0 into track
// 1.
int VYNBasicSettings::CheckedFLVTrack() const
{
	QRadioButton *const buttons[6] = {ui->flvTrack1, ui->flvTrack2, ui->flvTrack3,
					  ui->flvTrack4, ui->flvTrack5, ui->flvTrack6};
	return FirstChecked(buttons);
}

void VYNBasicSettings::LoadAdvStreamSettings()
{
	config_t *profile = mainWindow->Config();
	const bool rescale = config_get_bool(profile, "AdvOut", "Rescale");
	ui->advOutUseRescale->setChecked(rescale);
	// The resolution list is usable only while rescaling is on, so the loaded check state is
	// applied to it here.
	ui->advOutRescale->setEnabled(rescale);
	ui->advOutRescale->setCurrentText(QString::fromUtf8(config_get_string(profile, "AdvOut", "RescaleRes")));

	QRadioButton *const tracks[6] = {ui->advOutTrack1, ui->advOutTrack2, ui->advOutTrack3,
					 ui->advOutTrack4, ui->advOutTrack5, ui->advOutTrack6};
	const int64_t track = config_get_int(profile, "AdvOut", "TrackIndex");
	// Radio buttons of one group cannot all be unchecked while exclusive.
	for (QRadioButton *button : tracks)
		button->setAutoExclusive(false);
	// Stored tracks count from 1: a value of 3 checks tracks[2]. A value outside 1 to 6 leaves all
	// six unchecked, which works only while the buttons are not exclusive.
	for (int i = 0; i < 6; i++)
		tracks[i]->setChecked(track == i + 1);
	for (QRadioButton *button : tracks)
		button->setAutoExclusive(true);

	InstallFilenameFormatHelp();
}

void VYNBasicSettings::LoadAdvStreamEncoderView()
{
	const char *encoder = config_get_string(mainWindow->Config(), "AdvOut", "Encoder");
	const std::string id = encoder ? encoder : "";

	PlaceStreamEncoderView(id.c_str(), "streamEncoder.json", false);
	streamEncoderId = id;

	// A profile may name a deprecated or internal encoder that the list leaves out. It is added at
	// the top so that the stored choice stays visible and is not lost on save. On a later load the
	// lookup finds the added item, so it is not added twice.
	if (!SelectComboByData(ui->advOutEncoder, id.c_str()) &&
	    (vyn_get_encoder_caps(id.c_str()) & kHiddenEncoderCaps)) {
		ui->advOutEncoder->insertItem(0, QString::fromUtf8(vyn_encoder_get_display_name(id.c_str())),
					      QString::fromStdString(id));
		SelectComboByData(ui->advOutEncoder, id.c_str());
	}
	UpdateStreamDelayEstimate();
}

void VYNBasicSettings::LoadAdvRecordSettings()
{
	config_t *profile = mainWindow->Config();
	auto text = [profile](const char *key) { return QString::fromUtf8(config_get_string(profile, "AdvOut", key)); };

	const QString type = text("RecType");
	// Index 1 is FFmpeg and everything else, including an empty value, falls back to the standard
	// tab at index 0. The saver writes the same two cases.
	ui->advOutRecType->setCurrentIndex(type.compare("FFmpeg", Qt::CaseInsensitive) == 0 ? 1 : 0);
	ui->advOutRecPath->setText(text("RecFilePath"));
	ui->advOutNoSpace->setChecked(config_get_bool(profile, "AdvOut", "RecFileNameWithoutSpace"));
	ui->advOutRecUseRescale->setChecked(config_get_bool(profile, "AdvOut", "RecRescale"));
	ui->advOutRecRescale->setCurrentText(text("RecRescaleRes"));
	ui->advOutMuxCustom->setText(text("RecMuxerCustom"));
	// The bytes are held in a local because constData() points into them during the lookup.
	const QByteArray format = text("RecFormat2").toUtf8();
	// An unlisted format clears the choice instead of leaving the item of an earlier load
	// selected.
	if (!SelectComboByData(ui->advOutRecFormat, format.constData()))
		ui->advOutRecFormat->setCurrentIndex(-1);

	const int64_t tracks = config_get_int(profile, "AdvOut", "RecTracks");
	QCheckBox *const boxes[6] = {ui->advOutRecTrack1, ui->advOutRecTrack2, ui->advOutRecTrack3,
				     ui->advOutRecTrack4, ui->advOutRecTrack5, ui->advOutRecTrack6};
	CheckTracks(boxes, tracks);

	ui->advOutSplitFile->setChecked(config_get_bool(profile, "AdvOut", "RecSplitFile"));
	const QString splitType = text("RecSplitFileType");
	// Index 0, splitting by time, also serves a missing or unknown type. The order matches the
	// splitTypes array in SaveAdvStreamSettings and the index tests in AdvOutSplitFileChanged.
	int splitIndex = 0;
	if (splitType.compare("Size", Qt::CaseInsensitive) == 0)
		splitIndex = 1;
	else if (splitType.compare("Manual", Qt::CaseInsensitive) == 0)
		splitIndex = 2;
	ui->advOutSplitFileType->setCurrentIndex(splitIndex);
	ui->advOutSplitFileTime->setValue(int(config_get_int(profile, "AdvOut", "RecSplitFileTime")));
	ui->advOutSplitFileSize->setValue(int(config_get_int(profile, "AdvOut", "RecSplitFileSize")));

	QRadioButton *const flv[6] = {ui->flvTrack1, ui->flvTrack2, ui->flvTrack3,
				      ui->flvTrack4, ui->flvTrack5, ui->flvTrack6};
	const int64_t flvTrack = config_get_int(profile, "AdvOut", "FLVTrack");
	// A stored 4 checks flv[3]. Values outside 2 to 6 check the first button, so one FLV track is
	// selected after each load.
	flv[flvTrack >= 2 && flvTrack <= 6 ? flvTrack - 1 : 0]->setChecked(true);
}

// An id of "none" means that the stream encoder also records, so there is no view to show. Any
// other id gets a view before the combo is searched, whether or not the list holds it.
void VYNBasicSettings::LoadAdvRecordEncoderView()
{
	const char *encoder = config_get_string(mainWindow->Config(), "AdvOut", "RecEncoder");
	const std::string id = encoder ? encoder : "";

	if (astrcmpi(id.c_str(), "none") != 0)
		PlaceRecordEncoderView(id.c_str(), "recordEncoder.json", false);
	else
		ReplaceView(recordEncoderView, nullptr);
	recordEncoderId = id;

	if (SelectComboByData(ui->advOutRecEncoder, id.c_str()))
		return;
	// An id that is neither listed nor a hidden kind leaves nothing selected, and
	// AdvOutRecCheckWarnings then reports the codec as incompatible.
	if (!(vyn_get_encoder_caps(id.c_str()) & kHiddenEncoderCaps)) {
		ui->advOutRecEncoder->setCurrentIndex(-1);
		return;
	}
	// Inserted at 1, not 0: other code here treats index 0 as the entry that records with the
	// stream encoder.
	ui->advOutRecEncoder->insertItem(1, QString::fromUtf8(vyn_encoder_get_display_name(id.c_str())),
					 QString::fromStdString(id));
	SelectComboByData(ui->advOutRecEncoder, id.c_str());
}

// While pages load, the view is left alone because LoadAdvStreamEncoderView builds it itself.
// Otherwise a new view replaces the old one, and both estimates are refreshed by hand, since its
// Changed signal was connected only after it had been built.
void VYNBasicSettings::on_advOutEncoder_currentIndexChanged()
{
	const std::string id = CurrentData(ui->advOutEncoder);
	if (!pagesLoading) {
		// Stored values belong to one encoder. Going from encoder A to B starts B from its
		// defaults, and going back to A reads the file again, so edits made to the first view of A
		// are gone.
		const char *file = id == streamEncoderId ? "streamEncoder.json" : nullptr;
		PlaceStreamEncoderView(id.c_str(), file, true);
		UpdateStreamDelayEstimate();
		AdvReplayBufferChanged();
	}
	ui->advOutUseRescale->setVisible(true);
	ui->advOutRescale->setVisible(true);
}

// The old view goes first in every case, so choosing the stream encoder or clearing the combo
// leaves none behind.
void VYNBasicSettings::on_advOutRecEncoder_currentIndexChanged(int idx)
{
	if (!pagesLoading)
		ReplaceView(recordEncoderView, nullptr);

	// Index 0 records with the stream encoder and -1 is no choice. Neither has properties or a
	// resolution of its own, so rescaling is switched off as well as hidden; a hidden check box
	// left on would still be saved.
	if (idx <= 0) {
		ui->advOutRecUseRescale->setChecked(false);
		ui->advOutRecUseRescale->setVisible(false);
		ui->advOutRecRescaleContainer->setVisible(false);
		ui->advOutRecEncoderProps->setVisible(false);
		return;
	}

	const std::string id = CurrentData(ui->advOutRecEncoder);
	if (!pagesLoading) {
		const char *file = id == recordEncoderId ? "recordEncoder.json" : nullptr;
		PlaceRecordEncoderView(id.c_str(), file, true);
	}
	ui->advOutRecUseRescale->setVisible(true);
	ui->advOutRecRescaleContainer->setVisible(true);
	ui->advOutRecEncoderProps->setVisible(true);
}

void VYNBasicSettings::on_advOutRecPathBrowse_clicked()
{
	const QString dir =
	    OpenDirectoryDialog(this, LocaleText("Basic.Settings.Output.SelectDirectory"), ui->advOutRecPath->text());
	// An empty result leaves the path as it was.
	if (!dir.isEmpty())
		ui->advOutRecPath->setText(dir);
}

// Saves the streaming and the standard recording tab together. It writes only profile keys; the
// encoder properties go to their own files through SaveEncoderFile.
void VYNBasicSettings::SaveAdvStreamSettings()
{
	config_t *profile = mainWindow->Config();

	// From now on this id decides which encoder may reuse streamEncoder.json, so it has to follow
	// the id written to the profile.
	streamEncoderId = CurrentData(ui->advOutEncoder);
	StoreComboData(ui->advOutEncoder, "AdvOut", "Encoder");
	StoreComboData(ui->advOutAEncoder, "AdvOut", "AudioEncoder");
	StoreCheckState(ui->advOutUseRescale, "AdvOut", "Rescale");
	StoreComboText(ui->advOutRescale, "AdvOut", "RescaleRes");
	QRadioButton *const tracks[6] = {ui->advOutTrack1, ui->advOutTrack2, ui->advOutTrack3,
					 ui->advOutTrack4, ui->advOutTrack5, ui->advOutTrack6};
	// With no button checked the stored track stays, as 0 is not a valid track.
	if (const int track = FirstChecked(tracks))
		config_set_int(profile, "AdvOut", "TrackIndex", track);

	config_set_string(profile, "AdvOut", "RecType", ui->advOutRecType->currentIndex() == 1 ? "FFmpeg" : "Standard");

	recordEncoderId = CurrentData(ui->advOutRecEncoder);
	StoreEditText(ui->advOutRecPath, "AdvOut", "RecFilePath");
	StoreCheckState(ui->advOutNoSpace, "AdvOut", "RecFileNameWithoutSpace");
	StoreComboData(ui->advOutRecFormat, "AdvOut", "RecFormat2");
	StoreComboData(ui->advOutRecEncoder, "AdvOut", "RecEncoder");
	StoreComboData(ui->advOutRecAEncoder, "AdvOut", "RecAudioEncoder");
	StoreCheckState(ui->advOutRecUseRescale, "AdvOut", "RecRescale");
	StoreComboText(ui->advOutRecRescale, "AdvOut", "RecRescaleRes");
	StoreEditText(ui->advOutMuxCustom, "AdvOut", "RecMuxerCustom");
	StoreCheckState(ui->advOutSplitFile, "AdvOut", "RecSplitFile");
	static const char *const splitTypes[] = {"Time", "Size", "Manual"};
	// Any index other than 1 or 2, including -1 for no selection, is stored as "Time", so the
	// array is never read out of range.
	const int splitIndex = ui->advOutSplitFileType->currentIndex();
	config_set_string(profile, "AdvOut", "RecSplitFileType",
			  splitTypes[splitIndex == 1 || splitIndex == 2 ? splitIndex : 0]);
	StoreSpinValue(profile, ui->advOutSplitFileTime, "AdvOut", "RecSplitFileTime");
	StoreSpinValue(profile, ui->advOutSplitFileSize, "AdvOut", "RecSplitFileSize");

	QCheckBox *const boxes[6] = {ui->advOutRecTrack1, ui->advOutRecTrack2, ui->advOutRecTrack3,
				     ui->advOutRecTrack4, ui->advOutRecTrack5, ui->advOutRecTrack6};
	config_set_int(profile, "AdvOut", "RecTracks", CheckedTracks(boxes));
	config_set_int(profile, "AdvOut", "FLVTrack", CheckedFLVTrack());
}

// Stores both output modes, whichever is in use.
void VYNBasicSettings::SaveVodTrackSettings()
{
	// The stream page builds the VOD widgets of both modes together, or none of them.
	if (!advVodTrackBox)
		return;
	config_t *profile = mainWindow->Config();
	StoreCheckState(simpleVodTrackBox.data(), "SimpleOutput", "VodTrackEnabled");
	StoreCheckState(advVodTrackBox.data(), "AdvOut", "VodTrackEnabled");
	QRadioButton *const buttons[6] = {advVodTrackButtons[0], advVodTrackButtons[1], advVodTrackButtons[2],
					  advVodTrackButtons[3], advVodTrackButtons[4], advVodTrackButtons[5]};
	// When no VOD track is checked, the previously stored index is kept.
	if (const int track = FirstChecked(buttons))
		config_set_int(profile, "AdvOut", "VodTrackIndex", track);
}

// LoadAdvancedPage reads these three keys back, so a renamed key has to change there too.
void VYNBasicSettings::SaveAdvReplayBufferSettings()
{
	config_t *profile = mainWindow->Config();
	StoreCheckState(ui->advReplayBuf, "AdvOut", "RecRB");
	StoreSpinValue(profile, ui->advRBSecMax, "AdvOut", "RecRBTime");
	StoreSpinValue(profile, ui->advRBMegsMax, "AdvOut", "RecRBSize");
}

// False means that a write was tried and failed. A missing or unchanged view, a path that cannot
// be built and a view without settings all return true, because nothing was attempted. On failure
// the cause and the file name are kept in members for later reporting.
bool VYNBasicSettings::SaveEncoderFile(VYNPropertiesView *view, const char *file)
{
	if (!view || !view->property("changed").toBool())
		return true;
	char path[512];
	if (!mainWindow || mainWindow->GetProfilePath(path, sizeof(path), file) <= 0 || !view->Settings())
		return true;
	if (vyn_data_save_json_safe(view->Settings(), path, "tmp", "bak"))
		return true;
	// Taken before logging, since the calls that follow may overwrite errno.
	unsavedCause = ErrnoText(errno);
	blog(LOG_WARNING, "Settings: could not write encoder settings to '%s': %s", path, unsavedCause.c_str());
	unsavedEncoderFiles << QString::fromUtf8(file);
	return false;
}
