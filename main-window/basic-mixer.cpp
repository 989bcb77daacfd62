/*
 * Builds, sorts and removes the volume strips of the audio mixer and runs the menus around them.
 * mixerStrips holds the strips in display order, and the layouts are refilled from it. Sources
 * enter through ActivateAudioSource, which reads the orientation from the global configuration and
 * hands over to InsertMixerStrip; they leave through DeactivateAudioSource. The hidden and locked
 * flags live in the private settings of the source, so they outlast the strip.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"
#include "widgets/vol-control.hpp"
#include "widgets/vyn-basic-adv-audio.hpp"

#include <util/config-file.h>
#include <vyn.h>

#include <QCursor>
#include <QMenu>

#include <algorithm>

// The audio mixer's strips and its menus.

namespace {

bool PrivateFlag(vyn_source_t *source, const char *name)
{
	VYNData priv = Adopt(vyn_source_get_private_settings(source));
	return vyn_data_get_bool(priv, name);
}

void SetPrivateFlag(vyn_source_t *source, const char *name, bool value)
{
	VYNData priv = Adopt(vyn_source_get_private_settings(source));
	vyn_data_set_bool(priv, name, value);
}

} // namespace

void VYNBasic::ActivateAudioSource(VYNSource source)
{
	InsertMixerStrip(source, config_get_bool(GlobalConfig(), "BasicWindow", "VerticalVolControl"));
}

void VYNBasic::InsertMixerStrip(VYNSource source, bool vertical)
{
	// Callers need not check first: a source that is null, hidden, inactive or without active
	// audio is turned away here.
	if (!source || PrivateFlag(source, "mixer_hidden") || !vyn_source_active(source) ||
	    !vyn_source_audio_active(source))
		return;

	auto *strip = new VolControl(source, true, vertical);
	strip->EnableSlider(!PrivateFlag(source, "volume_locked"));
	strip->SetMeterDecayRate(config_get_double(Config(), "Audio", "MeterDecayRate"));
	// Reduced to two values: 1 stays 1, while 0, 2 or any other number becomes 0.
	// UpdateVolumeControlsPeakMeterType applies the same rule to existing strips, so change both
	// together.
	strip->SetPeakMeterType(config_get_uint(Config(), "Audio", "PeakMeterType") == 1 ? 1 : 0);
	strip->setContextMenuPolicy(Qt::CustomContextMenu);
	connect(strip, &QWidget::customContextMenuRequested, this, &VYNBasic::ShowMixerStripMenu);
	connect(strip, &VolControl::ConfigClicked, this, &VYNBasic::ShowMixerStripMenu);

	// Sorted as people read names, not by byte value.
	const QString name = strip->objectName();
	// Finds the first strip that sorts after the new one: with "Desktop" and "Mic" present, "Game"
	// goes in at index 1. An equal name does not count as later, so a newcomer lands behind its
	// namesakes.
	auto pos = std::find_if(mixerStrips.begin(), mixerStrips.end(), [&name](VolControl *other) {
		return QString::localeAwareCompare(other->objectName(), name) > 0;
	});
	mixerStrips.insert(pos, strip);

	QBoxLayout *layout = vertical ? static_cast<QBoxLayout *>(ui->vVolControlLayout)
				      : static_cast<QBoxLayout *>(ui->hVolControlLayout);
	// Adding a widget that the layout already holds moves it to the end, so adding the whole list
	// in order leaves the layout sorted like mixerStrips.
	for (VolControl *each : mixerStrips)
		layout->addWidget(each);
}

void VYNBasic::DeactivateAudioSource(VYNSource source)
{
	auto it = std::find_if(mixerStrips.begin(), mixerStrips.end(),
			       [&source](VolControl *strip) { return strip->GetSource() == source.Get(); });
	// Hidden sources have no strip, so finding none is a normal case.
	if (it == mixerStrips.end())
		return;
	delete *it;
	mixerStrips.erase(it);
}

void VYNBasic::SwitchMixerOrientation()
{
	const bool vertical = !config_get_bool(GlobalConfig(), "BasicWindow", "VerticalVolControl");
	config_set_bool(GlobalConfig(), "BasicWindow", "VerticalVolControl", vertical);

	if (vertical) {
		ui->stackedMixerArea->setMinimumSize(180, 220);
		ui->stackedMixerArea->setCurrentIndex(1);
	} else {
		ui->stackedMixerArea->setMinimumSize(220, 0);
		ui->stackedMixerArea->setCurrentIndex(0);
	}

	// The sources are read out of the strips, so this list must be complete before the strips are
	// deleted. InsertMixerStrip then checks each source again and skips one that has gone inactive
	// meanwhile.
	std::vector<VYNSource> sources;
	for (VolControl *strip : mixerStrips)
		sources.emplace_back(strip->GetSource());
	for (VolControl *strip : mixerStrips)
		delete strip;
	mixerStrips.clear();
	for (VYNSource &source : sources)
		InsertMixerStrip(source, vertical);
}

void VYNBasic::UnhideAllAudioControls()
{
	vyn_enum_sources(
	    [](void *data, vyn_source_t *source) {
		    if (vyn_source_active(source) && PrivateFlag(source, "mixer_hidden")) {
			    // The flag has to be cleared first, because InsertMixerStrip refuses a source that
			    // still carries it.
			    SetPrivateFlag(source, "mixer_hidden", false);
			    static_cast<VYNBasic *>(data)->ActivateAudioSource(VYNSource(source));
		    }
		    return true;
	    },
	    this);
}

void VYNBasic::StackedMixerAreaContextMenuRequested()
{
	QMenu menu;
	QAction *unhideAll = menu.addAction(LocaleText("UnhideAll"));
	connect(unhideAll, &QAction::triggered, this, &VYNBasic::UnhideAllAudioControls, Qt::DirectConnection);
	menu.addSeparator();
	QAction *vertical = menu.addAction(LocaleText("VerticalLayout"));
	vertical->setCheckable(true);
	vertical->setChecked(config_get_bool(GlobalConfig(), "BasicWindow", "VerticalVolControl"));
	// Connected after setChecked on purpose: setChecked emits changed when it alters the state,
	// which would flip the orientation as soon as the menu is built.
	connect(vertical, &QAction::changed, this, &VYNBasic::SwitchMixerOrientation);
	menu.addSeparator();
	QAction *advanced = menu.addAction(LocaleText("Basic.MainMenu.Edit.AdvAudio"));
	connect(advanced, &QAction::triggered, this, &VYNBasic::on_actionAdvAudioProperties_triggered);
	// exec blocks until the menu closes, which keeps the menu and its actions on the stack alive
	// while a choice is handled.
	menu.exec(QCursor::pos());
}

void VYNBasic::UpdateVolumeControlsDecayRate()
{
	const double rate = config_get_double(Config(), "Audio", "MeterDecayRate");
	for (VolControl *strip : mixerStrips)
		strip->SetMeterDecayRate(rate);
}

void VYNBasic::UpdateVolumeControlsPeakMeterType()
{
	const int type = config_get_uint(Config(), "Audio", "PeakMeterType") == 1 ? 1 : 0;
	for (VolControl *strip : mixerStrips)
		strip->SetPeakMeterType(type);
}

void VYNBasic::RefreshVolumeColors()
{
	for (VolControl *strip : mixerStrips)
		strip->RefreshColors();
}

void VYNBasic::on_actionAdvAudioProperties_triggered()
{
	if (advAudioWindow) {
		advAudioWindow->raise();
		return;
	}
	advAudioWindow = new VYNBasicAdvAudio(this);
	advAudioWindow->show();
	advAudioWindow->setAttribute(Qt::WA_DeleteOnClose, true);
	advAudioWindow->SetIconsVisible(config_get_bool(GlobalConfig(), "BasicWindow", "ShowSourceIcons"));
}

void VYNBasic::on_hMixerScrollArea_customContextMenuRequested()
{
	StackedMixerAreaContextMenuRequested();
}

void VYNBasic::on_vMixerScrollArea_customContextMenuRequested()
{
	StackedMixerAreaContextMenuRequested();
}
