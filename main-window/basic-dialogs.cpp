#include "main-window/vyn-basic.hpp"

#include "shell/vyn-log-viewer.hpp"
#include "shell/vyn-permissions.hpp"

#include <vyn-platform.hpp>

void VYNBasic::on_actionViewCurrentLog_triggered()
{
	VYNLogViewer::ShowOrRaise(logView, GlobalConfig());
}

void VYNBasic::on_actionShowMacPermissions_triggered()
{
	const MacPermissionStatus capture = CheckMacPermission(MacPermission::ScreenCapture, false);
	const MacPermissionStatus video = CheckMacPermission(MacPermission::Camera, false);
	const MacPermissionStatus audio = CheckMacPermission(MacPermission::Microphone, false);
	const MacPermissionStatus accessibility = CheckMacPermission(MacPermission::Accessibility, false);
	VYNPermissions dialog(this, capture, video, audio, accessibility, GlobalConfig());
	dialog.exec();
}

// TODO(stub): the bodies below are replaced in the next stage.
void VYNBasic::CloseDialogs() {}

void VYNBasic::CollectVisibleDialogs() {}

void VYNBasic::ToggleShowHide() {}

void VYNBasic::EnablePreviewDisplay(bool) {}

void VYNBasic::on_actionShow_Recordings_triggered() {}

void VYNBasic::on_actionRemux_triggered() {}

void VYNBasic::on_action_Settings_triggered() {}

void VYNBasic::on_actionShowMissingFiles_triggered() {}

void VYNBasic::on_actionMixerToolbarAdvAudio_triggered() {}

void VYNBasic::on_actionMixerToolbarMenu_triggered() {}
