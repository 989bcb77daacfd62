#include "main-window/vyn-basic.hpp"

#include "outputs/vyn-basic-stats.hpp"
#include "services/youtube-app-dock.hpp"

#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"

#include <util/base.h>
#include <vyn-module.h>

#include <QString>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// The program's own plug-in modules: the only ones that load in safe or bundled-only mode.
constexpr const char *builtInModuleList =
    "vyn-ffmpeg|vyn-x264|vyn-outputs|vyn-filters|vyn-transitions|rtmp-services|image-source|"
    "text-freetype2|mac-grab|mac-avcapture|mac-capture|mac-syphon|mac-virtualcam|mac-videotoolbox|"
    "coreaudio-encoder|picture-input|vyn-browser|vyn-websocket|frontend-kit|vyn-libfdk|vyn-vst|"
    "vyn-scripting|vlc-video|decklink|aja|vyn-webrtc|vyn-captions";
// Remote control and front-end tools stay off in safe mode.
constexpr const char *safeModeExcludedModules[] = {"frontend-kit", "vyn-websocket"};

constexpr const char *hyphenLine = "---------------------------------";

} // namespace

void VYNBasic::VYNInit()
{
	// A first run has no saved layout: the form's own one.
	restoreState(defaultDockState);
	show();

	if (config_t *global = GlobalConfig(); global && config_get_bool(global, "LogViewer", "ShowLogStartup"))
		on_actionViewCurrentLog_triggered();
}

void VYNBasic::AddModuleSources(bool safeMode, bool bundledOnly, bool portableMode)
{
	if (safeMode || bundledOnly) {
		// Bundled-only allows every module of the program's own set, safe mode or not.
		for (const QString &name : QString::fromLatin1(builtInModuleList).split('|')) {
			const QByteArray utf8 = name.toUtf8();
			if (!bundledOnly && std::find_if(std::begin(safeModeExcludedModules),
							 std::end(safeModeExcludedModules), [&](const char *excluded) {
								 return utf8 == excluded;
							 }) != std::end(safeModeExcludedModules))
				continue;
			vyn_add_safe_module(utf8.constData());
		}
		return;
	}

	const QByteArray pluginPath = qgetenv("VYN_PLUGINS_PATH");
	const QByteArray pluginDataPath = qgetenv("VYN_PLUGINS_DATA_PATH");
	if (!pluginPath.isEmpty() && !pluginDataPath.isEmpty())
		vyn_add_module_path(pluginPath.constData(), (pluginDataPath + "/%module%").constData());

	if (portableMode)
		return;
	char userPlugins[512];
	if (GetUserConfigPath(userPlugins, sizeof(userPlugins), "vyn-studio/plugins/%module%.plugin") > 0) {
		const std::string base = userPlugins;
		vyn_add_module_path((base + "/Contents/MacOS").c_str(), (base + "/Contents/Resources").c_str());
	}
}

void VYNBasic::LoadModules(vyn_module_failure_info *failures)
{
	const LaunchState &launch = Launch();
	AddModuleSources(launch.safeMode, launch.includedPluginsOnly, launch.portableMode);

	blog(LOG_INFO, "%s", hyphenLine);
	vyn_load_all_modules2(failures);
	blog(LOG_INFO, "%s", hyphenLine);
	vyn_log_loaded_modules();
	blog(LOG_INFO, "%s", hyphenLine);
	vyn_post_load_modules();
}

void VYNBasic::SystemTray(bool) {}

void VYNBasic::NewYouTubeAppDock() {}

void VYNBasic::on_stats_triggered() {}

void VYNBasic::OnFirstLoad() {}
