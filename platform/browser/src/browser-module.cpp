/*
 * Answers whether a browser panel is present and which version it has, and makes the fake panel
 * when it is. Values set through the control functions win over the VYN_STANDIN_BROWSER variable
 * until a reset clears them, and one mutex guards them.
 */
#include "browser-panel.hpp"
#include "standin/browser-control.h"
#include "standin/fake-browser-panel.hpp"

#include <mutex>
#include <optional>

namespace {

std::mutex controlMutex;
std::optional<bool> presentControl;
std::optional<int> versionControl;

int SettingVersion()
{
	bool ok = false;
	const int version = qEnvironmentVariableIntValue("VYN_STANDIN_BROWSER", &ok);
	return ok && version > 0 ? version : 0;
}

} // namespace

extern "C" {

void standin_browser_set_present(bool present)
{
	std::lock_guard lock(controlMutex);
	presentControl = present;
}

bool standin_browser_present(void)
{
	std::lock_guard lock(controlMutex);
	return presentControl ? *presentControl : SettingVersion() > 0;
}

void standin_browser_set_version(int version)
{
	std::lock_guard lock(controlMutex);
	versionControl = version;
}

void standin_browser_reset(void)
{
	std::lock_guard lock(controlMutex);
	presentControl.reset();
	versionControl.reset();
}

BrowserPanel *vyn_browser_create_qcef(void)
{
	return standin_browser_present() ? new FakeBrowserPanel() : nullptr;
}

int vyn_browser_qcef_version_export(void)
{
	// Asked before the lock is taken: standin_browser_present locks the same non-recursive mutex,
	// so asking while holding it would deadlock.
	if (!standin_browser_present())
		return 0;
	std::lock_guard lock(controlMutex);
	if (versionControl)
		return *versionControl;
	const int setting = SettingVersion();
	// A setting of 5 gives 5; presence forced by control without a positive setting gives 3.
	return setting > 0 ? setting : 3;
}

} // extern "C"
