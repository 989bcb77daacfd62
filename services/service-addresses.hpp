#pragma once

#include <string>

// The hosts that the accounts and their docks talk to, as "scheme://host[:port]" without a
// trailing "/". Each starts from the build's settings and can be changed at run time; tests point
// them at a local server.
enum class ServiceHost {
	AuthService, // the maker's authorisation service (Restream and Twitch sign-in and tokens)
	GoogleAccounts,
	GoogleApi,   // Google's token endpoint of the sign-in and the address of the YouTube scope
	GoogleOAuth, // Google's token host, where an access token is refreshed
	YouTubeApi,
	YouTubeWeb,
	YouTubeStudio,
	TwitchApi,
	TwitchWeb,
	TwitchDashboard,
	TwitchDomain,
	RestreamApi,
	RestreamWeb,
	// The content-delivery ingest whose custom servers get the live-producer page as key link,
	// and the web host of that service, which serves the page. Empty unless the build names them.
	ProducerIngest,
	ProducerWeb,
	BetterTTVScripts,
	FrankerFaceZScripts,
	// The pages that the stream page's note links to for YouTube services.
	GoogleWeb,
	GoogleAccountSecurity,
};

std::string GetServiceHost(ServiceHost host);
void SetServiceHost(ServiceHost host, const std::string &url);
// The host's address followed by path ("/v1/twitch/token"); empty while the host is not set.
std::string ServiceAddress(ServiceHost host, const char *path);
// The bare host name ("twitch.tv"), as cookie stores take it.
std::string ServiceHostName(ServiceHost host);
// The root that the embedded sign-in's redirects must start with: the authorisation service and a
// closing "/"; empty while the service is not set, so that nothing is accepted.
std::string AuthRedirectPrefix();
