#include "services/youtube-app-dock.hpp"

#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-app.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn.h>

#include <nlohmann/json.hpp>

#include <string>

YouTubeAppDock::YouTubeAppDock(const QString &title) : BrowserDock(title)
{
	setObjectName("youtubeLiveControlPanel");
}

bool YouTubeAppDock::IsYouTubeServiceSelected()
{
	VYNBasic *main = VYNBasic::Get();
	if (!browserPanelCurrent || !main)
		return false;
	VYNData settings = Adopt(vyn_service_get_settings(main->GetService()));
	const char *service = vyn_data_get_string(settings, "service");
	return service && IsYouTubeService(service);
}

void YouTubeAppDock::SettingsUpdated(bool cleanUp)
{
	const bool youtube = IsYouTubeServiceSelected();
	toggleViewAction()->setVisible(youtube);
	if (!youtube)
		setVisible(false);
	if (!youtube || cleanUp) {
		if (BrowserCookieStore *cookies = PanelCookieManager())
			cookies->DeleteCookies("youtube.com", "");
	}
	if (youtube && Widget())
		Widget()->ReloadPage();
}

void YouTubeAppDock::AccountDisconnected()
{
	SettingsUpdated(true);
}

void YouTubeAppDock::RemoveLegacyYouTubeDocks()
{
	if (browserPanelCurrent && App())
		RemoveLegacyYouTubeDocks(App()->GetGlobalConfig(), VYNBasic::Get());
}

void YouTubeAppDock::RemoveLegacyYouTubeDocks(config_t *global, QWidget *parent)
{
	if (!global || config_get_bool(global, "General", "YtDockCleanupDone"))
		return;
	// Done once, whatever the stored docks hold.
	config_set_bool(global, "General", "YtDockCleanupDone", true);

	const char *stored = config_get_string(global, "BasicWindow", "ExtraBrowserDocks");
	if (!stored)
		return;
	const nlohmann::json docks = nlohmann::json::parse(stored, nullptr, false);
	if (!docks.is_array())
		return;

	nlohmann::json kept = nlohmann::json::array();
	std::string removed;
	for (const nlohmann::json &dock : docks) {
		const std::string url = dock.is_object() && dock.contains("url") && dock["url"].is_string()
					    ? dock["url"].get<std::string>()
					    : std::string();
		if (url.find("://studio.youtube.com/video/") != std::string::npos) {
			blog(LOG_DEBUG, "YT: found legacy url: %s", url.c_str());
			removed += url + ";\n";
			continue;
		}
		kept.push_back(dock);
	}
	if (removed.empty())
		return;

	WarningBox(parent, LocaleText("YouTube.DocksRemoval.Title"),
		   LocaleText("YouTube.DocksRemoval.Text").arg(QString::fromStdString(removed)));
	config_set_string(global, "BasicWindow", "ExtraBrowserDocks", kept.dump().c_str());
}
