// The output page as a whole: the order in which its parts are loaded and saved, the output mode,
// and the audio tracks of the advanced mode.
#include "main-window/vyn-basic.hpp"
#include "settings/audio-bitrate-lists.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>
#include <util/bmem.h>
#include <vyn.h>

#include <array>
#include <cstring>
#include <string>

namespace {

// Bounds every per-track loop here. The six name boxes listed below and the list returned by
// AdvTrackBitrateCombos are indexed up to it, so neither may be shorter.
constexpr int kTrackCount = 6;

std::array<QLineEdit *, kTrackCount> TrackNames(Ui::VYNBasicSettings *ui)
{
	return {ui->advOutTrack1Name, ui->advOutTrack2Name, ui->advOutTrack3Name,
		ui->advOutTrack4Name, ui->advOutTrack5Name, ui->advOutTrack6Name};
}

// Turns a zero-based index into the one-based profile key: track 0 with "Bitrate" gives
// "Track1Bitrate". Loading and saving both build their keys here, so they cannot drift apart.
std::string TrackKey(int track, const char *what)
{
	return "Track" + std::to_string(track + 1) + what;
}

// Selects the item carrying the value as data, or none.
void SelectDataOrNone(QComboBox *combo, const char *value)
{
	combo->setCurrentIndex(combo->findData(QString::fromUtf8(value ? value : "")));
}

} // namespace

void VYNBasicSettings::LoadOutputPage()
{
	// Stays alive until the function returns, so it spans all the loads below; slots that test
	// pagesLoading can then tell these changes from the user's.
	PageLoading loading(pagesLoading);
	ResetEncoders(false);

	config_t *profile = mainWindow->Config();
	const char *mode = config_get_string(profile, "Output", "Mode");
	// Anything but "Advanced", compared without regard to case, selects index 0; a missing value
	// does so too.
	ui->outputMode->setCurrentIndex(mode && astrcmpi(mode, "Advanced") == 0 ? 1 : 0);

	LoadSimpleOutputPage();
	LoadAdvStreamSettings();
	LoadAdvStreamEncoderView();
	SelectDataOrNone(ui->advOutAEncoder, config_get_string(profile, "AdvOut", "AudioEncoder"));
	LoadAdvRecordSettings();
	LoadAdvRecordEncoderView();
	SelectDataOrNone(ui->advOutRecAEncoder, config_get_string(profile, "AdvOut", "RecAudioEncoder"));
	LoadAdvFFmpegSettings();
	LoadAdvAudioTrackSettings();

	// A running output keeps its encoders; what would change them stays readable only.
	if (vyn_video_active()) {
		for (QWidget *widget : std::initializer_list<QWidget *>{
			 ui->outputMode, ui->outputModeLabel, ui->simpleOutStrEncoderLabel, ui->simpleOutStrEncoder,
			 ui->simpleOutStrAEncoderLabel, ui->simpleOutStrAEncoder, ui->simpleRecordingGroupBox,
			 ui->replayBufferGroupBox, ui->advOutTopContainer, ui->advOutRecTopContainer,
			 ui->advOutRecTypeContainer, ui->advOutputAudioTracksTab, ui->advNetworkGroupBox})
			widget->setEnabled(false);
	}
}

void VYNBasicSettings::LoadAdvAudioTrackSettings()
{
	config_t *profile = mainWindow->Config();
	const QList<QComboBox *> combos = AdvTrackBitrateCombos(ui.get());
	const std::array<QLineEdit *, kTrackCount> names = TrackNames(ui.get());

	const char *stream = config_get_string(profile, "AdvOut", "AudioEncoder");
	const char *record = config_get_string(profile, "AdvOut", "RecAudioEncoder");
	const std::string streamEncoder = stream ? stream : "";
	// A recording encoder that is missing or "none" means the recording shares the stream's audio
	// encoder, so the bitrate lists are then built from the same encoder twice.
	const std::string recordEncoder = record && strcmp(record, "none") != 0 ? record : streamEncoder;
	RebuildTrackBitrates(combos, streamEncoder, recordEncoder);

	// The stored rates are matched against the freshly rebuilt lists, before the cap of 320 can
	// alter them. Selecting waits for the last loop, so that it acts on the lists in their final
	// state.
	std::array<int, kTrackCount> shown{};
	for (int i = 0; i < kTrackCount; i++)
		shown[i] = ClosestListedBitrate(
		    combos[i], int(config_get_uint(profile, "AdvOut", TrackKey(i, "Bitrate").c_str())));

	if (!IsSurroundLayout(QString::fromUtf8(config_get_string(profile, "Audio", "ChannelSetup"))))
		CapAudioBitrates(combos, 320);

	for (int i = 0; i < kTrackCount; i++) {
		SelectComboByText(combos[i], std::to_string(shown[i]).c_str());
		const char *name = config_get_string(profile, "AdvOut", TrackKey(i, "Name").c_str());
		names[i]->setText(QString::fromUtf8(name ? name : ""));
	}
}

void VYNBasicSettings::SaveOutputPage()
{
	// Mirrors the test in LoadOutputPage: index 1 is the advanced mode, every other index is
	// stored as "Simple".
	config_set_string(mainWindow->Config(), "Output", "Mode",
			  ui->outputMode->currentIndex() == 1 ? "Advanced" : "Simple");
	SaveSimpleOutputPage();
	SaveAdvStreamSettings();
	SaveAdvFFmpegSettings();
	SaveAudioTrackSettings();
	SaveVodTrackSettings();
	SaveAdvReplayBufferSettings();
	// The encoder settings go to files of their own, not into the profile's config. They are
	// written before the outputs are reset below, so that the reset comes after every save.
	SaveEncoderFile(streamEncoderView, "streamEncoder.json");
	SaveEncoderFile(recordEncoderView, "recordEncoder.json");
	// A handler that cannot be built is reported; the settings stay saved.
	mainWindow->ResetOutputsReported();
}

void VYNBasicSettings::SaveTrackBitrates()
{
	// The combo's visible text is what gets stored, under the same keys that
	// LoadAdvAudioTrackSettings reads back as numbers.
	const QList<QComboBox *> combos = AdvTrackBitrateCombos(ui.get());
	for (int i = 0; i < kTrackCount; i++)
		StoreComboText(combos[i], "AdvOut", TrackKey(i, "Bitrate").c_str());
}

void VYNBasicSettings::SaveAudioTrackSettings()
{
	SaveTrackBitrates();
	const std::array<QLineEdit *, kTrackCount> names = TrackNames(ui.get());
	for (int i = 0; i < kTrackCount; i++)
		StoreEditText(names[i], "AdvOut", TrackKey(i, "Name").c_str());
}
