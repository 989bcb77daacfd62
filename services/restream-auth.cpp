#include "services/restream-auth.hpp"

#include "main-window/basic-cookies.hpp"
#include "services/oauth.hpp"
#include "services/service-addresses.hpp"

#include <browser-panel.hpp>

#include <memory>

namespace {

const Auth::Def restreamDef = {"Restream", Auth::Type::StreamKeyAccount, false, false};

} // namespace

bool RestreamAuth::LoadInternal()
{
	firstLoad = false;
	return false;
}

void RegisterRestreamAuth()
{
	// Sign-in comes with the account's own dialog; until then the login offers no account.
	OAuth::RegisterOAuth(
	    restreamDef, [] { return std::make_shared<RestreamAuth>(restreamDef); }, nullptr,
	    [] {
		    if (BrowserCookieStore *cookies = PanelCookieManager())
			    cookies->DeleteCookies(ServiceHostName(ServiceHost::RestreamWeb), std::string());
	    });
}
