/*
 * Opens, flushes, closes and duplicates the cookie store of the browser panels, which is picked by
 * the CookieId in the current profile's config. InitBrowserPanelSafeBlock waits for the browser
 * before it opens the store. Opening, deleting cookies and closing share the panelCookies pointer,
 * which is null while no store is open.
 */
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/profile-cookie-id.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/blocking-task.hpp"
#include "shell/locale-text.hpp"

#include <util/bmem.h>
#include <util/config-file.h>

#include <QDir>
#include <QFile>

#include <string>

namespace {

BrowserCookieStore *panelCookies = nullptr;

const char *const kStorePrefix = "vyn_profile_cookies/";

config_t *CurrentProfileConfig()
{
	VYNBasic *main = VYNBasic::Get();
	return main ? main->Config() : nullptr;
}

QString StoreFolder(const std::string &id)
{
	char *path = browserPanelInterface->GetCookieStorePath(kStorePrefix + id);
	const QString folder = QString::fromUtf8(path ? path : "");
	bfree(path);
	return folder;
}

} // namespace

BrowserCookieStore *PanelCookieManager()
{
	return panelCookies;
}

void VYNBasic::InitBrowserPanelSafeBlock()
{
	if (!browserPanelInterface)
		return;

	if (!browserPanelInterface->InitBrowser())
		ExecuteBlockingTask([] { browserPanelInterface->WaitForBrowserInit(); },
				    LocaleText("BrowserPanelInit.Title"), LocaleText("BrowserPanelInit.Text"));

	InitPanelCookieManager();
}

void InitPanelCookieManager()
{
	if (!browserPanelInterface || panelCookies)
		return;

	EnsureProfileCookieId();
	const char *id = config_get_string(CurrentProfileConfig(), "Panels", "CookieId");
	panelCookies = browserPanelInterface->CreateCookieStore(kStorePrefix + std::string(id ? id : ""), false);
}

void DestroyPanelCookieManager()
{
	if (!panelCookies)
		return;
	panelCookies->FlushStore();
	delete panelCookies;
	// The null lets InitPanelCookieManager open a store again; it returns early while the pointer
	// is set.
	panelCookies = nullptr;
}

void DeletePanelCookies()
{
	if (panelCookies)
		panelCookies->DeleteCookies("", "");
}

// With the current id A and a generated id B, the files of folder A are copied to folder B,
// newConfig gets A and the current profile gets B. The ids are assigned this way even when there
// was no folder to copy.
void DuplicateCurrentCookieProfile(config_t *newConfig)
{
	if (!browserPanelInterface)
		return;

	config_t *current = CurrentProfileConfig();
	const char *oldValue = config_get_string(current, "Panels", "CookieId");
	const std::string oldId = oldValue ? oldValue : "";
	const std::string newId = GenerateCookieId();

	const QString oldFolder = StoreFolder(oldId);
	const QString newFolder = StoreFolder(newId);

	QDir oldDir(oldFolder);
	// The empty checks matter because a QDir built from an empty path stands for the working
	// directory, which would exist and be copied.
	if (!oldFolder.isEmpty() && !newFolder.isEmpty() && oldDir.exists()) {
		QDir().mkpath(newFolder);
		for (const QString &file : oldDir.entryList(QDir::Files | QDir::Hidden))
			QFile::copy(oldDir.filePath(file), newFolder + "/" + file);
	}

	// The new profile keeps the open store; the profile it was copied from goes on with the copy.
	config_set_string(newConfig, "Panels", "CookieId", oldId.c_str());
	config_set_string(current, "Panels", "CookieId", newId.c_str());
}
