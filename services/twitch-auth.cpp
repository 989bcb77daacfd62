#include "services/twitch-auth.hpp"

#include "main-window/basic-cookies.hpp"
#include "services/oauth.hpp"
#include "services/service-addresses.hpp"

#include <browser-panel.hpp>

#include <memory>

namespace {

const Auth::Def twitchDef = {"Twitch", Auth::Type::StreamKeyAccount, false, false};

} // namespace

bool TwitchAuth::LoadInternal()
{
	firstLoad = false;
	return false;
}

void RegisterTwitchAuth()
{
	// Sign-in comes with the account's own dialog; until then the login offers no account.
	OAuth::RegisterOAuth(
	    twitchDef, [] { return std::make_shared<TwitchAuth>(twitchDef); }, nullptr,
	    [] {
		    if (BrowserCookieStore *cookies = PanelCookieManager())
			    cookies->DeleteCookies(ServiceHostName(ServiceHost::TwitchDomain), std::string());
	    });
}
