// The advanced output page: split-file rows, the recording tab's warnings, recording encoders
// the container cannot hold, the track bitrate lists and the replay buffer's estimate.
#include "settings-fixture.hpp"
#include "outputs/audio-encoders.hpp"
#include "shell/locale-text.hpp"

#include <standin/runtime-control.h>
#include <util/platform.h>

#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// Drives the advanced output page through its widgets: a test puts profile values and encoder
// types in place, opens the dialog, sets lists and boxes, then reads labels and item states back.
// The helpers pin down the inputs the checks depend on: the container, the track bitrates and the
// recorded tracks.
struct AdvOutputTest : SettingsTest {
	void SelectFormat(const char *format) { SelectData(Form().advOutRecFormat, format); }

	QList<QComboBox *> TrackBitrates()
	{
		return {Form().advOutTrack1Bitrate, Form().advOutTrack2Bitrate, Form().advOutTrack3Bitrate,
			Form().advOutTrack4Bitrate, Form().advOutTrack5Bitrate, Form().advOutTrack6Bitrate};
	}

	// Every track's bitrate list holds `bitrate` alone.
	void FillTrackBitrates(const char *bitrate)
	{
		// An item added to an empty combo box becomes the current one, so each track ends up with
		// this bitrate selected and no further call is needed.
		for (QComboBox *combo : TrackBitrates()) {
			combo->clear();
			combo->addItem(bitrate);
		}
	}

	// The recording takes the two tracks given and no other.
	void RecordTracks(QCheckBox *first, QCheckBox *second)
	{
		// Boxes ticked by the page's load are cleared first; a leftover track would add its
		// bitrate to the replay buffer's estimate.
		for (QCheckBox *box : AdvRecTracks())
			box->setChecked(false);
		first->setChecked(true);
		second->setChecked(true);
	}

	// Writes a file into the profile's folder, creating the folder if needed. The profile
	// directory is set first because the path is asked of the main window. A failed ASSERT leaves
	// this helper only, not the test that called it.
	void WriteProfileFile(const char *file, const char *json)
	{
		config_set_string(global, "Basic", "ProfileDir", "Untitled");
		char path[512];
		ASSERT_GT(main->GetProfilePath(path, sizeof(path), file), 0);
		QDir().mkpath(QFileInfo(QString::fromUtf8(path)).path());
		QFile out(QString::fromUtf8(path));
		ASSERT_TRUE(out.open(QIODevice::WriteOnly));
		out.write(json);
	}
};

TEST_F(AdvOutputTest, SplitFileRowsFollowTheType)
{
	Open();
	// Type 0 splits by time, type 1 by size, and type 2 shows neither field. With splitting off,
	// both fields are hidden and the type list is disabled whatever the type.
	struct Case {
		bool split;
		int type;
		bool typeEnabled, time, size;
	} cases[] = {
	    {true, 0, true, true, false},    {true, 1, true, false, true},    {true, 2, true, false, false},
	    {false, 0, false, false, false}, {false, 1, false, false, false},
	};
	Ui::VYNBasicSettings &ui = Form();
	for (const Case &c : cases) {
		// The type is set before the box, so the rows cover both triggers: from the first row to
		// the second only the type changes, and in the fourth the box is cleared after the type
		// has moved.
		ui.advOutSplitFileType->setCurrentIndex(c.type);
		ui.advOutSplitFile->setChecked(c.split);
		const std::string label = std::to_string(c.split) + "/" + std::to_string(c.type);
		EXPECT_EQ(ui.advOutSplitFileType->isEnabled(), c.typeEnabled) << label;
		// isHidden reads the widget's own flag, so the check holds even while a parent page is not
		// on screen.
		EXPECT_EQ(!ui.advOutSplitFileTime->isHidden(), c.time) << label;
		EXPECT_EQ(!ui.advOutSplitFileTimeLabel->isHidden(), c.time) << label;
		EXPECT_EQ(!ui.advOutSplitFileSize->isHidden(), c.size) << label;
		EXPECT_EQ(!ui.advOutSplitFileSizeLabel->isHidden(), c.size) << label;
	}
}

TEST_F(AdvOutputTest, RecordingWarningsAndError)
{
	Open();
	Ui::VYNBasicSettings &ui = Form();
	ASSERT_GT(ui.advOutRecEncoder->count(), 1) << "a separate recording encoder to pick";
	// Item 0 has the data "none" and stands for recording with the stream encoder; the cases below
	// select it by that index.
	ASSERT_EQ(ui.advOutRecEncoder->itemData(0).toString(), "none");
	auto *form = qobject_cast<QFormLayout *>(ui.advOutRecTopContainer->layout());
	ASSERT_NE(form, nullptr);

	const QString pause = LocaleText("OutputWarnings.CannotPause");
	const QString mp4 = LocaleText("OutputWarnings.MP4Recording");
	const QString noTracks = LocaleText("OutputWarnings.NoTracksSelected");
	const QString incompatible = LocaleText("OutputWarnings.CodecIncompatible");
	const QString remux = AutoRemuxText(false);
	const QString remuxMp4 = AutoRemuxText(true);

	// Sharing the stream encoder brings the pause warning, mov and mp4 bring the MP4 warning, and
	// a missing audio encoder brings the codec warning; two warnings are joined with kGap. Having
	// no track is an error that replaces the warnings, as in the second and third rows. The flv
	// row has its own track boxes, so the unticked recording tracks raise no error there.
	struct Case {
		const char *format;
		bool track;
		int recEncoder; // 0: the stream encoder records
		bool audioChosen;
		const char *labelName; // null: no label
		QString text;
		bool flvBoxes;
		QString remux;
	} cases[] = {
	    {"flv", false, 0, true, "warningLabel", pause, true, remux},
	    {"mkv", false, 0, true, "errorLabel", noTracks, false, remux},
	    {"mkv", false, 1, false, "errorLabel", noTracks, false, remux},
	    {"mov", true, 1, true, "warningLabel", mp4, false, remuxMp4},
	    {"mp4", true, 0, true, "warningLabel", pause + kGap + mp4, false, remuxMp4},
	    {"fragmented_mov", true, 1, true, nullptr, QString(), false, remux},
	    {"mkv", true, 1, false, "warningLabel", incompatible, false, remux},
	    {"hls", true, 0, false, "warningLabel", pause + kGap + incompatible, false, remux},
	};
	// Set from the first case that shows a label. A row left behind by an earlier run would make a
	// later count larger.
	int rows = -1;
	for (const Case &c : cases) {
		// The format goes first because a change of container can clear an encoder choice; the
		// encoders are then set to what the case asks for.
		SelectFormat(c.format);
		ui.advOutRecEncoder->setCurrentIndex(c.recEncoder);
		ui.advOutRecAEncoder->setCurrentIndex(c.audioChosen ? 0 : -1);
		for (QCheckBox *box : AdvRecTracks())
			box->setChecked(false);
		ui.advOutRecTrack2->setChecked(c.track);
		// Runs the check once more with the whole case in place, so the result does not depend on
		// which of the changes above triggered one.
		dialog->AdvOutRecCheckWarnings();

		const std::string name = std::string(c.format) + (c.track ? " with a track" : " without tracks");
		// The cast of a null pointer is null, which is how a case without a warning is recognised.
		auto *label = qobject_cast<QLabel *>(dialog->advOutputWarningLabel.data());
		if (!c.labelName) {
			EXPECT_EQ(label, nullptr) << name;
		} else {
			ASSERT_NE(label, nullptr) << name;
			EXPECT_EQ(label->objectName(), c.labelName) << name;
			EXPECT_EQ(label->text(), c.text) << name;
			EXPECT_TRUE(label->wordWrap());
			// indexOf counts layout items, not rows, so it is compared with count() rather than
			// rowCount().
			EXPECT_EQ(form->indexOf(label), form->count() - 1) << "the last row of the tab";
			if (rows == -1)
				rows = form->rowCount();
			EXPECT_EQ(form->rowCount(), rows) << "one warning row, replaced on every run";
		}
		EXPECT_EQ(ui.advRecTrackWidget->currentWidget(), c.flvBoxes ? ui.flvTracks : ui.recTracks) << name;
		EXPECT_EQ(ui.autoRemux->text(), c.remux) << name;
	}
}

TEST_F(AdvOutputTest, EncodersTheContainerCannotHoldAreGreyedOut)
{
	// Both types are registered before the dialog opens, so that its encoder lists can include
	// them.
	RegisterEncoderType("test_hevc", VYN_ENCODER_VIDEO, "hevc", "Test HEVC",
			    R"({"bitrate":2500,"rate_control":"CBR"})");
	RegisterEncoderType("test_mp3", VYN_ENCODER_AUDIO, "mp3", "Test MP3", R"({"bitrate":128})");
	Open();
	Ui::VYNBasicSettings &ui = Form();
	SelectFormat("mkv");
	SelectData(ui.advOutRecEncoder, "test_hevc");
	// Incompatible encoders stay in the list and are only disabled, so this index remains good
	// across the format changes below.
	const int hevc = ui.advOutRecEncoder->currentIndex();
	// With no track ticked, the missing-track error would take the place of the codec warning
	// checked further down.
	ui.advOutRecTrack1->setChecked(true);

	SelectFormat("flv");
	const QString flvText = ui.advOutRecFormat->currentText();
	EXPECT_FALSE(ItemEnabled(ui.advOutRecEncoder, hevc));
	EXPECT_EQ(ui.advOutRecEncoder->itemText(hevc),
		  "Test HEVC " + LocaleText("CodecCompat.Incompatible").arg(flvText));
	// The selected encoder became incompatible, so the choice is dropped and the placeholder asks
	// for a new one.
	EXPECT_EQ(ui.advOutRecEncoder->currentIndex(), -1);
	EXPECT_EQ(ui.advOutRecEncoder->currentText(), QString());
	EXPECT_EQ(ui.advOutRecEncoder->placeholderText(), LocaleText("CodecCompat.CodecPlaceholder"));
	ASSERT_NE(dialog->advOutputWarningLabel, nullptr);
	EXPECT_TRUE(qobject_cast<QLabel *>(dialog->advOutputWarningLabel.data())
			->text()
			.contains(LocaleText("OutputWarnings.CodecIncompatible")));

	// Going back to a container that holds the codec must enable the item again and take the
	// suffix off its text, not just stop adding it.
	SelectFormat("mkv");
	EXPECT_TRUE(ItemEnabled(ui.advOutRecEncoder, hevc));
	EXPECT_EQ(ui.advOutRecEncoder->itemText(hevc), "Test HEVC");

	// Recording with the stream encoder is judged by the stream encoder's codec.
	SelectData(ui.advOutEncoder, "test_hevc");
	ui.advOutRecEncoder->setCurrentIndex(0);
	SelectFormat("mp4");
	// mp4 can hold HEVC, so the shared-encoder item stays selected; flv then refuses it, although
	// the item's own data names no codec.
	EXPECT_EQ(ui.advOutRecEncoder->currentIndex(), 0);
	SelectFormat("flv");
	EXPECT_EQ(ui.advOutRecEncoder->currentIndex(), -1);
	EXPECT_EQ(ui.advOutRecEncoder->itemText(0),
		  LocaleText("Basic.Settings.Output.Adv.Recording.UseStreamEncoder") + " " +
		      LocaleText("CodecCompat.Incompatible").arg(ui.advOutRecFormat->currentText()));

	// A codec outside the engine's own set is FFmpeg's to judge.
	const int mp3 = ui.advOutRecAEncoder->findData("test_mp3");
	ASSERT_NE(mp3, -1);
	SelectFormat("mov");
	EXPECT_TRUE(ItemEnabled(ui.advOutRecAEncoder, mp3));
	SelectFormat("mp4");
	EXPECT_TRUE(ItemEnabled(ui.advOutRecAEncoder, mp3));
}

TEST_F(AdvOutputTest, ReplayEstimateFromTheRecordingEncodersSettings)
{
	// With two tracks at 160, the first row is (6000 + 320) x 30 x 125 / 1048576 = 22.6, cut to
	// 22. The second comes to 0.79 and is raised to the minimum of 1. The estimate needs a CBR or
	// VBR rate control, in either letter case, and a bitrate above zero; otherwise it is unknown.
	struct Case {
		const char *id;
		const char *defaults;
		int seconds;
		bool known;
		int64_t estimate;
	} cases[] = {
	    {"rb_cbr", R"({"bitrate":6000,"rate_control":"cbr"})", 30, true, 22},
	    {"rb_vbr", R"({"bitrate":1000,"rate_control":"VBR"})", 5, true, 1},
	    {"rb_cqp", R"({"bitrate":6000,"rate_control":"CQP"})", 30, false, 0},
	    {"rb_zero", R"({"bitrate":0,"rate_control":"CBR"})", 30, false, 0},
	    {"rb_none", R"({"bitrate":6000})", 30, false, 0},
	};
	for (const Case &c : cases)
		RegisterEncoderType(c.id, VYN_ENCODER_VIDEO, "h264", c.id, c.defaults);
	RegisterEncoderType("rb_huge", VYN_ENCODER_VIDEO, "h264", "Huge",
			    R"({"bitrate":9000000000000000000,"rate_control":"CBR"})");
	Open();
	Ui::VYNBasicSettings &ui = Form();
	FillTrackBitrates("160");
	RecordTracks(ui.advOutRecTrack1, ui.advOutRecTrack4);

	const uint64_t memory = os_get_sys_total_size();
	// Three quarters of the machine's memory in megabytes: times 3, then divided by 4 and by
	// 1048576, which is the shift by 22. With 16 GiB that is 12288. A size reported as 0 falls
	// back to 8192.
	const int64_t limit = memory == 0 ? 8192 : int64_t((memory * 3) >> 22);
	for (const Case &c : cases) {
		ui.advRBSecMax->setValue(c.seconds);
		// A spin box clamps values outside its range, which would quietly change the estimate
		// expected for the case.
		ASSERT_EQ(ui.advRBSecMax->value(), c.seconds);
		SelectData(ui.advOutRecEncoder, c.id);
		dialog->AdvReplayBufferChanged();
		// The manual size field is needed just when no estimate can be made, so it is hidden when
		// the estimate is known.
		EXPECT_EQ(ui.advRBMegsMax->isHidden(), c.known) << c.id;
		EXPECT_EQ(ui.advRBMegsMaxLabel->isHidden(), c.known) << c.id;
		if (c.known) {
			EXPECT_EQ(ui.advRBEstimate->text(),
				  LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg(c.estimate))
			    << c.id;
		} else {
			EXPECT_EQ(ui.advRBEstimate->text(),
				  LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"))
			    << c.id;
			// The manual size obeys the same memory limit, cut to what the spin box's int can
			// hold.
			EXPECT_EQ(ui.advRBMegsMax->maximum(), std::min<int64_t>(limit, INT_MAX)) << c.id;
		}
		// The object name selects the warning style, so a normal estimate must leave it empty.
		EXPECT_EQ(ui.advRBEstimate->objectName(), QString()) << c.id;
	}

	// Over the limit the estimate turns into a warning.
	ui.advRBSecMax->setValue(ui.advRBSecMax->maximum());
	FillTrackBitrates("2000000");
	for (QCheckBox *box : AdvRecTracks())
		box->setChecked(true);
	SelectData(ui.advOutRecEncoder, "rb_cbr");
	dialog->AdvReplayBufferChanged();
	// The long long operand keeps the product in 64 bits: even 30 seconds at 12,006,000 kbit/s
	// times 125 is about 45 billion. Whether the result passes the limit depends on the machine's
	// memory, hence the condition.
	const int64_t big = (6000 + 6 * 2000000LL) * ui.advRBSecMax->value() * 125 / 1048576;
	if (big > limit) {
		EXPECT_EQ(ui.advRBEstimate->text(),
			  LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateTooLarge").arg(big).arg(limit));
		EXPECT_EQ(ui.advRBEstimate->objectName(), "warningLabel");
	}

	// A stored bitrate beyond any encoder's reach is taken at 32 bits rather than overflowing.
	ui.advRBSecMax->setValue(30);
	SelectData(ui.advOutRecEncoder, "rb_huge");
	dialog->AdvReplayBufferChanged();
	// The six tracks still hold 2000000 each. The sum of 2,159,483,647 kbit/s over 30 seconds
	// gives 7,722,915 megabytes, whereas the stored 9 x 10^18 times 125 would not fit in 64 bits.
	const int64_t huge = (int64_t(INT_MAX) + 6 * 2000000LL) * 30 * 125 / 1048576;
	EXPECT_EQ(ui.advRBEstimate->text(),
		  huge > limit ? LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateTooLarge").arg(huge).arg(limit)
			       : LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg(huge));

	// No defaults for the chosen id: the estimate stays as it was.
	ui.advRBEstimate->setText("kept");
	ui.advOutRecEncoder->setCurrentIndex(-1);
	dialog->AdvReplayBufferChanged();
	EXPECT_EQ(ui.advRBEstimate->text(), "kept");
}

TEST_F(AdvOutputTest, StoredEncoderSettingsAndLosslessRecording)
{
	// These defaults alone would give an unknown estimate, so a number in the checks below proves
	// that the stored file was read.
	RegisterEncoderType("rb_stored", VYN_ENCODER_VIDEO, "h264", "Stored", R"({"bitrate":0,"rate_control":"CQP"})");
	RegisterEncoderType("rb_lossless", VYN_ENCODER_VIDEO, "h264", "Lossless",
			    R"({"bitrate":6000,"rate_control":"lossless"})");
	// The views of the stored encoders are built over their files.
	config_set_string(profile, "AdvOut", "Encoder", "rb_stored");
	config_set_string(profile, "AdvOut", "RecEncoder", "rb_stored");
	config_set_string(profile, "AdvOut", "RecFormat2", "mkv");
	// Both files have to exist before the dialog opens, because its encoder views load their
	// settings from them.
	WriteProfileFile("recordEncoder.json", R"({"bitrate":6000,"rate_control":"cbr"})");
	WriteProfileFile("streamEncoder.json", R"({"bitrate":3000,"rate_control":"CBR"})");
	Open();
	Ui::VYNBasicSettings &ui = Form();
	FillTrackBitrates("160");
	RecordTracks(ui.advOutRecTrack1, ui.advOutRecTrack2);
	ui.advRBSecMax->setValue(30);

	SelectData(ui.advOutRecEncoder, "rb_stored");
	dialog->AdvReplayBufferChanged();
	EXPECT_EQ(ui.advRBEstimate->text(), LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg(22));

	// The stream encoder's stored settings count when it records, not the recording encoder's.
	ui.advOutRecEncoder->setCurrentIndex(0);
	dialog->AdvReplayBufferChanged();
	// 3320 x 30 x 125 / 1048576 is 11.87, cut to 11; the recording encoder's 6000 would have given
	// 22 again.
	EXPECT_EQ(ui.advRBEstimate->text(),
		  LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg((3000 + 320) * 30 * 125 / 1048576));

	ui.advReplayBuf->setChecked(true);
	// With the stored recording settings emptied, the lossless rate control has to come from the
	// encoder's defaults.
	WriteProfileFile("recordEncoder.json", "{}");
	for (int mode : {0, 1}) {
		ui.outputMode->setCurrentIndex(mode);
		SelectData(ui.advOutRecEncoder, "rb_lossless");
		dialog->AdvReplayBufferChanged();
		EXPECT_FALSE(ui.advReplayBufferFrame->isEnabled()) << mode;
		// In advanced mode the automatic replay-buffer rule has the last word on the box.
		EXPECT_EQ(ui.advReplayBuf->isEnabled(), mode == 1) << mode;
	}
	// Leaving the lossless encoder must enable the frame again; otherwise the last check would
	// pass on a frame that was still disabled.
	SelectData(ui.advOutRecEncoder, "rb_stored");
	dialog->AdvReplayBufferChanged();
	EXPECT_TRUE(ui.advReplayBufferFrame->isEnabled());
	ui.advOutRecType->setCurrentIndex(1);
	dialog->AdvReplayBufferChanged();
	EXPECT_FALSE(ui.advReplayBufferFrame->isEnabled()) << "no replay buffer with the custom FFmpeg output";
}

TEST_F(AdvOutputTest, TrackBitratesHoldWhatBothEncodersOffer)
{
	Open();
	Ui::VYNBasicSettings &ui = Form();
	// The stream service takes AAC only; the recording may use Opus.
	SelectData(ui.advOutAEncoder, "ffmpeg_aac");
	SelectData(ui.advOutRecAEncoder, "ffmpeg_opus");
	const std::vector<int> &opus = GetEncoderBitrates("ffmpeg_opus");
	const std::vector<int> &aac = GetEncoderBitrates("ffmpeg_aac");
	ASSERT_FALSE(opus.empty());
	ASSERT_FALSE(aac.empty());

	for (const char *layout : {"5.1", "Stereo"}) {
		{
			// The layout changes without its signal, so the refill under test comes from the
			// direct call below. The inner scope lets signals through again before that call.
			QSignalBlocker quiet(ui.channelSetup);
			ui.channelSetup->setCurrentText(layout);
		}
		dialog->AdvAudioEncodersChanged();
		const bool surround = std::string(layout) == "5.1";
		QStringList expected;
		// Expected are the AAC rates that Opus offers too, in AAC order. Stereo is capped at 320,
		// while 5.1 keeps the higher rates.
		for (int rate : aac)
			if (std::find(opus.begin(), opus.end(), rate) != opus.end() && (surround || rate <= 320))
				expected << QString::number(rate);
		// An empty expectation would match lists that the refill had left empty.
		ASSERT_FALSE(expected.isEmpty());
		for (QComboBox *combo : TrackBitrates()) {
			EXPECT_EQ(ItemTexts(combo), expected) << layout << " " << combo->objectName().toStdString();
			EXPECT_NE(combo->currentIndex(), -1);
		}
	}
}

// A refill after the user's encoder change can move a track to another bitrate; Apply saves the
// bitrate the track shows.
TEST_F(AdvOutputTest, ARefilledTrackSavesTheBitrateItShows)
{
	// The platform's AAC encoder offers no 224 kbit/s, which FFmpeg's does.
	RegisterEncoderType("CoreAudio_AAC", VYN_ENCODER_AUDIO, "aac");
	// The test needs a rate that one encoder offers and the other lacks: 224 is in the first list
	// and must be missing from the second.
	const std::vector<int> &aac = GetEncoderBitrates("ffmpeg_aac");
	const std::vector<int> &platform = GetEncoderBitrates("CoreAudio_AAC");
	ASSERT_NE(std::find(aac.begin(), aac.end(), 224), aac.end());
	// The lists are built once a process; ctest runs every test in a process of its own.
	if (std::find(platform.begin(), platform.end(), 224) != platform.end())
		GTEST_SKIP() << "the bitrate lists were built before this test registered its encoder";
	config_set_string(profile, "Output", "Mode", "Advanced");
	config_set_string(profile, "AdvOut", "AudioEncoder", "ffmpeg_aac");
	config_set_string(profile, "AdvOut", "RecAudioEncoder", "ffmpeg_aac");
	config_set_uint(profile, "AdvOut", "Track1Bitrate", 224);
	Open();
	Ui::VYNBasicSettings &ui = Form();
	ASSERT_EQ(ui.advOutTrack1Bitrate->currentText(), "224");

	ui.advOutRecTrack1->setChecked(true);
	// The user changes the encoder, not the track's bitrate. The refill moves the track from 224
	// to 256 by itself, and that value still has to be saved.
	SelectData(ui.advOutRecAEncoder, "CoreAudio_AAC");
	EXPECT_EQ(ui.advOutTrack1Bitrate->currentText(), "256") << "the nearest bitrate both encoders offer";
	ASSERT_TRUE(ApplyEnabled());
	Apply();
	EXPECT_EQ(config_get_uint(profile, "AdvOut", "Track1Bitrate"), 256u);
	EXPECT_STREQ(config_get_string(profile, "AdvOut", "RecAudioEncoder"), "CoreAudio_AAC");
}

} // namespace
