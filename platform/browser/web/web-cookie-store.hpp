#pragma once

#include "browser-panel.hpp"

#include <QNetworkCookie>
#include <QObject>

#include <memory>
#include <vector>

class QWebEngineProfile;

/* A cookie store: a web profile whose cookies, cache and site data live in one folder. The
 * profile stays while pages made with it stay. UI thread, but for CheckForCookie's answer. */
class WebCookieStore : public QObject, public BrowserCookieStore {
	Q_OBJECT

public:
	WebCookieStore(const QString &folder, bool persistSessionCookies);
	~WebCookieStore() override;

	bool DeleteCookies(const std::string &url_or_domain, const std::string &name_or_path) override;
	void FlushStore() override;
	void CheckForCookie(const std::string &site_url, const std::string &cookie_name,
			    std::function<void(bool)> callback) override;

	std::shared_ptr<QWebEngineProfile> Profile() const { return profile; }
	// A page of this store finished loading.
	void PageLoaded();

private:
	void Connect();
	void Added(const QNetworkCookie &cookie);
	void Removed(const QNetworkCookie &cookie);

	std::shared_ptr<QWebEngineProfile> profile;
	// What the profile holds, as its cookie store last told.
	std::vector<QNetworkCookie> cookies;
	bool listed = false;
};

// True when a cookie set for domain (leading dot or not) is sent to host.
bool CookieDomainMatches(const QString &domain, const QString &host);
