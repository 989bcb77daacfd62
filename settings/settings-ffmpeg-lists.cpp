// The FFmpeg format and codec lists of the custom output.
#include "outputs/ffmpeg-formats.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace {

QString CodecText(const FFmpegCodec &codec)
{
	return codec.long_name
		   ? QStringLiteral("%1 - %2").arg(QString::fromUtf8(codec.name), QString::fromUtf8(codec.long_name))
		   : QString::fromUtf8(codec.name);
}

} // namespace

void VYNBasicSettings::FillFormatCombos()
{
	static const char *const containers[][2] = {
	    {"Basic.Settings.Output.Format.FLV", "flv"},
	    {"Basic.Settings.Output.Format.MKV", "mkv"},
	    {"Basic.Settings.Output.Format.MP4", "mp4"},
	    {"Basic.Settings.Output.Format.MOV", "mov"},
	    {"Basic.Settings.Output.Format.fMP4", "fragmented_mp4"},
	    {"Basic.Settings.Output.Format.fMOV", "fragmented_mov"},
	    {"Basic.Settings.Output.Format.TS", "mpegts"},
	    {"Basic.Settings.Output.Format.HLS", "hls"},
	};
	for (const auto &container : containers)
		ui->advOutRecFormat->addItem(LocaleText(container[0]), QString::fromUtf8(container[1]));

	ui->advOutFFFormat->addItem(LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatDefault"));
	for (const FFmpegFormat &format : GetMuxerFormats()) {
		const bool audioOnly = format.video_codec == 0;
		const QString text = QStringLiteral("%1 (%2)").arg(
		    QString::fromUtf8(format.name),
		    LocaleText(audioOnly ? "Basic.Settings.Output.Adv.FFmpeg.FormatAudio"
					 : "Basic.Settings.Output.Adv.FFmpeg.FormatVideo"));
		ui->advOutFFFormat->addItem(text, QVariant::fromValue(format));
	}
}

void VYNBasicSettings::ReloadFFmpegCodecs(const FFmpegFormat &format)
{
	QSignalBlocker audioQuiet(ui->advOutFFAEncoder);
	QSignalBlocker videoQuiet(ui->advOutFFVEncoder);
	ui->advOutFFAEncoder->clear();
	ui->advOutFFVEncoder->clear();

	for (const FFmpegCodec &codec : GetFormatEncoders(format, ui->advOutFFIgnoreCompat->isChecked())) {
		QComboBox *combo = codec.type == FFmpegCodecType::AUDIO   ? ui->advOutFFAEncoder
				   : codec.type == FFmpegCodecType::VIDEO ? ui->advOutFFVEncoder
									  : nullptr;
		if (combo)
			combo->addItem(CodecText(codec), QVariant::fromValue(codec));
	}
	for (FFmpegCodecType type : {FFmpegCodecType::AUDIO, FFmpegCodecType::VIDEO}) {
		const FFmpegCodec codec = GetDefaultFormatEncoder(format, type);
		if (codec.id == 0)
			continue;
		QComboBox *combo = type == FFmpegCodecType::AUDIO ? ui->advOutFFAEncoder : ui->advOutFFVEncoder;
		const QString marker = LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDefault");
		const QString name = QString::fromUtf8(codec.name);
		const QString text =
		    codec.long_name
			? QStringLiteral("%1 - %2 (%3)").arg(name, QString::fromUtf8(codec.long_name), marker)
			: QStringLiteral("%1 (%2)").arg(name, marker);
		combo->addItem(text, QVariant::fromValue(codec));
	}
	for (QComboBox *combo : {ui->advOutFFAEncoder, ui->advOutFFVEncoder}) {
		combo->model()->sort(0);
		combo->insertItem(0, LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDisable"),
				  QVariant::fromValue(FFmpegCodec()));
	}
}
