// The output page's loading and saving as a whole: the output mode, the simple keys, the audio
// tracks, the widgets held while video is active, and the folder button.
#include "settings-fixture.hpp"
#include "harness/child-process.hpp"
#include "outputs/audio-encoders.hpp"
#include "outputs/basic-output-handler.hpp"
#include "settings/audio-bitrate-lists.hpp"
#include "shell/locale-text.hpp"

#include <standin-control.h>

#include <QFileDialog>
#include <QTest>
#include <QLineEdit>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using Key = std::pair<std::string, std::string>;

// Every key the simple half and the track half of the page write.
std::vector<Key> PageKeys()
{
	// 36 keys in all: the mode, 23 simple ones and two for each of the six tracks. SavedKeys()
	// looks only at these, so a new key that the page writes goes unnoticed until it is added
	// here.
	std::vector<Key> keys = {{"Output", "Mode"}};
	for (const char *key : {"VBitrate",     "StreamEncoder", "StreamAudioEncoder",
				"ABitrate",     "FilePath",      "FileNameWithoutSpace",
				"RecFormat2",   "UseAdvanced",   "Preset",
				"QSVPreset",    "NVENCPreset2",  "AMDPreset",
				"AMDAV1Preset", "ApplePreset",   "x264Settings",
				"RecQuality",   "RecEncoder",    "RecAudioEncoder",
				"MuxerCustom",  "RecRB",         "RecRBTime",
				"RecRBSize",    "RecTracks"})
		keys.push_back({"SimpleOutput", key});
	for (int i = 1; i <= 6; i++) {
		keys.push_back({"AdvOut", "Track" + std::to_string(i) + "Bitrate"});
		keys.push_back({"AdvOut", "Track" + std::to_string(i) + "Name"});
	}
	return keys;
}

struct OutputPageTest : SettingsTest {
	// The profile defaults of a real start.
	void SetUp() override
	{
		SettingsTest::SetUp();
		// A fatal failure in SetUp() keeps the test body from running, so no test starts without
		// the defaults. They are set after the base fixture has made main and the profile.
		ASSERT_TRUE(main->InitBasicConfigDefaults());
		main->InitEncoderDefaults();
	}

	// A profile with a value of its own for every key of the page.
	void StoreProfile()
	{
		// In lower case on purpose: loading must accept it and saving must write "Advanced".
		config_set_string(profile, "Output", "Mode", "advanced");
		config_set_string(profile, "Audio", "ChannelSetup", "Stereo");
		config_set_string(profile, "SimpleOutput", "FilePath", "/stored/path");
		config_set_bool(profile, "SimpleOutput", "FileNameWithoutSpace", false);
		config_set_string(profile, "SimpleOutput", "RecFormat2", "mkv");
		config_set_uint(profile, "SimpleOutput", "VBitrate", 3000);
		config_set_string(profile, "SimpleOutput", "StreamEncoder", "x264");
		config_set_string(profile, "SimpleOutput", "StreamAudioEncoder", "aac");
		config_set_uint(profile, "SimpleOutput", "ABitrate", 192);
		config_set_bool(profile, "SimpleOutput", "UseAdvanced", false);
		config_set_string(profile, "SimpleOutput", "Preset", "veryfast");
		config_set_string(profile, "SimpleOutput", "x264Settings", "stored=1");
		config_set_string(profile, "SimpleOutput", "RecQuality", "Small");
		config_set_string(profile, "SimpleOutput", "RecEncoder", "x264");
		config_set_string(profile, "SimpleOutput", "RecAudioEncoder", "aac");
		config_set_string(profile, "SimpleOutput", "MuxerCustom", "stored=2");
		config_set_bool(profile, "SimpleOutput", "RecRB", false);
		config_set_int(profile, "SimpleOutput", "RecRBTime", 30);
		config_set_int(profile, "SimpleOutput", "RecRBSize", 256);
		// 1 | 64 is 65: track 1 and a bit beyond the six tracks. Loading checks only the first
		// box, and saving writes 1.
		config_set_int(profile, "SimpleOutput", "RecTracks", 1 | 64);
		config_set_string(profile, "AdvOut", "AudioEncoder", "ffmpeg_aac");
		// Every recording container holds AAC, so no compatibility check moves it.
		config_set_string(profile, "AdvOut", "RecAudioEncoder", "ffmpeg_aac");
		for (int i = 1; i <= 6; i++) {
			const std::string n = std::to_string(i);
			config_set_uint(profile, "AdvOut", ("Track" + n + "Bitrate").c_str(), 128);
			config_set_string(profile, "AdvOut", ("Track" + n + "Name").c_str(), ("Track " + n).c_str());
		}
	}

	// Forgets the page's keys, saves the page, and tells which keys it wrote.
	std::set<Key> SavedKeys()
	{
		// The widgets keep their values while the keys are removed, so a key that is there
		// afterwards was written by this save. This also wipes the stored profile: a test that
		// goes on needs StoreProfile() again. Defaults don't count, as config_has_user_value looks
		// at stored values only.
		for (const Key &key : PageKeys())
			config_remove_value(profile, key.first.c_str(), key.second.c_str());
		dialog->SaveOutputPage();
		std::set<Key> written;
		for (const Key &key : PageKeys())
			if (config_has_user_value(profile, key.first.c_str(), key.second.c_str()))
				written.insert(key);
		return written;
	}

	std::string Value(const Key &key)
	{
		// A std::string cannot be made from null, so a missing value reads as empty. Numbers and
		// switches come back as text, such as "4000" and "true".
		const char *value = config_get_string(profile, key.first.c_str(), key.second.c_str());
		return value ? value : "";
	}
};

// These two are written by every save, even of an untouched page, so the expected sets below start
// from them.
const Key kMode = {"Output", "Mode"};
const Key kTracks = {"SimpleOutput", "RecTracks"};

} // namespace

TEST_F(OutputPageTest, StoredProfileLoadsAndAnUntouchedSaveWritesOnlyTheAlwaysWrittenKeys)
{
	StoreProfile();
	Open();
	Ui::VYNBasicSettings &ui = Form();
	EXPECT_EQ(ui.outputMode->currentIndex(), 1);
	EXPECT_EQ(ui.simpleOutputPath->text(), "/stored/path");
	EXPECT_EQ(ui.simpleOutRecFormat->currentData().toString(), "mkv");
	EXPECT_EQ(ui.simpleOutputVBitrate->value(), 3000);
	EXPECT_EQ(ui.simpleOutputABitrate->currentText(), "192");
	EXPECT_EQ(ui.simpleOutCustom->text(), "stored=1");
	EXPECT_EQ(ui.simpleOutRecQuality->currentData().toString(), "Small");
	EXPECT_EQ(ui.simpleOutMuxCustom->text(), "stored=2");
	EXPECT_EQ(ui.simpleRBSecMax->value(), 30);
	EXPECT_EQ(ui.simpleRBMegsMax->value(), 256);
	EXPECT_EQ(ui.simpleOutPreset->currentData().toString(), "veryfast");
	EXPECT_EQ(ui.advOutAEncoder->currentData().toString(), "ffmpeg_aac");
	EXPECT_EQ(ui.advOutRecAEncoder->currentData().toString(), "ffmpeg_aac");
	EXPECT_EQ(ui.advOutTrack3Bitrate->currentText(), "128");
	EXPECT_EQ(ui.advOutTrack6Name->text(), "Track 6");
	// Filling the widgets sends the same signals as a user's edits, so this shows that loading is
	// kept apart from changing.
	EXPECT_FALSE(dialog->outputsModified);

	// Of the 36 keys only two come back. The others keep whatever the profile holds, as their
	// widgets were not changed.
	const std::set<Key> written = SavedKeys();
	EXPECT_EQ(written, (std::set<Key>{kMode, kTracks}));
	// Read ignoring case, written in one spelling; the unknown bit 6 is dropped.
	EXPECT_EQ(Value(kMode), "Advanced");
	// Bit 6 has no box, so the value put together from the boxes is 1 and not 65.
	EXPECT_EQ(Value(kTracks), "1");
}

TEST_F(OutputPageTest, ChangingOneWidgetWritesExactlyItsKey)
{
	// Registered before a dialog opens, so that the encoder list offers the entry which the
	// "stream encoder" case selects.
	RegisterEncoderType("ffmpeg_nvenc", VYN_ENCODER_VIDEO, "h264");
	// Each case holds one edit and the keys it adds to or changes in the two that are always
	// written. For "track box" the stored 65 loads as track 1 only, and checking track 3 adds 4,
	// so 5 is expected. The encoder case needs two keys, since a new family brings its own preset
	// key.
	const struct {
		const char *name;
		std::function<void(Ui::VYNBasicSettings &)> change;
		std::map<Key, std::string> written;
	} cases[] = {
	    {"mode", [](Ui::VYNBasicSettings &ui) { ui.outputMode->setCurrentIndex(0); }, {{kMode, "Simple"}}},
	    {"video bitrate",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleOutputVBitrate->setValue(4000); },
	     {{{"SimpleOutput", "VBitrate"}, "4000"}}},
	    // The preset list follows the encoder; what it then shows is saved for the new family.
	    {"stream encoder",
	     [](Ui::VYNBasicSettings &ui) { SelectData(ui.simpleOutStrEncoder, "nvenc"); },
	     {{{"SimpleOutput", "StreamEncoder"}, "nvenc"}, {{"SimpleOutput", "NVENCPreset2"}, "p5"}}},
	    {"audio encoder",
	     [](Ui::VYNBasicSettings &ui) { SelectData(ui.simpleOutStrAEncoder, "opus"); },
	     {{{"SimpleOutput", "StreamAudioEncoder"}, "opus"}}},
	    {"audio bitrate",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleOutputABitrate->setCurrentText("96"); },
	     {{{"SimpleOutput", "ABitrate"}, "96"}}},
	    {"path",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleOutputPath->setText("/new"); },
	     {{{"SimpleOutput", "FilePath"}, "/new"}}},
	    {"no space",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleNoSpace->setChecked(true); },
	     {{{"SimpleOutput", "FileNameWithoutSpace"}, "true"}}},
	    {"format",
	     [](Ui::VYNBasicSettings &ui) { SelectData(ui.simpleOutRecFormat, "mp4"); },
	     {{{"SimpleOutput", "RecFormat2"}, "mp4"}}},
	    {"advanced",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleOutAdvanced->setChecked(true); },
	     {{{"SimpleOutput", "UseAdvanced"}, "true"}}},
	    {"preset",
	     [](Ui::VYNBasicSettings &ui) { SelectData(ui.simpleOutPreset, "fast"); },
	     {{{"SimpleOutput", "Preset"}, "fast"}}},
	    {"custom",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleOutCustom->setText("a=b"); },
	     {{{"SimpleOutput", "x264Settings"}, "a=b"}}},
	    {"quality",
	     [](Ui::VYNBasicSettings &ui) { SelectData(ui.simpleOutRecQuality, "HQ"); },
	     {{{"SimpleOutput", "RecQuality"}, "HQ"}}},
	    {"record encoder",
	     [](Ui::VYNBasicSettings &ui) { SelectData(ui.simpleOutRecEncoder, "x264_lowcpu"); },
	     {{{"SimpleOutput", "RecEncoder"}, "x264_lowcpu"}}},
	    {"record audio",
	     [](Ui::VYNBasicSettings &ui) { SelectData(ui.simpleOutRecAEncoder, "opus"); },
	     {{{"SimpleOutput", "RecAudioEncoder"}, "opus"}}},
	    {"muxer",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleOutMuxCustom->setText("m=1"); },
	     {{{"SimpleOutput", "MuxerCustom"}, "m=1"}}},
	    {"replay buffer",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleReplayBuf->setChecked(true); },
	     {{{"SimpleOutput", "RecRB"}, "true"}}},
	    {"replay time",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleRBSecMax->setValue(45); },
	     {{{"SimpleOutput", "RecRBTime"}, "45"}}},
	    {"replay size",
	     [](Ui::VYNBasicSettings &ui) { ui.simpleRBMegsMax->setValue(300); },
	     {{{"SimpleOutput", "RecRBSize"}, "300"}}},
	    {"track box", [](Ui::VYNBasicSettings &ui) { ui.simpleOutRecTrack3->setChecked(true); }, {{kTracks, "5"}}},
	    {"track bitrate",
	     [](Ui::VYNBasicSettings &ui) { ui.advOutTrack2Bitrate->setCurrentText("96"); },
	     {{{"AdvOut", "Track2Bitrate"}, "96"}}},
	    {"track name",
	     [](Ui::VYNBasicSettings &ui) { ui.advOutTrack4Name->setText("Music"); },
	     {{{"AdvOut", "Track4Name"}, "Music"}}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case starts from the stored profile with nothing marked.
		StoreProfile();
		// The profile is complete at this point and the old dialog goes first, so the new one
		// loads the stored values and carries no changed marks from the last case.
		dialog.reset();
		Open();
		// The stream page's RTMP service takes AAC only; Opus stands for one that takes both.
		Form().simpleOutStrAEncoder->addItem("Opus", "opus");
		c.change(Form());
		EXPECT_TRUE(dialog->outputsModified);
		// The assignment in the loop replaces as well as adds: the mode case turns "Advanced" into
		// "Simple", while most others put a third entry into the map.
		std::map<Key, std::string> expected = {{kMode, "Advanced"}, {kTracks, "1"}};
		for (const auto &[key, value] : c.written)
			expected[key] = value;
		const std::set<Key> written = SavedKeys();
		std::map<Key, std::string> got;
		for (const Key &key : written)
			got[key] = Value(key);
		// Comparing whole maps finds a key too many as well as a missing key or a wrong value.
		EXPECT_EQ(got, expected);
	}
}

TEST_F(OutputPageTest, ModeIsReadIgnoringCaseAndWrittenInOneSpelling)
{
	// The whole word has to match: "Advanced2" is read as Simple, as is a profile without the key.
	// Case makes no difference on loading, and saving brings all the spellings down to two.
	const struct {
		const char *stored; // null: never written
		int index;
		const char *saved;
	} cases[] = {
	    {"Advanced", 1, "Advanced"}, {"advanced", 1, "Advanced"}, {"ADVANCED", 1, "Advanced"},
	    {"Simple", 0, "Simple"},     {"Advanced2", 0, "Simple"},  {nullptr, 0, "Simple"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.stored ? c.stored : "(none)");
		// The dialog reads the mode when it opens, so the old one is closed before the profile
		// changes.
		dialog.reset();
		if (c.stored)
			config_set_string(profile, "Output", "Mode", c.stored);
		else
			config_remove_value(profile, "Output", "Mode");
		Open();
		EXPECT_EQ(Form().outputMode->currentIndex(), c.index);
		// The stack of pages has to follow the combo box on loading too, not only when a user
		// switches it.
		EXPECT_EQ(Form().outputModePages->currentIndex(), c.index);
		dialog->SaveOutputPage();
		EXPECT_EQ(Value(kMode), c.saved);
	}
}

TEST_F(OutputPageTest, RecordingTracksFollowTheirBits)
{
	// Bit 0 stands for track 1 and bit 5 for track 6. So 5 | 128 checks tracks 1 and 3 and ignores
	// the high bit, 64 alone checks nothing, and 63 checks all six.
	const struct {
		int64_t stored;
		std::vector<bool> checked;
	} cases[] = {
	    {0, {false, false, false, false, false, false}}, {64, {false, false, false, false, false, false}},
	    {1, {true, false, false, false, false, false}},  {5 | 128, {true, false, true, false, false, false}},
	    {63, {true, true, true, true, true, true}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.stored);
		dialog.reset();
		config_set_int(profile, "SimpleOutput", "RecTracks", c.stored);
		Open();
		std::vector<bool> checked;
		for (QCheckBox *box : SimpleRecTracks())
			checked.push_back(box->isChecked());
		EXPECT_EQ(checked, c.checked);
	}
	// Goes on with the dialog of the last case, where all six boxes are checked. Clearing them
	// must store 0: no tracks at all is a value of its own and does not fall back to track 1.
	for (QCheckBox *box : SimpleRecTracks())
		box->setChecked(false);
	dialog->SaveOutputPage();
	EXPECT_EQ(config_get_int(profile, "SimpleOutput", "RecTracks"), 0);
}

TEST_F(OutputPageTest, PresetGoesToTheKeyOfTheStreamEncodersFamily)
{
	// Several encoders share one key, but AV1 on AMD has its own. The comparison heeds case:
	// "NVENC" is no known family and ends up at the plain "Preset" key.
	const struct {
		const char *encoder;
		const char *key;
	} cases[] = {
	    {"x264", "Preset"},
	    {"qsv", "QSVPreset"},
	    {"qsv_av1", "QSVPreset"},
	    {"nvenc", "NVENCPreset2"},
	    {"nvenc_av1", "NVENCPreset2"},
	    {"nvenc_hevc", "NVENCPreset2"},
	    {"amd", "AMDPreset"},
	    {"amd_hevc", "AMDPreset"},
	    {"amd_av1", "AMDAV1Preset"},
	    {"apple_h264", "ApplePreset"},
	    {"apple_hevc", "ApplePreset"},
	    {"NVENC", "Preset"},
	};
	const char *const presetKeys[] = {"Preset",    "QSVPreset",    "NVENCPreset2",
					  "AMDPreset", "AMDAV1Preset", "ApplePreset"};
	Open();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.encoder);
		// One dialog serves all the cases, so the keys of the last round are removed or they would
		// look like written ones.
		for (const char *key : presetKeys)
			config_remove_value(profile, "SimpleOutput", key);
		QComboBox *encoder = Form().simpleOutStrEncoder;
		// Encoders this machine lacks stand in as plain items; only the item's data counts.
		if (encoder->findData(c.encoder) == -1)
			encoder->addItem(c.encoder, c.encoder);
		// The encoder is chosen before the preset, because the preset list follows it and a choice
		// made earlier could be lost.
		SelectData(encoder, c.encoder);
		QComboBox *preset = Form().simpleOutPreset;
		// Appended and then selected by its position, as an item of that name from an earlier
		// round may still be in the list.
		preset->addItem("chosen", "chosen");
		preset->setCurrentIndex(preset->count() - 1);
		// Saves the simple half alone, since the preset keys are all this test looks at.
		dialog->SaveSimpleOutputPage();
		// Exactly one of the six keys may hold a value: writing the right key and a second one
		// would fail too.
		for (const char *key : presetKeys)
			EXPECT_EQ(config_has_user_value(profile, "SimpleOutput", key), strcmp(key, c.key) == 0) << key;
		EXPECT_STREQ(config_get_string(profile, "SimpleOutput", c.key), "chosen");
	}
}

TEST_F(OutputPageTest, ActiveVideoHoldsTheEncoderAndRecordingWidgets)
{
	for (bool active : {false, true}) {
		SCOPED_TRACE(active);
		dialog.reset();
		// Set before Open(), so the dialog finds the video state when it sets up its widgets. The
		// round with inactive video shows that the same widgets are enabled otherwise.
		standin_set_video_active(active);
		Open();
		Ui::VYNBasicSettings &ui = Form();
		for (QWidget *widget : std::initializer_list<QWidget *>{
			 ui.outputMode, ui.outputModeLabel, ui.simpleOutStrEncoderLabel, ui.simpleOutStrEncoder,
			 ui.simpleOutStrAEncoderLabel, ui.simpleOutStrAEncoder, ui.simpleRecordingGroupBox,
			 ui.replayBufferGroupBox, ui.advOutTopContainer, ui.advOutRecTopContainer,
			 ui.advOutRecTypeContainer, ui.advOutputAudioTracksTab, ui.advNetworkGroupBox})
			EXPECT_EQ(widget->isEnabled(), !active) << widget->objectName().toStdString();
		// Still readable.
		EXPECT_TRUE(ui.simpleOutputVBitrate->isEnabled());
	}
	// The state lies outside the dialog and the profile, so it is put back for whatever runs next.
	standin_set_video_active(false);
}

TEST_F(OutputPageTest, SaveEndsByRebuildingTheOutputHandlerInTheSavedMode)
{
	Open();
	// Opening the dialog builds no handler; the first save does.
	EXPECT_EQ(main->OutputHandler(), nullptr);
	Form().outputMode->setCurrentIndex(1);
	dialog->SaveOutputPage();
	ASSERT_NE(main->OutputHandler(), nullptr);
	// Kept only to compare addresses and never dereferenced, because the next save replaces the
	// handler.
	const BasicOutputHandler *advanced = main->OutputHandler();
	Form().outputMode->setCurrentIndex(0);
	dialog->SaveOutputPage();
	ASSERT_NE(main->OutputHandler(), nullptr);
	EXPECT_NE(main->OutputHandler(), advanced);
	// Two good saves bring up no message box. The check also makes sure that the box counted below
	// belongs to the failing save.
	EXPECT_EQ(answerer.seen().size(), 0);

	// A handler that cannot be built is reported, and what was saved stays saved.
	standin_encoder_fail_create("vyn_x264");
	// A changed value shows that the failure comes after the writing: the bitrate must be in the
	// profile although no handler could be made.
	Form().simpleOutputVBitrate->setValue(1234);
	// Queued before the save, since the message box holds up SaveOutputPage() until it is
	// answered.
	answerer.accept();
	dialog->SaveOutputPage();
	// Encoders can be created again from here on, before the assertion below could leave the test
	// early.
	standin_encoder_fail_create(nullptr);
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen().front().title, LocaleText("Output.ResetFailed"));
	EXPECT_EQ(config_get_int(profile, "SimpleOutput", "VBitrate"), 1234);
}

TEST_F(OutputPageTest, FolderButtonReplacesThePathOnlyWhenAFolderIsChosen)
{
	config_set_string(profile, "SimpleOutput", "FilePath", root.userPath().toUtf8().constData());
	Open();
	QLineEdit *path = Form().simpleOutputPath;
	const QString stored = path->text();

	// The folder dialog blocks inside click(), so its answer has to be waiting beforehand.
	answerer.reject();
	Form().simpleOutputBrowse->click();
	// No answer left over means that the dialog really came up. Without this check an unchanged
	// path would also pass if the button did nothing.
	EXPECT_EQ(answerer.pending(), 0);
	EXPECT_EQ(path->text(), stored);
	EXPECT_FALSE(path->property("changed").toBool());
	EXPECT_FALSE(dialog->outputsModified);

	// The folder is made first, because the dialog can only go to one that exists.
	const QString chosen = root.userPath("recordings");
	QDir().mkpath(chosen);
	// The assertion inside leaves only this function, not the test. The checks after the click
	// then fail as well, because the path was not replaced.
	answerer.then([chosen](QWidget *w) {
		auto *folders = qobject_cast<QFileDialog *>(w);
		ASSERT_NE(folders, nullptr);
		EXPECT_EQ(folders->windowTitle(), LocaleText("Basic.Settings.Output.SelectDirectory"));
		// Answered once the dialog is ready, with its name field focused and empty: the folder
		// shown is then the one chosen.
		EXPECT_TRUE(QTest::qWaitForWindowActive(folders, 10000));
		folders->setDirectory(chosen);
		EXPECT_EQ(folders->selectedFiles(), QStringList{QDir(chosen).absolutePath()});
		// Called by name through the meta-object, since accept() is protected in QFileDialog.
		QMetaObject::invokeMethod(folders, "accept");
	});
	Form().simpleOutputBrowse->click();
	EXPECT_EQ(answerer.pending(), 0);
	// Compared as directories, so a different spelling of the same path does not matter.
	EXPECT_EQ(QDir(path->text()), QDir(chosen));
	EXPECT_TRUE(path->property("changed").toBool());
	EXPECT_TRUE(dialog->outputsModified);
}

TEST_F(OutputPageTest, TrackBitratesAreTheRecordingEncodersThatTheStreamEncoderAlsoOffers)
{
	// The bitrate lists are taken once per process: this one must see the encoder registered
	// below and the sample rate set below.
	if (!InTestAloneProcess())
		return RunTestAlone();

	// The platform AAC encoder offers 32 ... 256 at 44.1 kHz; the FFmpeg one every 32 up to 320.
	RegisterEncoderType("CoreAudio_AAC", VYN_ENCODER_AUDIO, "aac");
	// The sample rate has to be in the profile before the first query, because the list is taken
	// once and then kept.
	config_set_uint(profile, "Audio", "SampleRate", 44100);
	// Seven rates: 32, 64, 96, 128, 160, 192 and 256. This makes sure that the list has the gaps
	// on which the cases below depend.
	ASSERT_EQ(GetEncoderBitrates("CoreAudio_AAC").size(), 7u);

	// Two different encoders leave only the rates that both offer, so 224, 288 and 320 drop out
	// whichever side lacks them. A stored rate that is not offered is replaced by one that is: 288
	// and 1000 lie above the top and give 256 and 320, while 150 gives 160, which is 10 away where
	// 128 is 22 away.
	const struct {
		const char *stream, *record;
		int stored;
		QStringList items;
		const char *shown;
	} cases[] = {
	    {"ffmpeg_aac", "CoreAudio_AAC", 288, {"32", "64", "96", "128", "160", "192", "256"}, "256"},
	    {"CoreAudio_AAC", "ffmpeg_aac", 150, {"32", "64", "96", "128", "160", "192", "256"}, "160"},
	    // Recording with the stream encoder: its list alone.
	    {"ffmpeg_aac", "none", 224, {"32", "64", "96", "128", "160", "192", "224", "256", "288", "320"}, "224"},
	    {"ffmpeg_aac", "none", 1000, {"32", "64", "96", "128", "160", "192", "224", "256", "288", "320"}, "320"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.stream) + " " + c.record + " " + std::to_string(c.stored));
		dialog.reset();
		config_set_string(profile, "AdvOut", "AudioEncoder", c.stream);
		config_set_string(profile, "AdvOut", "RecAudioEncoder", c.record);
		// Track 2 is the one looked at. The rate is stored before Open(), as the list and the
		// selection are made on loading.
		config_set_uint(profile, "AdvOut", "Track2Bitrate", uint64_t(c.stored));
		Open();
		QComboBox *combo = Form().advOutTrack2Bitrate;
		EXPECT_EQ(ItemTexts(combo), c.items);
		EXPECT_EQ(combo->currentText(), c.shown);
		// Even where the shown rate differs from the stored one, this is not the user's edit and
		// must not mark the widget as changed.
		EXPECT_FALSE(combo->property("changed").toBool());
	}
}
