#include "main-window/vyn-basic.hpp"

void VYNBasic::VYNInit()
{
	// A first run has no saved layout: the form's own one.
	restoreState(defaultDockState);
	show();
}
