#pragma once

#include <vyn-platform.hpp>

#include <QDialog>

#include <memory>

class QPushButton;
typedef struct config_data config_t;

namespace Ui {
class VYNPermissions;
}

// The four privacy permissions with a button each to request access or open the system's
// privacy settings.
class VYNPermissions : public QDialog {
	Q_OBJECT

public:
	// global is where Continue records that the dialog was left that way; null: the
	// application's global.ini.
	VYNPermissions(QWidget *parent, MacPermissionStatus capture, MacPermissionStatus video,
		       MacPermissionStatus audio, MacPermissionStatus accessibility, config_t *global = nullptr);
	~VYNPermissions() override;

	// Start-up: runs the dialog modally, without parent, while General/MacOSPermissionsDialogLastShown
	// is below 1. Returns whether it was shown.
	static bool ShowAtStartup(config_t *global, MacPermissionStatus capture, MacPermissionStatus video,
				  MacPermissionStatus audio, MacPermissionStatus accessibility);

private slots:
	void on_capturePermissionButton_clicked();
	void on_videoPermissionButton_clicked();
	void on_audioPermissionButton_clicked();
	void on_accessibilityPermissionButton_clicked();
	void on_continueButton_clicked();

private:
	void SetPermissionButtonState(QPushButton *button, MacPermissionStatus status, const QString &itemName);
	void RequestDeviceAccess(QPushButton *button, MacPermission kind, const char *pane, const char *itemKey);

	std::unique_ptr<Ui::VYNPermissions> ui;
	config_t *global;
};
