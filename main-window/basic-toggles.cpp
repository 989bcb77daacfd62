#include "main-window/vyn-basic.hpp"

// Stubs: replaced by the interface toggles.
void VYNBasic::ShowContextBar() {}
void VYNBasic::HideContextBar() {}
void VYNBasic::UpdatePreviewScalingMenu() {}
void VYNBasic::on_resetUI_triggered() {}
void VYNBasic::on_multiviewProjectorWindowed_triggered() {}
void VYNBasic::on_toggleListboxToolbars_toggled(bool) {}
void VYNBasic::on_toggleContextBar_toggled(bool) {}
void VYNBasic::on_toggleStatusBar_toggled(bool) {}
void VYNBasic::on_toggleSourceIcons_toggled(bool) {}
void VYNBasic::on_actionLockPreview_triggered() {}
void VYNBasic::on_scalingMenu_aboutToShow() {}
void VYNBasic::on_actionScaleWindow_triggered() {}
void VYNBasic::on_actionScaleCanvas_triggered() {}
void VYNBasic::on_actionScaleOutput_triggered() {}
