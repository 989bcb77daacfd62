#include "main-window/vyn-basic.hpp"

// Stubs: replaced by the broadcast button.
void VYNBasic::ResetBroadcastButtonState(bool) {}
void VYNBasic::BroadcastButtonClicked() {}
void VYNBasic::SetupBroadcast() {}
