/*
 * Keeps a YouTube account's tokens and dock layout in the configuration, builds the addresses for
 * sign-in and chat, and runs the chat dock. LoadInternal comes before LoadUI when a stored account
 * is reopened, since it clears the flag that makes LoadUI show a new dock instead of restoring the
 * saved layout. The dock is held by a guarded pointer, and chat changes are queued to the UI
 * thread, where that pointer is checked.
 */
#include "services/youtube-auth.hpp"

#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/service-addresses.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "services/youtube-chat-dock.hpp"
#include "shell/locale-text.hpp"
#include "shell/web-addresses.hpp"

#include <util/config-file.h>

#include <QMetaObject>

namespace {

// Hides the chat page's panel pages and its viewer-engagement message.
const char chatStartupScript[] = "const vynCSS = document.createElement('style');vynCSS.innerHTML = "
				 "\"#panel-pages.yt-live-chat-renderer {display: none;}"
				 "yt-live-chat-viewer-engagement-message-renderer {display: none;}\""
				 ";document.querySelector('head').appendChild(vynCSS);";

} // namespace

// For example, "a&b=c" becomes "a%26b%3Dc". Apply it to single values, not to a whole address,
// whose own separators would be encoded too.
std::string YouTubeQueryValue(const std::string &value)
{
	return PercentEncode(value, "&=+#%\"<>\\^`{|}");
}

YoutubeAuth::YoutubeAuth(const Def &d) : OAuthStreamKey(d) {}

// Without a completed LoadUI there is no dock to take away. The name must match the object name
// given there.
YoutubeAuth::~YoutubeAuth()
{
	if (!uiLoaded)
		return;
	if (VYNBasic *main = VYNBasic::Get())
		main->RemoveDockWidget("ytChat");
	chat = nullptr;
}

YoutubeChatDock *YoutubeAuth::ChatDock() const
{
	return chat;
}

std::string YoutubeAuth::AuthorisationPage()
{
	return ServiceAddress(ServiceHost::GoogleAccounts, "/o/oauth2/v2/auth");
}

std::string YoutubeAuth::TokenEndpoint()
{
	return ServiceAddress(ServiceHost::GoogleApi, "/oauth2/v4/token");
}

std::string YoutubeAuth::Scope()
{
	return ServiceAddress(ServiceHost::GoogleApi, "/auth/youtube");
}

std::string YoutubeAuth::ChatPlaceholderPage()
{
	return WebSiteAddress("/placeholders/youtube-chat").toStdString();
}

std::string YoutubeAuth::LiveChatPage(const QString &videoId)
{
	return ServiceAddress(ServiceHost::YouTubeWeb, "/live_chat?is_popout=1&dark_theme=1&v=") +
	       YouTubeQueryValue(videoId.toStdString());
}

// The layout is binary, so it is stored as Base64 text under the service's own name, while the
// tokens go to the fixed "YouTube" section. Without a main window or profile neither is saved.
void YoutubeAuth::SaveInternal()
{
	VYNBasic *main = VYNBasic::Get();
	if (!main || !main->Config())
		return;
	const QByteArray state = main->saveState().toBase64();
	config_set_string(main->Config(), service().c_str(), "DockState", state.constData());

	std::lock_guard lock(memberMutex);
	SaveTokens(section.c_str());
}

void YoutubeAuth::ForgetTokens()
{
	std::lock_guard lock(memberMutex);
	DeleteTokens(section.c_str());
}

// The result tells whether a refresh token was found.
bool YoutubeAuth::LoadInternal()
{
	{
		// This scope must end before the lock below: std::mutex is not recursive, and locking it
		// twice on one thread is undefined.
		std::lock_guard lock(memberMutex);
		LoadTokens(section.c_str());
	}
	firstLoad = false;
	std::lock_guard lock(memberMutex);
	return !refreshToken.empty();
}

// An early return leaves uiLoaded false, so a later call can still build the dock.
void YoutubeAuth::LoadUI()
{
	VYNBasic *main = VYNBasic::Get();
	if (uiLoaded || !browserPanelInterface || !main)
		return;

	VYNBasic::InitBrowserPanelSafeBlock();
	const int frameWidth = main->frameSize().width();
	const QPoint mainPos = main->pos();

	auto *dock = new YoutubeChatDock(LocaleText("Auth.Chat"));
	dock->setObjectName("ytChat");
	dock->resize(300, 600);
	dock->setMinimumSize(200, 300);
	dock->setAllowedAreas(Qt::AllDockWidgetAreas);

	BrowserWidget *browser = browserPanelInterface->CreateWidget(dock, ChatPlaceholderPage(), PanelCookieManager());
	if (browser) {
		browser->SetStartupScript(chatStartupScript);
		dock->SetWidget(browser);
	}
	chat = dock;

	main->AddDockWidget(dock, Qt::RightDockWidgetArea);
	dock->setFloating(true);
	// Places the dock 50 pixels inside the window's top right corner: at x 100, with a frame 1280
	// wide and a dock 300 wide, it lands at x 1030.
	dock->move(frameWidth + mainPos.x() - dock->width() - 50, mainPos.y() + 50);
	if (firstLoad)
		dock->setVisible(true);

	main->NewYouTubeAppDock();

	// restoreState matches docks by object name and places those that exist, so it has to follow
	// the creation of the docks.
	if (!firstLoad) {
		const char *state = config_get_string(main->Config(), service().c_str(), "DockState");
		if (state && *state && (main->isVisible() || !main->isMaximized()))
			main->restoreState(QByteArray::fromBase64(QByteArray(state)));
	}
	uiLoaded = true;
}

// The address is built on the calling thread and copied into the lambda, so nothing of the
// caller's is referenced later.
void YoutubeAuth::SetChatId(const QString &videoId, const std::string &chatId)
{
	const std::string url = LiveChatPage(videoId);
	// The account lives on the UI thread; a call queued on it is dropped once it is gone.
	QMetaObject::invokeMethod(
	    this,
	    [this, url, chatId] {
		    if (!chat || !chat->Widget())
			    return;
		    chat->Widget()->SetUrl(url);
		    chat->apiChatId = chatId;
		    // Queued again, so it runs after this lambda has set the page and the chat id.
		    QMetaObject::invokeMethod(chat, "EnableChatInput", Qt::QueuedConnection);
	    },
	    Qt::QueuedConnection);
}

void YoutubeAuth::ResetChat()
{
	const std::string url = ChatPlaceholderPage();
	QMetaObject::invokeMethod(
	    this,
	    [this, url] {
		    if (chat && chat->Widget())
			    chat->Widget()->SetUrl(url);
	    },
	    Qt::QueuedConnection);
}
