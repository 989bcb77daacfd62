// The advanced streaming and recording tabs: their keys round-trip, and the two encoder property
// views are built over the profile files and write them back only when the user changed them.
#include "settings-fixture.hpp"
#include "outputs/advanced-output.hpp"
#include "source-dialogs/vyn-properties-view.hpp"

#include <standin/runtime-control.h>
#include <util/platform.h>

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>

#include <nlohmann/json.hpp>

namespace {

// Serves every encoder registered here with the same single field, whatever the current settings
// are. The range is 50 to 100000 in steps of 50.
vyn_properties_t *BitrateProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 100000, 50);
	return props;
}

// The defaults are JSON text, such as {"bitrate":6000}, and appear in a property view where no
// file supplies a value. With VYN_ENCODER_CAP_DEPRECATED in caps the encoder is left out of the
// combos unless the profile already stores it.
void RegisterVideoEncoder(const char *id, const char *defaults, uint32_t caps = 0)
{
	standin_encoder_type type{};
	type.id = id;
	type.type = VYN_ENCODER_VIDEO;
	type.codec = "h264";
	type.caps = caps;
	type.defaults_json = defaults;
	type.properties = BitrateProperties;
	standin_register_encoder_type(&type);
}

// Every AdvOut key the advanced tabs can write.
const char *const kAdvOutKeys[] = {"Encoder",
				   "AudioEncoder",
				   "Rescale",
				   "RescaleRes",
				   "TrackIndex",
				   "RecType",
				   "RecFilePath",
				   "RecFileNameWithoutSpace",
				   "RecRescale",
				   "RecRescaleRes",
				   "RecMuxerCustom",
				   "RecFormat2",
				   "RecEncoder",
				   "RecAudioEncoder",
				   "RecTracks",
				   "RecSplitFile",
				   "RecSplitFileType",
				   "RecSplitFileTime",
				   "RecSplitFileSize",
				   "FLVTrack",
				   "VodTrackEnabled",
				   "VodTrackIndex",
				   "RecRB",
				   "RecRBTime",
				   "RecRBSize",
				   "FFOutputToFile",
				   "FFFilePath",
				   "FFFileNameWithoutSpace",
				   "FFURL",
				   "FFFormat",
				   "FFFormatMimeType",
				   "FFExtension",
				   "FFMCustom",
				   "FFVBitrate",
				   "FFVGOPSize",
				   "FFRescale",
				   "FFIgnoreCompat",
				   "FFRescaleRes",
				   "FFVEncoder",
				   "FFVEncoderId",
				   "FFVCustom",
				   "FFABitrate",
				   "FFAEncoder",
				   "FFAEncoderId",
				   "FFACustom",
				   "FFAudioMixes"};

// Written on every save of the page, whatever the user touched.
const QStringList kAlwaysWritten = {"TrackIndex",     "RecType",      "RecSplitFileType", "RecTracks",  "FLVTrack",
				    "FFOutputToFile", "FFFormat",     "FFFormatMimeType", "FFVEncoder", "FFVEncoderId",
				    "FFAEncoder",     "FFAEncoderId", "FFAudioMixes"};

// Works on a copy, because sorting happens in place and kAlwaysWritten is constant. UserKeys
// returns a sorted list, so the expected one must be sorted before the two are joined and
// compared.
QStringList Sorted(QStringList list)
{
	list.sort();
	return list;
}

// Gives each test a profile in Advanced mode with a real folder, where the property views find and
// leave their JSON files. WriteFile prepares such a file before the page opens and ReadFile
// inspects it after a save. ForgetUserValues followed by a save and UserKeys shows which
// configuration keys that save wrote.
struct AdvEncodersTest : SettingsTest {
	void SetUp() override
	{
		SettingsTest::SetUp();
		// The name has to match the folder created below and the path in ProfileFile, or the
		// dialog would not find the files the tests write.
		config_set_string(global, "Basic", "ProfileDir", "Evening");
		QDir().mkpath(root.userPath("basic/profiles/Evening"));
		config_set_string(profile, "Output", "Mode", "Advanced");
		config_set_string(profile, "AdvOut", "Encoder", "vyn_x264");
		config_set_int(profile, "AdvOut", "TrackIndex", 1);
		config_set_int(profile, "AdvOut", "FLVTrack", 1);
		config_set_string(profile, "AdvOut", "RecFormat2", "mkv");
	}

	QString ProfileFile(const char *name)
	{
		return root.userPath(QStringLiteral("basic/profiles/Evening/") + name);
	}

	void WriteFile(const char *name, const QByteArray &content)
	{
		QFile file(ProfileFile(name));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		// The QFile flushes and closes the file when it goes out of scope, so the content is
		// complete once this helper returns.
		file.write(content);
	}

	// A missing file gives a JSON null, and broken JSON gives a discarded value instead of an
	// exception. Calling value() on either of them throws, which fails the test.
	nlohmann::json ReadFile(const char *name)
	{
		QFile file(ProfileFile(name));
		if (!file.open(QIODevice::ReadOnly))
			return nullptr;
		return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
	}

	// Defaults do not count, only values set by the user or a save. A key that is not in
	// kAdvOutKeys goes unnoticed, so a new AdvOut setting has to be added there.
	QStringList UserKeys()
	{
		QStringList keys;
		for (const char *key : kAdvOutKeys)
			if (config_has_user_value(profile, "AdvOut", key))
				keys << key;
		keys.sort();
		return keys;
	}

	// The profile as a reader after the save sees it; the fixture's values are user values.
	void ForgetUserValues()
	{
		for (const char *key : kAdvOutKeys)
			config_remove_value(profile, "AdvOut", key);
	}

	// Reads the settings the view holds in memory, so unsaved edits are seen and the file is not.
	int64_t ViewInt(VYNPropertiesView *view, const char *key) { return vyn_data_get_int(view->Settings(), key); }
};

} // namespace

TEST_F(AdvEncodersTest, AnUntouchedPageWritesOnlyTheAlwaysWrittenKeysAndOneEditItsOwnKey)
{
	Open();
	// Comes after Open, so that the page has loaded the fixture's values and the keys found later
	// stem from the save alone.
	ForgetUserValues();
	ASSERT_TRUE(Save());
	QStringList written = UserKeys();
	// The default format writes null format keys and removes the extension.
	EXPECT_EQ(written.join(' ').toStdString(), Sorted(kAlwaysWritten).join(' ').toStdString());

	ForgetUserValues();
	Form().advOutMuxCustom->setText("movflags=faststart");
	ASSERT_TRUE(Save());
	written = UserKeys();
	// With the edited key taken out, the list must equal the untouched one, so the edit added no
	// other key. Removing an absent key does nothing; that it was written is shown by the value
	// check below.
	written.removeAll("RecMuxerCustom");
	EXPECT_EQ(written.join(' ').toStdString(), Sorted(kAlwaysWritten).join(' ').toStdString());
	EXPECT_STREQ(config_get_string(profile, "AdvOut", "RecMuxerCustom"), "movflags=faststart");
	// No VOD widgets for a service without a VOD track: none of the VOD keys either.
	EXPECT_FALSE(config_has_user_value(profile, "SimpleOutput", "VodTrackEnabled"));
}

TEST_F(AdvEncodersTest, StoredValuesAreReadAsTheTabsDescribeThem)
{
	struct Case {
		const char *key;
		const char *stored;
		// Judged after loading and before the save, so that reading a value and writing it back
		// are checked separately.
		std::function<bool(Ui::VYNBasicSettings &)> shown;
		const char *savedBack; // null: the key is left as stored
	};
	// The save normalises what was read: "ffmpeg" becomes "FFmpeg", an unknown type becomes
	// "Standard", and the FLV tracks 0 and 7, for which there is no button, become 1. RecTracks is
	// a bit mask: 66 is 64 + 2, the 2 ticks track 2, and the 64 is lost on saving.
	const Case cases[] = {
	    {"RecType", "ffmpeg", [](auto &ui) { return ui.advOutRecType->currentIndex() == 1; }, "FFmpeg"},
	    {"RecType", "other", [](auto &ui) { return ui.advOutRecType->currentIndex() == 0; }, "Standard"},
	    {"RecSplitFileType", "size", [](auto &ui) { return ui.advOutSplitFileType->currentIndex() == 1; }, "Size"},
	    {"RecSplitFileType", "MANUAL", [](auto &ui) { return ui.advOutSplitFileType->currentIndex() == 2; },
	     "Manual"},
	    {"RecSplitFileType", "", [](auto &ui) { return ui.advOutSplitFileType->currentIndex() == 0; }, "Time"},
	    {"FLVTrack", "0", [](auto &ui) { return ui.flvTrack1->isChecked(); }, "1"},
	    {"FLVTrack", "7", [](auto &ui) { return ui.flvTrack1->isChecked(); }, "1"},
	    {"FLVTrack", "4", [](auto &ui) { return ui.flvTrack4->isChecked(); }, "4"},
	    {"TrackIndex", "3", [](auto &ui) { return ui.advOutTrack3->isChecked(); }, "3"},
	    {"TrackIndex", "0",
	     [](auto &ui) {
		     // Unlike the FLV track, a track index without a button does not fall back to 1. All
		     // six buttons stay unchecked, and the save then leaves the stored 0 alone.
		     for (QRadioButton *b : {ui.advOutTrack1, ui.advOutTrack2, ui.advOutTrack3, ui.advOutTrack4,
					     ui.advOutTrack5, ui.advOutTrack6})
			     if (b->isChecked())
				     return false;
		     return true;
	     },
	     nullptr},
	    {"RecTracks", "66",
	     [](auto &ui) { return ui.advOutRecTrack2->isChecked() && !ui.advOutRecTrack1->isChecked(); }, "2"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
		// The profile is carried from case to case, so later cases run on top of what earlier ones
		// saved; only the dialog is built anew.
		config_set_string(profile, "AdvOut", c.key, c.stored);
		Open();
		EXPECT_TRUE(c.shown(Form()));
		ASSERT_TRUE(Save());
		EXPECT_STREQ(config_get_string(profile, "AdvOut", c.key), c.savedBack ? c.savedBack : c.stored);
		dialog.reset();
	}
}

TEST_F(AdvEncodersTest, NoCheckedFLVButtonWritesZero)
{
	Open();
	for (QRadioButton *b : {Form().flvTrack1, Form().flvTrack2, Form().flvTrack3, Form().flvTrack4,
				Form().flvTrack5, Form().flvTrack6}) {
		// Qt does not let the checked button of an exclusive group be unchecked, so exclusivity
		// has to go first.
		b->setAutoExclusive(false);
		b->setChecked(false);
	}
	ASSERT_TRUE(Save());
	// With no button checked this key is still written, as 0, whereas TrackIndex would keep its
	// stored value.
	EXPECT_EQ(config_get_int(profile, "AdvOut", "FLVTrack"), 0);
}

TEST_F(AdvEncodersTest, StoredEncodersOfHiddenOrMissingTypes)
{
	for (const char *id : {"vyn_x265", "ffmpeg_svt_av1", "ffmpeg_aom_av1"})
		standin_unregister_encoder_type(id);
	RegisterVideoEncoder("old_h264", R"({"bitrate":1000})", VYN_ENCODER_CAP_DEPRECATED);

	Open();
	// The choice made while the fixture's vyn_x264 is stored; an id that was never registered has
	// to end at the same item below.
	const QString refillChoice = Form().advOutEncoder->currentData().toString();
	EXPECT_EQ(Form().advOutEncoder->findData("old_h264"), -1);
	dialog.reset();

	config_set_string(profile, "AdvOut", "Encoder", "old_h264");
	config_set_string(profile, "AdvOut", "RecEncoder", "old_h264");
	Open();
	// Being stored brings the deprecated encoder back into the lists. It comes first for streaming
	// but second for recording, where index 0 is the item for using the stream encoder.
	EXPECT_EQ(Form().advOutEncoder->currentIndex(), 0);
	EXPECT_EQ(Form().advOutEncoder->currentData().toString(), "old_h264");
	EXPECT_EQ(Form().advOutRecEncoder->currentIndex(), 1);
	EXPECT_EQ(Form().advOutRecEncoder->currentData().toString(), "old_h264");
	dialog.reset();

	config_set_string(profile, "AdvOut", "Encoder", "never_registered");
	config_set_string(profile, "AdvOut", "RecEncoder", "never_registered");
	Open();
	EXPECT_EQ(Form().advOutEncoder->currentData().toString(), refillChoice);
	EXPECT_EQ(Form().advOutEncoder->findData("never_registered"), -1);
	// The recording combo is cleared; the fixture then gives it its first item.
	EXPECT_EQ(Form().advOutRecEncoder->findData("never_registered"), -1);
}

TEST_F(AdvEncodersTest, NoneInAnyCaseBuildsNoRecordingView)
{
	for (const char *none : {"none", "NONE", "None"}) {
		SCOPED_TRACE(none);
		config_set_string(profile, "AdvOut", "RecEncoder", none);
		Open();
		// With "none" the recording uses the stream's encoder and has no settings of its own to
		// show; the streaming view is unaffected.
		EXPECT_EQ(dialog->recordEncoderView, nullptr);
		EXPECT_NE(dialog->streamEncoderView, nullptr);
		dialog.reset();
	}
}

TEST_F(AdvEncodersTest, ViewsShowDefaultsUnderTheFileAndAnUntouchedSaveKeepsTheFile)
{
	WriteFile("streamEncoder.json", R"({"bitrate":4000})");
	Open();
	ASSERT_NE(dialog->streamEncoderView, nullptr);
	EXPECT_EQ(ViewInt(dialog->streamEncoderView, "bitrate"), 4000);
	// The file has no rate_control, so this value comes from the encoder's defaults, while the
	// bitrate in the file wins over its default.
	EXPECT_STREQ(vyn_data_get_string(dialog->streamEncoderView->Settings(), "rate_control"), "CBR");

	ASSERT_TRUE(Save());
	EXPECT_EQ(ReadFile("streamEncoder.json"), nlohmann::json::parse(R"({"bitrate":4000})"));
	// Writing the file would have left its old content in a .bak, as the next test shows, so the
	// missing backup means that nothing was written.
	EXPECT_FALSE(QFile::exists(ProfileFile("streamEncoder.json.bak")));
}

TEST_F(AdvEncodersTest, AnEditedPropertyIsWrittenAndTheOldFileKept)
{
	WriteFile("streamEncoder.json", R"({"bitrate":4000})");
	Open();
	Settle();
	vyn_data_set_int(dialog->streamEncoderView->Settings(), "bitrate", 5200);
	// Changing the data directly tells the dialog nothing, so the signal is sent by hand in place
	// of an edit in the view. It marks the outputs as modified, which SaveChangedPages depends on.
	emit dialog->streamEncoderView->Changed();
	EXPECT_TRUE(dialog->outputsModified);

	ASSERT_TRUE(dialog->SaveChangedPages());
	EXPECT_EQ(ReadFile("streamEncoder.json").value("bitrate", 0), 5200);
	EXPECT_EQ(ReadFile("streamEncoder.json.bak").value("bitrate", 0), 4000);
	// The recording view was not touched: no file appears for it.
	EXPECT_FALSE(QFile::exists(ProfileFile("recordEncoder.json")));
}

TEST_F(AdvEncodersTest, SwitchingAwayAndBackRereadsTheFileAndTheEstimatesFollowTheNewEncoder)
{
	RegisterVideoEncoder("fast_h264", R"({"bitrate":6000})");
	WriteFile("streamEncoder.json", R"({"bitrate":4000})");
	config_set_int(profile, "AdvOut", "TrackIndex", 1);
	Open();
	// With 160 as the only entry the audio bitrate is fixed, so the estimates are 4000 + 160 =
	// 4160 first, then 6000 + 160 = 6160 and 8000 + 160 = 8160.
	Form().advOutTrack1Bitrate->clear();
	Form().advOutTrack1Bitrate->addItem("160");
	Form().streamDelaySec->setValue(20);
	EXPECT_EQ(Form().streamDelayInfo->text(), DelayMemoryText(4160, 20));

	SelectData(Form().advOutEncoder, "fast_h264");
	VYNPropertiesView *other = dialog->streamEncoderView;
	// The file belongs to the stored encoder, so its 4000 is not carried over; 6000 is the default
	// of fast_h264.
	EXPECT_EQ(ViewInt(other, "bitrate"), 6000);
	// A view built by a switch counts as changed from the start, because the file still holds the
	// settings of the other encoder.
	EXPECT_TRUE(other->property("changed").toBool());
	EXPECT_EQ(Form().streamDelayInfo->text(), DelayMemoryText(6160, 20));
	// Edits in the replacement view reach the estimate too.
	vyn_data_set_int(other->Settings(), "bitrate", 8000);
	emit other->Changed();
	EXPECT_EQ(Form().streamDelayInfo->text(), DelayMemoryText(8160, 20));

	SelectData(Form().advOutEncoder, "vyn_x264");
	// Nothing has been saved yet, so the file still has 4000, and the 8000 entered in the other
	// view is gone.
	EXPECT_EQ(ViewInt(dialog->streamEncoderView, "bitrate"), 4000);
	EXPECT_TRUE(dialog->streamEncoderView->property("changed").toBool());

	// After a save with the other encoder, switching back reads that encoder's new file.
	SelectData(Form().advOutEncoder, "fast_h264");
	// No Changed signal is needed here: the view came from a switch and already carries the mark
	// that makes the save write it.
	vyn_data_set_int(dialog->streamEncoderView->Settings(), "bitrate", 7000);
	ASSERT_TRUE(Save());
	EXPECT_EQ(ReadFile("streamEncoder.json").value("bitrate", 0), 7000);
	// Leaving and returning builds a new view, so the 7000 checked below is read from the saved
	// file and not left over from the edited view.
	SelectData(Form().advOutEncoder, "vyn_x264");
	SelectData(Form().advOutEncoder, "fast_h264");
	EXPECT_EQ(ViewInt(dialog->streamEncoderView, "bitrate"), 7000);
}

TEST_F(AdvEncodersTest, TheUseStreamEncoderItemDropsTheRecordingViewUnsaved)
{
	config_set_string(profile, "AdvOut", "RecEncoder", "vyn_x264");
	WriteFile("recordEncoder.json", R"({"bitrate":3000})");
	Open();
	ASSERT_NE(dialog->recordEncoderView, nullptr);
	EXPECT_EQ(ViewInt(dialog->recordEncoderView, "bitrate"), 3000);
	vyn_data_set_int(dialog->recordEncoderView->Settings(), "bitrate", 9000);
	emit dialog->recordEncoderView->Changed();

	// Index 0 is the item for using the stream encoder, saved as "none". Choosing it discards the
	// view together with the 9000 just entered.
	Form().advOutRecEncoder->setCurrentIndex(0);
	EXPECT_EQ(dialog->recordEncoderView, nullptr);
	// Asks for the widget's own hidden state, since isVisible would also be false for a widget on
	// a tab or window that is not showing.
	EXPECT_TRUE(Form().advOutRecUseRescale->isHidden());
	EXPECT_TRUE(Form().advOutRecEncoderProps->isHidden());

	// Picking the stored encoder again rereads its file: the dropped edit is gone.
	SelectData(Form().advOutRecEncoder, "vyn_x264");
	ASSERT_NE(dialog->recordEncoderView, nullptr);
	EXPECT_EQ(ViewInt(dialog->recordEncoderView, "bitrate"), 3000);
	EXPECT_FALSE(Form().advOutRecUseRescale->isHidden());

	Form().advOutRecEncoder->setCurrentIndex(0);
	ASSERT_TRUE(Save());
	EXPECT_STREQ(config_get_string(profile, "AdvOut", "RecEncoder"), "none");
	// The save with "none" neither deletes nor rewrites the file, so its settings are there if the
	// encoder is chosen again.
	EXPECT_EQ(ReadFile("recordEncoder.json").value("bitrate", 0), 3000);
}

TEST_F(AdvEncodersTest, AFailedEncoderFileWriteIsReportedLikeAFailedSave)
{
	// A folder where the file belongs cannot be replaced by the file.
	QDir().mkpath(ProfileFile("streamEncoder.json") + "/keep");
	Open();
	Settle();
	// The signal is enough to make the save write the file, even though no value differs.
	emit dialog->streamEncoderView->Changed();
	// Queued before the save, because the message box opens while SaveChangedPages is running.
	answerer.press(QMessageBox::Ok);
	EXPECT_FALSE(dialog->SaveChangedPages());
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_TRUE(answerer.seen()[0].text.contains("streamEncoder.json"));
}

TEST_F(AdvEncodersTest, TheAdvancedOutputBuiltAfterTheSaveUsesTheSavedEncoderSettings)
{
	// A small picture will do, as only encoder settings are read. Base and output size are equal,
	// and the frame rate is the fraction 30/1.
	vyn_video_info ovi{};
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 320;
	ovi.base_height = ovi.output_height = 180;
	ovi.output_format = VIDEO_FORMAT_NV12;
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);

	Open();
	Settle();
	vyn_data_set_int(dialog->streamEncoderView->Settings(), "bitrate", 3300);
	emit dialog->streamEncoderView->Changed();
	ASSERT_TRUE(dialog->SaveChangedPages());

	std::unique_ptr<AdvancedOutput> handler;
	// A thrown plain string would be reported by gtest as an unknown exception, so it is caught
	// here to put its text into the failure.
	try {
		handler = std::make_unique<AdvancedOutput>(main.get());
	} catch (const char *error) {
		FAIL() << error;
	}
	// The handler is built from the main window and is never given the dialog, so the 3300 has to
	// reach it through the saved profile.
	handler->Update();
	VYNData stream = Adopt(vyn_encoder_get_settings(handler->streamVideoEncoder));
	EXPECT_EQ(vyn_data_get_int(stream, "bitrate"), 3300);
}

TEST_F(AdvEncodersTest, TheVodTrackKeysAreWrittenWithTheVodWidgets)
{
	config_set_int(profile, "AdvOut", "VodTrackIndex", 2);
	Open();
	// The VOD widgets belong to services with a VOD track, so the service is chosen before they
	// are used; the assertion below keeps the later clicks from going through a null pointer.
	Form().service->setCurrentIndex(Form().service->findText("Twitch"));
	ASSERT_TRUE(dialog->advVodTrackBox);
	// The page has already loaded index 2 and checked its button, so removing the stored key does
	// not stop the save from writing it again.
	ForgetUserValues();
	ASSERT_TRUE(Save());
	// Untouched: only the track index, which is written whenever a button is checked.
	EXPECT_TRUE(config_has_user_value(profile, "AdvOut", "VodTrackIndex"));
	EXPECT_FALSE(config_has_user_value(profile, "AdvOut", "VodTrackEnabled"));

	dialog->advVodTrackBox->click();
	// The array counts from 0 and the tracks from 1, so button 4 is saved as track 5.
	dialog->advVodTrackButtons[4]->click();
	ASSERT_TRUE(Save());
	EXPECT_TRUE(config_get_bool(profile, "AdvOut", "VodTrackEnabled"));
	EXPECT_EQ(config_get_int(profile, "AdvOut", "VodTrackIndex"), 5);
}
