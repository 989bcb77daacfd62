#include "browser-module-panel.hpp"
#include "browser-store-folder.hpp"

#include <standin/runtime-control.h>
#include <util/base.h>
#include <util/bmem.h>

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

const char *const kWebLibrary = "libvyn-browser-web.so";

void *CreateModulePanel()
{
	return static_cast<BrowserPanel *>(new BrowserModulePanel());
}

[[maybe_unused]] const bool registered = (standin_set_browser_module(&CreateModulePanel), true);

// The web library lies beside this one.
QString WebLibraryPath()
{
	Dl_info info{};
	if (!dladdr(reinterpret_cast<void *>(&CreateModulePanel), &info) || !info.dli_fname)
		return QString::fromLatin1(kWebLibrary);
	return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + "/" + kWebLibrary;
}

} // namespace

BrowserModulePanel::BrowserModulePanel() = default;

// The web library stays open: its pages and its engine live until the process ends.
BrowserModulePanel::~BrowserModulePanel() = default;

BrowserPanel *BrowserModulePanel::Web()
{
	if (opened)
		return web.get();
	opened = true;
	const QByteArray path = QFile::encodeName(WebLibraryPath());
	void *lib = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
	if (!lib) {
		const char *why = dlerror();
		blog(LOG_WARNING, "[browser] The web engine could not be opened: %s", why ? why : path.constData());
		return nullptr;
	}
	auto create = reinterpret_cast<BrowserPanel *(*)()>(dlsym(lib, "vyn_browser_web_create"));
	if (create)
		web.reset(create());
	if (!web)
		blog(LOG_WARNING, "[browser] The web engine library %s offers no panel", path.constData());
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
