#pragma once

#include "services/browser-dock.hpp"

typedef struct config_data config_t;

// The YouTube control-panel dock.
class YouTubeAppDock : public BrowserDock {
	Q_OBJECT

public:
	explicit YouTubeAppDock(const QString &title);

	// True when the browser panel is new enough and the stream service is a YouTube one.
	static bool IsYouTubeServiceSelected();
	// After the stream settings were applied: shown only for a YouTube service; the panel's
	// YouTube cookies go when the service is no longer YouTube or cleanUp asks for it.
	void SettingsUpdated(bool cleanUp);
	// The account was signed out: as SettingsUpdated with clean-up.
	void AccountDisconnected();
	// Once per installation, drops extra browser docks that show YouTube pages.
	static void RemoveLegacyYouTubeDocks();
	// The same on a given global configuration, the warning shown over parent.
	static void RemoveLegacyYouTubeDocks(config_t *global, QWidget *parent);
};
