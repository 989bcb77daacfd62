#include "main-window/basic-cookies.hpp"
#include "main-window/vyn-basic.hpp"

// TODO(stage 1): stub bodies, replaced by the cookie-store behaviour.
BrowserCookieStore *PanelCookieManager()
{
	return nullptr;
}

void InitPanelCookieManager() {}

void DestroyPanelCookieManager() {}

void DeletePanelCookies() {}

void DuplicateCurrentCookieProfile(config_t *) {}

void VYNBasic::InitBrowserPanelSafeBlock() {}
