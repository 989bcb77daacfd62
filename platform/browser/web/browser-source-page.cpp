#include "browser-source-page.hpp"
#include "page-file-guard.hpp"

#include <util/base.h>
#include <vyn-engine.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWebChannel>

#include <algorithm>

namespace {

const char *const kCssScriptName = "vyn-source-css";

// Left of and above every screen, even for the largest page (window coordinates are 16 bits).
constexpr int kOffScreen = -16384;

// A page that nothing draws for this long is shut down, when its source asks for that.
constexpr int kHiddenAfterMs = 1000;

int FrameInterval()
{
	vyn_video_info ovi{};
	if (!vyn_get_video_info(&ovi) || !ovi.fps_num || !ovi.fps_den)
		return 33;
	return std::max(1, int(1000.0 * ovi.fps_den / ovi.fps_num));
}

// The custom style goes into every document once it is parsed. The text goes in as a JSON
// string, so nothing in it can end the script early.
QString CssScript(const QString &css)
{
	const QByteArray quoted = QJsonDocument(QJsonArray{css}).toJson(QJsonDocument::Compact);
	return QStringLiteral("(function(){var s=document.createElement('style');s.textContent=%1[0];"
			      "(document.head||document.documentElement).appendChild(s);})();")
	    .arg(QString::fromUtf8(quoted));
}

const char *FeatureName(QWebEnginePage::Feature feature)
{
	switch (feature) {
	case QWebEnginePage::Notifications:
		return "notifications";
	case QWebEnginePage::Geolocation:
		return "the location";
	case QWebEnginePage::MediaAudioCapture:
	case QWebEnginePage::MediaVideoCapture:
	case QWebEnginePage::MediaAudioVideoCapture:
		return "the camera or microphone";
	case QWebEnginePage::DesktopVideoCapture:
	case QWebEnginePage::DesktopAudioVideoCapture:
		return "the screen";
	case QWebEnginePage::MouseLock:
		return "the mouse";
	}
	return "a permission";
}

} // namespace

BrowserSourcePage::BrowserSourcePage(std::shared_ptr<BrowserSourceFrame> frame_) : frame(std::move(frame_))
{
	connect(&captureTimer, &QTimer::timeout, this, &BrowserSourcePage::Capture);
	connect(&visibleTimer, &QTimer::timeout, this, &BrowserSourcePage::CheckVisible);
	visibleTimer.setInterval(kHiddenAfterMs);
}

BrowserSourcePage::~BrowserSourcePage()
{
	Close();
}

void BrowserSourcePage::Apply(const BrowserSourceSettings &next)
{
	const bool reopen = !applied || next.url != settings.url || next.css != settings.css ||
			    next.controlLevel != settings.controlLevel;
	settings = next;
	applied = true;
	if (view && !reopen) {
		view->resize(settings.width, settings.height);
		if (settings.shutdownWhenHidden)
			visibleTimer.start();
		else
			visibleTimer.stop();
		return;
	}
	Close();
	// A page that is shut down while hidden opens when it is first drawn.
	if (!settings.shutdownWhenHidden)
		Open();
}

void BrowserSourcePage::Wake()
{
	frame->wakeAsked = false;
	if (applied && !view)
		Open();
}

void BrowserSourcePage::Activated()
{
	// A page opened by the same change that activated its source is as fresh as a reload would
	// make it.
	if (settings.refreshWhenActive && !justOpened)
		Reload();
}

void BrowserSourcePage::Reload()
{
	if (view)
		view->page()->triggerAction(QWebEnginePage::Reload);
}

QWidget *BrowserSourcePage::InputTarget() const
{
	if (!view)
		return nullptr;
	return view->focusProxy() ? view->focusProxy() : view;
}

void BrowserSourcePage::Open()
{
	if (view)
		return;
	view = new QWebEngineView();
	/* Drawn for the source only. The web engine maps its window whatever the widget's attributes
	 * say, and draws only while it is mapped: the window is kept where no screen is, out of the
	 * window manager's hands, never focused and blind to the pointer. */
	view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
			     Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
	view->move(kOffScreen, kOffScreen);
	auto *page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), view);
	page->setUrlRequestInterceptor(new PageFileGuard(settings.url, page));
	page->setBackgroundColor(Qt::transparent);
	page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
	// No one is there to answer a page's questions: what it asks for is refused.
	connect(page, &QWebEnginePage::featurePermissionRequested, page,
		[page](const QUrl &origin, QWebEnginePage::Feature feature) {
			blog(LOG_INFO, "[browser] A browser source's page asked for %s; refused", FeatureName(feature));
			page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
		});
	connect(page, &QWebEnginePage::fullScreenRequested, page,
		[](QWebEngineFullScreenRequest request) { request.reject(); });
	if (!settings.css.isEmpty()) {
		QWebEngineScript css;
		css.setName(QString::fromLatin1(kCssScriptName));
		css.setSourceCode(CssScript(settings.css));
		css.setInjectionPoint(QWebEngineScript::DocumentReady);
		css.setWorldId(QWebEngineScript::ApplicationWorld);
		page->scripts().insert(css);
	}
	if (const QString api = BrowserSourceApi::PageScript(settings.controlLevel); !api.isEmpty()) {
		auto *channel = new QWebChannel(page);
		channel->registerObject(QStringLiteral("vynstudio"),
					new BrowserSourceApi(settings.controlLevel, channel));
		page->setWebChannel(channel, QWebEngineScript::MainWorld);
		QWebEngineScript script;
		script.setName(QStringLiteral("vyn-source-api"));
		script.setSourceCode(api);
		script.setInjectionPoint(QWebEngineScript::DocumentCreation);
		script.setWorldId(QWebEngineScript::MainWorld);
		script.setRunsOnSubFrames(false);
		page->scripts().insert(script);
	}
	view->setPage(page);
	view->resize(settings.width, settings.height);
	view->show();
	page->load(settings.url);
	frame->pageOpen = true;
	justOpened = true;
	QTimer::singleShot(0, this, [this] { justOpened = false; });
	frame->drawn = false;
	captureTimer.start(FrameInterval());
	if (settings.shutdownWhenHidden)
		visibleTimer.start();
}

void BrowserSourcePage::Close()
{
	captureTimer.stop();
	visibleTimer.stop();
	delete view;
	view = nullptr;
	frame->pageOpen = false;
	std::lock_guard lock(frame->mutex);
	frame->image = QImage();
	frame->fresh = true;
}

void BrowserSourcePage::CheckVisible()
{
	if (!frame->drawn.exchange(false))
		Close();
}

void BrowserSourcePage::Capture()
{
	if (!view)
		return;
	const QSize size = view->size();
	if (buffer.size() != size)
		buffer = QImage(size, QImage::Format_ARGB32_Premultiplied);
	buffer.fill(Qt::transparent);
	view->render(&buffer, QPoint(), QRegion(), QWidget::DrawChildren);
	std::lock_guard lock(frame->mutex);
	// The two pictures trade places, so that neither is made again per frame.
	std::swap(frame->image, buffer);
	frame->fresh = true;
}
