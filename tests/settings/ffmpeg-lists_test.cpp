// The custom FFmpeg output's format and encoder lists, built from the installed FFmpeg.
#include "settings-fixture.hpp"
#include "outputs/ffmpeg-formats.hpp"
#include "shell/locale-text.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QSignalSpy>

#include <cstring>
#include <map>

namespace {

// Compares the dialog's FFmpeg combos with what the muxer and encoder queries return, so the
// expectations follow the installed FFmpeg instead of a fixed list. Format supplies a muxer by its
// short name, ReloadFFmpegCodecs refills both encoder combos for it, and Codec reads a row's codec
// back out. Open has to come before any use of Form() or dialog. Row 0 of each of these combos is
// special, the default format or the disabled encoder, so loops over real entries start at 1.
struct FFmpegListsTest : SettingsTest {
	// The first muxer with this name wins. A miss is recorded with ADD_FAILURE because gtest's
	// fatal assertions need a void function, so the test goes on with a default format.
	FFmpegFormat Format(const char *name)
	{
		for (const FFmpegFormat &format : GetMuxerFormats())
			if (std::strcmp(format.name, name) == 0)
				return format;
		ADD_FAILURE() << "FFmpeg has no muxer " << name;
		return {};
	}

	static FFmpegCodec Codec(QComboBox *combo, int index) { return combo->itemData(index).value<FFmpegCodec>(); }
};

TEST_F(FFmpegListsTest, FormatsAreLabelledByTheirDefaultCodecs)
{
	Open();
	QComboBox *combo = Form().advOutFFFormat;
	ASSERT_GT(combo->count(), 1);
	EXPECT_EQ(combo->itemText(0), LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatDefault"));
	EXPECT_FALSE(combo->itemData(0).isValid());

	// Several muxers share a short name (the audio-only Matroska one, for instance).
	std::map<QString, QStringList> listed, expected;
	for (int i = 1; i < combo->count(); i++) {
		const FFmpegFormat format = combo->itemData(i).value<FFmpegFormat>();
		ASSERT_NE(format.name, nullptr) << i;
		listed[QString::fromUtf8(format.name)] << combo->itemText(i);
	}
	const QString audio = " (" + LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatAudio") + ")";
	const QString video = " (" + LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatVideo") + ")";
	for (const FFmpegFormat &format : dialog->muxerFormats) {
		const bool hasAudio = format.audio_codec != 0, hasVideo = format.video_codec != 0;
		// Muxers with neither default codec have no place in the combo; ffmetadata is the example
		// checked further down.
		if (!hasAudio && !hasVideo)
			continue;
		const QString name = QString::fromUtf8(format.name);
		// The note names the only kind a muxer has: wav has audio alone and gets the audio note,
		// while matroska has both and keeps its bare name.
		expected[name] << name + (hasAudio && hasVideo ? QString() : hasAudio ? audio : video);
	}
	// The lists are compared in order, and muxers that share a name may come in a different order
	// from the two sources.
	for (auto &[name, texts] : listed)
		texts.sort();
	for (auto &[name, texts] : expected)
		texts.sort();
	EXPECT_EQ(listed, expected);

	// Known muxers of each kind, so that the rule above is not checked on an empty case.
	EXPECT_EQ(listed["wav"], QStringList{"wav" + audio});
	EXPECT_EQ(listed["h264"], QStringList{"h264" + video});
	EXPECT_TRUE(listed["matroska"].contains("matroska"));
	// count is used because operator[] would insert the missing name.
	EXPECT_EQ(listed.count("ffmetadata"), 0u);

	const QStringList shown = ItemTexts(combo, 1);
	QStringList sorted = shown;
	sorted.sort();
	EXPECT_EQ(shown, sorted);
}

TEST_F(FFmpegListsTest, EncoderListsFollowTheFormat)
{
	Open();
	QComboBox *video = Form().advOutFFVEncoder;
	QComboBox *audio = Form().advOutFFAEncoder;
	// The spies are attached after Open, so they count only what the reloads below emit.
	QSignalSpy videoChanged(video, &QComboBox::currentIndexChanged);
	QSignalSpy audioChanged(audio, &QComboBox::currentIndexChanged);

	const FFmpegFormat mp4 = Format("mp4");
	dialog->ReloadFFmpegCodecs(mp4);
	dialog->ReloadFFmpegCodecs(Format("matroska"));
	// Going to matroska and back leaves the mp4 encoders in place for the checks that follow, and
	// none of the three refills may emit an index change.
	dialog->ReloadFFmpegCodecs(mp4);
	EXPECT_EQ(videoChanged.count(), 0);
	EXPECT_EQ(audioChanged.count(), 0);

	const QString disable = LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDisable");
	const QString note = " (" + LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDefault") + ")";
	for (QComboBox *combo : {video, audio}) {
		// Row 0 and at least two encoders are needed, or the sorting check would prove nothing.
		ASSERT_GT(combo->count(), 2);
		EXPECT_EQ(combo->itemText(0), disable);
		EXPECT_EQ(Codec(combo, 0).id, 0);
		EXPECT_EQ(Codec(combo, 0).name, nullptr);
		const QStringList rows = ItemTexts(combo, 1);
		QStringList sorted = rows;
		sorted.sort();
		EXPECT_EQ(rows, sorted);
	}

	// The default codec's encoder is there once, and with its note.
	const AVCodec *aac = avcodec_find_encoder(AVCodecID(mp4.audio_codec));
	ASSERT_NE(aac, nullptr);
	int found = 0;
	for (int i = 1; i < audio->count(); i++) {
		const FFmpegCodec codec = Codec(audio, i);
		// Several encoders can serve one codec id, so the name has to match as well.
		if (codec.id != mp4.audio_codec || std::strcmp(codec.name, aac->name) != 0)
			continue;
		found++;
		EXPECT_EQ(audio->itemText(i), QString("%1 - %2").arg(aac->name, aac->long_name) + note);
	}
	// A second, unmarked row for the same encoder would raise this to 2.
	EXPECT_EQ(found, 1);
	EXPECT_EQ(VYNBasicSettings::FindEncoder(audio, aac->name, mp4.audio_codec),
		  audio->findText(QString("%1 - %2").arg(aac->name, aac->long_name) + note));

	for (int i = 1; i < video->count(); i++)
		EXPECT_EQ(Codec(video, i).type, FFmpegCodecType::VIDEO) << video->itemText(i).toStdString();
	for (int i = 1; i < audio->count(); i++)
		EXPECT_EQ(Codec(audio, i).type, FFmpegCodecType::AUDIO) << audio->itemText(i).toStdString();
}

TEST_F(FFmpegListsTest, IgnoringCompatibilityOffersEveryEncoder)
{
	Open();
	QComboBox *video = Form().advOutFFVEncoder;
	const FFmpegFormat wav = Format("wav");
	ASSERT_EQ(wav.video_codec, 0);

	Form().advOutFFIgnoreCompat->setChecked(false);
	dialog->ReloadFFmpegCodecs(wav);
	EXPECT_EQ(video->count(), 1) << "only the entry for no encoder";

	Form().advOutFFIgnoreCompat->setChecked(true);
	dialog->ReloadFFmpegCodecs(wav);
	int videoEncoders = 0;
	// The query returns audio encoders too, so only the video ones are counted; the combo then has
	// one more row, the one for no encoder.
	for (const FFmpegCodec &codec : GetFormatEncoders(wav, true))
		videoEncoders += codec.type == FFmpegCodecType::VIDEO ? 1 : 0;
	EXPECT_GT(videoEncoders, 0);
	EXPECT_EQ(video->count(), videoEncoders + 1);
}

TEST_F(FFmpegListsTest, DefaultWithoutAnFFmpegEncoderAndEncodersWithoutLongName)
{
	Open();
	QComboBox *video = Form().advOutFFVEncoder;
	// A default codec FFmpeg can only decode is listed under the format's name.
	ASSERT_EQ(avcodec_find_encoder(AV_CODEC_ID_VP6), nullptr);
	// Only the copy's name and video codec change, so the label can come from nowhere but the
	// made-up name.
	FFmpegFormat decodeOnly = Format("mp4");
	decodeOnly.name = "odd";
	decodeOnly.video_codec = AV_CODEC_ID_VP6;
	dialog->ReloadFFmpegCodecs(decodeOnly);
	const QString note = LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDefault");
	const int index = video->findText("odd (" + note + ")");
	ASSERT_NE(index, -1);
	EXPECT_EQ(Codec(video, index).id, int(AV_CODEC_ID_VP6));
	EXPECT_EQ(VYNBasicSettings::FindEncoder(video, "odd", AV_CODEC_ID_VP6), index);

	QComboBox combo;
	VYNBasicSettings::AddFFmpegEncoderItem(&combo, FFmpegCodec{"plain", nullptr, 7, FFmpegCodecType::VIDEO});
	VYNBasicSettings::AddFFmpegEncoderItem(&combo, FFmpegCodec{"full", "Full Name", 8, FFmpegCodecType::VIDEO});
	EXPECT_EQ(ItemTexts(&combo), QStringList({"plain", "full - Full Name"}));
	combo.addItem("no data");
	// Row 2 carries no codec and row 3 one with an empty name. Looking up a null or empty name
	// with id 0 must pass over row 2 and give 3.
	combo.addItem("empty name", QVariant::fromValue(FFmpegCodec{"", nullptr, 0, FFmpegCodecType::AUDIO}));

	struct Case {
		const char *name;
		int id;
		int index;
	} cases[] = {{"plain", 7, 0}, {"plain", 8, -1}, {"full", 8, 1}, {nullptr, 0, 3}, {"", 0, 3}, {"other", 7, -1}};
	// Name and id must both match: "plain" with 7 is row 0, but "plain" with 8 and "other" with 7
	// find nothing.
	for (const Case &c : cases)
		EXPECT_EQ(VYNBasicSettings::FindEncoder(&combo, c.name, c.id), c.index) << (c.name ? c.name : "null");
}

} // namespace
