#include "browser-module-panel.hpp"
#include "browser-store-folder.hpp"

#include <standin/runtime-control.h>
#include <standin/scene-control.h>
#include <util/base.h>
#include <util/bmem.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>

#include <util/library-symbols.hpp>

// Qt's own setter of the context that every GL context of the application shares with.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

const char *const kWebLibrary = "libvyn-browser-web.so";

void *CreateModulePanel()
{
	return static_cast<BrowserPanel *>(new BrowserModulePanel());
}

// The web library lies beside this one.
QString WebLibraryPath()
{
	Dl_info info{};
	if (!dladdr(reinterpret_cast<void *>(&CreateModulePanel), &info) || !info.dli_fname)
		return QString::fromLatin1(kWebLibrary);
	return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + "/" + kWebLibrary;
}

/* The web engine wants one GL context that the widgets' and its own contexts share, and reads
 * it without checking that there is one. Made when the engine is first opened rather than with
 * the application, so that a run without pages never loads the GL drivers. Where none can be
 * made (no window system) the uncreated one is shared all the same, as Qt itself does, and the
 * engine draws in software. It lives as long as the engine does, until the process ends. */
void ShareGlContexts()
{
	if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || QOpenGLContext::globalShareContext())
		return;
	auto *context = new QOpenGLContext();
	if (!context->create())
		blog(LOG_INFO, "[browser] No GL context could be made; pages are drawn without one");
	if (context->thread() != qApp->thread())
		context->moveToThread(qApp->thread());
	qt_gl_set_global_share_context(context);
}

// Opened once, on first use, and kept until the process ends; null when it cannot be opened.
util::LibrarySymbols *WebLibrary()
{
	static util::LibrarySymbols *const lib = []() -> util::LibrarySymbols * {
		ShareGlContexts();
		const QByteArray path = QFile::encodeName(WebLibraryPath());
		static util::LibrarySymbols opened(path.constData());
		if (!opened.ok()) {
			blog(LOG_WARNING, "[browser] The web engine could not be opened: %s", opened.why().c_str());
			return nullptr;
		}
		return &opened;
	}();
	return lib;
}

// The first browser source opens the web library, whose own hooks then take over.
void FirstBrowserSource(vyn_source_t *source)
{
	util::LibrarySymbols *lib = WebLibrary();
	const standin_browser_source_hooks *(*sourceHooks)() = nullptr;
	if (lib)
		lib->resolve("vyn_browser_web_source_hooks", sourceHooks);
	const standin_browser_source_hooks *web = sourceHooks ? sourceHooks() : nullptr;
	if (!web)
		return;
	standin_set_browser_source_hooks(web);
	if (web->created)
		web->created(source);
}

// Without the web engine a browser source shows nothing.
void NoPage(vyn_source_t *, uint32_t, uint32_t) {}

const standin_browser_source_hooks firstHooks = {FirstBrowserSource, nullptr, nullptr, NoPage};

[[maybe_unused]] const bool registered =
    (standin_set_browser_module(&CreateModulePanel), standin_set_browser_source_hooks(&firstHooks), true);

} // namespace

BrowserModulePanel::BrowserModulePanel() = default;

// The web library stays open: its pages and its engine live until the process ends.
BrowserModulePanel::~BrowserModulePanel() = default;

BrowserPanel *BrowserModulePanel::Web()
{
	if (opened)
		return web.get();
	opened = true;
	util::LibrarySymbols *lib = WebLibrary();
	if (!lib)
		return nullptr;
	BrowserPanel *(*create)() = nullptr;
	lib->resolve("vyn_browser_web_create", create);
	if (create)
		web.reset(create());
	if (!web)
		blog(LOG_WARNING, "[browser] The web engine library offers no panel");
	return web.get();
}

bool BrowserModulePanel::InitBrowser()
{
	BrowserPanel *panel = Web();
	// Without an engine there is nothing to wait for; widgets then fail to be made.
	return panel ? panel->InitBrowser() : true;
}

void BrowserModulePanel::Reserved2() {}

void BrowserModulePanel::WaitForBrowserInit()
{
	// Worker threads only wait: the engine is opened and started on the UI thread by InitBrowser.
	if (BrowserPanel *panel = opened ? web.get() : nullptr)
		panel->WaitForBrowserInit();
}

BrowserWidget *BrowserModulePanel::CreateWidget(QWidget *parent, const std::string &url,
						BrowserCookieStore *cookie_store)
{
	BrowserPanel *panel = Web();
	return panel ? panel->CreateWidget(parent, url, cookie_store) : nullptr;
}

BrowserCookieStore *BrowserModulePanel::CreateCookieStore(const std::string &storage_path, bool persist_session_cookies)
{
	BrowserPanel *panel = Web();
	return panel ? panel->CreateCookieStore(storage_path, persist_session_cookies) : nullptr;
}

char *BrowserModulePanel::GetCookieStorePath(const std::string &storage_path)
{
	return bstrdup(QFile::encodeName(BrowserStoreFolder(storage_path)).constData());
}

void BrowserModulePanel::PermitPopupUrl(const std::string &url, QObject *owner)
{
	if (BrowserPanel *panel = Web())
		panel->PermitPopupUrl(url, owner);
}

void BrowserModulePanel::OpenAsPopupUrl(const std::string &url, QObject *owner)
{
	if (BrowserPanel *panel = Web())
		panel->OpenAsPopupUrl(url, owner);
}
