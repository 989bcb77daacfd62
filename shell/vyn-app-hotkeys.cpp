/*
 * Turns the configured focus type into two flags and gives the engine the one that fits the
 * application's state.
 */
#include "shell/vyn-app.hpp"

#include <vyn.h>

HotkeyFocusFlags HotkeyFocusFlags::FromConfig(config_t *globalConfig)
{
	HotkeyFocusFlags flags;
	const char *type = globalConfig ? config_get_string(globalConfig, "General", "HotkeyFocusType") : nullptr;
	// A missing or unknown value leaves both flags true.
	if (type && astrcmpi(type, "DisableHotkeysInFocus") == 0)
		flags.whileActive = false;
	else if (type && astrcmpi(type, "DisableHotkeysOutOfFocus") == 0)
		flags.whileInactive = false;
	return flags;
}

void VYNApp::UpdateHotkeyFocusSetting(bool resetState)
{
	hotkeyFocus = HotkeyFocusFlags::FromConfig(globalConfig.Get());
	if (resetState)
		ApplyHotkeyFocusState(applicationState());
}

void VYNApp::DisableHotkeys()
{
	// Both flags stay false until UpdateHotkeyFocusSetting reads the configuration again.
	hotkeyFocus.whileActive = false;
	hotkeyFocus.whileInactive = false;
	ApplyHotkeyFocusState(applicationState());
}

void VYNApp::ApplyHotkeyFocusState(Qt::ApplicationState state)
{
	vyn_hotkey_enable_background_press(hotkeyFocus.BackgroundPresses(state));
}
