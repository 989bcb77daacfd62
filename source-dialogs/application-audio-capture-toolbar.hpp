#pragma once

#include "source-dialogs/combo-select-toolbar.hpp"

// Picks the application of an application audio capture.
class ApplicationAudioCaptureToolbar : public ComboSelectToolbar {
	Q_OBJECT

public:
	using ComboSelectToolbar::ComboSelectToolbar;

	void FillDeviceCombo() override;
};
