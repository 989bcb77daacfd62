// The simple output page: its fixed choices, what each choice shows or greys out, the presets of
// each encoder family, the warnings under the page and the replay buffer's memory estimate.
#include "main-window/vyn-basic.hpp"
#include "outputs/audio-encoders.hpp"
#include "outputs/ffmpeg-formats.hpp"
#include "outputs/simple-output.hpp"
#include "settings/audio-bitrate-lists.hpp"
#include "settings/encoder-compat.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>
#include <vyn-encoder.h>
#include <vyn-frontend-api.h>
#include <vyn-service.h>
#include <vyn.h>

#include <QLabel>
#include <QStandardItemModel>
#include <QStyle>

namespace {

// With nothing selected this is an empty string, which equals none of the names compared below. An
// unselected quality is therefore handled like one with its own recording encoders.
QString Data(const QComboBox *combo)
{
	return combo->currentData().toString();
}

// With firstWhenMissing an unknown value falls back to the first item; without it the combo is
// left with no selection, so that the caller can notice. An empty combo ends at -1 either way.
void SelectData(QComboBox *combo, const char *value, bool firstWhenMissing)
{
	const int index = combo->findData(QString::fromUtf8(value ? value : ""));
	combo->setCurrentIndex(index == -1 && firstWhenMissing && combo->count() > 0 ? 0 : index);
}

// One choice in the recording encoder list. The data string is what the profile stores and what
// the handlers compare, and the engine id decides whether the choice is offered on this machine.
struct RecordEncoderRow {
	const char *textKey;
	const char *data;
	const char *engineId; // null: always offered
};

const RecordEncoderRow recordEncoderRows[] = {
    {"Basic.Settings.Output.Simple.Encoder.Software", "x264", nullptr},
    {"Basic.Settings.Output.Simple.Encoder.SoftwareLowCPU", "x264_lowcpu", nullptr},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.QSV.H264", "qsv", "vyn_qsv11"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.QSV.AV1", "qsv_av1", "vyn_qsv11_av1"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.NVENC.H264", "nvenc", "ffmpeg_nvenc"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.NVENC.AV1", "nvenc_av1", "kuv_av1_nvenc"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.AMD.HEVC", "amd_hevc", "h265_texture_amf"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.NVENC.HEVC", "nvenc_hevc", "ffmpeg_hevc_nvenc"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.AMD.H264", "amd", "h264_texture_amf"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.AMD.AV1", "amd_av1", "av1_texture_amf"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.Apple.H264", "apple_h264",
     "com.apple.videotoolbox.videoencoder.ave.avc"},
    {"Basic.Settings.Output.Simple.Encoder.Hardware.Apple.HEVC", "apple_hevc",
     "com.apple.videotoolbox.videoencoder.ave.hevc"},
};

// A codec the engine does not name cannot rule a container out.
bool Holds(const std::string &container, const char *codec)
{
	return !codec || !*codec || ContainerSupportsCodec(container, codec);
}

} // namespace

void VYNBasicSettings::FillSimpleOutputChoices()
{
	// The second argument is the untranslated value that is saved and compared throughout this
	// page; changing one would break existing profiles and the comparisons below.
	QComboBox *quality = ui->simpleOutRecQuality;
	quality->addItem(LocaleText("Basic.Settings.Output.Simple.RecordingQuality.Stream"), "Stream");
	quality->addItem(LocaleText("Basic.Settings.Output.Simple.RecordingQuality.Small"), "Small");
	quality->addItem(LocaleText("Basic.Settings.Output.Simple.RecordingQuality.HQ"), "HQ");
	quality->addItem(LocaleText("Basic.Settings.Output.Simple.RecordingQuality.Lossless"), "Lossless");

	for (const RecordEncoderRow &row : recordEncoderRows)
		if (!row.engineId || EncoderAvailable(row.engineId))
			ui->simpleOutRecEncoder->addItem(LocaleText(row.textKey), QString::fromUtf8(row.data));

	// One entry stands for AAC whichever encoder provides it, so any of the three is enough to
	// offer it.
	if (EncoderAvailable("CoreAudio_AAC") || EncoderAvailable("libfdk_aac") || EncoderAvailable("ffmpeg_aac"))
		ui->simpleOutRecAEncoder->addItem(LocaleText("Basic.Settings.Output.Simple.Codec.AAC.Default"), "aac");
	if (EncoderAvailable("ffmpeg_opus"))
		ui->simpleOutRecAEncoder->addItem(LocaleText("Basic.Settings.Output.Simple.Codec.Opus"), "opus");
}

void VYNBasicSettings::FillContainerFormatLists()
{
	AddRecordingFormats(ui->simpleOutRecFormat, false);
}

// Fills the page from the profile. The order matters: the saved presets and the encoder selection
// must be in place before SimpleStreamingEncoderChanged builds the preset list from them.
void VYNBasicSettings::LoadSimpleOutputPage()
{
	// LoadOutputPage may already have the flag set, so the earlier value is restored at the end
	// rather than false; clearing it here would let later loads pass for user edits.
	const bool wasLoading = pagesLoading;
	pagesLoading = true;
	config_t *profile = mainWindow->Config();
	// A missing key becomes an empty string, so the result can be put into a std::string without a
	// null check.
	auto text = [profile](const char *key) {
		const char *value = config_get_string(profile, "SimpleOutput", key);
		return value ? value : "";
	};
	const std::string audioEncoder = text("StreamAudioEncoder");
	const bool opus = audioEncoder == "opus";
	const int storedABitrate = int(config_get_uint(profile, "SimpleOutput", "ABitrate"));

	const int64_t tracks = config_get_int(profile, "SimpleOutput", "RecTracks");
	QCheckBox *const trackBoxes[] = {ui->simpleOutRecTrack1, ui->simpleOutRecTrack2, ui->simpleOutRecTrack3,
					 ui->simpleOutRecTrack4, ui->simpleOutRecTrack5, ui->simpleOutRecTrack6};
	CheckTracks(trackBoxes, tracks);

	// Each encoder family remembers its own preset, because the combo shows one family at a time
	// and is refilled whenever the stream encoder changes.
	savedX264Preset = QString::fromUtf8(text("Preset"));
	savedQSVPreset = QString::fromUtf8(text("QSVPreset"));
	savedNVENCPreset = QString::fromUtf8(text("NVENCPreset2"));
	savedAMDPreset = QString::fromUtf8(text("AMDPreset"));
	savedAMDAV1Preset = QString::fromUtf8(text("AMDAV1Preset"));

	// The stored rate may be one the codec's list does not contain, so it is first moved to the
	// nearest rate for that codec and selected once the list has been rebuilt and capped.
	const int shownABitrate = opus ? FindNearestOpusBitrate(storedABitrate) : FindNearestAACBitrate(storedABitrate);
	ui->simpleOutputPath->setText(QString::fromUtf8(text("FilePath")));
	ui->simpleNoSpace->setChecked(config_get_bool(profile, "SimpleOutput", "FileNameWithoutSpace"));
	ui->simpleOutputVBitrate->setValue(int(config_get_uint(profile, "SimpleOutput", "VBitrate")));
	SelectData(ui->simpleOutRecFormat, text("RecFormat2"), false);

	RebuildSimpleAudioBitrates(ui->simpleOutputABitrate, opus);
	// Rates above 320 are meant for surround layouts only.
	if (!IsSurroundLayout(QString::fromUtf8(config_get_string(profile, "Audio", "ChannelSetup"))))
		CapAudioBitrates({ui->simpleOutputABitrate}, 320);
	SelectComboByText(ui->simpleOutputABitrate, std::to_string(shownABitrate).c_str());

	ui->simpleOutAdvanced->setChecked(config_get_bool(profile, "SimpleOutput", "UseAdvanced"));
	ui->simpleOutCustom->setText(QString::fromUtf8(text("x264Settings")));
	// Quality and stream encoders fall back to the first choice, so they stay empty only if their
	// lists are. The two recording encoders below are left unselected when unavailable, which
	// makes SimpleRecordingEncoderChanged warn about them.
	SelectData(ui->simpleOutRecQuality, text("RecQuality"), true);
	SelectData(ui->simpleOutStrEncoder, text("StreamEncoder"), true);
	SelectData(ui->simpleOutStrAEncoder, audioEncoder.c_str(), true);
	SelectData(ui->simpleOutRecEncoder, text("RecEncoder"), false);
	SelectData(ui->simpleOutRecAEncoder, text("RecAudioEncoder"), false);

	ui->simpleOutMuxCustom->setText(QString::fromUtf8(text("MuxerCustom")));
	ui->simpleReplayBuf->setChecked(config_get_bool(profile, "SimpleOutput", "RecRB"));
	ui->simpleRBSecMax->setValue(int(config_get_int(profile, "SimpleOutput", "RecRBTime")));
	ui->simpleRBMegsMax->setValue(int(config_get_int(profile, "SimpleOutput", "RecRBSize")));

	// Called directly, so that the presets are built even if selecting the encoder above changed
	// no index and thus emitted no signal.
	SimpleStreamingEncoderChanged();
	pagesLoading = wasLoading;
}

namespace {

// The key the preset combo is saved under, by the family of the stream encoder.
const char *SimplePresetKey(const QString &encoder)
{
	// Families that share a preset scale share a key: "nvenc", "nvenc_av1" and "nvenc_hevc" all
	// use "NVENCPreset2". An encoder that is not listed, such as "x264", ends at "Preset".
	static const std::pair<const char *, const char *> keys[] = {
	    {"qsv", "QSVPreset"},          {"qsv_av1", "QSVPreset"},    {"nvenc", "NVENCPreset2"},
	    {"nvenc_av1", "NVENCPreset2"}, {"amd_hevc", "AMDPreset"},   {"nvenc_hevc", "NVENCPreset2"},
	    {"amd", "AMDPreset"},          {"amd_av1", "AMDAV1Preset"}, {"apple_h264", "ApplePreset"},
	    {"apple_hevc", "ApplePreset"},
	};
	for (const auto &[data, key] : keys)
		if (encoder == QLatin1String(data))
			return key;
	return "Preset";
}

} // namespace

void VYNBasicSettings::SaveSimpleOutputPage()
{
	config_t *profile = mainWindow->Config();
	// Taken from the encoder now selected, since the combo holds that family's presets. With
	// "amd_av1" the preset goes to "AMDAV1Preset" and the value stored for the other families is
	// left alone.
	const char *presetKey = SimplePresetKey(Data(ui->simpleOutStrEncoder));

	StoreSpinValue(profile, ui->simpleOutputVBitrate, "SimpleOutput", "VBitrate");
	StoreComboData(ui->simpleOutStrEncoder, "SimpleOutput", "StreamEncoder");
	StoreComboData(ui->simpleOutStrAEncoder, "SimpleOutput", "StreamAudioEncoder");
	StoreComboText(ui->simpleOutputABitrate, "SimpleOutput", "ABitrate");
	StoreEditText(ui->simpleOutputPath, "SimpleOutput", "FilePath");
	StoreCheckState(ui->simpleNoSpace, "SimpleOutput", "FileNameWithoutSpace");
	StoreComboData(ui->simpleOutRecFormat, "SimpleOutput", "RecFormat2");
	StoreCheckState(ui->simpleOutAdvanced, "SimpleOutput", "UseAdvanced");
	StoreComboData(ui->simpleOutPreset, "SimpleOutput", presetKey);
	StoreEditText(ui->simpleOutCustom, "SimpleOutput", "x264Settings");
	StoreComboData(ui->simpleOutRecQuality, "SimpleOutput", "RecQuality");
	StoreComboData(ui->simpleOutRecEncoder, "SimpleOutput", "RecEncoder");
	StoreComboData(ui->simpleOutRecAEncoder, "SimpleOutput", "RecAudioEncoder");
	StoreEditText(ui->simpleOutMuxCustom, "SimpleOutput", "MuxerCustom");
	StoreCheckState(ui->simpleReplayBuf, "SimpleOutput", "RecRB");
	StoreSpinValue(profile, ui->simpleRBSecMax, "SimpleOutput", "RecRBTime");
	StoreSpinValue(profile, ui->simpleRBMegsMax, "SimpleOutput", "RecRBSize");

	QCheckBox *const trackBoxes[] = {ui->simpleOutRecTrack1, ui->simpleOutRecTrack2, ui->simpleOutRecTrack3,
					 ui->simpleOutRecTrack4, ui->simpleOutRecTrack5, ui->simpleOutRecTrack6};
	// All six boxes are stored as a single number. Their order must be the same as in
	// LoadSimpleOutputPage, or the ticks would return on other tracks.
	config_set_int(profile, "SimpleOutput", "RecTracks", CheckedTracks(trackBoxes));
}

void VYNBasicSettings::on_simpleOutputBrowse_clicked()
{
	const QString folder = OpenDirectoryDialog(this, LocaleText("Basic.Settings.Output.SelectDirectory"),
						   ui->simpleOutputPath->text());
	// A cancelled dialog returns an empty path, and the present folder is then kept.
	if (!folder.isEmpty())
		ui->simpleOutputPath->setText(folder);
}

// Shows only the choices that matter for the quality. "Stream" reuses the stream's encoders, so
// only the format remains; "Lossless" hides the format as well; "Small" and "HQ" show everything.
// The two handlers called at the end read the same quality and must follow it.
void VYNBasicSettings::SimpleRecordingQualityChanged()
{
	const QString quality = Data(ui->simpleOutRecQuality);
	const bool ownEncoders = quality != "Stream" && quality != "Lossless";
	const bool formats = quality != "Lossless";
	ui->simpleOutRecEncoder->setVisible(ownEncoders);
	ui->simpleOutRecEncoderLabel->setVisible(ownEncoders);
	ui->simpleOutRecAEncoder->setVisible(ownEncoders);
	ui->simpleOutRecAEncoderLabel->setVisible(ownEncoders);
	ui->simpleOutRecFormat->setVisible(formats);
	ui->simpleOutRecFormatLabel->setVisible(formats);
	SimpleRecordingEncoderChanged();
	SimpleReplayBufferChanged();
}

// Asks before lossless recording is taken up. The last accepted index is kept so that a refusal
// can return to it.
void VYNBasicSettings::SimpleRecordingQualityLosslessWarning(int index)
{
	// Also ends the round trip of a refusal: the queued call brings the accepted index back, which
	// must not raise the question again.
	if (index == -1 || index == acceptedRecQualityIndex)
		return;
	// A value from the profile was chosen earlier, so it is accepted without a question.
	if (pagesLoading) {
		acceptedRecQualityIndex = index;
		return;
	}
	if (ui->simpleOutRecQuality->itemData(index).toString() == "Lossless") {
		const QString text = LocaleText("Basic.Settings.Output.Simple.Warn.Lossless") + kGap +
				     LocaleText("Basic.Settings.Output.Simple.Warn.Lossless.Msg");
		const auto answer =
		    QuestionBox(this, LocaleText("Basic.Settings.Output.Simple.Warn.Lossless.Title"), text);
		if (answer == QMessageBox::No) {
			// Queued, so that the combo is not changed again while its own change is still being
			// handled. The accepted index stays untouched, as it is the target of the undo.
			QMetaObject::invokeMethod(ui->simpleOutRecQuality, "setCurrentIndex", Qt::QueuedConnection,
						  Q_ARG(int, acceptedRecQualityIndex));
			return;
		}
	}
	acceptedRecQualityIndex = index;
}

// Brings everything that depends on the pairing of encoders and container up to date: the
// warnings, the format's tooltip, the greyed items, the remux text and the track boxes. The
// warnings are gathered in one string and shown in a single label at the end.
void VYNBasicSettings::SimpleRecordingEncoderChanged()
{
	const QString quality = Data(ui->simpleOutRecQuality);
	const QString format = Data(ui->simpleOutRecFormat);
	QString warning;

	// The former label is removed first, so that warnings do not pile up and none remains when the
	// new text is empty. Deleting a null pointer does nothing, which covers a call with no label
	// present.
	delete simpleOutputWarningLabel.data();

	if (!ui->ignoreRecommended->isChecked()) {
		// The service is not asked for its limits directly. The chosen bitrates are put into
		// temporary settings, the service adjusts them, and a lower result means the choice was
		// too high: if 8000 comes back as 6000, the warning names 6000. The user's own values stay
		// as they are.
		if (VYNService service = CurrentStreamService()) {
			VYNData video = VYNData(vyn_data_create());
			VYNData audio = VYNData(vyn_data_create());
			const int videoBitrate = ui->simpleOutputVBitrate->value();
			const int audioBitrate = BitrateText(ui->simpleOutputABitrate);
			vyn_data_set_int(video, "bitrate", videoBitrate);
			vyn_data_set_int(audio, "bitrate", audioBitrate);
			vyn_service_apply_encoder_settings(service, video, audio);
			const int64_t videoMax = vyn_data_get_int(video, "bitrate");
			const int64_t audioMax = vyn_data_get_int(audio, "bitrate");
			if (videoMax < videoBitrate)
				AppendWarning(
				    warning,
				    LocaleText("Basic.Settings.Output.Simple.Warn.VideoBitrate").arg(videoMax));
			if (audioMax < audioBitrate)
				AppendWarning(
				    warning,
				    LocaleText("Basic.Settings.Output.Simple.Warn.AudioBitrate").arg(audioMax));
		}
	}

	const QByteArray tipKey = "Basic.Settings.Output.Format.TT." + format.toUtf8();
	const QString tip = LocaleText(tipKey.constData());
	// A text that still starts like its key was not translated, so the format gets no tooltip
	// instead of a raw key.
	ui->simpleOutRecFormat->setToolTip(tip.startsWith("Basic.Settings.Output") ? QString() : tip);

	if (quality == "Lossless") {
		AppendWarning(warning, LocaleText("Basic.Settings.Output.Simple.Warn.Lossless") + kGap +
					   LocaleText("Basic.Settings.Output.Simple.Warn.Encoder"));
	} else if (quality == "Stream") {
		QComboBox *formats = ui->simpleOutRecFormat;
		// Marking items can change the selection, and the resulting signal could lead back into
		// this method; the earlier blocking state is restored afterwards.
		const bool blocked = formats->blockSignals(true);
		const std::string videoEncoder = Data(ui->simpleOutStrEncoder).toStdString();
		const char *videoCodec = vyn_get_encoder_codec(GetSimpleVideoEncoderId(videoEncoder));
		const QByteArray audioCodec = Data(ui->simpleOutStrAEncoder).toUtf8();
		// The recording takes over the stream's encoders, so a container is offered only if it can
		// hold both the video and the audio codec.
		MarkComboItemsCompat(formats, [&](int index) -> std::optional<bool> {
			const std::string container = formats->itemData(index).toString().toStdString();
			return Holds(container, videoCodec) && Holds(container, audioCodec.constData());
		});
		formats->blockSignals(blocked);
		// No selection here means that the format is not available for the stream's codecs, and
		// the user has to pick another.
		if (formats->currentIndex() == -1)
			AppendWarning(warning, LocaleText("Basic.Settings.Output.Simple.Warn.IncompatibleContainer"));
		AppendWarning(warning, LocaleText("Basic.Settings.Output.Simple.Warn.CannotPause"));
	} else {
		// The recording has its own encoders now: no format stays greyed for the stream's.
		MarkComboItemsCompat(ui->simpleOutRecFormat, [](int) -> std::optional<bool> { return true; });
		const QString recordEncoder = Data(ui->simpleOutRecEncoder);
		// Stream and recording would each run a software encode at the same time, which is worth a
		// warning about the processor load.
		if (Data(ui->simpleOutStrEncoder) == "x264" &&
		    (recordEncoder == "x264" || recordEncoder == "x264_lowcpu"))
			AppendWarning(warning, LocaleText("Basic.Settings.Output.Simple.Warn.Encoder"));
		const std::string container = format.toStdString();
		// Here the direction is reversed: the container is given, and the recording encoders that
		// do not fit into it are marked.
		for (QComboBox *combo : {ui->simpleOutRecEncoder, ui->simpleOutRecAEncoder}) {
			const bool blocked = combo->blockSignals(true);
			MarkIncompatibleSimpleEncoders(combo, container);
			combo->blockSignals(blocked);
		}
		// Covers a choice dropped by the marking as well as one that was already missing when the
		// profile was loaded.
		if (ui->simpleOutRecEncoder->currentIndex() == -1 || ui->simpleOutRecAEncoder->currentIndex() == -1)
			AppendWarning(warning, LocaleText("OutputWarnings.CodecIncompatible"));
	}

	// The plain text is the default and is set on each call, so the longer wording for mp4 and mov
	// disappears again when another format is chosen.
	QString remux = LocaleText("Basic.Settings.Advanced.AutoRemux").arg("mp4");
	if (quality != "Lossless" && (format == "mp4" || format == "mov")) {
		AppendWarning(warning, LocaleText("OutputWarnings.MP4Recording"));
		remux = LocaleText("Basic.Settings.Advanced.AutoRemux")
			    .arg("mp4 " + LocaleText("Basic.Settings.Advanced.AutoRemux.MP4"));
	}
	ui->autoRemux->setText(remux);

	// Shows the flv set of track controls for an flv file and for any recording that reuses the
	// stream's encoders, whatever its format.
	const bool flvTracks = quality == "Stream" || (quality != "Lossless" && format == "flv");
	ui->simpleRecTrackWidget->setCurrentWidget(flvTracks ? ui->simpleFlvTracks : ui->simpleRecTracks);

	if (!warning.isEmpty()) {
		auto *label = new QLabel(warning, this);
		label->setObjectName("warningLabel");
		label->setWordWrap(true);
		// Remembered so that the next call can delete it; the dialog as parent destroys it if no
		// further call comes.
		simpleOutputWarningLabel = label;
		ui->simpleOutInfoLayout->addWidget(label);
	}
}

// Refills the preset combo for the chosen stream encoder. Each branch adds its items and names two
// candidates, the remembered preset and a fallback, and the end of the method selects between
// them.
void VYNBasicSettings::SimpleStreamingEncoderChanged()
{
	QComboBox *preset = ui->simpleOutPreset;
	// Shown again on every call, because the branch for the Apple encoders hides these widgets and
	// another encoder may follow it.
	ui->simpleOutAdvanced->setVisible(true);
	ui->simpleOutPresetLabel->setVisible(true);
	preset->setVisible(true);
	preset->clear();

	const QString encoder = Data(ui->simpleOutStrEncoder);
	QString remembered;
	QString fallback;
	auto addFixed = [preset](std::initializer_list<std::pair<const char *, const char *>> items) {
		for (const auto &[text, data] : items)
			preset->addItem(QString::fromUtf8(text), QString::fromUtf8(data));
	};

	if (encoder == "qsv" || encoder == "qsv_av1") {
		addFixed({{"speed", "speed"}, {"balanced", "balanced"}, {"quality", "quality"}});
		remembered = savedQSVPreset;
		fallback = "balanced";
	} else if (encoder == "nvenc" || encoder == "nvenc_hevc" || encoder == "nvenc_av1") {
		// These presets come from the encoder's own properties rather than a fixed list. If the
		// encoder or its "preset2" list is absent, the combo stays empty and no preset gets
		// selected.
		vyn_properties_t *props = vyn_get_encoder_properties(GetSimpleVideoEncoderId(encoder.toStdString()));
		vyn_property_t *list = props ? vyn_properties_get(props, "preset2") : nullptr;
		const size_t count = list ? vyn_property_list_item_count(list) : 0;
		for (size_t i = 0; i < count; i++)
			preset->addItem(QString::fromUtf8(vyn_property_list_item_name(list, i)),
					QString::fromUtf8(vyn_property_list_item_string(list, i)));
		vyn_properties_destroy(props);
		remembered = savedNVENCPreset;
		fallback = "default";
	} else if (encoder == "amd" || encoder == "amd_hevc") {
		addFixed({{"Speed", "speed"}, {"Balanced", "balanced"}, {"Quality", "quality"}});
		remembered = savedAMDPreset;
		fallback = "balanced";
	} else if (encoder == "apple_h264" || encoder == "apple_hevc") {
		// These encoders get no presets here. The box is unticked as well as hidden, since a
		// hidden tick would still be saved as "UseAdvanced".
		ui->simpleOutAdvanced->setChecked(false);
		ui->simpleOutAdvanced->setVisible(false);
		preset->setVisible(false);
		ui->simpleOutPresetLabel->setVisible(false);
	} else if (encoder == "amd_av1") {
		addFixed({{"Speed", "speed"},
			  {"Balanced", "balanced"},
			  {"Quality", "quality"},
			  {"High Quality", "highQuality"}});
		remembered = savedAMDAV1Preset;
		fallback = "balanced";
	} else {
		const QString key = QStringLiteral("Basic.Settings.Output.EncoderPreset.%1");
		// The preset's name completes the locale key and also fills the placeholder in the
		// translated text, while the stored data remains the plain name.
		auto translated = [&key](const char *name) {
			return LocaleText(key.arg(name).toUtf8().constData()).arg(name);
		};
		preset->addItem(translated("ultrafast"), "ultrafast");
		preset->addItem("superfast", "superfast");
		preset->addItem(translated("veryfast"), "veryfast");
		preset->addItem("faster", "faster");
		preset->addItem(translated("fast"), "fast");
		// An older choice stays visible but cannot be chosen again.
		if (!savedX264Preset.isEmpty() && preset->findData(savedX264Preset) == -1) {
			preset->addItem(savedX264Preset, savedX264Preset);
			SetComboItemEnabled(preset, preset->count() - 1, false);
		}
		remembered = savedX264Preset;
		fallback = "veryfast";
	}

	// An item that is disabled can be found but must not be selected. A saved "medium" is appended
	// after the five fixed presets at index 5 and disabled, so the index returns to -1 and the
	// fallback "veryfast" at index 2 is chosen.
	int index = remembered.isEmpty() ? -1 : preset->findData(remembered);
	if (index != -1 && !(preset->model()->flags(preset->model()->index(index, 0)) & Qt::ItemIsEnabled))
		index = -1;
	if (index == -1)
		index = preset->findData(fallback);
	preset->setCurrentIndex(index);
}

// Shows either a memory estimate or a size limit, depending on whether the bitrate is known. It
// reads quality, format, tracks, bitrates and duration, so a change to any of them makes its
// result stale.
void VYNBasicSettings::SimpleReplayBufferChanged()
{
	const QString quality = Data(ui->simpleOutRecQuality);
	const bool replayBuffer = ui->simpleReplayBuf->isChecked();
	ui->simpleRBMegsMax->setVisible(quality != "Stream");
	ui->simpleRBMegsMaxLabel->setVisible(quality != "Stream");

	int64_t audioBitrate = BitrateText(ui->simpleOutputABitrate);
	// Formats other than flv can carry several tracks, each with the full audio bitrate: three
	// ticked tracks at 160 count as 480. For flv and for "Stream" the rate counts once, whatever
	// is ticked.
	if (Data(ui->simpleOutRecFormat) != "flv" && quality != "Stream") {
		int tracks = 0;
		for (QCheckBox *box : {ui->simpleOutRecTrack1, ui->simpleOutRecTrack2, ui->simpleOutRecTrack3,
				       ui->simpleOutRecTrack4, ui->simpleOutRecTrack5, ui->simpleOutRecTrack6})
			tracks += box->isChecked() ? 1 : 0;
		audioBitrate *= tracks;
	}
	const int64_t videoBitrate = ui->simpleOutputVBitrate->value();
	const int64_t seconds = ui->simpleRBSecMax->value();

	const int64_t limit = ReplayMemoryLimit();
	const int64_t estimate = ReplayMegabytes(videoBitrate + audioBitrate, seconds);

	QLabel *label = ui->simpleRBEstimate;
	// Clears the name left by an earlier call before the label is filled anew. Style rules can
	// select by object name, so the unpolish and polish below make Qt apply the rules that match
	// the label now.
	label->setObjectName(QString());
	// Only "Stream" has a bitrate that this page sets, so only there can the memory be computed
	// from the duration. For the other qualities the user gives a maximum size instead, bounded by
	// the memory limit.
	if (quality == "Stream") {
		ShowReplayEstimate(label, estimate, limit);
	} else {
		label->setText(LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"));
		// The limit is a 64-bit value while the spin box takes an int, so it is cut to INT_MAX
		// before the conversion.
		ui->simpleRBMegsMax->setMaximum(int(std::min<int64_t>(limit, INT_MAX)));
	}
	label->style()->unpolish(label);
	label->style()->polish(label);

	// The details need the feature to be ticked, but the tick box itself must stay visible without
	// it, or it could not be turned on. Lossless recording hides both.
	ui->replayBufferGroupBox->setVisible(quality != "Lossless" && replayBuffer);
	ui->simpleReplayBuf->setVisible(quality != "Lossless");

	UpdateAutomaticReplayBufferCheckboxes();
}

void VYNBasicSettings::SimpleStreamAudioEncoderChanged()
{
	// The two codecs offer different rates, so the list is rebuilt when the encoder changes; the
	// cap must follow, as it works on the new items.
	RebuildSimpleAudioBitrates(ui->simpleOutputABitrate, Data(ui->simpleOutStrAEncoder) == "opus");
	// Reads the layout from the dialog, not from the profile, so a choice that has not been saved
	// yet already counts.
	if (!IsSurroundLayout(ui->channelSetup->currentText()))
		CapAudioBitrates({ui->simpleOutputABitrate}, 320);
}

void VYNBasicSettings::UpdateAutomaticReplayBufferCheckboxes()
{
	// Stays false for an output mode that is neither simple nor advanced, which disables both
	// dependent boxes below.
	bool replayBuffer = false;
	const bool running = vyn_frontend_replay_buffer_active();
	switch (ui->outputMode->currentIndex()) {
	case 0:
		replayBuffer = ui->simpleReplayBuf->isChecked();
		// A running replay buffer locks its own switch, so that it cannot be turned off in the
		// settings while in use.
		ui->simpleReplayBuf->setEnabled(!running);
		break;
	case 1: {
		replayBuffer = ui->advReplayBuf->isChecked();
		// Index 1 is the custom FFmpeg recording, which locks the replay buffer's switch; the
		// extra widget is shown only in that case.
		const bool customFFmpeg = ui->advOutRecType->currentIndex() == 1;
		ui->advReplayBuf->setEnabled(!customFFmpeg && !running);
		ui->advReplayBufCustomFFmpeg->setVisible(customFFmpeg);
		break;
	}
	default:
		break;
	}
	// The boxes form a chain: the first needs a replay buffer, the second needs the first to be
	// ticked as well. They are only greyed, so their ticks survive while the replay buffer is off.
	ui->replayWhileStreaming->setEnabled(replayBuffer);
	ui->keepReplayStreamStops->setEnabled(replayBuffer && ui->replayWhileStreaming->isChecked());
}

void VYNBasicSettings::UpdateSimpleDelayEstimate()
{
	// The delay holds video and audio together, so both rates are added: 6000 and 160 give 6160.
	// The sum is limited to the range from 0 to INT_MAX before it is narrowed to int.
	const int64_t bitrate = ui->simpleOutputVBitrate->value() + BitrateText(ui->simpleOutputABitrate);
	ui->streamDelayInfo->setText(
	    DelayMemoryText(int(std::clamp<int64_t>(bitrate, 0, INT_MAX)), ui->streamDelaySec->value()));
}
