// The custom FFmpeg output of the advanced recording tab: its keys, how the chosen format and
// codecs are stored, and which codec widgets can be used.
#include "main-window/vyn-basic.hpp"
#include "outputs/ffmpeg-formats.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// False for the default entry, which has no data, and for an index of -1.
bool HasFormat(const QVariant &data)
{
	return data.metaType() == QMetaType::fromType<FFmpegFormat>();
}

bool HasCodec(const QVariant &data)
{
	return data.metaType() == QMetaType::fromType<FFmpegCodec>();
}

} // namespace

// The order matters: choosing the format refills the encoder lists, so the stored encoders can
// only be selected afterwards.
void VYNBasicSettings::LoadAdvFFmpegSettings()
{
	config_t *profile = mainWindow->Config();
	auto text = [profile](const char *key) { return QString::fromUtf8(config_get_string(profile, "AdvOut", key)); };

	// Index 0 is output to a file, index 1 output to a URL; SaveAdvFFmpegSettings writes the same
	// mapping back.
	ui->advOutFFType->setCurrentIndex(config_get_bool(profile, "AdvOut", "FFOutputToFile") ? 0 : 1);
	ui->advOutFFRecPath->setText(text("FFFilePath"));
	ui->advOutFFNoSpace->setChecked(config_get_bool(profile, "AdvOut", "FFFileNameWithoutSpace"));
	ui->advOutFFURL->setText(text("FFURL"));

	const char *formatName = config_get_string(profile, "AdvOut", "FFFormat");
	const char *formatMime = config_get_string(profile, "AdvOut", "FFFormatMimeType");
	// Entry 0 is the default format, used when nothing is stored or the stored format is not in
	// the list.
	int formatIndex = 0;
	for (int i = 0; i < ui->advOutFFFormat->count(); i++) {
		const QVariant data = ui->advOutFFFormat->itemData(i);
		if (!HasFormat(data))
			continue;
		const FFmpegFormat format = data.value<FFmpegFormat>();
		// The name alone is not enough: the MIME type is stored and compared as well.
		if (SameText(format.name, formatName) && SameText(format.mime_type, formatMime)) {
			formatIndex = i;
			break;
		}
	}
	// The description and codec widgets follow the shown format, also when it was current already.
	if (ui->advOutFFFormat->currentIndex() == formatIndex)
		on_advOutFFFormat_currentIndexChanged(formatIndex);
	else
		ui->advOutFFFormat->setCurrentIndex(formatIndex);

	ui->advOutFFMCfg->setText(text("FFMCustom"));
	ui->advOutFFVBitrate->setValue(int(config_get_int(profile, "AdvOut", "FFVBitrate")));
	ui->advOutFFVGOPSize->setValue(int(config_get_int(profile, "AdvOut", "FFVGOPSize")));
	const bool rescale = config_get_bool(profile, "AdvOut", "FFRescale");
	ui->advOutFFUseRescale->setChecked(rescale);
	// A change of this box runs on_advOutFFIgnoreCompat_stateChanged, which rebuilds the encoder
	// lists and selects the defaults. It therefore has to come before the stored encoders are
	// looked up below.
	ui->advOutFFIgnoreCompat->setChecked(config_get_bool(profile, "AdvOut", "FFIgnoreCompat"));
	ui->advOutFFRescale->setEnabled(rescale);
	ui->advOutFFRescale->setCurrentText(text("FFRescaleRes"));

	const int video = FindEncoder(ui->advOutFFVEncoder, config_get_string(profile, "AdvOut", "FFVEncoder"),
				      int(config_get_int(profile, "AdvOut", "FFVEncoderId")));
	// An encoder missing from the list leaves the selection made by the format handler in place.
	if (video != -1)
		ui->advOutFFVEncoder->setCurrentIndex(video);
	ui->advOutFFVCfg->setText(text("FFVCustom"));
	ui->advOutFFABitrate->setValue(int(config_get_int(profile, "AdvOut", "FFABitrate")));
	const int audio = FindEncoder(ui->advOutFFAEncoder, config_get_string(profile, "AdvOut", "FFAEncoder"),
				      int(config_get_int(profile, "AdvOut", "FFAEncoderId")));
	if (audio != -1)
		ui->advOutFFAEncoder->setCurrentIndex(audio);
	ui->advOutFFACfg->setText(text("FFACustom"));

	// One number holds the state of all six tracks. The array here must keep the same order as the
	// one in SaveAdvFFmpegSettings, or the tracks would be swapped on loading.
	const int64_t mixes = config_get_int(profile, "AdvOut", "FFAudioMixes");
	QCheckBox *const tracks[6] = {ui->advOutFFTrack1, ui->advOutFFTrack2, ui->advOutFFTrack3,
				      ui->advOutFFTrack4, ui->advOutFFTrack5, ui->advOutFFTrack6};
	CheckTracks(tracks, mixes);
}

// Stores name and MIME type, the pair LoadAdvFFmpegSettings searches by, plus a file extension.
void VYNBasicSettings::SaveFormat(QComboBox *combo)
{
	config_t *profile = mainWindow->Config();
	const QVariant data = combo->currentData();
	// With the default format chosen, the keys of an earlier format must go, or the next load
	// would select that format again.
	if (!HasFormat(data)) {
		config_set_string(profile, "AdvOut", "FFFormat", nullptr);
		config_set_string(profile, "AdvOut", "FFFormatMimeType", nullptr);
		config_remove_value(profile, "AdvOut", "FFExtension");
		return;
	}
	const FFmpegFormat format = data.value<FFmpegFormat>();
	config_set_string(profile, "AdvOut", "FFFormat", format.name);
	config_set_string(profile, "AdvOut", "FFFormatMimeType", format.mime_type);
	const std::string extensions = format.extensions ? format.extensions : "";
	// FFmpeg lists extensions separated by commas and only the first is kept: for "mkv,mka" the
	// comma is at 3, giving "mkv". Without a comma find returns npos and substr keeps the whole
	// text.
	config_set_string(profile, "AdvOut", "FFExtension", extensions.substr(0, extensions.find(',')).c_str());
}

// Writes two keys, the name under key and the id under key plus "Id", so "FFVEncoder" also sets
// "FFVEncoderId". FindEncoder needs both on loading.
void VYNBasicSettings::SaveEncoder(QComboBox *combo, const char *section, const char *key)
{
	const QVariant data = combo->currentData();
	// No selection and the "disable" entry end up alike, as id 0 with a null name.
	const FFmpegCodec codec = HasCodec(data) ? data.value<FFmpegCodec>() : FFmpegCodec();
	config_t *profile = mainWindow->Config();
	const QByteArray idKey = QStringLiteral("%1Id").arg(QString::fromUtf8(key)).toUtf8();
	config_set_int(profile, section, idKey.constData(), codec.id);
	config_set_string(profile, section, key, codec.id != 0 ? codec.name : nullptr);
}

// Copies the widgets to the profile in memory; writing basic.ini is left to SaveChangedPages.
void VYNBasicSettings::SaveAdvFFmpegSettings()
{
	config_t *profile = mainWindow->Config();
	config_set_bool(profile, "AdvOut", "FFOutputToFile", ui->advOutFFType->currentIndex() == 0);
	StoreEditText(ui->advOutFFRecPath, "AdvOut", "FFFilePath");
	StoreCheckState(ui->advOutFFNoSpace, "AdvOut", "FFFileNameWithoutSpace");
	StoreEditText(ui->advOutFFURL, "AdvOut", "FFURL");
	SaveFormat(ui->advOutFFFormat);
	StoreEditText(ui->advOutFFMCfg, "AdvOut", "FFMCustom");
	StoreSpinValue(profile, ui->advOutFFVBitrate, "AdvOut", "FFVBitrate");
	StoreSpinValue(profile, ui->advOutFFVGOPSize, "AdvOut", "FFVGOPSize");
	StoreCheckState(ui->advOutFFUseRescale, "AdvOut", "FFRescale");
	StoreCheckState(ui->advOutFFIgnoreCompat, "AdvOut", "FFIgnoreCompat");
	StoreComboText(ui->advOutFFRescale, "AdvOut", "FFRescaleRes");
	SaveEncoder(ui->advOutFFVEncoder, "AdvOut", "FFVEncoder");
	StoreEditText(ui->advOutFFVCfg, "AdvOut", "FFVCustom");
	StoreSpinValue(profile, ui->advOutFFABitrate, "AdvOut", "FFABitrate");
	SaveEncoder(ui->advOutFFAEncoder, "AdvOut", "FFAEncoder");
	StoreEditText(ui->advOutFFACfg, "AdvOut", "FFACustom");

	QCheckBox *const tracks[6] = {ui->advOutFFTrack1, ui->advOutFFTrack2, ui->advOutFFTrack3,
				      ui->advOutFFTrack4, ui->advOutFFTrack5, ui->advOutFFTrack6};
	config_set_int(profile, "AdvOut", "FFAudioMixes", CheckedTracks(tracks));
}

// Enables the widgets of one codec type; a type other than video or audio changes nothing. With
// encoderCombo true the encoder list stays usable even when enabled is false, so a user who picked
// "disable" can still choose an encoder again. The format handler passes false, which greys out
// the list as well when the format has no codec of that type.
void VYNBasicSettings::EnableFFmpegCodecWidgets(int type, bool enabled, bool encoderCombo)
{
	if (type == int(FFmpegCodecType::VIDEO)) {
		ui->advOutFFVBitrate->setEnabled(enabled);
		ui->advOutFFVGOPSize->setEnabled(enabled);
		ui->advOutFFUseRescale->setEnabled(enabled);
		ui->advOutFFVCfg->setEnabled(enabled);
		// The stored key, not the box: an unsaved tick does not survive a codec change.
		ui->advOutFFRescale->setEnabled(enabled &&
						config_get_bool(mainWindow->Config(), "AdvOut", "FFRescale"));
		ui->advOutFFVEncoder->setEnabled(enabled || encoderCombo);
	} else if (type == int(FFmpegCodecType::AUDIO)) {
		ui->advOutFFABitrate->setEnabled(enabled);
		ui->advOutFFACfg->setEnabled(enabled);
		for (QCheckBox *track : {ui->advOutFFTrack1, ui->advOutFFTrack2, ui->advOutFFTrack3, ui->advOutFFTrack4,
					 ui->advOutFFTrack5, ui->advOutFFTrack6})
			track->setEnabled(enabled);
		ui->advOutFFAEncoder->setEnabled(enabled || encoderCombo);
	}
}

// Rebuilds all that depends on the format. LoadAdvFFmpegSettings and the compatibility box also
// call it directly, since Qt sends no signal when the index stays the same.
void VYNBasicSettings::on_advOutFFFormat_currentIndexChanged(int idx)
{
	const QVariant data = ui->advOutFFFormat->itemData(idx);
	// The default format offers no encoders to choose from. The lists are emptied with signals
	// blocked, so the encoder handlers do not run for each cleared list.
	if (!HasFormat(data)) {
		QSignalBlocker audioQuiet(ui->advOutFFAEncoder);
		QSignalBlocker videoQuiet(ui->advOutFFVEncoder);
		ui->advOutFFAEncoder->clear();
		ui->advOutFFVEncoder->clear();
		ui->advOutFFFormatDesc->setText(LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatDescDef"));
		return;
	}

	const FFmpegFormat format = data.value<FFmpegFormat>();
	// Sets the widget state from the format first. The encoder selection further down may then
	// refine it through the encoder handlers.
	EnableFFmpegCodecWidgets(int(FFmpegCodecType::AUDIO), format.audio_codec != 0, false);
	EnableFFmpegCodecWidgets(int(FFmpegCodecType::VIDEO), format.video_codec != 0, false);
	ReloadFFmpegCodecs(format);
	ui->advOutFFFormatDesc->setText(QString::fromUtf8(format.long_name));

	const FFmpegCodec audio = GetDefaultFormatEncoder(format, FFmpegCodecType::AUDIO);
	const FFmpegCodec video = GetDefaultFormatEncoder(format, FFmpegCodecType::VIDEO);
	// Signals are active again here, so a changed index runs the encoder's handler. With no match
	// the list stays on "disable".
	if (const int index = FindEncoder(ui->advOutFFAEncoder, audio.name, audio.id); index != -1)
		ui->advOutFFAEncoder->setCurrentIndex(index);
	if (const int index = FindEncoder(ui->advOutFFVEncoder, video.name, video.id); index != -1)
		ui->advOutFFVEncoder->setCurrentIndex(index);
}

// ReloadFFmpegCodecs reads the box itself, so running the format handler again is enough. This
// also moves the encoders back to the format's defaults.
void VYNBasicSettings::on_advOutFFIgnoreCompat_stateChanged(int)
{
	on_advOutFFFormat_currentIndexChanged(ui->advOutFFFormat->currentIndex());
}

// The "disable" entry has neither id nor name, so bitrate, custom settings and tracks are greyed
// out while the encoder list stays usable.
void VYNBasicSettings::on_advOutFFAEncoder_currentIndexChanged(int idx)
{
	const QVariant data = ui->advOutFFAEncoder->itemData(idx);
	if (!HasCodec(data))
		return;
	const FFmpegCodec codec = data.value<FFmpegCodec>();
	EnableFFmpegCodecWidgets(int(FFmpegCodecType::AUDIO), codec.id != 0 || codec.name, true);
}

void VYNBasicSettings::on_advOutFFVEncoder_currentIndexChanged(int idx)
{
	const QVariant data = ui->advOutFFVEncoder->itemData(idx);
	// Also covers an index of -1, for which itemData returns an invalid value.
	if (!HasCodec(data))
		return;
	const FFmpegCodec codec = data.value<FFmpegCodec>();
	EnableFFmpegCodecWidgets(int(FFmpegCodecType::VIDEO), codec.id != 0 || codec.name, true);
}

void VYNBasicSettings::on_advOutFFType_currentIndexChanged(int idx)
{
	// A URL has no file name to keep free of spaces.
	ui->advOutFFNoSpace->setHidden(idx != 0);
}

void VYNBasicSettings::on_advOutFFPathBrowse_clicked()
{
	const QString dir =
	    OpenDirectoryDialog(this, LocaleText("Basic.Settings.Output.SelectDirectory"), ui->advOutFFRecPath->text());
	// The dialog returns an empty path when cancelled; the old path is kept then.
	if (!dir.isEmpty())
		ui->advOutFFRecPath->setText(dir);
}
