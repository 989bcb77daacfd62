/*
 * Signs in to Restream through an embedded browser page, trades the code for tokens, fetches the
 * stream key and opens three floating browser docks. Login does this for a new account and hands
 * it out only when both the token and the key step succeed. A stored account gets its tokens back
 * in LoadInternal, and its key when LoadUI calls GetChannelInfo. The flag uiLoaded ties the docks
 * to the account: once it is set, LoadUI does nothing more and the destructor removes them.
 */
#include "services/restream-auth.hpp"

#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/account-docks.hpp"
#include "services/browser-dock.hpp"
#include "services/client-credentials.hpp"
#include "services/oauth-login.hpp"
#include "services/service-addresses.hpp"

#include <browser-panel.hpp>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

// Login and the registered factory both build from this definition, so their accounts carry the
// same service name.
const Auth::Def restreamDef = {"Restream", Auth::Type::StreamKeyAccount, false, false};
const char *const section = "Restream";

std::string ClientId()
{
	return GetClientCredential(ClientCredential::RestreamClientId);
}

std::string TokenUrl()
{
	return ServiceAddress(ServiceHost::AuthService, "/v1/restream/token");
}

// The embedded sign-in; an empty code when the user gave up.
bool RunSignIn(QWidget *parent, std::string &code)
{
	OAuthLogin login(parent, ServiceAddress(ServiceHost::AuthService, "/v1/restream/redirect"));
	if (browserPanelInterface)
		browserPanelInterface->PermitPopupUrl("about:blank", &login);
	if (login.exec() == QDialog::Rejected)
		return false;
	code = login.GetCode().toStdString();
	return true;
}

} // namespace

RestreamAuth::~RestreamAuth()
{
	if (!uiLoaded)
		return;
	if (VYNBasic *main = VYNBasic::Get()) {
		main->RemoveDockWidget("restreamChat");
		main->RemoveDockWidget("restreamInfo");
		main->RemoveDockWidget("restreamChannel");
	}
}

// The token comes first because the key request sends it as a bearer header. An ErrorInfo thrown
// anywhere in the body, also from the inner catch, ends in the handler at the bottom, which
// reports it and turns it into false.
bool RestreamAuth::GetChannelInfo()
try {
	const std::string clientId = ClientId();
	if (!GetToken(TokenUrl().c_str(), clientId, 1))
		return false;
	if (token.empty())
		return false;
	// A key already held ends the call with success and without another request.
	if (!streamKey.empty())
		return true;

	const std::vector<std::string> headers = {"Client-ID: " + clientId, "Authorization: Bearer " + token};
	std::string body;
	std::string error;
	const bool success = FetchAccountJson(service(), ServiceAddress(ServiceHost::RestreamApi, "/v2/user/streamKey"),
					      headers, body, error, nullptr);
	if (!success || body.empty())
		throw ErrorInfo{"Failed to get stream key from remote", error};

	nlohmann::json reply;
	try {
		reply = nlohmann::json::parse(body);
	} catch (const nlohmann::json::parse_error &e) {
		throw ErrorInfo{"Failed to parse json", e.what()};
	}

	auto text = [&reply](const char *name) {
		if (!reply.is_object())
			return std::string();
		auto it = reply.find(name);
		return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
	};
	if (const std::string failure = text("error"); !failure.empty())
		throw ErrorInfo{failure, text("error_description")};

	streamKey = text("streamKey");
	return true;
} catch (const ErrorInfo &info) {
	ReportChannelFailure(service(), info);
	return false;
}

void RestreamAuth::SaveInternal()
{
	if (VYNBasic *main = VYNBasic::Get(); main && main->Config())
		SaveAccountDockState(main, section);
	OAuthStreamKey::SaveInternal();
}

bool RestreamAuth::LoadInternal()
{
	// LoadUI reads this: a loaded account gets its stored dock layout, a fresh one has its docks
	// simply shown.
	firstLoad = false;
	return OAuthStreamKey::LoadInternal();
}

void RestreamAuth::LoadUI()
{
	if (uiLoaded)
		return;
	// Without channel information no dock is made, and uiLoaded stays false, so a later call can
	// try again.
	if (!GetChannelInfo())
		return;

	VYNBasic::InitBrowserPanelSafeBlock();
	VYNBasic *main = VYNBasic::Get();
	if (!browserPanelInterface || !main)
		return;

	const int frameWidth = main->frameSize().width();
	const QPoint at = main->pos();

	BrowserDock *chat =
	    MakeAccountDock("Auth.Chat", "restreamChat", ServiceAddress(ServiceHost::RestreamWeb, "/chat-application"),
			    {420, 600}, {200, 300});
	main->AddDockWidget(chat, Qt::RightDockWidgetArea);
	BrowserDock *info =
	    MakeAccountDock("Auth.StreamInfo", "restreamInfo",
			    ServiceAddress(ServiceHost::RestreamWeb, "/titles/embed"), {410, 600}, {200, 150});
	main->AddDockWidget(info, Qt::LeftDockWidgetArea);
	BrowserDock *channels =
	    MakeAccountDock("RestreamAuth.Channels", "restreamChannel",
			    ServiceAddress(ServiceHost::RestreamWeb, "/channel/embed"), {410, 600}, {410, 300});
	main->AddDockWidget(channels, Qt::LeftDockWidgetArea);

	chat->setFloating(true);
	info->setFloating(true);
	channels->setFloating(true);
	// Puts the chat 30 pixels inside the window's right edge: with the window at x 100 and 1280
	// wide and a chat 420 wide, x is 1280 + 100 - 420 - 30 = 930.
	chat->move(frameWidth + at.x() - chat->width() - 30, at.y() + 60);
	info->move(at.x() + 20, at.y() + 60);
	// The info dock starts at 20, so this leaves 10 pixels between the two: at 410 wide it ends at
	// 430 and the channels start at 440.
	channels->move(at.x() + info->width() + 30, at.y() + 60);

	if (!firstLoad) {
		RestoreAccountDockState(main, section);
	} else {
		chat->show();
		info->show();
		channels->show();
	}
	uiLoaded = true;
}

// Signs in again for this same account, over the main window, and passes true for the retry
// argument that Login leaves at false.
bool RestreamAuth::RetryLogin()
{
	std::string code;
	if (!RunSignIn(VYNBasic::Get(), code))
		return false;
	return GetToken(TokenUrl().c_str(), ClientId(), 1, code, true);
}

std::shared_ptr<Auth> RestreamAuth::Login(QWidget *parent, const std::string &)
{
	std::string code;
	if (!RunSignIn(parent, code))
		return nullptr;

	auto account = std::make_shared<RestreamAuth>(restreamDef);
	if (account->GetToken(TokenUrl().c_str(), ClientId(), 1, code) && account->GetChannelInfo())
		return account;
	return nullptr;
}

void RegisterRestreamAuth()
{
	OAuth::RegisterOAuth(
	    restreamDef, [] { return std::make_shared<RestreamAuth>(restreamDef); }, RestreamAuth::Login,
	    [] {
		    if (BrowserCookieStore *cookies = PanelCookieManager())
			    cookies->DeleteCookies(ServiceHostName(ServiceHost::RestreamWeb), std::string());
	    });
}
