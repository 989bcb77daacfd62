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

// A page is drawn by a texture-based widget, and a native window flushes through the GPU only
// when it knows of such a child at the moment it is created. Qt re-creates a top-level window
// that learns of one later (destroying the native preview inside it), and a native child window
// not at all: that one stays black, title bar and page. A hidden texture-based child given before
// the native window exists makes it flush through the GPU from the start. Without a GL context
// there is nothing to flush with.
void FlushThroughGpu(QWidget *widget)
{
	static const bool possible = [] {
		const QString platform = QGuiApplication::platformName();
		if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
			return false;
		QOpenGLContext probe;
		return probe.create();
	}();
	if (!possible)
		return;
	auto *flush = new QOpenGLWidget(widget);
	flush->setObjectName(QStringLiteral("browserDockFlush"));
	flush->setGeometry(0, 0, 0, 0);
	flush->hide();
}

} // namespace

BrowserDock::BrowserDock(const QString &title) : VYNDock(title), title(title)
{
	// Docked at start-up, the dock's own native window is created inside the main window.
	FlushThroughGpu(this);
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
	FlushThroughGpu(window);
}
