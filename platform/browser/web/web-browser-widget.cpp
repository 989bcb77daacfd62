#include "web-browser-widget.hpp"
#include "popup-rules.hpp"

#include <util/base.h>

#include <QDesktopServices>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const char *const kStartupScriptName = "vyn-startup-script";

bool OpensInSystemBrowser(const QUrl &url)
{
	return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

} // namespace

WebBrowserWidget::WebBrowserWidget(QWidget *parent, const std::string &url, std::shared_ptr<QWebEngineProfile> profile_,
				   std::shared_ptr<PopupRules> popups_)
    : BrowserWidget(parent), profile(std::move(profile_)), popups(std::move(popups_))
{
	view = new QWebEngineView(this);
	page = new QWebEnginePage(profile.get(), view);
	// Whether a page's window opens is decided below, by the widget's kind and the pop-up rules.
	page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
	view->setPage(page);
	auto *layout = new QVBoxLayout(this);
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(view);
	setFocusProxy(view);

	connect(page, &QWebEnginePage::titleChanged, this, &BrowserWidget::titleChanged);
	connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl &to) { emit urlChanged(to.toString()); });
	connect(page, &QWebEnginePage::loadFinished, this, &WebBrowserWidget::pageLoaded);
	connect(page, &QWebEnginePage::newWindowRequested, this, &WebBrowserWidget::NewWindowRequested);

	// The first page loads once the caller has had its say, so that a start-up script set right
	// after creation runs in it too.
	const QUrl first = QUrl::fromUserInput(QString::fromStdString(url));
	QTimer::singleShot(0, this, [this, first] {
		if (!urlSet && page)
			page->load(first);
	});
}

WebBrowserWidget::~WebBrowserWidget()
{
	// Pages, pop-ups included, go before the profile they use.
	for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
		delete child;
}

void WebBrowserWidget::SetUrl(const std::string &url)
{
	urlSet = true;
	if (page)
		page->load(QUrl::fromUserInput(QString::fromStdString(url)));
}

void WebBrowserWidget::SetStartupScript(const std::string &script)
{
	if (!page)
		return;
	QWebEngineScriptCollection &scripts = page->scripts();
	for (const QWebEngineScript &old : scripts.find(QString::fromLatin1(kStartupScriptName)))
		scripts.remove(old);
	if (script.empty())
		return;
	QWebEngineScript startup;
	startup.setName(QString::fromLatin1(kStartupScriptName));
	startup.setSourceCode(QString::fromStdString(script));
	startup.setInjectionPoint(QWebEngineScript::DocumentCreation);
	startup.setWorldId(QWebEngineScript::MainWorld);
	startup.setRunsOnSubFrames(false);
	scripts.insert(startup);
}

void WebBrowserWidget::SetUserDockFlag(bool flag)
{
	userDock = flag;
}

void WebBrowserWidget::CloseBrowser()
{
	if (!view)
		return;
	delete view;
	view = nullptr;
	page = nullptr;
}

void WebBrowserWidget::ReloadPage()
{
	if (page)
		page->triggerAction(QWebEnginePage::Reload);
}

void WebBrowserWidget::RunScript(const std::string &script)
{
	if (page)
		page->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
}

void WebBrowserWidget::NewWindowRequested(QWebEngineNewWindowRequest &request)
{
	const QUrl url = request.requestedUrl();
	if (popups && popups->Allows(url.toString(), this)) {
		OpenPopup(request);
		return;
	}
	// A web-application dock keeps to its dock: what it would open in a window goes to the
	// system browser instead.
	if (userDock) {
		if (OpensInSystemBrowser(url))
			QDesktopServices::openUrl(url);
		else
			blog(LOG_INFO, "[browser] A page asked to open a window for a %s address; refused",
			     url.scheme().toUtf8().constData());
		return;
	}
	OpenPopup(request);
}

void WebBrowserWidget::OpenPopup(QWebEngineNewWindowRequest &request)
{
	// A window of this widget, so that it goes with it.
	auto *popup = new QWebEngineView(this);
	popup->setWindowFlag(Qt::Window);
	popup->setAttribute(Qt::WA_DeleteOnClose);
	auto *popupPage = new QWebEnginePage(profile.get(), popup);
	popup->setPage(popupPage);
	connect(popupPage, &QWebEnginePage::titleChanged, popup, &QWidget::setWindowTitle);
	connect(popupPage, &QWebEnginePage::windowCloseRequested, popup, &QWidget::close);
	const QRect geometry = request.requestedGeometry();
	popup->resize(geometry.width() > 0 ? geometry.size() : QSize(600, 600));
	request.openIn(popupPage);
	popup->show();
}
