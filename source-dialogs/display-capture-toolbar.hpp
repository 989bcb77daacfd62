#pragma once

#include "source-dialogs/combo-select-toolbar.hpp"

// Picks the display of a display capture.
class DisplayCaptureToolbar : public ComboSelectToolbar {
	Q_OBJECT

public:
	using ComboSelectToolbar::ComboSelectToolbar;

	void FillDeviceCombo() override;
};
