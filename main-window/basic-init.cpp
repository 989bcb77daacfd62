#include "main-window/vyn-basic.hpp"

void VYNBasic::VYNInit()
{
	// A first run has no saved layout: the form's own one.
	restoreState(defaultDockState);
	show();

	if (config_t *global = GlobalConfig(); global && config_get_bool(global, "LogViewer", "ShowLogStartup"))
		on_actionViewCurrentLog_triggered();
}
