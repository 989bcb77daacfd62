#pragma once

#include "services/oauth.hpp"

#include <QTimer>

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

class QWidget;

// The Twitch account: it fetches the login name and the stream key, adds the chat dock at once and
// the stream-information, stats and activity-feed docks once the user is logged in on the site.
class TwitchAuth : public OAuthStreamKey {
	Q_OBJECT

public:
	explicit TwitchAuth(const Def &d);
	~TwitchAuth() override;

	static std::shared_ptr<Auth> Login(QWidget *parent, const std::string &service_name);

	bool MakeApiRequest(const char *path, nlohmann::json &out);
	bool GetChannelInfo();

	const std::string &Name() const { return name; }
	const std::string &Uuid() const { return uuid; }
	// The poll for the site's login cookie.
	const QTimer &LoadTimer() const { return uiLoadTimer; }

public slots:
	void TryLoadSecondaryUIPanes();
	void LoadSecondaryUIPanes();

protected:
	void SaveInternal() override;
	bool LoadInternal() override;
	void LoadUI() override;
	bool RetryLogin() override;

private:
	bool uiLoaded = false;
	std::string name;
	std::string uuid;
	QTimer uiLoadTimer;
};

// The script every Twitch dock page starts with: the theme, the referrer of the secondary pages
// and the chat add-ons of addonChoice (bit 0 BetterTTV, bit 1 FrankerFaceZ).
std::string TwitchStartupScript(bool darkTheme, bool referrer, const std::string &name, int addonChoice);

void RegisterTwitchAuth();
