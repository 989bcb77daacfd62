// The custom FFmpeg output page: which stored format and codecs it finds, what it writes back and
// which codec widgets it lets the user edit.
#include "outputs/ffmpeg-formats.hpp"
#include "settings-fixture.hpp"
#include "shell/locale-text.hpp"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include <cstring>

namespace {

// Opens the custom FFmpeg output page on a prepared profile, changes its widgets and compares what
// is saved with what was chosen. SetUp selects advanced mode and FFmpeg recording to a file before
// a test opens the dialog, so the page starts from those keys. Tests look up a format row with
// FormatIndex, save, and read the profile through Stored; dropping the dialog and opening it again
// shows how stored values are found. Rows are looked up by muxer because their positions depend on
// the installed FFmpeg.
struct FFmpegOutputTest : SettingsTest {
	void SetUp() override
	{
		SettingsTest::SetUp();
		config_set_string(profile, "Output", "Mode", "Advanced");
		config_set_string(profile, "AdvOut", "RecType", "FFmpeg");
		config_set_bool(profile, "AdvOut", "FFOutputToFile", true);
	}

	// Returns the first matching row or -1. The type check skips rows that hold no format, such as
	// the default one at 0, so match is not handed an empty value and a found row is above 0.
	int FormatIndex(const std::function<bool(const FFmpegFormat &)> &match)
	{
		QComboBox *combo = Form().advOutFFFormat;
		for (int i = 0; i < combo->count(); i++) {
			const QVariant data = combo->itemData(i);
			if (data.metaType() == QMetaType::fromType<FFmpegFormat>() && match(data.value<FFmpegFormat>()))
				return i;
		}
		return -1;
	}
	int FormatIndex(const char *name)
	{
		return FormatIndex([name](const FFmpegFormat &f) { return std::strcmp(f.name, name) == 0; });
	}
	FFmpegFormat FormatAt(int index) { return Form().advOutFFFormat->itemData(index).value<FFmpegFormat>(); }
	FFmpegCodec CurrentCodec(QComboBox *combo) { return combo->currentData().value<FFmpegCodec>(); }
	QString Stored(const char *key) { return QString::fromUtf8(config_get_string(profile, "AdvOut", key)); }
};

} // namespace

TEST_F(FFmpegOutputTest, FormatsAreFoundByNameAndMimeTypeAndStoredWithTheirFirstExtension)
{
	Open();
	const int mp4 = FormatIndex("mp4");
	ASSERT_GT(mp4, 0);
	// Copied out before the dialog is dropped, because the cases below need the muxer's MIME type.
	const FFmpegFormat format = FormatAt(mp4);
	dialog.reset();

	struct Case {
		const char *name;
		const char *mime;
		bool found;
	} cases[] = {{"mp4", format.mime_type, true}, {"mp4", "video/x-other", false}, {"no_such", "", false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + (c.mime ? c.mime : "(null)"));
		config_set_string(profile, "AdvOut", "FFFormat", c.name);
		config_set_string(profile, "AdvOut", "FFFormatMimeType", c.mime);
		// The old extension is there so that an unknown format can be seen to remove it, not
		// merely to leave it unset.
		config_set_string(profile, "AdvOut", "FFExtension", "old");
		Open();
		// Name and MIME type must both match. "mp4" with "video/x-other" therefore ends on row 0,
		// the default format, just as an unknown name does.
		EXPECT_EQ(Form().advOutFFFormat->currentIndex(), c.found ? mp4 : 0);
		ASSERT_TRUE(Save());
		if (c.found) {
			EXPECT_EQ(Stored("FFFormat"), "mp4");
			EXPECT_EQ(Stored("FFFormatMimeType"), QString::fromUtf8(format.mime_type));
			EXPECT_EQ(Stored("FFExtension"), "mp4");
		} else {
			EXPECT_EQ(Stored("FFFormat"), "");
			EXPECT_EQ(Stored("FFFormatMimeType"), "");
			// For the default format the key is removed, whereas a real format without extensions
			// stores an empty value.
			EXPECT_FALSE(config_has_user_value(profile, "AdvOut", "FFExtension"));
			EXPECT_EQ(Form().advOutFFFormatDesc->text(),
				  LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatDescDef"));
		}
		// The next case must be read from the profile by a new dialog.
		dialog.reset();
	}
}

TEST_F(FFmpegOutputTest, OnlyTheFirstExtensionIsStored)
{
	Open();
	const int several =
	    FormatIndex([](const FFmpegFormat &f) { return f.extensions && std::strchr(f.extensions, ','); });
	// A null and an empty extension list both count as having none.
	const int none = FormatIndex([](const FFmpegFormat &f) { return !f.extensions || !*f.extensions; });
	ASSERT_GT(several, 0);
	ASSERT_GT(none, 0);

	Form().advOutFFFormat->setCurrentIndex(several);
	ASSERT_TRUE(Save());
	const std::string extensions = FormatAt(several).extensions;
	// With "ts,m2t" the comma is at 2, so "ts" is expected.
	EXPECT_EQ(Stored("FFExtension").toStdString(), extensions.substr(0, extensions.find(',')));
	EXPECT_FALSE(Stored("FFExtension").contains(','));

	Form().advOutFFFormat->setCurrentIndex(none);
	ASSERT_TRUE(Save());
	// The key must exist although it is empty, which tells this format apart from the default one.
	EXPECT_TRUE(config_has_user_value(profile, "AdvOut", "FFExtension"));
	EXPECT_EQ(Stored("FFExtension"), "");
}

TEST_F(FFmpegOutputTest, AFormatPreselectsItsDefaultCodecsAndStoredCodecsAreFoundByIdAndName)
{
	Open();
	const int mp4 = FormatIndex("mp4");
	Form().advOutFFFormat->setCurrentIndex(mp4);
	// The expected codec comes from the same query for the format's default, so it holds for
	// whatever encoders this FFmpeg has.
	const FFmpegCodec video = GetDefaultFormatEncoder(FormatAt(mp4), FFmpegCodecType::VIDEO);
	EXPECT_EQ(CurrentCodec(Form().advOutFFVEncoder).id, video.id);
	EXPECT_STREQ(CurrentCodec(Form().advOutFFVEncoder).name, video.name);
	EXPECT_EQ(Form().advOutFFFormatDesc->text(), QString::fromUtf8(FormatAt(mp4).long_name));

	// Another video codec of the list, stored and found again.
	int other = -1;
	// Stops at the first row with a different id, not just another encoder of the same codec, so a
	// fall back to the default would show after reopening.
	for (int i = 1; i < Form().advOutFFVEncoder->count() && other == -1; i++)
		if (Form().advOutFFVEncoder->itemData(i).value<FFmpegCodec>().id != video.id)
			other = i;
	ASSERT_NE(other, -1);
	Form().advOutFFVEncoder->setCurrentIndex(other);
	const FFmpegCodec chosen = CurrentCodec(Form().advOutFFVEncoder);
	ASSERT_TRUE(Save());
	EXPECT_EQ(Stored("FFVEncoder"), QString::fromUtf8(chosen.name));
	EXPECT_EQ(config_get_int(profile, "AdvOut", "FFVEncoderId"), chosen.id);
	dialog.reset();

	Open();
	EXPECT_EQ(CurrentCodec(Form().advOutFFVEncoder).id, chosen.id);
	EXPECT_STREQ(CurrentCodec(Form().advOutFFVEncoder).name, chosen.name);
	dialog.reset();

	// The same name under another id is another codec: the format's default stays.
	config_set_int(profile, "AdvOut", "FFVEncoderId", chosen.id + 100000);
	Open();
	EXPECT_EQ(CurrentCodec(Form().advOutFFVEncoder).id, video.id);
}

TEST_F(FFmpegOutputTest, TheDisableItemStoresNoCodecAndLeavesOnlyTheComboEnabled)
{
	Open();
	Form().advOutFFFormat->setCurrentIndex(FormatIndex("mp4"));
	// Checked first, so that the disabled state below is known to come from choosing row 0.
	EXPECT_TRUE(Form().advOutFFVBitrate->isEnabled());
	Form().advOutFFVEncoder->setCurrentIndex(0);
	// The list's type is spelled out because the widgets are of different classes and no common
	// type could be deduced.
	for (QWidget *w :
	     std::initializer_list<QWidget *>{Form().advOutFFVBitrate, Form().advOutFFVGOPSize,
					      Form().advOutFFUseRescale, Form().advOutFFVCfg, Form().advOutFFRescale})
		EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
	// The combo has to stay usable, or the user could not choose a codec again.
	EXPECT_TRUE(Form().advOutFFVEncoder->isEnabled());

	Form().advOutFFAEncoder->setCurrentIndex(0);
	EXPECT_FALSE(Form().advOutFFABitrate->isEnabled());
	EXPECT_FALSE(Form().advOutFFTrack3->isEnabled());
	EXPECT_TRUE(Form().advOutFFAEncoder->isEnabled());

	ASSERT_TRUE(Save());
	EXPECT_EQ(config_get_int(profile, "AdvOut", "FFVEncoderId"), 0);
	EXPECT_EQ(Stored("FFVEncoder"), "");
	EXPECT_EQ(config_get_int(profile, "AdvOut", "FFAEncoderId"), 0);
}

TEST_F(FFmpegOutputTest, AnAudioOnlyFormatDisablesTheVideoCombo)
{
	Open();
	// Any muxer with an audio default and no video default will do; the first one in the list is
	// taken.
	const int audioOnly =
	    FormatIndex([](const FFmpegFormat &f) { return f.video_codec == 0 && f.audio_codec != 0; });
	ASSERT_GT(audioOnly, 0);
	Form().advOutFFFormat->setCurrentIndex(audioOnly);
	EXPECT_FALSE(Form().advOutFFVEncoder->isEnabled());
	EXPECT_FALSE(Form().advOutFFVBitrate->isEnabled());
	EXPECT_TRUE(Form().advOutFFAEncoder->isEnabled());

	// Going back to a format with video must undo the lock.
	Form().advOutFFFormat->setCurrentIndex(FormatIndex("mp4"));
	EXPECT_TRUE(Form().advOutFFVEncoder->isEnabled());
}

TEST_F(FFmpegOutputTest, AUrlHidesTheNoSpaceBox)
{
	Open();
	EXPECT_FALSE(Form().advOutFFNoSpace->isHidden());
	// Index 1 is the URL type and index 0 the file type, which is why saving here stores
	// FFOutputToFile as false.
	Form().advOutFFType->setCurrentIndex(1);
	EXPECT_TRUE(Form().advOutFFNoSpace->isHidden());
	ASSERT_TRUE(Save());
	EXPECT_FALSE(config_get_bool(profile, "AdvOut", "FFOutputToFile"));
	Form().advOutFFType->setCurrentIndex(0);
	EXPECT_FALSE(Form().advOutFFNoSpace->isHidden());
}

TEST_F(FFmpegOutputTest, RescalingFollowsTheStoredKeyWhenTheCodecChanges)
{
	// Both stored values are needed: with true alone, a list that simply stays enabled would pass.
	for (const bool stored : {false, true}) {
		SCOPED_TRACE(stored);
		config_set_bool(profile, "AdvOut", "FFRescale", stored);
		Open();
		EXPECT_EQ(Form().advOutFFRescale->isEnabled(), stored);
		Form().advOutFFFormat->setCurrentIndex(FormatIndex("mp4"));
		Form().advOutFFUseRescale->setChecked(true);
		EXPECT_TRUE(Form().advOutFFRescale->isEnabled());
		// A codec change sets the rescale list from the stored key, not from the box. With false
		// stored, the list goes disabled again although the box is still checked, since the edit
		// was never saved.
		Form().advOutFFVEncoder->setCurrentIndex(Form().advOutFFVEncoder->count() - 1);
		EXPECT_EQ(Form().advOutFFRescale->isEnabled(), stored);
		dialog.reset();
	}
}
