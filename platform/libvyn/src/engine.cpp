// Engine life cycle, version, private data and UI tasks.
#include "camera-writer.hpp"
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "util/base.h"
#include "vyn-engine.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Holds the engine's process-wide state behind engineMutex: the started flag, version, command
// line, private data and UI task handler. vyn_startup sets the flag unless a test has asked for
// failure; vyn_shutdown drains asynchronous work, runs the hooks, unloads modules and only then
// clears it. The functions in standin read or change the same state for tests, and a reset
// restores its initial values. Shutdown hooks have their own mutex and stay registered through
// shutdowns and resets.
const char *const defaultVersion = "30.0.1";
// The virtual camera is there with a v4l2loopback device, or with VYN_STANDIN_VCAM set (to a
// file or pipe standing in for the device, or to 1: its start then says what is missing).
std::string DefaultPrivateData()
{
	const char *vcam = std::getenv("VYN_STANDIN_VCAM");
	// An empty variable counts as unset, and the device search runs only when the variable does
	// not decide.
	const bool offered = (vcam && *vcam) || !standin::findLoopbackDevice().empty();
	return offered ? R"({"vcamEnabled":true})" : R"({"vcamEnabled":false})";
}

std::mutex engineMutex;
bool started = false;
bool startupResult = true;
std::string locale;
std::string moduleConfigPath;
std::string version = defaultVersion;
std::vector<std::string> cmdline;
std::string privateData = DefaultPrivateData();
std::string lastPrivateData;
// Tells "nothing applied yet" from applied data, so appliedPrivateData can return null for the
// former.
bool privateDataApplied = false;
vyn_task_handler_t uiTaskHandler = nullptr;

std::mutex shutdownHooksMutex;
// A function-local static, so hooks added by other files' static initialisers find a constructed
// list whatever the initialisation order.
std::vector<void (*)()> &shutdownHooks()
{
	static std::vector<void (*)()> list;
	return list;
}

void resetEngine()
{
	// Done before locking: engineMutex is not recursive, and module code that asked for the
	// locale, say, would deadlock.
	standin::unloadModules();
	std::lock_guard lock(engineMutex);
	started = false;
	startupResult = true;
	locale.clear();
	moduleConfigPath.clear();
	version = defaultVersion;
	cmdline.clear();
	privateData = DefaultPrivateData();
	lastPrivateData.clear();
	privateDataApplied = false;
	uiTaskHandler = nullptr;
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetEngine), true);

} // namespace

namespace standin {

void addShutdownHook(void (*hook)())
{
	std::lock_guard lock(shutdownHooksMutex);
	shutdownHooks().push_back(hook);
}

void setStartupResult(bool ok)
{
	std::lock_guard lock(engineMutex);
	startupResult = ok;
}

void setEngineVersion(const char *text)
{
	std::lock_guard lock(engineMutex);
	version = text ? text : defaultVersion;
}

std::vector<std::string> commandLine()
{
	std::lock_guard lock(engineMutex);
	return cmdline;
}

void setPrivateData(const char *json)
{
	std::lock_guard lock(engineMutex);
	privateData = json ? std::string(json) : DefaultPrivateData();
}

const char *appliedPrivateData()
{
	std::lock_guard lock(engineMutex);
	return privateDataApplied ? lastPrivateData.c_str() : nullptr;
}

vyn_task_handler_t taskHandler()
{
	std::lock_guard lock(engineMutex);
	return uiTaskHandler;
}

} // namespace standin

extern "C" {

void vyn_set_cmdline_args(int argc, const char *const *argv)
{
	std::lock_guard lock(engineMutex);
	cmdline.clear();
	// A null argv leaves the list empty; a null entry becomes an empty string, so later arguments
	// keep their positions.
	for (int i = 0; argv && i < argc; ++i)
		cmdline.emplace_back(argv[i] ? argv[i] : "");
}

bool vyn_startup(const char *loc, const char *module_config_path, profiler_name_store_t *)
{
	std::lock_guard lock(engineMutex);
	// A second start fails and leaves the locale and config path of the first untouched.
	if (started) {
		blog(LOG_WARNING, "[standin] vyn_startup: already started");
		return false;
	}
	if (!startupResult)
		return false;
	started = true;
	locale = loc ? loc : "en-US";
	moduleConfigPath = module_config_path ? module_config_path : "";
	return true;
}

void vyn_shutdown(void)
{
	{
		// Locked only for the check, so hooks and modules can call engine functions while they
		// close down; vyn_initialized stays true for them.
		std::lock_guard lock(engineMutex);
		if (!started)
			return;
	}
	// Events already on their way are delivered before the objects behind them go.
	standin::waitAsync();
	std::vector<void (*)()> hooks;
	{
		std::lock_guard lock(shutdownHooksMutex);
		// Run from a copy, so a hook is never called with the list's mutex held.
		hooks = shutdownHooks();
	}
	// Newest first: hooks added as A, B run as B, A.
	for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
		(*it)();
	standin::unloadModules();
	// Catches work that the hooks or the unloading posted, before the engine counts as stopped.
	standin::waitAsync();
	std::lock_guard lock(engineMutex);
	started = false;
}

bool vyn_initialized(void)
{
	std::lock_guard lock(engineMutex);
	return started;
}

const char *vyn_get_locale(void)
{
	std::lock_guard lock(engineMutex);
	return started ? locale.c_str() : nullptr;
}

const char *vyn_get_version_string(void)
{
	std::lock_guard lock(engineMutex);
	return version.c_str();
}

uint32_t vyn_get_version(void)
{
	unsigned major = 0, minor = 0, patch = 0;
	std::lock_guard lock(engineMutex);
	// Parts that cannot be read stay 0: "30.1" gives 30, 1, 0, and text without a leading number
	// gives 0, 0, 0.
	std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch);
	return MAKE_SEMANTIC_VERSION(major, minor, patch);
}

void vyn_set_ui_task_handler(vyn_task_handler_t handler)
{
	std::lock_guard lock(engineMutex);
	uiTaskHandler = handler;
}

void vyn_apply_private_data(vyn_data_t *settings)
{
	if (!settings)
		return;
	std::string json = vyn_data_get_json(settings);
	std::lock_guard lock(engineMutex);
	lastPrivateData = std::move(json);
	privateDataApplied = true;
}

vyn_data_t *vyn_get_private_data(void)
{
	std::string json;
	{
		std::lock_guard lock(engineMutex);
		json = privateData;
	}
	vyn_data_t *data = vyn_data_create_from_json(json.c_str());
	// When the text does not parse, the caller gets empty data instead of null.
	return data ? data : vyn_data_create();
}

} // extern "C"
