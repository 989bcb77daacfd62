/*
 * Shows the state of four privacy permissions and lets the user request them or open the system
 * settings. The states are passed in at construction, and each button carries its own in a
 * "status" property that later clicks consult. Camera and microphone share RequestDeviceAccess,
 * which updates the button with the answer; screen capture and accessibility open the settings and
 * ask as well. Continue records that the dialog is done with, and ShowAtStartup tests that record.
 */
#include "shell/vyn-permissions.hpp"

#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"

#include "ui_VYNPermissions.h"
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>

namespace {

const char *kSection = "General";
// ShowAtStartup reads this entry and Continue writes it, so both must use the same name.
const char *kShownKey = "MacOSPermissionsDialogLastShown";

} // namespace

VYNPermissions::VYNPermissions(QWidget *parent, MacPermissionStatus capture, MacPermissionStatus video,
			       MacPermissionStatus audio, MacPermissionStatus accessibility, config_t *global_)
    : QDialog(parent), ui(new Ui::VYNPermissions), global(global_)
{
	// If there is no application object either, global stays null and Continue closes without
	// recording anything.
	if (!global && App())
		global = App()->GetGlobalConfig();

	ui->setupUi(this);
	setWindowTitle(LocaleText("MacPermissions.Title"));
	ui->label_2->setContentsMargins(0, 0, 0, 8);
	// There is no application menu here: the entry lives in the main window's Help menu.
	ui->label_2->setText(LocaleText("MacPermissions.Description.OpenDialog.Menu")
				 .arg(LocaleText("Basic.MainMenu.Help").remove('&'),
				      LocaleText("MacPermissions.MenuAction").remove('&')));

	SetPermissionButtonState(ui->capturePermissionButton, capture,
				 LocaleText("MacPermissions.Item.ScreenRecording"));
	SetPermissionButtonState(ui->videoPermissionButton, video, LocaleText("MacPermissions.Item.Camera"));
	SetPermissionButtonState(ui->audioPermissionButton, audio, LocaleText("MacPermissions.Item.Microphone"));
	SetPermissionButtonState(ui->accessibilityPermissionButton, accessibility,
				 LocaleText("MacPermissions.Item.Accessibility"));
}

VYNPermissions::~VYNPermissions() = default;

bool VYNPermissions::ShowAtStartup(config_t *global, MacPermissionStatus capture, MacPermissionStatus video,
				   MacPermissionStatus audio, MacPermissionStatus accessibility)
{
	if (config_get_int(global, kSection, kShownKey) >= 1)
		return false;
	VYNPermissions dialog(nullptr, capture, video, audio, accessibility, global);
	// Blocks until the dialog is closed. Closing it other than with Continue leaves the entry as
	// it was, so the dialog appears again at the next start.
	dialog.exec();
	return true;
}

void VYNPermissions::SetPermissionButtonState(QPushButton *button, MacPermissionStatus status, const QString &itemName)
{
	// Three cases: not yet asked offers a request, granted is only reported, and whatever else
	// remains leads to the system settings.
	if (status == MacPermissionStatus::NotDetermined)
		button->setText(LocaleText("MacPermissions.RequestAccess"));
	else if (status == MacPermissionStatus::Granted)
		button->setText(LocaleText("MacPermissions.AccessGranted"));
	else
		button->setText(LocaleText("MacPermissions.OpenPreferences").arg(itemName));
	// A granted permission leaves nothing to do, so its button cannot be clicked.
	button->setEnabled(status != MacPermissionStatus::Granted);
	// RequestDeviceAccess reads this back to choose between asking and opening the settings.
	button->setProperty("status", int(status));
}

void VYNPermissions::RequestDeviceAccess(QPushButton *button, MacPermission kind, const char *pane, const char *itemKey)
{
	// Once the user has answered, the system asks no more: only its settings can change it.
	if (button->property("status").toInt() != int(MacPermissionStatus::NotDetermined)) {
		OpenPrivacyPreferencePane(pane);
		return;
	}
	// The answer replaces label and stored status together. If it is neither granted nor
	// undetermined, the next click takes the settings branch above.
	SetPermissionButtonState(button, CheckMacPermission(kind, true), LocaleText(itemKey));
}

void VYNPermissions::on_capturePermissionButton_clicked()
{
	OpenPrivacyPreferencePane("ScreenCapture");
	// The result is not used, so this button keeps the label and status it got at construction.
	CheckMacPermission(MacPermission::ScreenCapture, true);
}

void VYNPermissions::on_videoPermissionButton_clicked()
{
	RequestDeviceAccess(ui->videoPermissionButton, MacPermission::Camera, "Camera", "MacPermissions.Item.Camera");
}

void VYNPermissions::on_audioPermissionButton_clicked()
{
	RequestDeviceAccess(ui->audioPermissionButton, MacPermission::Microphone, "Microphone",
			    "MacPermissions.Item.Microphone");
}

void VYNPermissions::on_accessibilityPermissionButton_clicked()
{
	OpenPrivacyPreferencePane("Accessibility");
	CheckMacPermission(MacPermission::Accessibility, true);
}

void VYNPermissions::on_continueButton_clicked()
{
	if (global) {
		// 1 is the value ShowAtStartup compares with; raising the limit there would show the
		// dialog again to users who had already continued.
		config_set_int(global, kSection, kShownKey, 1);
		SaveConfig(global, "global.ini");
	}
	close();
}
