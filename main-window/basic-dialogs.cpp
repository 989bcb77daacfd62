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
