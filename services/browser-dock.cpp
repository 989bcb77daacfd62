#include "services/browser-dock.hpp"

#include <browser-panel.hpp>
#include <util/platform.h>
#include <vyn-module.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace {

// Written on the UI thread only; -1 until asked.
int panelVersion = -1;

} // namespace

BrowserDock::BrowserDock(const QString &title) : VYNDock(title), title(title)
{
	setAttribute(Qt::WA_NativeWindow);
}

BrowserDock::~BrowserDock()
{
	delete browser;
}

void BrowserDock::SetWidget(BrowserWidget *widget)
{
	if (widget == browser)
		return;
	setWidget(widget);
	KeepBrowser(widget);
}

void BrowserDock::KeepBrowser(BrowserWidget *widget)
{
	if (widget == browser)
		return;
	BrowserWidget *previous = browser.data();
	browser = widget;
	delete previous;
}

int BrowserDock::PanelVersion()
{
	if (panelVersion == -1) {
		vyn_module_t *module = vyn_get_module("vyn-browser");
		void *lib = module ? vyn_get_module_lib(module) : nullptr;
		auto get =
		    lib ? reinterpret_cast<BrowserPanelVersionFunc>(os_dlsym(lib, "vyn_browser_qcef_version_export"))
			: nullptr;
		panelVersion = get ? get() : 0;
	}
	return panelVersion;
}

void BrowserDock::ForgetPanelVersion()
{
	panelVersion = -1;
}

void BrowserDock::closeEvent(QCloseEvent *event)
{
	VYNDock::closeEvent(event);
	if (!event->isAccepted())
		return;
	if (PanelVersion() >= 2 && browser)
		browser->CloseBrowser();
}

void BrowserDock::showEvent(QShowEvent *event)
{
	VYNDock::showEvent(event);
	setWindowTitle(title);
}

void BrowserDock::PrepareMainWindow(QWidget *window)
{
	// A page is drawn by a texture-based widget. When the first one is docked into a window
	// that flushes without the GPU, Qt destroys and re-creates that window's native window,
	// and the native preview inside it is left with a freed window (and loses its display).
	// A hidden texture-based child makes the window flush through the GPU from its creation,
	// so docking never re-creates it. Without a GL context there is nothing to flush with.
	const QString platform = QGuiApplication::platformName();
	if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
		return;
	QOpenGLContext probe;
	if (!probe.create())
		return;
	auto *flush = new QOpenGLWidget(window);
	flush->setObjectName(QStringLiteral("browserDockFlush"));
	flush->setGeometry(0, 0, 0, 0);
	flush->hide();
}
