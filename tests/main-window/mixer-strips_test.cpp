#include "harness/english-locale.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"
#include "widgets/mute-check-box.hpp"
#include "widgets/vol-control.hpp"
#include "widgets/volume-meter.hpp"
#include "widgets/volume-slider.hpp"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-audio-controls.h>
#include <vyn.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct MixerStripsTest : TempRootTest {
	MixerStripsTest()
	{
		standin_reset();
		main = std::make_unique<VYNBasic>();
		// Strips find their main window (and its undo history) as in a program run.
		VYNBasic::SetStandaloneInstance(main.get(), nullptr);
	}
	~MixerStripsTest() override
	{
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	// A microphone as the first start makes it: on an output channel, nothing else done.
	VYNSource ChannelMic(const char *name, uint32_t channel)
	{
		VYNSource source = Adopt(vyn_source_create("coreaudio_input_capture", name, nullptr, nullptr));
		vyn_source_set_audio_mixers(source, 0x1);
		vyn_set_output_source(channel, source);
		main->ActivateAudioSource(source);
		return source;
	}

	// Runs a strip-menu slot as its menu entry would.
	void Choose(VolControl *strip, void (VYNBasic::*slot)())
	{
		QAction action;
		action.setProperty("volControl", QVariant::fromValue(strip));
		QObject::connect(&action, &QAction::triggered, main.get(), slot);
		action.trigger();
	}

	EnglishLocale english{root.home()};
	std::unique_ptr<VYNBasic> main;
};

} // namespace

TEST_F(MixerStripsTest, ChannelSourcesGetStripsWhoseSliderAndMuteAreUndoable)
{
	VYNSource mic = ChannelMic("Mic/Aux", 3);
	EXPECT_TRUE(vyn_source_active(mic));
	EXPECT_TRUE(vyn_source_audio_active(mic));
	ASSERT_EQ(main->MixerStrips().size(), 1u);
	VolControl *strip = main->MixerStrips()[0];
	EXPECT_NE(strip->EngineMeter(), nullptr);
	EXPECT_EQ(strip->Slider()->value(), 4096);
	EXPECT_EQ(strip->VolumeText(), "0.0 dB");

	// The slider sets the volume through the fader; a drag is one step.
	strip->Slider()->setValue(3000);
	strip->Slider()->setValue(2048);
	EXPECT_NEAR(vyn_fader_get_db(strip->Slider()->fad), -24.0f, 0.01f);
	EXPECT_NEAR(vyn_source_get_volume(mic), vyn_db_to_mul(-24.0f), 1e-4);
	EXPECT_EQ(strip->VolumeText(), "-24.0 dB");

	// Muting is a step of its own.
	strip->MuteBox()->click();
	EXPECT_TRUE(vyn_source_muted(mic));
	main->on_actionMainUndo_triggered();
	EXPECT_FALSE(vyn_source_muted(mic));
	QCoreApplication::processEvents();
	EXPECT_EQ(strip->MuteBox()->checkState(), Qt::Unchecked);
	main->on_actionMainUndo_triggered();
	EXPECT_FLOAT_EQ(vyn_source_get_volume(mic), 1.0f);
	QCoreApplication::processEvents();
	EXPECT_EQ(strip->Slider()->value(), 4096);
	main->on_actionMainRedo_triggered();
	EXPECT_NEAR(vyn_source_get_volume(mic), vyn_db_to_mul(-24.0f), 1e-4);

	// Engine-side changes move the slider without a step; a silent fader reads "-inf dB".
	vyn_source_set_volume(mic, 0.0f);
	QCoreApplication::processEvents();
	EXPECT_EQ(strip->Slider()->value(), 0);
	EXPECT_EQ(strip->VolumeText(), "-inf dB");

	// Taking it off the channel takes its strip away.
	vyn_set_output_source(3, nullptr);
	EXPECT_FALSE(vyn_source_active(mic));
}

TEST_F(MixerStripsTest, LevelsOfTheEnginesMeterReachTheStrip)
{
	VYNSource mic = ChannelMic("Mic/Aux", 3);
	VolControl *strip = main->MixerStrips()[0];
	const float magnitude[8] = {-23, -23}, peak[8] = {-20, -20}, input[8] = {-20, -20};
	standin_volmeter_levels(strip->EngineMeter(), magnitude, peak, input, STANDIN_CALLER);
	EXPECT_FLOAT_EQ(strip->Meter()->CurrentPeak(0), -20.0f);
}

TEST_F(MixerStripsTest, StripMenuHidesLocksRenamesAndCopiesFilters)
{
	VYNSource desktop = ChannelMic("Desktop Audio", 1);
	VYNSource mic = ChannelMic("Mic/Aux", 3);
	ASSERT_EQ(main->MixerStrips().size(), 2u);
	VolControl *micStrip = main->MixerStrips()[1];

	{
		QAction lock;
		lock.setProperty("volControl", QVariant::fromValue(micStrip));
		QObject::connect(&lock, &QAction::toggled, main.get(), &VYNBasic::LockVolumeControl);
		lock.setCheckable(true);
		lock.setChecked(true);
	}
	EXPECT_FALSE(micStrip->Slider()->isEnabled());
	VYNData priv = Adopt(vyn_source_get_private_settings(mic));
	EXPECT_TRUE(vyn_data_get_bool(priv, "volume_locked"));

	// Renaming refuses an empty name and a name in use, the source's own included.
	ModalAnswerer answers;
	auto type = [](const char *text) {
		return [text](QWidget *dialog) {
			dialog->findChild<QLineEdit *>()->setText(text);
			static_cast<QDialog *>(dialog)->accept();
		};
	};
	answers.then(type(""))
	    .accept()
	    .then(type("Mic/Aux"))
	    .accept()
	    .then(type("Desktop Audio"))
	    .accept()
	    .then(type("Voice"));
	Choose(micStrip, &VYNBasic::MixerRenameSource);
	EXPECT_STREQ(vyn_source_get_name(mic), "Voice");
	EXPECT_EQ(answers.pending(), 0);

	// Hiding is deferred until the menu has returned, and sticks to the source.
	Choose(micStrip, &VYNBasic::HideAudioControl);
	EXPECT_EQ(main->MixerStrips().size(), 2u);
	QCoreApplication::processEvents();
	ASSERT_EQ(main->MixerStrips().size(), 1u);
	main->ActivateAudioSource(mic);
	EXPECT_EQ(main->MixerStrips().size(), 1u);
	main->UnhideAllAudioControls();
	EXPECT_EQ(main->MixerStrips().size(), 2u);

	// Filters copied from a strip land on another, never on the same source twice.
	VYNSource gain = Adopt(vyn_source_create("gain_filter", "Gain", nullptr, nullptr));
	vyn_source_filter_add(desktop, gain);
	Choose(main->MixerStrips()[0], &VYNBasic::AudioMixerCopyFilters);
	Choose(main->MixerStrips()[0], &VYNBasic::AudioMixerPasteFilters);
	EXPECT_EQ(vyn_source_filter_count(desktop), 1u);
	Choose(main->MixerStrips()[1], &VYNBasic::AudioMixerPasteFilters);
	EXPECT_EQ(vyn_source_filter_count(mic), 1u);

	// The layout switch keeps the order, and the mixer-wide updates reach every strip.
	main->SwitchMixerOrientation();
	ASSERT_EQ(main->MixerStrips().size(), 2u);
	EXPECT_TRUE(main->MixerStrips()[0]->IsVertical());
	EXPECT_FALSE(main->MixerStrips()[1]->Slider()->isEnabled());
	for (VolControl *strip : main->MixerStrips()) {
		strip->SetPeakMeterType(1);
		EXPECT_DOUBLE_EQ(strip->Meter()->GetErrorLevel(), -2.0);
		EXPECT_EQ(standin_volmeter_peak_meter_type(strip->EngineMeter()), 1);
	}
}

TEST_F(MixerStripsTest, AudioSourcesInTheProgramSceneGetStrips)
{
	main->InitVYNCallbacks();
	VYNSource fade = Adopt(vyn_source_create_private("fade_transition", "Fade", nullptr));
	VYNScene scene = Adopt(vyn_scene_create("Scene"));
	vyn_transition_set(fade, vyn_scene_get_source(scene));
	vyn_set_output_source(0, fade);

	VYNSource mic = Adopt(vyn_source_create("coreaudio_input_capture", "Audio Input Capture", nullptr, nullptr));
	vyn_sceneitem_t *item = vyn_scene_add(scene, mic);
	QCoreApplication::processEvents();
	ASSERT_EQ(main->MixerStrips().size(), 1u);
	VolControl *strip = main->MixerStrips()[0];
	EXPECT_EQ(strip->objectName(), "Audio Input Capture");
	EXPECT_NE(strip->EngineMeter(), nullptr);

	// Hidden in the program: the strip goes; shown again: it is back.
	vyn_sceneitem_set_visible(item, false);
	QCoreApplication::processEvents();
	EXPECT_TRUE(main->MixerStrips().empty());
	vyn_sceneitem_set_visible(item, true);
	QCoreApplication::processEvents();
	EXPECT_EQ(main->MixerStrips().size(), 1u);

	vyn_set_output_source(0, nullptr);
	QCoreApplication::processEvents();
	EXPECT_TRUE(main->MixerStrips().empty());
}
