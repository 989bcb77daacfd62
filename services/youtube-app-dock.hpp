#pragma once

#include "services/browser-dock.hpp"

#include <QPointer>
#include <QString>

#include <memory>
#include <string>

typedef struct config_data config_t;

// The YouTube live control panel: a page of the YouTube Studio site that the program talks to
// only through the scripts it runs in it.
class YouTubeAppDock : public BrowserDock {
	Q_OBJECT

public:
	explicit YouTubeAppDock(const QString &title);
	~YouTubeAppDock() override;

	// True when the browser panel is new enough and the stream service is a YouTube one.
	static bool IsYouTubeServiceSelected();

	void AccountConnected();
	void AccountDisconnected();
	void SettingsUpdated(bool cleanup);
	void Update();
	std::string InitYTUserUrl();

	// May be called from any thread; the page is only touched on the UI thread.
	void BroadcastCreated(const char *videoId);
	void BroadcastSelected(const char *videoId);
	void IngestionStarted();
	void IngestionStopped();

	// Once per installation, drops extra browser docks that show YouTube pages.
	static void RemoveLegacyYouTubeDocks();
	// The same on a given global configuration, the warning shown over parent.
	static void RemoveLegacyYouTubeDocks(config_t *global, QWidget *parent);

	// The page address for a channel id; the placeholder channel "UC" when it is empty.
	static std::string PageUrl(const QString &channelId);
	BrowserCookieStore *CookieStore() const { return cookieStore.get(); }

protected:
	void closeEvent(QCloseEvent *event) override;
	void showEvent(QShowEvent *event) override;

private:
	void UpdateChannelId();
	void CreateBrowser(const std::string &url);
	void DispatchYtEvent(const std::string &type, const std::string &value, bool streamKeyMode);
	void SetInitEvent(bool streamKeyMode, const char *type = nullptr, const std::string &value = std::string(),
			  const std::string &channel = std::string());
	void Ingestion(const char *type);

	QString channelId;
	QPointer<BrowserWidget> browserWidget;
	std::unique_ptr<BrowserCookieStore> cookieStore;
};
