/*
 * Signs in to Twitch through an embedded browser page, fetches the login name and stream key, and
 * builds the site's docks in two stages. LoadUI needs the channel information first, then adds the
 * chat and starts looking for the site's login cookie. While the cookie is missing, a timer
 * repeats the look; once it is there, the other three docks are made. The name and the feed
 * identifier are kept in the profile, because the dock addresses are built from them. Dock work
 * belongs on the UI thread, so cookie answers from other threads are queued to it.
 */
#include "services/twitch-auth.hpp"

#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/account-docks.hpp"
#include "services/browser-dock.hpp"
#include "services/client-credentials.hpp"
#include "services/oauth-login.hpp"
#include "services/service-addresses.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-app.hpp"

#include <browser-panel.hpp>
#include <util/base.h>
#include <util/config-file.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

const Auth::Def twitchDef = {"Twitch", Auth::Type::StreamKeyAccount, false, false};
// The profile section that holds the name, the feed identifier, the add-on choice and the dock
// layout.
const char *const section = "Twitch";

std::string ClientId()
{
	return GetClientCredential(ClientCredential::TwitchClientId);
}

std::string TokenUrl()
{
	return ServiceAddress(ServiceHost::AuthService, "/v1/twitch/token");
}

bool RunSignIn(QWidget *parent, std::string &code)
{
	OAuthLogin login(parent, ServiceAddress(ServiceHost::AuthService, "/v1/twitch/redirect"));
	if (login.exec() == QDialog::Rejected)
		return false;
	code = login.GetCode().toStdString();
	return true;
}

bool ThemeIsDark()
{
	return App() && App()->IsThemeDark();
}

// Needs a main window that is not null; both callers have checked it before.
int AddonChoice(VYNBasic *main)
{
	return int(config_get_int(main->Config(), section, "AddonChoice"));
}

// Missing members of a Twitch reply read as empty text.
std::string FirstText(const nlohmann::json &reply, const char *member)
{
	if (!reply.is_object())
		return std::string();
	auto data = reply.find("data");
	// The emptiness test must come before the index 0. For a reply {"data":[{"login":"ann"}]} the
	// member "login" gives "ann", while an empty "data" list gives empty text.
	if (data == reply.end() || !data->is_array() || data->empty() || !(*data)[0].is_object())
		return std::string();
	auto it = (*data)[0].find(member);
	return it != (*data)[0].end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The login name as one path segment and the feed's identifier as one query value: both come
// from the service or the profile and must not change which page is opened.
std::string UrlPart(const std::string &text)
{
	// A slash is encoded too: "a/b" becomes "a%2Fb" and stays one segment.
	return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

} // namespace

// Joins independent pieces of script, each ending in a semicolon, so that any combination of them
// still runs.
std::string TwitchStartupScript(bool darkTheme, bool referrer, const std::string &name, int addonChoice)
{
	std::string script =
	    darkTheme ? "localStorage.setItem('twilight.theme', 1);" : "localStorage.setItem('twilight.theme', 0);";
	if (referrer) {
		// The name comes from the editable profile; it must stay inside its quotes.
		script += "Object.defineProperty(document, 'referrer', {get : function() { return '";
		script += QuoteForScriptString(ServiceAddress(ServiceHost::TwitchWeb, "/") + name + "/dashboard/live");
		script += "'; }});";
	}
	// The bits are tested separately: 1 adds only this add-on, 2 only the next one, 3 both and 0
	// neither.
	if (addonChoice & 1) {
		script += "localStorage.setItem('bttv_clickTwitchEmotes', true);"
			  "localStorage.setItem('bttv_darkenedMode', true);"
			  "localStorage.setItem('bttv_bttvGIFEmotes', true);"
			  "var bttv = document.createElement('script');bttv.setAttribute('src','";
		script += ServiceAddress(ServiceHost::BetterTTVScripts, "/betterttv.js");
		script += "');document.head.appendChild(bttv);";
	}
	if (addonChoice & 2) {
		script += "var ffz = document.createElement('script');ffz.setAttribute('src','";
		script += ServiceAddress(ServiceHost::FrankerFaceZScripts, "/script/script.min.js");
		script += "');document.head.appendChild(ffz);";
	}
	return script;
}

TwitchAuth::TwitchAuth(const Def &d) : OAuthStreamKey(d)
{
	// Without the browser panel the timer stays unconnected; LoadUI returns early in that case, so
	// it does not start the cookie search.
	if (!browserPanelInterface)
		return;
	browserPanelInterface->PermitPopupUrl(
	    ServiceAddress(ServiceHost::TwitchDomain, "/popout/frankerfacez/chat?ffz-settings"), this);
	browserPanelInterface->PermitPopupUrl("about:blank#blocked", this);
	// Single shot, because TryLoadSecondaryUIPanes starts it again after an answer without the
	// cookie. The next look thus comes half a second after the last answer, however long that
	// answer took.
	uiLoadTimer.setSingleShot(true);
	uiLoadTimer.setInterval(500);
	connect(&uiLoadTimer, &QTimer::timeout, this, &TwitchAuth::TryLoadSecondaryUIPanes);
}

TwitchAuth::~TwitchAuth()
{
	// The docks are removed by object name, so these names must match the ones given when the
	// docks are made.
	if (!uiLoaded)
		return;
	if (VYNBasic *main = VYNBasic::Get()) {
		for (const char *dock : {"twitchChat", "twitchInfo", "twitchStats", "twitchFeed"})
			main->RemoveDockWidget(dock);
	}
}

// Fails in two ways that callers must tell apart: false after a 403, when the user has already
// seen a message box, and a thrown ErrorInfo for other failures. GetChannelInfo catches the latter
// and reports it. The path is appended to "/helix/" as it is, so it has no leading slash and
// carries its own query.
bool TwitchAuth::MakeApiRequest(const char *path, nlohmann::json &out)
{
	const std::string clientId = ClientId();
	const std::string url = ServiceAddress(ServiceHost::TwitchApi, "/helix/") + path;
	const std::vector<std::string> headers = {"Client-ID: " + clientId, "Authorization: Bearer " + token};

	std::string body;
	std::string error;
	int64_t responseCode = 0;
	const bool success = FetchAccountJson(service(), url, headers, body, error, &responseCode);

	// Tested before the general failure check, so that a refusal gets its own message instead of
	// the general report.
	if (responseCode == 403) {
		WarningBox(VYNBasic::Get(), LocaleText("TwitchAuth.TwoFactorFail.Title"),
			   LocaleText("TwitchAuth.TwoFactorFail.Text"), true);
		blog(LOG_WARNING, "%s: %s", "MakeApiRequest",
		     "Got 403 from Twitch, user probably does not have two-factor authentication enabled on their "
		     "account");
		return false;
	}
	if (!success || body.empty())
		throw ErrorInfo{"Failed to get text from remote", error};

	try {
		out = nlohmann::json::parse(body);
	} catch (const nlohmann::json::parse_error &e) {
		throw ErrorInfo{"Failed to parse json", e.what()};
	}

	auto text = [&out](const char *member) {
		if (!out.is_object())
			return std::string();
		auto it = out.find(member);
		return it != out.end() && it->is_string() ? it->get<std::string>() : std::string();
	};
	// A reply can arrive and parse well and still describe an error; its "error" becomes the title
	// and its "message" the detail.
	if (const std::string failure = text("error"); !failure.empty())
		throw ErrorInfo{failure, text("message")};
	return true;
}

// Works in a fixed order: token, user, key. The token goes into the headers of both requests, and
// the user's id is part of the second one.
bool TwitchAuth::GetChannelInfo()
try {
	if (!GetToken(TokenUrl().c_str(), ClientId(), 1))
		return false;
	if (token.empty())
		return false;
	// With a key already held no request is made, and the name stays as it was loaded or fetched
	// before.
	if (!streamKey.empty())
		return true;

	nlohmann::json user;
	if (!MakeApiRequest("users", user))
		return false;
	name = FirstText(user, "login");

	nlohmann::json key;
	// A user reply with the id "42" gives "streams/key?broadcaster_id=42".
	const std::string keyPath = "streams/key?broadcaster_id=" + FirstText(user, "id");
	if (!MakeApiRequest(keyPath.c_str(), key))
		return false;
	streamKey = FirstText(key, "stream_key");
	return true;
} catch (const ErrorInfo &info) {
	ReportChannelFailure(service(), info);
	return false;
}

void TwitchAuth::SaveInternal()
{
	if (VYNBasic *main = VYNBasic::Get(); main && main->Config()) {
		config_set_string(main->Config(), section, "Name", name.c_str());
		config_set_string(main->Config(), section, "UUID", uuid.c_str());
		// Before LoadUI has finished there is no complete layout to record, so the stored one is
		// left as it is.
		if (uiLoaded)
			SaveAccountDockState(main, section);
	}
	OAuthStreamKey::SaveInternal();
}

bool TwitchAuth::LoadInternal()
{
	// The docks depend on the browser panel, so without it the account counts as not loaded.
	if (!browserPanelInterface)
		return false;
	if (VYNBasic *main = VYNBasic::Get(); main && main->Config()) {
		const char *storedName = config_get_string(main->Config(), section, "Name");
		const char *storedUuid = config_get_string(main->Config(), section, "UUID");
		name = storedName ? storedName : "";
		uuid = storedUuid ? storedUuid : "";
	}
	// From here on LoadUI and LoadSecondaryUIPanes restore the stored layout instead of applying
	// the first-time one.
	firstLoad = false;
	return OAuthStreamKey::LoadInternal();
}

void TwitchAuth::LoadUI()
{
	if (!browserPanelInterface || uiLoaded)
		return;
	if (!GetChannelInfo())
		return;

	VYNBasic::InitBrowserPanelSafeBlock();
	VYNBasic *main = VYNBasic::Get();
	if (!main)
		return;

	// Made once and then written by SaveInternal, so the feed page gets the same identifier in
	// later sessions. Without braces and hyphens, 32 hexadecimal digits remain.
	if (uuid.empty()) {
		QString id = QUuid::createUuid().toString();
		id.replace(QRegularExpression("[{}-]"), "");
		uuid = id.toStdString();
	}

	const std::string moderation = ServiceAddress(ServiceHost::TwitchWeb, "/") + UrlPart(name) +
				       "/dashboard/settings/moderation?no-reload=true";
	const std::string chatUrl = ServiceAddress(ServiceHost::TwitchWeb, "/popout/") + UrlPart(name) + "/chat";
	const int frameWidth = main->frameSize().width();
	const QPoint at = main->pos();

	BrowserDock *chat = MakeAccountDock("Auth.Chat", "twitchChat", chatUrl, {300, 600}, {200, 300});
	// The moderation settings open from within the chat page, so they are registered as a popup
	// that belongs to the chat dock.
	browserPanelInterface->OpenAsPopupUrl(moderation, chat);
	if (BrowserWidget *page = chat->Widget())
		page->SetStartupScript(TwitchStartupScript(ThemeIsDark(), false, name, AddonChoice(main)));

	main->AddDockWidget(chat, Qt::RightDockWidgetArea);
	chat->setFloating(true);
	// Leaves 50 pixels to the window's right edge: with the window at x 100 and 1280 wide and a
	// chat 300 wide, x is 1280 + 100 - 300 - 50 = 1030.
	chat->move(frameWidth + at.x() - chat->width() - 50, at.y() + 50);

	if (!firstLoad)
		RestoreAccountDockState(main, section);
	else
		chat->show();

	// Returns without waiting for the site's login; the other docks may follow much later or not
	// at all.
	TryLoadSecondaryUIPanes();
	uiLoaded = true;
}

// One round of the cookie search, called by LoadUI and then by the timer. Without a cookie store
// the search ends here, since only an answer can start the timer again.
void TwitchAuth::TryLoadSecondaryUIPanes()
{
	BrowserCookieStore *cookies = PanelCookieManager();
	if (!cookies)
		return;
	QPointer<TwitchAuth> self(this);
	// The answer may come on another thread and after the account is gone: the guard is only
	// looked at on the UI thread.
	cookies->CheckForCookie(ServiceAddress(ServiceHost::TwitchWeb, ""), "auth-token", [self](bool found) {
		auto answer = [self, found] {
			if (!self)
				return;
			// Called by name, so LoadSecondaryUIPanes must stay a slot. The direct connection runs
			// it at once, while the guard checked above still holds.
			if (found)
				QMetaObject::invokeMethod(self.data(), "LoadSecondaryUIPanes", Qt::DirectConnection);
			else
				QMetaObject::invokeMethod(&self->uiLoadTimer, "start", Qt::DirectConnection);
		};
		QCoreApplication *app = QCoreApplication::instance();
		if (!app)
			return;
		// On the UI thread the answer is handled at once; from another thread it is queued to the
		// application object, which lives on the UI thread.
		if (QThread::currentThread() == app->thread())
			answer();
		else
			QMetaObject::invokeMethod(app, answer, Qt::QueuedConnection);
	});
}

void TwitchAuth::LoadSecondaryUIPanes()
{
	VYNBasic *main = VYNBasic::Get();
	if (!main || !browserPanelInterface)
		return;

	const QSize frame = main->frameSize();
	const QPoint at = main->pos();
	// One script serves all three docks. Unlike the chat's, it sets the referrer, which is why it
	// needs the name.
	const std::string script = TwitchStartupScript(ThemeIsDark(), true, name, AddonChoice(main));

	auto make = [&](const char *titleKey, const char *objectName, const std::string &url, QSize size,
			QSize minimum) {
		BrowserDock *dock = MakeAccountDock(titleKey, objectName, url, size, minimum);
		if (BrowserWidget *page = dock->Widget())
			page->SetStartupScript(script);
		main->AddDockWidget(dock, Qt::RightDockWidgetArea);
		return dock;
	};
	BrowserDock *info = make("Auth.StreamInfo", "twitchInfo",
				 ServiceAddress(ServiceHost::TwitchDashboard, "/popout/u/") + UrlPart(name) +
				     "/stream-manager/edit-stream-info",
				 {300, 650}, {200, 300});
	BrowserDock *stats =
	    make("TwitchAuth.Stats", "twitchStats",
		 ServiceAddress(ServiceHost::TwitchWeb, "/popout/") + UrlPart(name) + "/dashboard/live/stats",
		 {200, 250}, {200, 150});
	BrowserDock *feed = make("TwitchAuth.Feed", "twitchFeed",
				 ServiceAddress(ServiceHost::TwitchDashboard, "/popout/u/") + UrlPart(name) +
				     "/stream-manager/activity-feed?uuid=" + UrlPart(uuid),
				 {300, 650}, {200, 300});

	info->setFloating(true);
	stats->setFloating(true);
	feed->setFloating(true);
	info->move(at.x() + 50, at.y() + 50);
	const QSize statsFrame = stats->frameSize();
	// Centres the stats dock on the window: with the window at x 100 and 1280 wide and a dock
	// frame 200 wide, x is 100 + 640 - 100 = 640.
	stats->move(at.x() + frame.width() / 2 - statsFrame.width() / 2,
		    at.y() + frame.height() / 2 - statsFrame.height() / 2);
	feed->move(at.x() + 100, at.y() + 100);

	if (!firstLoad) {
		const uint32_t lastVersion =
		    uint32_t(config_get_uint(VYNBasic::GlobalConfig(), "General", "LastVersion"));
		// The feed dock came with 23.0.3; older layouts never had it.
		if (lastVersion <= 0x17000002)
			feed->setVisible(false);
		RestoreAccountDockState(main, section);
	} else {
		// On a first load only the stream information opens; the other two docks exist but stay
		// hidden.
		info->setVisible(true);
		stats->setVisible(false);
		feed->setVisible(false);
	}
}

// Repeats the sign-in for this existing account and passes true for the retry argument; Login,
// which makes a new account, leaves it false.
bool TwitchAuth::RetryLogin()
{
	std::string code;
	if (!RunSignIn(VYNBasic::Get(), code))
		return false;
	return GetToken(TokenUrl().c_str(), ClientId(), 1, code, true);
}

std::shared_ptr<Auth> TwitchAuth::Login(QWidget *parent, const std::string &)
{
	std::string code;
	if (!RunSignIn(parent, code))
		return nullptr;

	// The account is handed out only after its token and channel information have been fetched;
	// otherwise the caller gets null.
	auto account = std::make_shared<TwitchAuth>(twitchDef);
	if (account->GetToken(TokenUrl().c_str(), ClientId(), 1, code) && account->GetChannelInfo())
		return account;
	return nullptr;
}

void RegisterTwitchAuth()
{
	OAuth::RegisterOAuth(
	    twitchDef, [] { return std::make_shared<TwitchAuth>(twitchDef); }, TwitchAuth::Login,
	    [] {
		    if (BrowserCookieStore *cookies = PanelCookieManager())
			    cookies->DeleteCookies(ServiceHostName(ServiceHost::TwitchDomain), std::string());
	    });
}
