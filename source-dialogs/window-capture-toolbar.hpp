#pragma once

#include "source-dialogs/combo-select-toolbar.hpp"

// Picks the window of a window capture.
class WindowCaptureToolbar : public ComboSelectToolbar {
	Q_OBJECT

public:
	using ComboSelectToolbar::ComboSelectToolbar;

	void FillDeviceCombo() override;
};
