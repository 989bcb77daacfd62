// The audio page's questions and bitrate caps, and the simple output page's warnings, presets
// and replay-buffer estimate.
#include "settings-fixture.hpp"
#include "shell/locale-text.hpp"

#include <standin/fake-studio-api.hpp>
#include <standin-control.h>

#include <QLabel>
#include <QMessageBox>
#include <QStandardItemModel>

namespace {

// Adding to the empty combo selects the first rate, and setCurrentText then picks the wanted one.
// If that rate were not listed, the first would silently stay selected.
void FillBitrates(QComboBox *combo, std::initializer_list<int> rates, int current)
{
	combo->clear();
	for (int rate : rates)
		combo->addItem(QString::number(rate));
	combo->setCurrentText(QString::number(current));
}

struct AudioSimpleTest : SettingsTest {
	// The label may not exist, in which case the cast gives null. No label and a label without
	// text both read as an empty string.
	QString Warning()
	{
		auto *label = qobject_cast<QLabel *>(dialog->simpleOutputWarningLabel.data());
		return label ? label->text() : QString();
	}
};

} // namespace

TEST_F(AudioSimpleTest, RefusedSurroundReturnsToStereoAndAsksOnce)
{
	config_set_string(profile, "Audio", "ChannelSetup", "Stereo");
	Open();
	// Taken before the layout is touched, to show later that the refused change left no surround
	// rates behind.
	const QStringList stereoRates = ItemTexts(Form().simpleOutputABitrate);
	answerer.press(QMessageBox::No);
	Form().channelSetup->setCurrentText("5.1");
	Settle();
	// The first round handles the question and the return to stereo. The second gives anything
	// queued by that return a chance to run, so a repeated question would show up in the count
	// below.
	Settle();
	EXPECT_EQ(Form().channelSetup->currentText(), "Stereo");
	EXPECT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.pending(), 0);
	EXPECT_EQ(ItemTexts(Form().simpleOutputABitrate), stereoRates);
	EXPECT_TRUE(Form().audioMsg_2->text().isEmpty());
}

TEST_F(AudioSimpleTest, LeavingSurroundCapsEveryListAndStoresOnlyOnSave)
{
	// A stored surround layout loads without a question.
	config_set_string(profile, "Audio", "ChannelSetup", "4.1");
	config_set_uint(profile, "SimpleOutput", "ABitrate", 448);
	config_set_uint(profile, "AdvOut", "Track3Bitrate", 448);
	Open();
	EXPECT_EQ(answerer.seen().size(), 0);
	// The accepted layout has to follow the loaded one, since a refused change returns to it.
	EXPECT_EQ(dialog->acceptedChannelSetupIndex, Form().channelSetup->findText("4.1"));

	// Going from one surround layout to another asks nothing; the question is only for leaving
	// stereo.
	Form().channelSetup->setCurrentText("7.1");
	EXPECT_EQ(answerer.seen().size(), 0);
	EXPECT_TRUE(
	    Form().audioMsg_2->text().startsWith(LocaleText("Basic.Settings.Audio.MultichannelWarning.Enabled")));

	QComboBox *const combos[] = {Form().simpleOutputABitrate, Form().advOutTrack1Bitrate,
				     Form().advOutTrack3Bitrate};
	// The first and third combos select 448, which is above the stereo limit, and the second
	// selects 192, which is below it. This covers a moved and a kept selection in one change of
	// layout.
	FillBitrates(combos[0], {96, 128, 160, 192, 320, 384, 448, 512}, 448);
	FillBitrates(combos[1], {128, 192, 320, 384}, 192);
	FillBitrates(combos[2], {128, 160, 256, 320, 448}, 448);
	// Filling the combos may have marked them, so the marks are cleared to leave only those made
	// by the cap.
	for (QComboBox *combo : combos)
		combo->setProperty("changed", false);

	Form().channelSetup->setCurrentText("Stereo");
	Settle();
	EXPECT_EQ(answerer.seen().size(), 0);
	// Each list ends at 320 afterwards. The two that lost 448 move to 160 and are marked; the one
	// at 192 keeps its selection and stays unmarked.
	const struct {
		QComboBox *combo;
		QString top, current;
		bool changed;
	} expected[] = {
	    {combos[0], "320", "160", true}, {combos[1], "320", "192", false}, {combos[2], "320", "160", true}};
	for (const auto &e : expected) {
		SCOPED_TRACE(e.combo->objectName().toStdString());
		EXPECT_EQ(e.combo->itemText(e.combo->count() - 1), e.top);
		EXPECT_EQ(e.combo->currentText(), e.current);
		EXPECT_EQ(e.combo->property("changed").toBool(), e.changed);
	}
	EXPECT_TRUE(Form().audioMsg_2->text().isEmpty());

	// Nothing reaches the profile until the audio page is saved.
	EXPECT_EQ(config_get_uint(profile, "SimpleOutput", "ABitrate"), 448u);
	EXPECT_EQ(config_get_uint(profile, "AdvOut", "Track3Bitrate"), 448u);
	// Saving the audio page also writes the bitrates that the cap changed, although they belong to
	// the output page. Otherwise the profile would hold Stereo together with 448.
	dialog->SaveAudioPage();
	EXPECT_EQ(config_get_uint(profile, "SimpleOutput", "ABitrate"), 160u);
	EXPECT_EQ(config_get_uint(profile, "AdvOut", "Track3Bitrate"), 160u);
	EXPECT_STREQ(config_get_string(profile, "Audio", "ChannelSetup"), "Stereo");
}

TEST_F(AudioSimpleTest, LowLatencyQuestionAndJoinedWarnings)
{
	config_set_string(profile, "Audio", "ChannelSetup", "5.1");
	Open();
	answerer.press(QMessageBox::No);
	// A real click is needed here: the question belongs to a user's click, and setChecked would
	// not emit that signal.
	Form().lowLatencyBuffering->click();
	Settle();
	EXPECT_FALSE(Form().lowLatencyBuffering->isChecked());
	// A refused click has to leave the page as if nothing had happened: box unchecked, nothing
	// modified, no warning.
	EXPECT_FALSE(dialog->audioModified);
	EXPECT_TRUE(Form().audioMsg->text().isEmpty());

	answerer.press(QMessageBox::Yes);
	Form().lowLatencyBuffering->click();
	Settle();
	EXPECT_TRUE(Form().lowLatencyBuffering->isChecked());
	EXPECT_TRUE(dialog->audioModified);
	// The stored layout is 5.1, so both warnings apply. They share one label, the surround texts
	// first and the low-latency texts after them, with the same gap between all parts.
	EXPECT_EQ(Form().audioMsg_2->text(), LocaleText("Basic.Settings.Audio.MultichannelWarning.Enabled") + kGap +
						 LocaleText("Basic.Settings.Audio.MultichannelWarning") + kGap +
						 LocaleText("Basic.Settings.Audio.LowLatencyBufferingWarning.Enabled") +
						 kGap + LocaleText("Basic.Settings.Audio.LowLatencyBufferingWarning"));
}

TEST_F(AudioSimpleTest, ChoicesFollowTheRegisteredEncoders)
{
	Open();
	EXPECT_EQ(Form().simpleOutRecQuality->count(), 4);
	EXPECT_EQ(Form().simpleOutRecFormat->count(), 7);
	QStringList encoders;
	for (int i = 0; i < Form().simpleOutRecEncoder->count(); i++)
		encoders << Form().simpleOutRecEncoder->itemData(i).toString();
	EXPECT_EQ(encoders, QStringList({"x264", "x264_lowcpu"}));
	EXPECT_EQ(Form().simpleOutRecAEncoder->count(), 2);

	// The dialog is closed before the encoder types change, and the next Open builds its lists
	// from what is registered then.
	dialog.reset();
	standin_unregister_encoder_type("ffmpeg_aac");
	standin_unregister_encoder_type("ffmpeg_opus");
	RegisterEncoderType("ffmpeg_nvenc", VYN_ENCODER_VIDEO, nullptr);
	fillEmptyChoices = false;
	Open();
	encoders.clear();
	for (int i = 0; i < Form().simpleOutRecEncoder->count(); i++)
		encoders << Form().simpleOutRecEncoder->itemData(i).toString();
	// The new encoder is added after the two x264 entries, which stay in place. With AAC and Opus
	// gone, the audio encoder list is left empty.
	EXPECT_EQ(encoders, QStringList({"x264", "x264_lowcpu", "nvenc"}));
	EXPECT_EQ(Form().simpleOutRecAEncoder->count(), 0);
}

TEST_F(AudioSimpleTest, RefusedLosslessRestoresTheQuality)
{
	config_set_string(profile, "SimpleOutput", "RecQuality", "HQ");
	Open();
	answerer.press(QMessageBox::No);
	SelectData(Form().simpleOutRecQuality, "Lossless");
	Settle();
	EXPECT_EQ(Form().simpleOutRecQuality->currentData().toString(), "HQ");
	// Putting HQ back changes the combo again, and that must not bring up a second question.
	EXPECT_EQ(answerer.seen().size(), 1);

	answerer.press(QMessageBox::Yes);
	SelectData(Form().simpleOutRecQuality, "Lossless");
	Settle();
	EXPECT_EQ(Form().simpleOutRecQuality->currentData().toString(), "Lossless");
	// Lossless leaves no choice of format or encoder and has no replay buffer, so these controls
	// are hidden. isHidden asks only about the widget itself, so it does not depend on which page
	// is showing.
	EXPECT_TRUE(Form().simpleOutRecFormat->isHidden());
	EXPECT_TRUE(Form().simpleOutRecEncoder->isHidden());
	EXPECT_TRUE(Form().simpleReplayBuf->isHidden());
	EXPECT_TRUE(Form().replayBufferGroupBox->isHidden());
	// Only the start is compared, as further warnings may follow in the same label.
	EXPECT_TRUE(Warning().startsWith(LocaleText("Basic.Settings.Output.Simple.Warn.Lossless")));
}

// Formats greyed for the stream's encoders come back once the recording has its own.
TEST_F(AudioSimpleTest, FormatsGreyedForTheStreamComeBackWithOwnEncoders)
{
	Open();
	// The service may not offer Opus for streaming, so the entry is added when it is missing.
	// Adding it only then avoids a duplicate.
	if (Form().simpleOutStrAEncoder->findData("opus") == -1)
		Form().simpleOutStrAEncoder->addItem("Opus", "opus");
	SelectData(Form().simpleOutStrAEncoder, "opus");
	SelectData(Form().simpleOutRecFormat, "mkv");
	// With "Stream" the recording shares the stream's encoders, so the Opus chosen for the stream
	// decides which formats stay available.
	SelectData(Form().simpleOutRecQuality, "Stream");
	dialog->SimpleRecordingEncoderChanged();
	// Single entries are greyed out through the flags of the combo's item model, so the state has
	// to be read there.
	auto *model = qobject_cast<QStandardItemModel *>(Form().simpleOutRecFormat->model());
	const int mov = Form().simpleOutRecFormat->findData("mov");
	ASSERT_NE(mov, -1);
	EXPECT_FALSE(model->item(mov)->isEnabled());

	// HQ gives the recording its own encoders, so the stream's Opus no longer matters and every
	// format has to be available again.
	SelectData(Form().simpleOutRecQuality, "HQ");
	dialog->SimpleRecordingEncoderChanged();
	for (int i = 0; i < Form().simpleOutRecFormat->count(); i++)
		EXPECT_TRUE(model->item(i)->isEnabled())
		    << Form().simpleOutRecFormat->itemData(i).toString().toStdString();
}

TEST_F(AudioSimpleTest, WarningsByQualityAndFormat)
{
	const QString pause = LocaleText("Basic.Settings.Output.Simple.Warn.CannotPause");
	const QString incompatible = LocaleText("Basic.Settings.Output.Simple.Warn.IncompatibleContainer");
	const QString mp4 = LocaleText("OutputWarnings.MP4Recording");
	const QString encoder = LocaleText("Basic.Settings.Output.Simple.Warn.Encoder");
	const QString codec = LocaleText("OutputWarnings.CodecIncompatible");
	const QString remux = AutoRemuxText(false);
	const QString remuxMp4 = AutoRemuxText(true);
	// The same clash ends differently by quality. With "Stream", Opus in FLV clears the format,
	// because the audio encoder belongs to the stream. With "Small", the format stays at index 0
	// and the recording's own audio encoder is cleared instead. MOV in the third case brings the
	// MP4 warning and the other remux text.
	const struct {
		const char *quality, *format, *audio, *recEncoder, *recAudio;
		QString warning, remuxText;
		int formatIndex; // -1: cleared
		bool recAudioCleared;
	} cases[] = {
	    {"Stream", "mkv", "aac", "x264", "aac", pause, remux, 1, false},
	    {"Stream", "flv", "opus", "x264", "aac", incompatible + kGap + pause, remux, -1, false},
	    {"HQ", "mov", "aac", "x264_lowcpu", "aac", encoder + kGap + mp4, remuxMp4, 3, false},
	    {"Small", "flv", "aac", "x264", "opus", encoder + kGap + codec, remux, 0, true},
	};
	Open();
	// The RTMP service takes AAC only; Opus stands for a service that also takes it.
	if (Form().simpleOutStrAEncoder->findData("opus") == -1)
		Form().simpleOutStrAEncoder->addItem("Opus", "opus");
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.quality) + " " + c.format + " " + c.audio);
		SelectData(Form().simpleOutStrAEncoder, c.audio);
		SelectData(Form().simpleOutRecEncoder, c.recEncoder);
		SelectData(Form().simpleOutRecAEncoder, c.recAudio);
		// Formats greyed out by the previous case are made selectable again, so that each case
		// starts from the same list.
		for (int i = 0; i < Form().simpleOutRecFormat->count(); i++)
			qobject_cast<QStandardItemModel *>(Form().simpleOutRecFormat->model())
			    ->item(i)
			    ->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
		SelectData(Form().simpleOutRecFormat, c.format);
		SelectData(Form().simpleOutRecQuality, c.quality);
		// Called directly, so the checks run even if a case happens to select what was already
		// selected and no signal is sent.
		dialog->SimpleRecordingEncoderChanged();
		Settle();
		EXPECT_EQ(Warning(), c.warning);
		EXPECT_EQ(Form().autoRemux->text(), c.remuxText);
		EXPECT_EQ(Form().simpleOutRecFormat->currentIndex(), c.formatIndex);
		EXPECT_EQ(Form().simpleOutRecAEncoder->currentIndex() == -1, c.recAudioCleared);
	}
	// Greyed out, not removed.
	EXPECT_EQ(Form().simpleOutRecFormat->count(), 7);
}

TEST_F(AudioSimpleTest, FormatTipsSayWhetherARecordingSurvivesACrash)
{
	const struct {
		const char *format;
		bool crashTip;
	} cases[] = {{"mp4", true}, {"mov", true}, {"fragmented_mp4", true}, {"mkv", false}};
	Open();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.format);
		for (int i = 0; i < Form().simpleOutRecFormat->count(); i++)
			qobject_cast<QStandardItemModel *>(Form().simpleOutRecFormat->model())
			    ->item(i)
			    ->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
		SelectData(Form().simpleOutRecFormat, c.format);
		SelectData(Form().simpleOutRecQuality, "HQ");
		dialog->SimpleRecordingEncoderChanged();
		Settle();
		const QString tip = Form().simpleOutRecFormat->toolTip();
		EXPECT_EQ(tip.contains("crash"), c.crashTip) << tip.toStdString();
		// The plain formats point to the ones that keep what was recorded.
		if (QString(c.format).startsWith("m") && c.crashTip) {
			EXPECT_TRUE(tip.contains("Matroska") && tip.contains("fragmented")) << tip.toStdString();
		}
	}
}

TEST_F(AudioSimpleTest, ReplayEstimate)
{
	// At 2500 video and 160 audio, 20 seconds are 2660 * 20 = 53200 kilobits, about 6.6 megabytes,
	// shown as 6. At 100 video, one second is far below a megabyte and is shown as 1, never 0.
	// With HQ the size is unknown and the memory limit counts: 16 GB allows three quarters, 12288
	// MB, and an unknown size of 0 gives 8192. The cast comes before the shift because 16 << 30
	// does not fit an int.
	const struct {
		const char *quality;
		int video, seconds;
		int64_t memory;
		QString text;
		int megsMax; // 0: not set
	} cases[] = {
	    {"Stream", 2500, 20, int64_t(16) << 30, LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg(6),
	     0},
	    {"Stream", 100, 1, int64_t(16) << 30, LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg(1), 0},
	    {"HQ", 2500, 20, int64_t(16) << 30, LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"),
	     12288},
	    {"HQ", 2500, 20, 0, LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"), 8192},
	};
	Open();
	Form().simpleOutputABitrate->setCurrentText("160");
	// setCurrentText leaves the selection alone when the text is not listed, so this makes sure
	// the estimates really count with 160.
	ASSERT_EQ(Form().simpleOutputABitrate->currentText(), "160");
	SelectData(Form().simpleOutRecFormat, "mkv");
	Form().simpleOutRecTrack1->setChecked(true);
	Form().simpleOutRecTrack2->setChecked(true);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.quality + std::to_string(c.video));
		// The memory size has to be in place before the replay settings are recalculated below.
		standin_set_sys_total_size(c.memory);
		Form().simpleOutputVBitrate->setValue(c.video);
		Form().simpleRBSecMax->setValue(c.seconds);
		SelectData(Form().simpleOutRecQuality, c.quality);
		dialog->SimpleReplayBufferChanged();
		EXPECT_EQ(Form().simpleRBEstimate->text(), c.text);
		if (c.megsMax) {
			EXPECT_EQ(Form().simpleRBMegsMax->maximum(), c.megsMax);
		}
	}
	// 0 is one of the sizes tested above, so -1 is used to end the override for later tests.
	standin_set_sys_total_size(-1);
}

TEST_F(AudioSimpleTest, ReplayBoxDisabledWhileTheReplayBufferRuns)
{
	FakeStudioAPI frontend;
	// Registered before Open, so the page already finds the replay buffer running when it loads.
	frontend.Register();
	frontend.replayBufferActive = true;
	Open();
	EXPECT_FALSE(Form().simpleReplayBuf->isEnabled());
	frontend.replayBufferActive = false;
	dialog->UpdateAutomaticReplayBufferCheckboxes();
	EXPECT_TRUE(Form().simpleReplayBuf->isEnabled());
	// The dialog goes first, while the callbacks still work. They are then unregistered, because
	// the frontend object is local to this test and a pointer to it must not outlive it.
	dialog.reset();
	vyn_frontend_set_callbacks_internal(nullptr);
}

TEST_F(AudioSimpleTest, PresetsPerEncoder)
{
	// This preset is stored before loading because x264 does not offer it as a regular choice. It
	// appears as a sixth, disabled entry, and the selection falls back to veryfast.
	config_set_string(profile, "SimpleOutput", "Preset", "medium");
	RegisterEncoderType("ffmpeg_nvenc", VYN_ENCODER_VIDEO, nullptr);
	Open();
	QComboBox *preset = Form().simpleOutPreset;

	SelectData(Form().simpleOutStrEncoder, "x264");
	ASSERT_EQ(preset->count(), 6);
	EXPECT_EQ(preset->itemData(5).toString(), "medium");
	EXPECT_FALSE(ItemEnabled(preset, 5));
	EXPECT_EQ(preset->currentData().toString(), "veryfast");

	// Set before the encoder changes, because the switch refills the presets and selects the one
	// remembered for NVENC.
	dialog->savedNVENCPreset = "p5";
	SelectData(Form().simpleOutStrEncoder, "nvenc");
	QStringList data;
	for (int i = 0; i < preset->count(); i++)
		data << preset->itemData(i).toString();
	EXPECT_EQ(data, QStringList({"p1", "p2", "p3", "p4", "p5", "p6", "p7"}));
	EXPECT_EQ(preset->currentData().toString(), "p5");
}
