/*
 * Looks up the browser module's functions by name at run time, so the program also runs without
 * it. The panel pointer stays null when the module, its library or the create function is absent.
 */
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"

#include <util/platform.h>
#include <vyn-module.h>

BrowserPanel *browserPanelInterface = nullptr;
bool browserPanelCurrent = false;

namespace {

void *BrowserModuleSymbol(const char *name)
{
	vyn_module_t *module = vyn_get_module("vyn-browser");
	if (!module)
		return nullptr;
	void *lib = vyn_get_module_lib(module);
	return lib ? os_dlsym(lib, name) : nullptr;
}

} // namespace

void VYNBasic::InitBrowserPanel()
{
	browserPanelInterface = nullptr;
	browserPanelCurrent = false;

	auto create = reinterpret_cast<BrowserPanelCreateFunc>(BrowserModuleSymbol("vyn_browser_create_qcef"));
	if (!create)
		return;
	browserPanelInterface = create();
	if (!browserPanelInterface)
		return;

	auto version =
	    reinterpret_cast<BrowserPanelVersionFunc>(BrowserModuleSymbol("vyn_browser_qcef_version_export"));
	// Without a version export the version counts as 0; 2 is not current, 3 is.
	browserPanelCurrent = (version ? version() : 0) > 2;
}
