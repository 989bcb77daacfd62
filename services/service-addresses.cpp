/*
 * Keeps one changeable table of host addresses and builds full addresses from it. Reads and writes
 * of the table take the same mutex, and readers get a copy, so a host can be changed while other
 * threads ask for addresses.
 */
#include "services/service-addresses.hpp"

#include "client-credentials.h"

#include <QUrl>

#include <array>
#include <mutex>

namespace {

std::mutex hostMutex;

#ifndef VYN_PRODUCER_INGEST_URL
#define VYN_PRODUCER_INGEST_URL ""
#endif
#ifndef VYN_PRODUCER_WEB_URL
#define VYN_PRODUCER_WEB_URL ""
#endif

// Counts from the last enumerator, so a new host belongs before it, and the table below must keep
// the enum's order because the enumerator is the index.
constexpr size_t hostCount = size_t(ServiceHost::GoogleAccountSecurity) + 1;

std::array<std::string, hostCount> &Hosts()
{
	static std::array<std::string, hostCount> hosts = {
	    VYN_AUTH_URL,
	    "https://accounts.google.com",
	    "https://www.googleapis.com",
	    "https://oauth2.googleapis.com",
	    "https://www.googleapis.com",
	    "https://www.youtube.com",
	    "https://studio.youtube.com",
	    "https://api.twitch.tv",
	    "https://www.twitch.tv",
	    "https://dashboard.twitch.tv",
	    "https://twitch.tv",
	    "https://api.restream.io",
	    "https://restream.io",
	    VYN_PRODUCER_INGEST_URL,
	    VYN_PRODUCER_WEB_URL,
	    "https://cdn.betterttv.net",
	    "https://cdn.frankerfacez.com",
	    "https://www.google.com",
	    "https://myaccount.google.com",
	};
	return hosts;
}

std::string Trimmed(std::string url)
{
	while (!url.empty() && url.back() == '/')
		url.pop_back();
	return url;
}

} // namespace

std::string GetServiceHost(ServiceHost host)
{
	std::lock_guard lock(hostMutex);
	return Trimmed(Hosts()[size_t(host)]);
}

void SetServiceHost(ServiceHost host, const std::string &url)
{
	std::lock_guard lock(hostMutex);
	Hosts()[size_t(host)] = Trimmed(url);
}

std::string ServiceAddress(ServiceHost host, const char *path)
{
	// The lock is released again before the text is joined.
	const std::string base = GetServiceHost(host);
	return base.empty() ? std::string() : base + path;
}

std::string ServiceHostName(ServiceHost host)
{
	return QUrl(QString::fromStdString(GetServiceHost(host))).host().toStdString();
}

std::string AuthRedirectPrefix()
{
	return ServiceAddress(ServiceHost::AuthService, "/");
}
