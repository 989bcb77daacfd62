/*
 * Shows YouTube's live control page in a dock and keeps it informed of the stream. Update is the
 * centre: it works out the page address, has CreateBrowser build the browser if there is none,
 * sets a startup script that initialises the page's ytlsapi object, and reloads. Later events go
 * through DispatchYtEvent, which runs a script in the open page and renews the startup script to
 * match. Signed-in accounts are identified by channel and video id, others by stream key. Closing
 * the dock destroys the page, and showing it builds a new one.
 */
#include "services/youtube-app-dock.hpp"

#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/script-literal.hpp"
#include "services/service-addresses.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-app.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn-module.h>
#include <vyn.h>

#include <QCloseEvent>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace {

// The account's API client, with the log line of what is missing.
YoutubeApiWrappers *CurrentYouTubeApi()
{
	VYNBasic *main = VYNBasic::Get();
	Auth *account = main ? main->Account().get() : nullptr;
	if (!account) {
		blog(LOG_ERROR, "YT: GetYTApi() Failed to get Auth");
		return nullptr;
	}
	auto *api = dynamic_cast<YoutubeApiWrappers *>(account);
	if (!api)
		blog(LOG_ERROR, "YT: GetYTApi() Failed to get YoutubeApiWrappers");
	return api;
}

std::string ServiceSetting(const char *name)
{
	VYNBasic *main = VYNBasic::Get();
	vyn_service_t *service = main ? main->GetService() : nullptr;
	if (!service)
		return std::string();
	VYNData settings = Adopt(vyn_service_get_settings(service));
	const char *value = vyn_data_get_string(settings, name);
	return value ? value : std::string();
}

// A text put between single quotes of a script.
QString Literal(const std::string &text)
{
	return QString::fromStdString(EscapeScriptString(text));
}

std::string StudioHostName()
{
	return ServiceHostName(ServiceHost::YouTubeStudio);
}

bool BrowserModuleSupportsUserDocks()
{
	// The version function is looked up at run time, so a missing module, library or symbol gives
	// false instead of a load failure.
	vyn_module_t *module = vyn_get_module("vyn-browser");
	void *lib = module ? vyn_get_module_lib(module) : nullptr;
	auto version =
	    lib ? reinterpret_cast<BrowserPanelVersionFunc>(os_dlsym(lib, "vyn_browser_qcef_version_export")) : nullptr;
	return version && version() > 0;
}

} // namespace

YouTubeAppDock::YouTubeAppDock(const QString &title) : BrowserDock(title)
{
	if (browserPanelInterface)
		browserPanelInterface->InitBrowser();
	VYNBasic::InitBrowserPanelSafeBlock();

	setObjectName("youtubeLiveControlPanel");
	setProperty("uuid", QUuid::createUuid().toString().remove(QRegularExpression("[{}-]")));
	resize(580, 500);
	setMinimumSize(400, 300);
	setAllowedAreas(Qt::AllDockWidgetAreas);

	if (IsYouTubeServiceSelected()) {
		CreateBrowser(InitYTUserUrl());
	} else {
		// No page is built for another service; showEvent or SettingsUpdated does that later.
		setVisible(false);
		toggleViewAction()->setVisible(false);
	}
}

YouTubeAppDock::~YouTubeAppDock()
{
	// The store is flushed before its release so that recent cookies, such as those of a sign-in,
	// are kept.
	if (cookieStore)
		cookieStore->FlushStore();
	cookieStore.reset();
}

bool YouTubeAppDock::IsYouTubeServiceSelected()
{
	VYNBasic *main = VYNBasic::Get();
	if (!browserPanelCurrent || !main)
		return false;
	VYNData settings = Adopt(vyn_service_get_settings(main->GetService()));
	const char *service = vyn_data_get_string(settings, "service");
	return service && IsYouTubeService(service);
}

std::string YouTubeAppDock::PageUrl(const QString &channel)
{
	// An empty channel falls back to UC, giving /live/channel/UC/console?kc=VYN, so the dock still
	// has an address to load.
	const QByteArray id = QUrl::toPercentEncoding(channel.isEmpty() ? QStringLiteral("UC") : channel);
	return ServiceAddress(ServiceHost::YouTubeStudio, "/live/channel/") + id.toStdString() + "/console?kc=VYN";
}

void YouTubeAppDock::AccountConnected()
{
	// UpdateChannelId returns early when an id is held, so the former account's id has to go
	// first.
	channelId.clear();
	UpdateChannelId();
}

void YouTubeAppDock::AccountDisconnected()
{
	SettingsUpdated(true);
}

void YouTubeAppDock::SettingsUpdated(bool cleanup)
{
	const bool selected = IsYouTubeServiceSelected();
	// A selected dock that the user closed stays closed.
	if (!selected || !toggleViewAction()->isVisible()) {
		// The menu entry's visibility records whether YouTube was selected before. If it was and
		// still is, this block is skipped; otherwise the entry and the dock both follow the
		// current selection.
		toggleViewAction()->setVisible(selected);
		setVisible(selected);
	}
	// After a disconnect the cookies go even though YouTube is still selected, and they go before
	// Update loads the page again.
	if ((!selected || cleanup) && cookieStore)
		cookieStore->DeleteCookies(std::string(), std::string());
	if (selected)
		Update();
}

void YouTubeAppDock::UpdateChannelId()
{
	if (!channelId.isEmpty())
		return;
	YoutubeApiWrappers *api = CurrentYouTubeApi();
	if (!api)
		return;
	ChannelDescription channel;
	// A failed request leaves the id empty, so the next call asks again.
	if (api->GetChannelDescription(channel))
		channelId = channel.id;
	else
		blog(LOG_ERROR, "YT: AccountConnected() Failed to get channel id");
}

std::string YouTubeAppDock::InitYTUserUrl()
{
	QString channel;
	if (!IsYouTubeAccountConnected()) {
		blog(LOG_ERROR, "YT: InitYTUserUrl() User is not signed");
	} else if (YoutubeApiWrappers *api = CurrentYouTubeApi()) {
		ChannelDescription description;
		if (api->GetChannelDescription(description))
			channel = description.id;
		else
			blog(LOG_ERROR, "YT: InitYTUserUrl() Failed to get channel id");
	}
	const std::string url = PageUrl(channel);
	blog(LOG_DEBUG, "YT: InitYTUserUrl() User url: %s", url.c_str());
	return url;
}

void YouTubeAppDock::CreateBrowser(const std::string &url)
{
	cookieStore.reset();
	if (!browserPanelInterface)
		return;

	// The path ends in the profile's CookieId, so profiles with different ids keep separate
	// cookies: the id abc gives vyn_profile_cookies_youtube/abc.
	std::string path = "vyn_profile_cookies_youtube/";
	VYNBasic *main = VYNBasic::Get();
	if (config_t *profile = main ? main->Config() : nullptr) {
		const char *cookieId = config_get_string(profile, "Panels", "CookieId");
		path += cookieId ? cookieId : "";
	}
	cookieStore.reset(browserPanelInterface->CreateCookieStore(path, true));

	delete browserWidget.data();
	BrowserWidget *widget = browserPanelInterface->CreateWidget(this, url, cookieStore.get());
	// Leaving without calling Update matters here: Update calls CreateBrowser when there is no
	// widget, and the two would call each other without end.
	if (!widget)
		return;
	if (BrowserModuleSupportsUserDocks())
		widget->SetUserDockFlag(true);
	browserWidget = widget;
	SetWidget(widget);
	Update();
}

void YouTubeAppDock::Update()
{
	const std::string url = InitYTUserUrl();
	if (!browserWidget) {
		// The new page ends with an update of its own.
		CreateBrowser(url);
		return;
	}
	browserWidget->SetUrl(url);

	VYNBasic *main = VYNBasic::Get();
	const bool streaming = main && main->StreamingActive();
	// Without a running stream the page is initialised with no event, in stream key mode if no
	// YouTube account is connected.
	if (!streaming) {
		SetInitEvent(!IsYouTubeAccountConnected());
	} else if (IsYouTubeAccountConnected()) {
		// Clearing the id forces a new request, so the event names the current account's channel.
		channelId.clear();
		UpdateChannelId();
		SetInitEvent(false, "INGESTION_STARTED", ServiceSetting("broadcast_id"), channelId.toStdString());
	} else {
		SetInitEvent(true, "INGESTION_STARTED", ServiceSetting("key"));
	}
	if (browserWidget)
		browserWidget->ReloadPage();
}

void YouTubeAppDock::DispatchYtEvent(const std::string &type, const std::string &value, bool streamKeyMode)
{
	if (!browserWidget)
		return;
	UpdateChannelId();

	// The values go in through one arg call, which replaces the markers in a single pass; chained
	// calls would also replace a %2 that happens to occur in a value.
	const QString event = streamKeyMode
				  ? QStringLiteral("{type: '%1', streamKey: '%2'}").arg(Literal(type), Literal(value))
				  : QStringLiteral("{type: '%1', channelId: '%2', videoId: '%3'}")
					.arg(Literal(type), Literal(channelId.toStdString()), Literal(value));
	// The host test keeps the event, which may carry the stream key, from being dispatched on
	// another site's page that the dock has navigated to.
	const QString script = QStringLiteral("if (location.hostname == '%1') {\n"
					      "\tconst event = %2;\n"
					      "\tconsole.log(event);\n"
					      "\tif (window.ytlsapi && window.ytlsapi.dispatchEvent)\n"
					      "\t\twindow.ytlsapi.dispatchEvent(event);\n"
					      "}\n")
				   .arg(Literal(StudioHostName()), event);
	browserWidget->RunScript(script.toStdString());

	// The same event goes into the startup script, so a later reload tells the page about it
	// again.
	SetInitEvent(streamKeyMode, type.c_str(), value, channelId.toStdString());
}

void YouTubeAppDock::SetInitEvent(bool streamKeyMode, const char *type, const std::string &value,
				  const std::string &channel)
{
	if (!browserWidget)
		return;

	// With no type the script defines initEvent as undefined and leaves it out of the options, so
	// init gets the client mode alone. With a type, the options refer to the initEvent constant
	// that the script defines before them.
	QString initEvent = QStringLiteral("undefined");
	QString options = QStringLiteral("{initClientMode: client_mode}");
	if (type) {
		initEvent = streamKeyMode
				? QStringLiteral("{type: '%1', streamKey: '%2'}").arg(Literal(type), Literal(value))
				: QStringLiteral("{type: '%1', channelId: '%2', videoId: '%3'}")
				      .arg(Literal(type), Literal(channel), Literal(value));
		options = QStringLiteral("{initClientMode: client_mode, initEvent: initEvent}");
	}
	const QString script = QStringLiteral("const vyn_name = 'VYN';\n"
					      "const vyn_version = '%1';\n"
					      "const client_mode = '%2';\n"
					      "const initEvent = %3;\n"
					      "if (location.hostname == '%4') {\n"
					      "\tconsole.log('name:', vyn_name);\n"
					      "\tconsole.log('version:', vyn_version);\n"
					      "\tconsole.log('initEvent:', initEvent);\n"
					      "}\n"
					      "if (window.ytlsapi && window.ytlsapi.init) {\n"
					      "\tconst options = %5;\n"
					      "\twindow.ytlsapi.init(vyn_name, vyn_version, undefined, options);\n"
					      "}\n")
				   .arg(Literal(GetAppVersionString(true)),
					streamKeyMode ? QStringLiteral("STREAM_KEY") : QStringLiteral("ACCOUNT"),
					initEvent, Literal(StudioHostName()), options);
	browserWidget->SetStartupScript(script.toStdString());
}

void YouTubeAppDock::BroadcastCreated(const char *videoId)
{
	// The id is copied because the call below is queued and the caller's pointer may be gone by
	// then; null becomes an empty id. With this as context, Qt drops the call if the dock is
	// destroyed first.
	const std::string id = videoId ? videoId : "";
	// The broadcast dialog calls from its worker; the page lives on the UI thread.
	QMetaObject::invokeMethod(
	    this, [this, id] { DispatchYtEvent("BROADCAST_CREATED", id, false); }, Qt::QueuedConnection);
}

void YouTubeAppDock::BroadcastSelected(const char *videoId)
{
	const std::string id = videoId ? videoId : "";
	QMetaObject::invokeMethod(
	    this, [this, id] { DispatchYtEvent("BROADCAST_SELECTED", id, false); }, Qt::QueuedConnection);
}

// Unlike the broadcast events this is not queued, so it has to be called on the UI thread. The
// account decides whether the broadcast id or the stream key names the stream.
void YouTubeAppDock::Ingestion(const char *type)
{
	if (!IsYouTubeService(ServiceSetting("service")))
		return;
	if (IsYouTubeAccountConnected())
		DispatchYtEvent(type, ServiceSetting("broadcast_id"), false);
	else
		DispatchYtEvent(type, ServiceSetting("key"), true);
}

void YouTubeAppDock::IngestionStarted()
{
	Ingestion("INGESTION_STARTED");
}

void YouTubeAppDock::IngestionStopped()
{
	Ingestion("INGESTION_STOPPED");
}

void YouTubeAppDock::showEvent(QShowEvent *event)
{
	QDockWidget::showEvent(event);
	// The page is missing after closeEvent, or when YouTube was not selected at construction.
	if (!browserWidget)
		Update();
}

void YouTubeAppDock::closeEvent(QCloseEvent *event)
{
	BrowserDock::closeEvent(event);
	// The base class may refuse the close, and then the page has to stay.
	if (!event->isAccepted())
		return;
	// The page is gone until the dock is shown again.
	setWidget(nullptr);
	delete browserWidget.data();
}

void YouTubeAppDock::RemoveLegacyYouTubeDocks()
{
	if (browserPanelCurrent && App())
		RemoveLegacyYouTubeDocks(App()->GetGlobalConfig(), VYNBasic::Get());
}

void YouTubeAppDock::RemoveLegacyYouTubeDocks(config_t *global, QWidget *parent)
{
	if (!global || config_get_bool(global, "General", "YtDockCleanupDone"))
		return;
	// Done once, whatever the stored docks hold.
	config_set_bool(global, "General", "YtDockCleanupDone", true);

	const char *stored = config_get_string(global, "BasicWindow", "ExtraBrowserDocks");
	if (!stored)
		return;
	// The done flag is already set, so a list that cannot be parsed is left as it is and not tried
	// again.
	const nlohmann::json docks = nlohmann::json::parse(stored, nullptr, false);
	if (!docks.is_array())
		return;

	const std::string legacyPage = "://" + StudioHostName() + "/video/";
	nlohmann::json kept = nlohmann::json::array();
	std::string removed;
	for (const nlohmann::json &dock : docks) {
		// Entries without a text url give an empty string, match nothing and are kept.
		const std::string url = dock.is_object() && dock.contains("url") && dock["url"].is_string()
					    ? dock["url"].get<std::string>()
					    : std::string();
		if (url.find(legacyPage) != std::string::npos) {
			blog(LOG_DEBUG, "YT: found legacy url: %s", url.c_str());
			removed += url + ";\n";
			continue;
		}
		kept.push_back(dock);
	}
	if (removed.empty())
		return;

	WarningBox(parent, LocaleText("YouTube.DocksRemoval.Title"),
		   LocaleText("YouTube.DocksRemoval.Text").arg(QString::fromStdString(removed)));
	config_set_string(global, "BasicWindow", "ExtraBrowserDocks", kept.dump().c_str());
}
