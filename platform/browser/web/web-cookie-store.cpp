#include "web-cookie-store.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QThreadPool>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <map>

namespace {

// A bare host name or the host of an address.
QString HostOf(const QString &urlOrDomain)
{
	if (!urlOrDomain.contains(QLatin1String("://")))
		return urlOrDomain.toLower();
	return QUrl(urlOrDomain).host().toLower();
}

} // namespace

bool CookieDomainMatches(const QString &domain, const QString &host)
{
	QString bare = domain.toLower();
	if (bare.startsWith('.'))
		bare.remove(0, 1);
	return host == bare || host.endsWith('.' + bare);
}

namespace {

// Live profiles by folder: a second store on a folder shares the profile still open there.
std::map<QString, std::weak_ptr<QWebEngineProfile>> &OpenProfiles()
{
	static std::map<QString, std::weak_ptr<QWebEngineProfile>> profiles;
	return profiles;
}

} // namespace

WebCookieStore::WebCookieStore(const QString &folder, bool persistSessionCookies)
{
	std::weak_ptr<QWebEngineProfile> &open = OpenProfiles()[folder];
	profile = open.lock();
	if (profile) {
		Connect();
		return;
	}
	// Profiles are told apart by their storage name; the folder makes it unique.
	const QString name =
	    QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
	QDir().mkpath(folder);
	auto *made = new QWebEngineProfile(name);
	made->setPersistentStoragePath(folder);
	made->setCachePath(folder + QStringLiteral("/Cache"));
	made->setPersistentCookiesPolicy(persistSessionCookies ? QWebEngineProfile::ForcePersistentCookies
							       : QWebEngineProfile::AllowPersistentCookies);
	// Goes when the last store and page using it have gone; that writes its cookies out.
	profile = std::shared_ptr<QWebEngineProfile>(made, [folder](QWebEngineProfile *p) {
		OpenProfiles().erase(folder);
		delete p;
	});
	open = profile;
	Connect();
}

void WebCookieStore::Connect()
{
	QWebEngineCookieStore *store = profile->cookieStore();
	connect(store, &QWebEngineCookieStore::cookieAdded, this, &WebCookieStore::Added);
	connect(store, &QWebEngineCookieStore::cookieRemoved, this, &WebCookieStore::Removed);
}

WebCookieStore::~WebCookieStore() = default;

void WebCookieStore::PageLoaded()
{
	// The engine can list the stored cookies only once a page has used the profile; asked
	// earlier, it never answers.
	if (listed)
		return;
	listed = true;
	profile->cookieStore()->loadAllCookies();
}

void WebCookieStore::Added(const QNetworkCookie &cookie)
{
	Removed(cookie);
	cookies.push_back(cookie);
}

void WebCookieStore::Removed(const QNetworkCookie &cookie)
{
	std::erase_if(cookies, [&](const QNetworkCookie &held) { return held.hasSameIdentifier(cookie); });
}

bool WebCookieStore::DeleteCookies(const std::string &url_or_domain, const std::string &name_or_path)
{
	QWebEngineCookieStore *store = profile->cookieStore();
	if (url_or_domain.empty() && name_or_path.empty()) {
		store->deleteAllCookies();
		cookies.clear();
		return true;
	}
	const QString host = HostOf(QString::fromStdString(url_or_domain));
	const QString limit = QString::fromStdString(name_or_path);
	const bool byPath = limit.startsWith('/');
	std::vector<QNetworkCookie> matching;
	for (const QNetworkCookie &cookie : cookies) {
		if (!host.isEmpty() && !CookieDomainMatches(cookie.domain(), host))
			continue;
		if (!limit.isEmpty() && (byPath ? cookie.path() != limit : cookie.name() != limit.toUtf8()))
			continue;
		matching.push_back(cookie);
	}
	for (const QNetworkCookie &cookie : matching) {
		store->deleteCookie(cookie);
		Removed(cookie);
	}
	return true;
}

void WebCookieStore::FlushStore()
{
	// The engine commits its cookie database by itself, within seconds and when the profile
	// goes; the web engine offers no call to hurry it.
}

void WebCookieStore::CheckForCookie(const std::string &site_url, const std::string &cookie_name,
				    std::function<void(bool)> callback)
{
	if (!callback)
		return;
	const QString host = HostOf(QString::fromStdString(site_url));
	const QByteArray name = QByteArray::fromStdString(cookie_name);
	bool found = false;
	for (const QNetworkCookie &cookie : cookies)
		if (cookie.name() == name && CookieDomainMatches(cookie.domain(), host)) {
			found = true;
			break;
		}
	// Answered from a worker thread, as the engine's own store would.
	QThreadPool::globalInstance()->start([callback = std::move(callback), found] { callback(found); });
}
