/*
 * Declares a plain QWidget with its own weak source reference, not a SourceToolbar.
 */
#pragma once

#include "shell/vyn-refs.hpp"

#include <QWidget>

#include <memory>

namespace Ui {
class DeviceSelectToolbar;
}

// Activates or deactivates a video capture device.
class DeviceCaptureToolbar : public QWidget {
	Q_OBJECT

public:
	DeviceCaptureToolbar(QWidget *parent, VYNSource source);
	~DeviceCaptureToolbar() override;

	VYNSource GetSource() const { return GetStrongRef(weakSource); }

public slots:
	void on_activateButton_clicked();

private:
	VYNWeakSource weakSource;
	std::unique_ptr<Ui::DeviceSelectToolbar> ui;
	// Both texts stay null when the module is not loaded; a click then leaves the button without
	// text. The pointers are borrowed and not freed here.
	const char *activateText = nullptr;
	const char *deactivateText = nullptr;
	bool active = false;
};
