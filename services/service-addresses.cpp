#include "services/service-addresses.hpp"

#include "client-credentials.h"

#include <QUrl>

#include <array>
#include <mutex>

namespace {

std::mutex hostMutex;

std::array<std::string, size_t(ServiceHost::FrankerFaceZScripts) + 1> &Hosts()
{
	static std::array<std::string, size_t(ServiceHost::FrankerFaceZScripts) + 1> hosts = {
	    VYN_AUTH_URL,
	    "https://accounts.google.com",
	    "https://www.googleapis.com",
	    "https://www.googleapis.com",
	    "https://www.youtube.com",
	    "https://studio.youtube.com",
	    "https://api.twitch.tv",
	    "https://www.twitch.tv",
	    "https://dashboard.twitch.tv",
	    "https://twitch.tv",
	    "https://api.restream.io",
	    "https://restream.io",
	    "https://cdn.betterttv.net",
	    "https://cdn.frankerfacez.com",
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
