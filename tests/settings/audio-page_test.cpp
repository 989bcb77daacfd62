// The audio page: stored values shown, the six global channels filled and re-applied, and the
// per-source push-to-mute and push-to-talk rows kept in step with the engine.
#include "settings-fixture.hpp"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>

#include <thread>

namespace {

// The order matters: the tests address these devices by their row in the combo, and the first one
// follows directly after "Disabled".
const standin_list_item kMics[] = {{"Built-in Microphone", "mic-builtin"}, {"USB Headset", "mic-usb"}};
const standin_list_item kSpeakers[] = {{"Built-in Output", "out-builtin"}};

struct AudioPageTest : SettingsTest {
	void SetUp() override
	{
		SettingsTest::SetUp();
		// The devices are registered before a test calls Open, because the channel boxes are
		// filled from them when the page loads.
		standin_set_capture_devices("coreaudio_input_capture", kMics, 2);
		standin_set_capture_devices("coreaudio_output_capture", kSpeakers, 1);
	}

	// A channel source of the given type using that device.
	static VYNSource SetChannel(uint32_t channel, const char *type, const char *device, const char *name)
	{
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "device_id", device);
		VYNSource source = Adopt(vyn_source_create(type, name, settings, nullptr));
		vyn_set_output_source(channel, source);
		return source;
	}

	static std::string ChannelDevice(uint32_t channel)
	{
		VYNSource source = Adopt(vyn_get_output_source(channel));
		if (!source)
			return "<none>";
		VYNData settings = Adopt(vyn_source_get_settings(source));
		return vyn_data_get_string(settings, "device_id");
	}

	// Channels count from 1 to 6 as in the engine: 1 and 2 are the desktop boxes, 3 to 6 the aux
	// boxes. There is no range check, so any other number would read outside the array.
	QComboBox *ChannelBox(int channel)
	{
		QComboBox *boxes[] = {Form().desktopAudioDevice1, Form().desktopAudioDevice2, Form().auxAudioDevice1,
				      Form().auxAudioDevice2,     Form().auxAudioDevice3,     Form().auxAudioDevice4};
		return boxes[channel - 1];
	}
};

} // namespace

TEST_F(AudioPageTest, StoredValuesSelectTheirItems)
{
	struct Case {
		uint64_t rate;
		const char *layout;
		double decay;
		QString rateText;
		int layoutIndex;
		int decayIndex;
	};
	// Values the page does not offer fall back: 96000 shows as 44.1 kHz, and an empty or unknown
	// layout as index 1, Stereo. The decay rate has to match exactly, so 11.76 selects index 1 but
	// 11.7600001 selects index 0.
	const Case cases[] = {
	    {48000, "Mono", 23.53, "48 kHz", 0, 0},       {44100, "Stereo", 11.76, "44.1 kHz", 1, 1},
	    {96000, "", 8.57, "44.1 kHz", 1, 2},          {48000, "9.2 surround", 5.0, "48 kHz", 1, 0},
	    {44100, "7.1", 11.7600001, "44.1 kHz", 6, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.layout);
		config_set_uint(profile, "Audio", "SampleRate", c.rate);
		config_set_string(profile, "Audio", "ChannelSetup", c.layout);
		config_set_double(profile, "Audio", "MeterDecayRate", c.decay);
		config_set_uint(profile, "Audio", "PeakMeterType", 1);
		Open();
		EXPECT_EQ(Form().sampleRate->currentText(), c.rateText);
		EXPECT_EQ(Form().channelSetup->currentIndex(), c.layoutIndex);
		EXPECT_EQ(Form().meterDecayRate->currentIndex(), c.decayIndex);
		EXPECT_EQ(Form().peakMeterType->currentIndex(), 1);
		// Loading sets the widgets from the profile, and that must not count as an edit by the
		// user.
		EXPECT_FALSE(dialog->audioModified);
		// The dialog is closed and pending events are run before the next case writes its values,
		// so each case is loaded by a fresh dialog.
		dialog.reset();
		Settle();
	}
}

TEST_F(AudioPageTest, ChannelBoxesListTheEngineDevicesAndKeepAnUnknownOne)
{
	VYNSource desktop = SetChannel(1, "coreaudio_output_capture", "out-builtin", "Desktop Audio");
	VYNSource mic = SetChannel(3, "coreaudio_input_capture", "mic-unplugged", "Mic/Aux");
	Open();

	QComboBox *desktopBox = ChannelBox(1);
	// "Disabled" and the one registered speaker.
	ASSERT_EQ(desktopBox->count(), 2);
	EXPECT_EQ(desktopBox->itemData(0).toString(), "disabled");
	EXPECT_EQ(desktopBox->itemText(0), "Disabled");
	EXPECT_EQ(desktopBox->currentData().toString(), "out-builtin");

	QComboBox *micBox = ChannelBox(3);
	// The unplugged device is put in front of "Disabled" and the two microphones. That makes four
	// rows and moves the built-in microphone from index 1 to index 2.
	ASSERT_EQ(micBox->count(), 4);
	EXPECT_EQ(micBox->currentIndex(), 0);
	EXPECT_EQ(micBox->itemText(0), "[Device not connected or not available]");
	EXPECT_EQ(micBox->currentData().toString(), "mic-unplugged");
	EXPECT_EQ(micBox->itemData(2).toString(), "mic-builtin");
	auto *devices = qobject_cast<QFormLayout *>(Form().audioDevicesGroupBox->layout());
	ASSERT_NE(devices, nullptr);
	// The missing device is also flagged on the form label beside the box, through the label's
	// object name.
	EXPECT_EQ(devices->labelForField(micBox)->objectName(), "errorLabel");
	EXPECT_NE(devices->labelForField(desktopBox)->objectName(), "errorLabel");

	// Channels without a source show "Disabled".
	EXPECT_EQ(ChannelBox(4)->currentData().toString(), "disabled");
	EXPECT_EQ(ChannelBox(2)->currentData().toString(), "disabled");

	// Saving with only the meter type changed gives the unknown device back as it was.
	Form().peakMeterType->setCurrentIndex(1);
	dialog->SaveAudioPage();
	EXPECT_EQ(config_get_uint(profile, "Audio", "PeakMeterType"), 1u);
	EXPECT_EQ(ChannelDevice(3), "mic-unplugged");
	EXPECT_EQ(ChannelDevice(1), "out-builtin");
	EXPECT_TRUE(Form().sampleRate->isEnabled());
}

TEST_F(AudioPageTest, VideoActiveLocksTheFormat)
{
	// Set before Open, so that the page already loads with video running. Only the sample rate and
	// the channel layout are locked; the meters stay editable.
	standin_set_video_active(true);
	Open();
	EXPECT_FALSE(Form().sampleRate->isEnabled());
	EXPECT_FALSE(Form().channelSetup->isEnabled());
	EXPECT_TRUE(Form().meterDecayRate->isEnabled());
	// This state belongs to the engine and not to the dialog, so it is reset before the next test
	// opens a page.
	standin_set_video_active(false);
}

TEST_F(AudioPageTest, EverySaveReappliesTheSixChannelsInOrder)
{
	Open();
	// Index 1 is the first real device in each box, right after "Disabled".
	for (int channel = 1; channel <= 6; channel++)
		ChannelBox(channel)->setCurrentIndex(1);
	// Cleared after the choices are made, so the history holds only what the save itself assigns.
	standin_channel_history_clear();
	dialog->SaveAudioPage();

	struct Expected {
		const char *type;
		const char *name;
		const char *device;
	};
	const Expected expected[] = {
	    {"coreaudio_output_capture", "Desktop Audio", "out-builtin"},
	    {"coreaudio_output_capture", "Desktop Audio 2", "out-builtin"},
	    {"coreaudio_input_capture", "Mic/Aux", "mic-builtin"},
	    {"coreaudio_input_capture", "Mic/Aux 2", "mic-builtin"},
	    {"coreaudio_input_capture", "Mic/Aux 3", "mic-builtin"},
	    {"coreaudio_input_capture", "Mic/Aux 4", "mic-builtin"},
	};
	ASSERT_EQ(standin_channel_history_count(), 6u);
	// History entry i has to be channel i + 1, which checks the order as well as the count. Type,
	// name and device are then read from the source that sits on the channel now.
	for (uint32_t i = 0; i < 6; i++) {
		SCOPED_TRACE(i + 1);
		uint32_t channel = 0;
		vyn_source_t *set = nullptr;
		ASSERT_TRUE(standin_channel_history_get(i, &channel, &set));
		EXPECT_EQ(channel, i + 1);
		VYNSource source = Adopt(vyn_get_output_source(i + 1));
		ASSERT_TRUE(source);
		EXPECT_STREQ(vyn_source_get_id(source), expected[i].type);
		EXPECT_STREQ(vyn_source_get_name(source), expected[i].name);
		EXPECT_EQ(ChannelDevice(i + 1), expected[i].device);
	}

	// Something else moved channel 3 meanwhile; the next save, of the meters only, puts the page's
	// choice back; a box left without a selection leaves its channel alone.
	{
		// The source is changed directly in the engine, so the box for channel 3 still shows the
		// built-in microphone when the save runs.
		VYNSource mic = Adopt(vyn_get_output_source(3));
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "device_id", "mic-usb");
		vyn_source_update(mic, settings);
	}
	// Without a selection there is no device to apply, so channel 4 has to keep the microphone
	// from the first save and must not be cleared.
	ChannelBox(4)->setCurrentIndex(-1);
	Form().meterDecayRate->setCurrentIndex(2);
	dialog->SaveAudioPage();
	EXPECT_DOUBLE_EQ(config_get_double(profile, "Audio", "MeterDecayRate"), 8.57);
	EXPECT_EQ(ChannelDevice(3), "mic-builtin");
	EXPECT_EQ(ChannelDevice(4), "mic-builtin");

	// "Disabled" clears a channel.
	ChannelBox(6)->setCurrentIndex(0);
	dialog->SaveAudioPage();
	EXPECT_EQ(ChannelDevice(6), "<none>");
}

TEST_F(AudioPageTest, FormatChoicesAreWrittenByName)
{
	Open();
	Form().sampleRate->setCurrentText("48 kHz");
	// The answer is lined up before the layout changes, because the change is what brings up the
	// question.
	answerer.press(QMessageBox::Yes); // 4.0 is a surround layout
	Form().channelSetup->setCurrentIndex(3);
	Form().lowLatencyBuffering->setChecked(true);
	// setChecked does not emit clicked as a real click would, so the mark is set by hand for the
	// save to find.
	Form().lowLatencyBuffering->setProperty("changed", true);
	dialog->SaveAudioPage();
	EXPECT_EQ(config_get_uint(profile, "Audio", "SampleRate"), 48000u);
	EXPECT_STREQ(config_get_string(profile, "Audio", "ChannelSetup"), "4.0");
	// This switch is stored in the global configuration, while the sample rate and the layout
	// belong to the profile.
	EXPECT_TRUE(config_get_bool(global, "Audio", "LowLatencyAudioBuffering"));

	// No selection is stereo.
	Form().channelSetup->setCurrentIndex(-1);
	dialog->SaveAudioPage();
	EXPECT_STREQ(config_get_string(profile, "Audio", "ChannelSetup"), "Stereo");
}

TEST_F(AudioPageTest, SourceRowsFollowTheEngineWithoutMarkingThePage)
{
	Open();
	// With no audio source in the engine there are no rows, so the whole group is hidden.
	EXPECT_TRUE(Form().audioHotkeysGroupBox->isHidden());
	dialog.reset();
	Settle();

	VYNSource mic = Adopt(vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr));
	vyn_source_set_push_to_talk_delay(mic, 300);
	Open();
	EXPECT_FALSE(Form().audioHotkeysGroupBox->isHidden());
	ASSERT_EQ(dialog->audioSourceRows.size(), 1u);
	// This is a reference into the dialog's list, so it is good only as long as the rows are not
	// rebuilt. Changing a source's switches and delays updates the existing row.
	const VYNBasicSettings::AudioSourceRow &row = dialog->audioSourceRows[0];
	EXPECT_EQ(row.pushToTalkDelay->value(), 300);
	// The suffix starts with a no-break space, so comparing it with an ordinary space would fail.
	EXPECT_EQ(row.pushToTalkDelay->suffix(), QString::fromUtf8("\u00a0ms"));

	// Another window changes the source on another thread: the row follows once the event runs.
	std::thread([&mic] {
		vyn_source_enable_push_to_talk(mic, true);
		vyn_source_set_push_to_talk_delay(mic, 450);
		vyn_source_enable_push_to_mute(mic, true);
		vyn_source_set_push_to_mute_delay(mic, 75);
	}).join();
	// The thread has been joined, so the engine already has the new values. The box is still
	// unchecked because widgets may only be changed on their own thread, and the update waits
	// there as an event until Settle runs it.
	EXPECT_FALSE(row.pushToTalk->isChecked());
	Settle();
	EXPECT_TRUE(row.pushToTalk->isChecked());
	EXPECT_EQ(row.pushToTalkDelay->value(), 450);
	EXPECT_TRUE(row.pushToMute->isChecked());
	EXPECT_EQ(row.pushToMuteDelay->value(), 75);
	// A change that comes from the engine must not look like an edit, or closing the page would
	// treat it as something unsaved.
	EXPECT_FALSE(dialog->audioModified);
	EXPECT_FALSE(ApplyEnabled());
	EXPECT_FALSE(row.pushToTalk->property("changed").toBool());

	// The user's edit does mark it.
	row.pushToTalkDelay->setValue(200);
	EXPECT_TRUE(dialog->audioModified);
	EXPECT_TRUE(ApplyEnabled());
}

TEST_F(AudioPageTest, SaveWritesEveryRowOfASourceThatStillExists)
{
	VYNSource mic = Adopt(vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr));
	VYNSource other = Adopt(vyn_source_create("coreaudio_input_capture", "Other", nullptr, nullptr));
	Open();
	ASSERT_EQ(dialog->audioSourceRows.size(), 2u);
	const VYNBasicSettings::AudioSourceRow &micRow = dialog->audioSourceRows[0];
	micRow.pushToMute->setChecked(true);
	micRow.pushToMuteDelay->setValue(120);
	micRow.pushToTalkDelay->setValue(200);
	dialog->audioSourceRows[1].pushToTalk->setChecked(true);

	// The second source goes on another thread just before the save; the rebuild that follows
	// is still queued, so its row is there without a source.
	std::thread([&other] {
		// The source is removed and this test's handle to it is dropped on the same thread, so
		// nothing here keeps it alive.
		vyn_source_remove(other);
		other = nullptr;
	}).join();
	// Waits until the engine has really destroyed the source; otherwise the save could still find
	// it.
	vyn_wait_for_destroy_queue();
	// No events have run since the removal, so the row of the destroyed source is still in the
	// list. The save has to skip it.
	ASSERT_EQ(dialog->audioSourceRows.size(), 2u);

	// Unchanged widgets are written too: the engine's push-to-talk switch returns to the page's.
	vyn_source_enable_push_to_talk(mic, true);
	{
		// The blocker keeps the box from reporting a change, so the row is not marked by this
		// line. Its scope ends before the save.
		QSignalBlocker quiet(micRow.pushToTalk.data());
		micRow.pushToTalk->setChecked(false);
	}
	dialog->SaveAudioPage();
	EXPECT_TRUE(vyn_source_push_to_mute_enabled(mic));
	EXPECT_EQ(vyn_source_get_push_to_mute_delay(mic), 120u);
	// The engine had push-to-talk on just before the save. It is off now only because the page's
	// unchecked box was written.
	EXPECT_FALSE(vyn_source_push_to_talk_enabled(mic));
	EXPECT_EQ(vyn_source_get_push_to_talk_delay(mic), 200u);

	// Now the queued rebuild runs and drops the row whose source is gone.
	Settle();
	EXPECT_EQ(dialog->audioSourceRows.size(), 1u);
}
