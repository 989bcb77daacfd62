// The custom FFmpeg output's lists: the container formats of the installed FFmpeg libraries and,
// for the chosen format, its video and audio encoders with the format's defaults marked.
#include "outputs/ffmpeg-formats.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <QAbstractItemModel>
#include <QSignalBlocker>

#include <cstring>

namespace {

// Gives "name - long name", or the name alone when there is no long name.
QString EncoderText(const FFmpegCodec &codec)
{
	const QString name = QString::fromUtf8(codec.name ? codec.name : "");
	if (!codec.long_name)
		return name;
	return QStringLiteral("%1 - %2").arg(name, QString::fromUtf8(codec.long_name));
}

} // namespace

// Appends to whatever the combo holds. The visible text is translated, while the item data keeps
// the fixed id that other code compares, such as "flv".
void AddRecordingFormats(QComboBox *combo, bool withHls)
{
	static const char *const recordFormats[][2] = {
	    {"Basic.Settings.Output.Format.FLV", "flv"},
	    {"Basic.Settings.Output.Format.MKV", "mkv"},
	    {"Basic.Settings.Output.Format.MP4", "mp4"},
	    {"Basic.Settings.Output.Format.MOV", "mov"},
	    {"Basic.Settings.Output.Format.fMP4", "fragmented_mp4"},
	    {"Basic.Settings.Output.Format.fMOV", "fragmented_mov"},
	    {"Basic.Settings.Output.Format.TS", "mpegts"},
	    {"Basic.Settings.Output.Format.HLS", "hls"},
	};
	for (const auto &format : recordFormats)
		if (withHls || std::strcmp(format[1], "hls") != 0)
			combo->addItem(LocaleText(format[0]), QString::fromUtf8(format[1]));
}

// Fills without clearing first, so a second call would list every format twice.
void VYNBasicSettings::FillFormatCombos()
{
	AddRecordingFormats(ui->advOutRecFormat, true);

	QComboBox *combo = ui->advOutFFFormat;
	// Keeps on_advOutFFFormat_currentIndexChanged from running while the list is still being
	// built.
	const QSignalBlocker quiet(combo);
	muxerFormats = GetMuxerFormats();
	const QString audioNote =
	    QStringLiteral(" (%1)").arg(LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatAudio"));
	const QString videoNote =
	    QStringLiteral(" (%1)").arg(LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatVideo"));
	for (const FFmpegFormat &format : muxerFormats) {
		const bool audio = format.audio_codec != 0;
		const bool video = format.video_codec != 0;
		// A format with neither an audio nor a video codec is left out. One with just one of them
		// gets a note saying which; one with both gets none.
		if (!audio && !video)
			continue;
		QString text = QString::fromUtf8(format.name ? format.name : "");
		if (audio != video)
			text += audio ? audioNote : videoNote;
		combo->addItem(text, QVariant::fromValue(format));
	}
	// Sorting comes first so that the default entry stays on top whatever its translated text.
	// That entry carries no FFmpegFormat, which is how HasFormat tells it from a real one.
	combo->model()->sort(0);
	combo->insertItem(0, LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatDefault"));
	combo->setCurrentIndex(0);
}

// Rebuilds both encoder lists with signals blocked and leaves each on its "disable" entry.
// Selecting the format's default encoder is left to the caller, once the blockers are gone and the
// encoder handlers can react.
void VYNBasicSettings::ReloadFFmpegCodecs(const FFmpegFormat &format)
{
	QComboBox *audio = ui->advOutFFAEncoder;
	QComboBox *video = ui->advOutFFVEncoder;
	const QSignalBlocker quietAudio(audio);
	const QSignalBlocker quietVideo(video);
	audio->clear();
	video->clear();

	for (const FFmpegCodec &codec : GetFormatEncoders(format, ui->advOutFFIgnoreCompat->isChecked())) {
		if (codec.type == FFmpegCodecType::VIDEO)
			AddFFmpegEncoderItem(video, codec);
		else if (codec.type == FFmpegCodecType::AUDIO)
			AddFFmpegEncoderItem(audio, codec);
	}
	// Has to follow the loop, because it replaces the plain entry of the default encoder with a
	// marked one.
	if (format.audio_codec != 0)
		AddDefaultFFmpegEncoderItem(audio, format, FFmpegCodecType::AUDIO);
	if (format.video_codec != 0)
		AddDefaultFFmpegEncoderItem(video, format, FFmpegCodecType::VIDEO);

	const QString disable = LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDisable");
	for (QComboBox *combo : {audio, video}) {
		combo->model()->sort(0);
		// Inserted after the sort to stay first. Its empty codec still passes HasCodec, unlike an
		// entry without data.
		combo->insertItem(0, disable, QVariant::fromValue(FFmpegCodec{}));
		// Qt would keep whichever encoder happened to be added first; start from a known entry.
		combo->setCurrentIndex(0);
	}
}

void VYNBasicSettings::AddFFmpegEncoderItem(QComboBox *combo, const FFmpegCodec &codec)
{
	combo->addItem(EncoderText(codec), QVariant::fromValue(codec));
}

void VYNBasicSettings::AddDefaultFFmpegEncoderItem(QComboBox *combo, const FFmpegFormat &format, FFmpegCodecType type)
{
	const FFmpegCodec codec = GetDefaultFormatEncoder(format, type);
	if (codec.id == 0)
		return;
	// Removing the plain entry avoids listing the encoder twice. If it was not listed, the marked
	// entry is added all the same.
	const int listed = FindEncoder(combo, codec.name, codec.id);
	if (listed != -1)
		combo->removeItem(listed);
	const QString note = LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDefault");
	combo->addItem(QStringLiteral("%1 (%2)").arg(EncoderText(codec), note), QVariant::fromValue(codec));
}

// Returns the item index, or -1 if none matches. Id and name must both match, as several FFmpeg
// encoders can share a codec id: libx264 and h264_nvenc both produce H.264.
int VYNBasicSettings::FindEncoder(QComboBox *combo, const char *name, int id)
{
	for (int i = 0; i < combo->count(); i++) {
		const QVariant data = combo->itemData(i);
		if (data.metaType() != QMetaType::fromType<FFmpegCodec>())
			continue;
		const FFmpegCodec codec = data.value<FFmpegCodec>();
		if (codec.id == id && SameText(codec.name, name))
			return i;
	}
	return -1;
}
