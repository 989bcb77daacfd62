// The stream encoders the chosen service takes, the question when the current ones no longer
// fit, and the VOD-track option of the services that offer it.
#include "main-window/vyn-basic.hpp"
#include "outputs/simple-output.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>
#include <vyn-encoder.h>
#include <vyn-output.h>
#include <vyn-platform.hpp>
#include <vyn-service.h>
#include <vyn.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A codec list; none means any codec goes.
using CodecList = std::optional<QStringList>;

// A missing list accepts even a null codec; a present one rejects null, and an empty one rejects
// everything.
bool Supports(const CodecList &list, const char *codec)
{
	return !list || (codec && list->contains(QString::fromUtf8(codec)));
}

// A null service, or one that returns no array, gives no limit. The names are copied, so the
// result stays valid after the service is released.
CodecList ServiceCodecs(vyn_service_t *service, bool video)
{
	const char **codecs = !service ? nullptr
			      : video  ? vyn_service_get_supported_video_codecs(service)
				       : vyn_service_get_supported_audio_codecs(service);
	if (!codecs)
		return std::nullopt;
	QStringList list;
	for (const char **codec = codecs; *codec; codec++)
		list << QString::fromUtf8(*codec);
	return list;
}

std::string FirstOutputType(const QString &protocol)
{
	std::string first;
	const QByteArray name = protocol.toUtf8();
	// Returning false stops the enumeration at the first id; otherwise a later type would
	// overwrite it. When no type matches, the string stays empty.
	vyn_enum_output_types_with_protocol(name.constData(), &first, [](void *data, const char *id) {
		*static_cast<std::string *>(data) = id ? id : "";
		return false;
	});
	return first;
}

// The codecs of the first output type for the protocol; a protocol without an output type
// imposes no limit.
CodecList OutputCodecs(const QString &protocol, bool video)
{
	const std::string type = FirstOutputType(protocol);
	if (type.empty())
		return std::nullopt;
	const char *codecs = video ? vyn_get_output_supported_video_codecs(type.c_str())
				   : vyn_get_output_supported_audio_codecs(type.c_str());
	if (!codecs)
		return std::nullopt;
	return QString::fromUtf8(codecs).split(';', Qt::SkipEmptyParts);
}

// One row of the simple-mode encoder list: the item data, the locale key of its label, the encoder
// that must be available and whether the row needs the macOS version test. A null encoder means
// the row has no condition.
struct SimpleChoice {
	const char *data;
	const char *textKey;
	const char *encoder;
	bool apple;
};

const SimpleChoice simpleVideoChoices[] = {
    {"x264", "Basic.Settings.Output.Simple.Encoder.Software", nullptr, false},
    {"nvenc", "Basic.Settings.Output.Simple.Encoder.Hardware.NVENC.H264", "ffmpeg_nvenc", false},
    {"nvenc_av1", "Basic.Settings.Output.Simple.Encoder.Hardware.NVENC.AV1", "kuv_av1_nvenc", false},
    {"amd_hevc", "Basic.Settings.Output.Simple.Encoder.Hardware.AMD.HEVC", "h265_texture_amf", false},
    {"nvenc_hevc", "Basic.Settings.Output.Simple.Encoder.Hardware.NVENC.HEVC", "ffmpeg_hevc_nvenc", false},
    {"amd", "Basic.Settings.Output.Simple.Encoder.Hardware.AMD.H264", "h264_texture_amf", false},
    {"amd_av1", "Basic.Settings.Output.Simple.Encoder.Hardware.AMD.AV1", "av1_texture_amf", false},
    {"apple_h264", "Basic.Settings.Output.Simple.Encoder.Hardware.Apple.H264",
     "com.apple.videotoolbox.videoencoder.ave.avc", true},
    {"apple_hevc", "Basic.Settings.Output.Simple.Encoder.Hardware.Apple.HEVC",
     "com.apple.videotoolbox.videoencoder.ave.hevc", true},
};

bool Offered(const char *encoder, const CodecList &codecs)
{
	return EncoderAvailable(encoder) && Supports(codecs, vyn_get_encoder_codec(encoder));
}

// Gives an empty string when no item carries the data.
QString ItemText(QComboBox *combo, const QString &data)
{
	const int index = combo->findData(data);
	return index == -1 ? QString() : combo->itemText(index);
}

QString EncoderName(const QString &id)
{
	return QString::fromUtf8(vyn_encoder_get_display_name(id.toUtf8().constData()));
}

// The sort is stable, so entries with equal display names keep the order in which the engine
// listed them.
void AddSorted(QComboBox *combo, std::vector<std::pair<QString, QString>> items)
{
	std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
	for (const auto &[text, id] : items)
		combo->addItem(text, id);
}

} // namespace

// Steps down from HEVC or AV1 to the plain choice of the same hardware family: nvenc_av1 gives
// nvenc, amd_hevc gives amd. A value without its own case, x264 included, gives x264.
void SimpleFallbackEncoder(const QString &in, QString &out)
{
	if (in == "nvenc_hevc" || in == "nvenc_av1")
		out = "nvenc";
	else if (in == "amd_hevc" || in == "amd_av1")
		out = "amd";
	else if (in == "apple_hevc")
		out = "apple_h264";
	else if (in == "qsv_av1")
		out = "qsv";
	else
		out = "x264";
}

// The same step down for advanced mode, where the items carry encoder ids: av1_texture_amf gives
// h264_texture_amf, and an id without its own case ends at vyn_x264.
void AdvFallbackEncoder(const QString &in, QString &out)
{
	if (in == "kuv_hevc_nvenc" || in == "kuv_av1_nvenc")
		out = "kuv_nvenc";
	else if (in == "h265_texture_amf" || in == "av1_texture_amf")
		out = "h264_texture_amf";
	else if (in == "com.apple.videotoolbox.videoencoder.ave.hevc")
		out = "com.apple.videotoolbox.videoencoder.ave.avc";
	else if (in == "vyn_qsv11_av1")
		out = "vyn_qsv11";
	else
		out = "vyn_x264";
}

// Changes the codec, not just the encoder: an AAC encoder gives way to Opus, and anything else
// gives way to AAC. With ffmpeg_opus chosen and CoreAudio_AAC unavailable, the result is
// libfdk_aac if that is available, otherwise ffmpeg_aac, which is returned without a test.
void AdvFallbackAudioEncoder(const QString &in, QString &out)
{
	const char *codec = vyn_get_encoder_codec(in.toUtf8().constData());
	if (codec && strcmp(codec, "aac") == 0)
		out = "ffmpeg_opus";
	else if (EncoderAvailable("CoreAudio_AAC"))
		out = "CoreAudio_AAC";
	else if (EncoderAvailable("libfdk_aac"))
		out = "libfdk_aac";
	else
		out = "ffmpeg_aac";
}

// Tests the video encoder of the active output mode against the service's own codec list. For a
// custom server, or a service without a list, the output type of streamProtocol decides, so
// streamProtocol has to match the current selection before this runs.
bool VYNBasicSettings::StreamVideoCodecSupported()
{
	const bool advanced = ui->outputMode->currentIndex() != 0;
	const std::string encoder =
	    advanced ? ui->advOutEncoder->currentData().toString().toStdString()
		     : GetSimpleVideoEncoderId(ui->simpleOutStrEncoder->currentData().toString().toStdString());
	const char *codec = vyn_get_encoder_codec(encoder.c_str());

	VYNService service = SpawnTempService();
	const CodecList serviceList = ServiceCodecs(service, true);
	if (serviceList && CurrentServiceKind() != Custom)
		return Supports(serviceList, codec);
	return Supports(OutputCodecs(streamProtocol, true), codec);
}

bool VYNBasicSettings::StreamAudioCodecSupported()
{
	const bool advanced = ui->outputMode->currentIndex() != 0;
	// Simple-mode items hold the codec name itself, such as aac or opus, so only advanced mode
	// looks it up. The byte array must outlive codec, which may point into it.
	const QByteArray choice =
	    (advanced ? ui->advOutAEncoder : ui->simpleOutStrAEncoder)->currentData().toString().toUtf8();
	const char *codec = advanced ? vyn_get_encoder_codec(choice.constData()) : choice.constData();

	VYNService service = SpawnTempService();
	const CodecList serviceList = ServiceCodecs(service, false);
	if (serviceList && CurrentServiceKind() != Custom)
		return Supports(serviceList, codec);
	return Supports(OutputCodecs(streamProtocol, false), codec);
}

// Returns true when the selection may stand, either because its codecs fit or because the user
// agreed to switch encoders, and false while loading or after a refusal. The change handlers
// record the accepted service or address only on true.
bool VYNBasicSettings::CheckServiceCodecs()
{
	if (pagesLoading)
		return false;

	const bool videoOk = StreamVideoCodecSupported();
	const bool audioOk = StreamAudioCodecSupported();
	if (videoOk && audioOk) {
		// An unchanged listed service needs no refill. A custom entry keeps its index while its
		// address, and with it the protocol, changes, so it is refilled each time.
		if (ui->service->currentIndex() != acceptedServiceIndex || CurrentServiceKind() == Custom)
			ResetEncoders(true);
		return true;
	}

	QString videoName, videoFallbackName, audioName, audioFallbackName;
	// The names for the question are gathered before ResetEncoders touches the lists. In simple
	// mode the labels come from the combo box: with nvenc_av1 selected, the fallback looked up is
	// nvenc.
	if (ui->outputMode->currentIndex() == 0) {
		const QString video = ui->simpleOutStrEncoder->currentData().toString();
		QString fallback;
		SimpleFallbackEncoder(video, fallback);
		videoName = ItemText(ui->simpleOutStrEncoder, video);
		videoFallbackName = ItemText(ui->simpleOutStrEncoder, fallback);
		const QString audio = ui->simpleOutStrAEncoder->currentData().toString();
		audioName = ItemText(ui->simpleOutStrAEncoder, audio);
		audioFallbackName = LocaleText(audio == "opus" ? "Basic.Settings.Output.Simple.Codec.AAC"
							       : "Basic.Settings.Output.Simple.Codec.Opus");
	} else {
		const QString video = ui->advOutEncoder->currentData().toString();
		const QString audio = ui->advOutAEncoder->currentData().toString();
		QString videoFallback, audioFallback;
		AdvFallbackEncoder(video, videoFallback);
		AdvFallbackAudioEncoder(audio, audioFallback);
		videoName = EncoderName(video);
		videoFallbackName = EncoderName(videoFallback);
		audioName = EncoderName(audio);
		audioFallbackName = EncoderName(audioFallback);
	}

	const QString service = ui->service->currentText();
	QString message;
	// Msg2 names both pairs of encoders, Msg only the pair that does not fit. All arguments go in
	// through one arg call, so a percent sign inside a name is not taken for a placeholder.
	if (!videoOk && !audioOk)
		message = LocaleText("Basic.Settings.Output.Warn.ServiceCodecCompatibility.Msg2")
			      .arg(service, videoName, audioName, videoFallbackName, audioFallbackName);
	else if (videoOk)
		message = LocaleText("Basic.Settings.Output.Warn.ServiceCodecCompatibility.Msg")
			      .arg(service, audioName, audioFallbackName);
	else
		message = LocaleText("Basic.Settings.Output.Warn.ServiceCodecCompatibility.Msg")
			      .arg(service, videoName, videoFallbackName);

	const auto answer = QuestionBox(this, LocaleText("Basic.Settings.Output.Warn.ServiceCodecCompatibility.Title"),
					message, QMessageBox::Yes | QMessageBox::No);
	if (answer != QMessageBox::No) {
		ResetEncoders(true);
		return true;
	}

	// Undo after the current change signal has returned.
	if (acceptedServiceIndex == 0 && ui->service->currentIndex() == 0)
		QMetaObject::invokeMethod(ui->customServer, "setText", Qt::QueuedConnection,
					  Q_ARG(QString, acceptedCustomServer));
	else
		QMetaObject::invokeMethod(ui->service, "setCurrentIndex", Qt::QueuedConnection,
					  Q_ARG(int, acceptedServiceIndex));
	// The undo comes back through the change signal. If the accepted entry was 3 and the refused
	// one is 7, index 3 is queued; if both are 0, only the address changed and its old text is
	// queued instead.
	return false;
}

// Refills the encoder lists for the current service and puts the previous choices back, or their
// fallbacks. With streamOnly set the recording lists are left alone, since the service does not
// limit them.
void VYNBasicSettings::ResetEncoders(bool streamOnly)
{
	QComboBox *const advVideo = ui->advOutEncoder;
	QComboBox *const simpleVideo = ui->simpleOutStrEncoder;
	QComboBox *const advAudio = ui->advOutAEncoder;
	QComboBox *const simpleAudio = ui->simpleOutStrAEncoder;

	// The choices are read before clear() drops the items that hold them.
	QString lastAdvVideo = advVideo->currentData().toString();
	QString lastSimpleVideo = simpleVideo->currentData().toString();
	QString lastAdvAudio = advAudio->currentData().toString();
	QString lastSimpleAudio = simpleAudio->currentData().toString();

	const bool custom = CurrentServiceKind() == Custom;
	CodecList videoCodecs, audioCodecs;
	{
		VYNService service = SpawnTempService();
		videoCodecs = ServiceCodecs(service, true);
		audioCodecs = ServiceCodecs(service, false);
	}
	if (!videoCodecs || custom)
		videoCodecs = OutputCodecs(streamProtocol, true);
	if (!audioCodecs || custom)
		audioCodecs = OutputCodecs(streamProtocol, false);

	// The array order fixes the meaning of wasBlocked, which the restore calls below index by
	// number: 0 simple video, 1 advanced video, 2 simple audio, 3 advanced audio. Blocking keeps
	// the refill from being reported as a change by the user.
	QComboBox *const streamCombos[] = {simpleVideo, advVideo, simpleAudio, advAudio};
	bool wasBlocked[4];
	for (int i = 0; i < 4; i++) {
		wasBlocked[i] = streamCombos[i]->blockSignals(true);
		streamCombos[i]->clear();
	}
	if (!streamOnly) {
		ui->advOutRecEncoder->clear();
		ui->advOutRecAEncoder->clear();
	}

	std::vector<std::pair<QString, QString>> advVideoItems, advAudioItems, recVideoItems, recAudioItems;
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); i++) {
		if (!id)
			continue;
		const QString text = EncoderName(QString::fromUtf8(id));
		const QString data = QString::fromUtf8(id);
		const char *codec = vyn_get_encoder_codec(id);
		const uint32_t caps = vyn_get_encoder_caps(id);
		const enum vyn_encoder_type type = vyn_get_encoder_type(id);
		if (type == VYN_ENCODER_VIDEO) {
			// Deprecated and internal encoders are dropped for video alone; audio encoders are not
			// checked for these flags.
			if (caps & (VYN_ENCODER_CAP_DEPRECATED | VYN_ENCODER_CAP_INTERNAL))
				continue;
			if (Supports(videoCodecs, codec))
				advVideoItems.emplace_back(text, data);
			if (!streamOnly)
				recVideoItems.emplace_back(text, data);
		} else if (type == VYN_ENCODER_AUDIO) {
			if (Supports(audioCodecs, codec))
				advAudioItems.emplace_back(text, data);
			if (!streamOnly)
				recAudioItems.emplace_back(text, data);
		}
	}
	AddSorted(advVideo, std::move(advVideoItems));
	AddSorted(advAudio, std::move(advAudioItems));
	if (!streamOnly) {
		AddSorted(ui->advOutRecEncoder, std::move(recVideoItems));
		AddSorted(ui->advOutRecAEncoder, std::move(recAudioItems));
		// Added after sorting, so that the entry stays on top in every language.
		const QString useStream = LocaleText("Basic.Settings.Output.Adv.Recording.UseStreamEncoder");
		ui->advOutRecEncoder->insertItem(0, useStream, QStringLiteral("none"));
		ui->advOutRecAEncoder->insertItem(0, useStream, QStringLiteral("none"));
	}

	const bool appleAllowed = IsMacOSVersionAtLeast(13);
	for (const SimpleChoice &choice : simpleVideoChoices) {
		// x264 has no encoder to test and so is listed for every service, which gives
		// SimpleFallbackEncoder a last resort that can be selected. Apple rows also need macOS 13
		// or later.
		if (choice.encoder && (!Offered(choice.encoder, videoCodecs) || (choice.apple && !appleAllowed)))
			continue;
		simpleVideo->addItem(LocaleText(choice.textKey), QString::fromUtf8(choice.data));
	}

	// The three encoders share one aac item. The first that is available and fits adds it, and the
	// break keeps it from being listed twice.
	for (const char *aac : {"CoreAudio_AAC", "libfdk_aac", "ffmpeg_aac"}) {
		if (Offered(aac, audioCodecs)) {
			simpleAudio->addItem(LocaleText("Basic.Settings.Output.Simple.Codec.AAC.Default"),
					     QStringLiteral("aac"));
			break;
		}
	}
	if (Offered("ffmpeg_opus", audioCodecs))
		simpleAudio->addItem(LocaleText("Basic.Settings.Output.Simple.Codec.Opus"), QStringLiteral("opus"));

	// A choice the new lists lack gives way to its fallback, once; the page then holds a
	// change to save.
	auto restore = [this](QComboBox *combo, QString value, bool blocked,
			      void (*fallback)(const QString &, QString &)) {
		// An empty value means that nothing was selected before, as in a list not filled yet; only
		// the signal state is put back then.
		if (!value.isEmpty()) {
			const bool kept = combo->findData(value) != -1;
			if (!kept) {
				QString replacement;
				fallback(value, replacement);
				value = replacement;
				combo->setProperty("changed", true);
				OutputsChanged();
			}
			// The refilled list starts at its first item; the same choice again is no change.
			if (kept)
				combo->setCurrentIndex(combo->findData(value));
			// A kept choice is selected while signals are still blocked, a replaced one after they
			// return to their earlier state, so that listeners hear of the replacement.
			combo->blockSignals(blocked);
			if (!kept)
				combo->setCurrentIndex(combo->findData(value));
		} else {
			combo->blockSignals(blocked);
		}
	};
	auto simpleAudioFallback = [](const QString &in, QString &out) { out = in == "opus" ? "aac" : "opus"; };
	restore(advVideo, lastAdvVideo, wasBlocked[1], AdvFallbackEncoder);
	restore(advAudio, lastAdvAudio, wasBlocked[3], AdvFallbackAudioEncoder);
	restore(simpleVideo, lastSimpleVideo, wasBlocked[0], SimpleFallbackEncoder);
	restore(simpleAudio, lastSimpleAudio, wasBlocked[2], simpleAudioFallback);
}

// Adds or removes the VOD-track option, which is there for Twitch and, if the global setting
// allows it, for a custom server. advVodTrackBox stands for the whole set, since the widgets are
// created and deleted together.
void VYNBasicSettings::UpdateVodTrackWidgets()
{
	const QString service = ui->service->currentText();
	bool wanted = service == "Twitch";
	if (config_get_bool(VYNBasic::GlobalConfig(), "General", "EnableCustomServerVodTrack"))
		wanted = wanted || CurrentServiceKind() == Custom;
	const bool present = !advVodTrackBox.isNull();
	// Leaving early also keeps ticks the user has not saved yet, as building the widgets reads
	// them from the profile.
	if (wanted == present)
		return;

	if (!wanted) {
		// Whole rows go, so that switching back and forth leaves no empty rows behind.
		int row = -1;
		QFormLayout::ItemRole role;
		ui->advOutTopLayout->getWidgetPosition(advVodTrackBox, &row, &role);
		if (row != -1)
			ui->advOutTopLayout->removeRow(row);
		ui->simpleStreamingLayout->getWidgetPosition(simpleVodTrackBox, &row, &role);
		if (row != -1)
			ui->simpleStreamingLayout->removeRow(row);
		// removeRow deletes the widgets of the row and the guarded pointers turn null, so these
		// deletes act only on a widget that was in no row. The radio buttons go with their panel.
		delete advVodTrackBox.data();
		delete advVodTrackPanel.data();
		delete simpleVodTrackBox.data();
		return;
	}

	config_t *profile = mainWindow->Config();

	simpleVodTrackBox = new QCheckBox(this);
	simpleVodTrackBox->setText(LocaleText("Basic.Settings.Output.Simple.TwitchVodTrack"));
	simpleVodTrackBox->setVisible(ui->simpleOutAdvanced->isChecked());
	simpleVodTrackBox->setChecked(config_get_bool(profile, "SimpleOutput", "VodTrackEnabled"));
	int row = -1;
	QFormLayout::ItemRole role;
	// The option goes right below the advanced switch: with the switch in row 4, the box is
	// inserted as row 5.
	ui->simpleStreamingLayout->getWidgetPosition(ui->simpleOutAdvanced, &row, &role);
	ui->simpleStreamingLayout->insertRow(row + 1, simpleVodTrackBox);
	HookWidget(simpleVodTrackBox.data(), &QCheckBox::clicked, &VYNBasicSettings::OutputsChanged);
	connect(ui->simpleOutAdvanced, &QCheckBox::toggled, simpleVodTrackBox.data(), &QWidget::setVisible);

	advVodTrackBox = new QCheckBox(this);
	advVodTrackBox->setText(LocaleText("Basic.Settings.Output.Adv.TwitchVodTrack"));
	advVodTrackBox->setLayoutDirection(Qt::RightToLeft);

	advVodTrackPanel = new QWidget(this);
	auto *buttons = new QHBoxLayout(advVodTrackPanel);
	for (int i = 0; i < 6; i++) {
		advVodTrackButtons[i] = new QRadioButton(QString::number(i + 1));
		buttons->addWidget(advVodTrackButtons[i]);
		HookWidget(advVodTrackButtons[i].data(), &QRadioButton::clicked, &VYNBasicSettings::OutputsChanged);
	}
	buttons->addStretch();
	buttons->setContentsMargins(0, 0, 0, 0);

	HookWidget(advVodTrackBox.data(), &QCheckBox::clicked, &VYNBasicSettings::OutputsChanged);
	ui->advOutTopLayout->insertRow(2, advVodTrackBox, advVodTrackPanel);

	const bool enabled = config_get_bool(profile, "AdvOut", "VodTrackEnabled");
	advVodTrackBox->setChecked(enabled);
	advVodTrackPanel->setEnabled(enabled);
	connect(advVodTrackBox.data(), &QCheckBox::clicked, advVodTrackPanel.data(), &QWidget::setEnabled);

	// The profile counts tracks from 1, so 3 checks advVodTrackButtons[2]; a value outside 1 to 6
	// checks none.
	const int64_t track = config_get_int(profile, "AdvOut", "VodTrackIndex");
	for (int i = 0; i < 6; i++)
		advVodTrackButtons[i]->setChecked(track == i + 1);
}
