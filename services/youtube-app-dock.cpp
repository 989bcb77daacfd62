#include "services/youtube-app-dock.hpp"

YouTubeAppDock::YouTubeAppDock(const QString &title) : BrowserDock(title)
{
	setObjectName("youtubeLiveControlPanel");
}

bool YouTubeAppDock::IsYouTubeServiceSelected()
{
	return false;
}

void YouTubeAppDock::RemoveLegacyYouTubeDocks() {}
