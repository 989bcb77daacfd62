#include "main-window/vyn-basic.hpp"

#include "ui_VYNBasic.h"
#include "widgets/vol-control.hpp"
#include "widgets/vyn-basic-adv-audio.hpp"

// The audio mixer's strips and its menus.

void VYNBasic::ActivateAudioSource(VYNSource) {}

void VYNBasic::DeactivateAudioSource(VYNSource) {}

void VYNBasic::InsertMixerStrip(VYNSource) {}

void VYNBasic::ToggleMixerLayout() {}

void VYNBasic::UnhideAllAudioControls() {}

void VYNBasic::StackedMixerAreaContextMenuRequested() {}

void VYNBasic::UpdateVolumeControlsDecayRate() {}

void VYNBasic::on_actionAdvAudioProperties_triggered() {}
