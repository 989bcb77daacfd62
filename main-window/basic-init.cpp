#include "main-window/vyn-basic.hpp"

#include "outputs/vyn-basic-stats.hpp"
#include "services/youtube-app-dock.hpp"

#include <vyn-module.h>

void VYNBasic::VYNInit()
{
	// A first run has no saved layout: the form's own one.
	restoreState(defaultDockState);
	show();

	if (config_t *global = GlobalConfig(); global && config_get_bool(global, "LogViewer", "ShowLogStartup"))
		on_actionViewCurrentLog_triggered();
}

// Stand-ins until the start-up's own steps are in place.
void VYNBasic::AddModuleSources(bool, bool, bool) {}

void VYNBasic::LoadModules(vyn_module_failure_info *) {}

void VYNBasic::SystemTray(bool) {}

void VYNBasic::NewYouTubeAppDock() {}

void VYNBasic::on_stats_triggered() {}

void VYNBasic::OnFirstLoad() {}
