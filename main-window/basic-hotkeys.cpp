#include "main-window/vyn-basic.hpp"

// TODO(stub): the bodies below are replaced in the next stage.
void VYNBasic::InitHotkeys() {}

void VYNBasic::CreateHotkeys() {}

void VYNBasic::UnregisterHotkeys() {}

void VYNBasic::RouteHotkeyToMainWindow(void *, vyn_hotkey_id, bool) {}

void VYNBasic::ProcessHotkey(vyn_hotkey_id, bool) {}
