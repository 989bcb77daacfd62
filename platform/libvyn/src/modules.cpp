// Modules: the engine's built-in (fake) modules and plug-in libraries from the module paths.
#include "runtime-internal.hpp"
#include "scene-internal.hpp"
#include "source-kind.hpp"
#include "standin-internal.hpp"

#include "standin/runtime-control.h"
#include "standin/scene-control.h"
#include "util/base.h"
#include "util/bmem.h"
#include "vyn-module.h"
#include "vyn-source.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>

namespace fs = std::filesystem;

// One loaded module of either kind. A fake one answers lookups from its own tables, a plug-in
// through the handle its library was opened with. Records are held by unique_ptr, so a pointer
// handed out stays good while the list grows and ends when the record is erased.
struct vyn_module {
	std::string name;
	std::string binPath;
	std::string dataPath;
	// Plug-ins: the library's handle. Built-in modules hand out the address of fakeLib,
	// which the symbol resolver knows.
	void *lib = nullptr;
	bool fake = false;
	char fakeLib = 0;
	std::map<std::string, void *> symbols;
	std::map<std::string, std::string> texts;
	std::map<std::string, size_t> lookups;
};

namespace {

using ModulePtr = std::unique_ptr<vyn_module>;

// Names of the engine's own module set, so that allow-lists and lookups answer consistently.
const char *const builtInNames[] = {
    "vyn-ffmpeg",    "vyn-x264",      "vyn-outputs",    "vyn-filters",      "vyn-transitions",
    "rtmp-services", "image-source",  "text-freetype2", "mac-grab",         "mac-avcapture",
    "mac-capture",   "mac-syphon",    "mac-virtualcam", "mac-videotoolbox", "coreaudio-encoder",
    "picture-input", "vyn-browser",   "vyn-websocket",  "frontend-kit",     "vyn-libfdk",
    "vyn-vst",       "vyn-scripting", "vlc-video",      "decklink",         "aja",
    "vyn-webrtc",    "vyn-captions",
};

// Recursive because a plug-in's load, post-load and unload functions run with it held and may call
// back into lookups here on the same thread; a plain mutex would deadlock there.
std::recursive_mutex modulesMutex;
std::vector<ModulePtr> modules; // loaded, in load order
// An empty list allows every module. The first name added turns it into a real allow-list that
// shuts out all others.
std::vector<std::string> safeModules;
// Pairs of binary and data path, searched in the order they were added, so with two plug-ins of
// one name the earlier path wins.
std::vector<std::pair<std::string, std::string>> modulePaths;
// Names that vyn_load_all_modules2 treats as failed without trying to open them.
std::set<std::string> scriptedFailures;
// Log of steps such as "load_all", "load x" and "unload x", read through
// standin_module_call_order.
std::vector<std::string> callOrder;
// Counts by module name, then symbol. Keyed by name rather than by record, so they outlast a
// module that gets unloaded.
std::map<std::string, std::map<std::string, size_t>> lookupCounts;
std::atomic<int> browserVersion{3};
// A panel set here is handed out by browserCreate ahead of anything the create function would
// make.
std::atomic<void *> browserPanel{nullptr};
// The browser library's own panel maker, and whether this process may use it.
std::atomic<void *(*)()> browserModuleCreate{nullptr};
std::atomic<bool> browserModuleAllowed{true};
// The pointer itself is kept, not a copy of the struct, so the caller's struct must live as long
// as it is set.
std::atomic<const standin_browser_source_hooks *> browserSourceHooks{nullptr};

// Browser sources draw through the browser module's hooks, once it has set them.
void renderBrowser(vyn_source_t *source, uint32_t cx, uint32_t cy);
const scenegraph::SourceKind browserKind{"browser_source", renderBrowser, nullptr, false};
// Runs during static initialisation. browserKind stands above it in the same file, which
// guarantees that it is constructed before it is registered.
[[maybe_unused]] const bool kindRegistered = (scenegraph::registerSourceKind(browserKind), true);

standin::TextList safeList, callList;
std::mutex pathListMutex;
// Backs the array standin_module_paths hands out. Its entries point into the strings of
// modulePaths, so they hold only until the paths change or the next call rebuilds the list.
std::vector<standin_module_path> pathList;

// A preset panel comes first. Otherwise the create function is called, provided one is set and the
// browser module is allowed; with neither, the answer is null.
void *browserCreate()
{
	if (void *panel = browserPanel.load())
		return panel;
	auto create = browserModuleCreate.load();
	return create && browserModuleAllowed.load() ? create() : nullptr;
}

int browserVersionExport()
{
	return browserVersion.load();
}

// The caller must hold modulesMutex, and must not use the result after the module may have been
// erased.
vyn_module *findLocked(const std::string &name)
{
	for (auto &m : modules)
		if (m->name == name)
			return m.get();
	return nullptr;
}

// Registering a known name again reuses its record, so pointers from vyn_get_module stay valid,
// while its symbols and texts are replaced as a whole.
void registerFake(const char *name, const standin_module_symbol *symbols, const char *const *texts)
{
	std::lock_guard lock(modulesMutex);
	vyn_module *m = findLocked(name);
	if (!m) {
		modules.push_back(std::make_unique<vyn_module>());
		m = modules.back().get();
		m->name = name;
	}
	m->fake = true;
	// The address of a member is non-null and differs for each module, which is all resolve needs
	// to tell the fake handles apart.
	m->lib = &m->fakeLib;
	m->symbols.clear();
	m->texts.clear();
	// The array ends at the first entry without a name; a null array simply gives a module without
	// symbols.
	for (auto *s = symbols; s && s->name; ++s)
		m->symbols[s->name] = s->address;
	// Texts come as key, value, key, value. The walk stops at the first null in either place, so a
	// key without a value is dropped.
	for (auto *t = texts; t && t[0] && t[1]; t += 2)
		m->texts[t[0]] = t[1];
}

// Runs once at start-up and again on each reset, giving three of the names their own symbols or
// texts and the others empty tables.
void registerDefaults()
{
	static const standin_module_symbol browserSymbols[] = {
	    {"vyn_browser_create_qcef", reinterpret_cast<void *>(&browserCreate)},
	    {"vyn_browser_qcef_version_export", reinterpret_cast<void *>(&browserVersionExport)},
	    {nullptr, nullptr},
	};
	static const char *const grabTexts[] = {
	    "CoreAudio.Device", "Device", "WindowUtils.Window", "Window", "DisplayCapture.Display", "Display", nullptr};
	static const char *const pictureTexts[] = {"Device", "Device", nullptr};
	for (const char *name : builtInNames) {
		if (std::string_view(name) == "vyn-browser")
			registerFake(name, browserSymbols, nullptr);
		else if (std::string_view(name) == "mac-grab")
			registerFake(name, nullptr, grabTexts);
		else if (std::string_view(name) == "picture-input")
			registerFake(name, nullptr, pictureTexts);
		else
			registerFake(name, nullptr, nullptr);
	}
}

// Installed as the engine's symbol resolver. A lookup on a listed module is counted even when the
// symbol is not found. Handles that belong to no listed module go straight to dlsym, uncounted.
void *resolve(void *lib, const char *symbol)
{
	std::lock_guard lock(modulesMutex);
	for (auto &m : modules) {
		if (m->lib != lib)
			continue;
		++lookupCounts[m->name][symbol];
		// A fake handle is just an address inside the record and must not reach dlsym, so a
		// missing symbol ends here with null.
		if (m->fake) {
			auto it = m->symbols.find(symbol);
			return it == m->symbols.end() ? nullptr : it->second;
		}
		break;
	}
	return lib ? ::dlsym(lib, symbol) : nullptr;
}

// The caller holds modulesMutex. Names are compared exactly.
bool allowed(const std::string &name)
{
	return safeModules.empty() || std::find(safeModules.begin(), safeModules.end(), name) != safeModules.end();
}

// Fills in each token: "/plug/%module%/data" with name "cam" gives "/plug/cam/data". The search
// goes on behind the inserted name, so a name that itself contains the token is not expanded
// again.
std::string replaceModule(std::string path, const std::string &name)
{
	const std::string token = "%module%";
	for (size_t at = path.find(token); at != std::string::npos; at = path.find(token, at + name.size()))
		path.replace(at, token.size(), name);
	return path;
}

struct Candidate {
	std::string name;
	std::string library;
	std::string binPath;
	std::string dataPath;
};

// Plug-ins of one path pair, by name.
std::vector<Candidate> findPlugins(const std::string &bin, const std::string &data)
{
	std::vector<Candidate> found;
	std::error_code ec;
	// Two layouts are supported. Without the token, libraries lie directly in the folder and the
	// file stem is the name; with it, each plug-in has a folder of its own.
	const size_t at = bin.find("%module%");
	if (at == std::string::npos) {
		// With the error code a missing or unreadable folder yields no entries instead of an
		// exception.
		for (const auto &entry : fs::directory_iterator(bin, ec)) {
			if (entry.path().extension() != ".so" || !entry.is_regular_file(ec))
				continue;
			const std::string name = entry.path().stem().string();
			found.push_back({name, entry.path().string(), bin, replaceModule(data, name)});
		}
	} else {
		// The folder component holding "%module%" is matched against the entries of its parent.
		const size_t slash = bin.rfind('/', at);
		// Take "/opt/vyn-%module%/bin": the token is at 9 and the slash before it at 4, so the
		// parent is "/opt" and the component runs from 5 to 17, "vyn-%module%". That leaves "vyn-"
		// before the token and nothing after it.
		const std::string parent = slash == std::string::npos ? "." : bin.substr(0, slash);
		const size_t compStart = slash == std::string::npos ? 0 : slash + 1;
		// When the token's component is the last one, find returns npos and min turns it into the
		// end of the string.
		const size_t compEnd = std::min(bin.find('/', at), bin.size());
		const std::string component = bin.substr(compStart, compEnd - compStart);
		const size_t tokenAt = component.find("%module%");
		const std::string before = component.substr(0, tokenAt);
		const std::string after = component.substr(tokenAt + 8);
		for (const auto &entry : fs::directory_iterator(parent, ec)) {
			const std::string entryName = entry.path().filename().string();
			// Requiring a longer entry leaves at least one character for the name and keeps prefix
			// and suffix from overlapping: with "ab" and "ba" the entry "aba" would pass both
			// tests but is too short.
			if (entryName.size() <= before.size() + after.size() || !entryName.starts_with(before) ||
			    !entryName.ends_with(after))
				continue;
			const std::string name =
			    entryName.substr(before.size(), entryName.size() - before.size() - after.size());
			const std::string binPath = replaceModule(bin, name);
			// In the example above the entry "vyn-cam" gives the name "cam" and the library
			// "/opt/vyn-cam/bin/cam.so".
			const std::string library = binPath + "/" + name + ".so";
			if (fs::is_regular_file(library, ec))
				found.push_back({name, library, binPath, replaceModule(data, name)});
		}
	}
	// Directory iteration has no defined order; sorting makes the load order repeatable.
	std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
	return found;
}

// Opens and starts one plug-in; false puts it on the failure list.
bool loadPlugin(const Candidate &c)
{
	// RTLD_NOW makes unresolved symbols fail here rather than in the middle of a later call, and
	// RTLD_LOCAL keeps one plug-in's symbols from satisfying another's.
	void *lib = ::dlopen(c.library.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!lib) {
		const char *why = ::dlerror();
		blog(LOG_WARNING, "[standin] Module '%s' failed to open: %s", c.library.c_str(), why ? why : "");
		return false;
	}
	// This export is the one a plug-in must have. The set-pointer, post-load and unload exports
	// are optional.
	auto load = reinterpret_cast<bool (*)()>(::dlsym(lib, "vyn_module_load"));
	if (!load) {
		blog(LOG_WARNING, "[standin] Module '%s' has no vyn_module_load", c.library.c_str());
		::dlclose(lib);
		return false;
	}
	// The record exists before the plug-in runs, so that it can be given its own pointer first. It
	// joins the list only after a successful load; until then vyn_get_module does not find it.
	auto module = std::make_unique<vyn_module>();
	module->name = c.name;
	module->binPath = c.binPath;
	module->dataPath = c.dataPath;
	module->lib = lib;
	if (auto setPointer = reinterpret_cast<void (*)(vyn_module_t *)>(::dlsym(lib, "vyn_module_set_pointer")))
		setPointer(module.get());
	// Logged before the call, so an attempt that fails shows up in the call order too.
	callOrder.push_back("load " + c.name);
	// The module may call back into the engine (log, lookups) while it loads.
	if (!load()) {
		blog(LOG_WARNING, "[standin] Module '%s' failed to load", c.library.c_str());
		::dlclose(lib);
		return false;
	}
	// Moving the unique_ptr leaves the record where it is, which keeps the pointer given to the
	// plug-in valid.
	modules.push_back(std::move(module));
	return true;
}

void resetModules()
{
	// Plug-ins are unloaded while the lists are still filled. The "unload" entries this logs are
	// wiped with callOrder below.
	standin::unloadModules();
	std::lock_guard lock(modulesMutex);
	modules.clear();
	safeModules.clear();
	modulePaths.clear();
	scriptedFailures.clear();
	callOrder.clear();
	lookupCounts.clear();
	browserVersion = 3;
	browserPanel = nullptr;
	registerDefaults();
}

[[maybe_unused]] const bool registered =
    (standin::addResetHook(resetModules), registerDefaults(), standin::setDlsymResolver(resolve), true);

} // namespace

namespace {

void renderBrowser(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	const auto *hooks = standin::browserHooks(source);
	if (hooks && hooks->render)
		hooks->render(source, cx, cy);
	else
		standin::graphics::fillTestColor(source, cx, cy);
}

} // namespace

namespace standin {

const standin_browser_source_hooks *browserHooks(vyn_source_t *source)
{
	if (!browserModuleAllowed.load() || !source)
		return nullptr;
	// The kind is recognised by address, so the comparison must be with this very browserKind
	// object.
	return source->kind == &browserKind ? browserSourceHooks.load() : nullptr;
}

// Goes backwards through the load order, so a plug-in that relies on an earlier one is shut down
// before it. Built-in modules stay registered.
void unloadModules()
{
	std::lock_guard lock(modulesMutex);
	for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
		vyn_module &m = **it;
		if (m.fake || !m.lib)
			continue;
		if (auto unload = reinterpret_cast<void (*)()>(::dlsym(m.lib, "vyn_module_unload"))) {
			callOrder.push_back("unload " + m.name);
			unload();
		}
		::dlclose(m.lib);
		m.lib = nullptr;
	}
	// Erased after the loop, since removing records inside it would invalidate the iterators.
	std::erase_if(modules, [](const ModulePtr &m) { return !m->fake; });
}

} // namespace standin

extern "C" {

void vyn_add_safe_module(const char *name)
{
	if (!name || !*name)
		return;
	std::lock_guard lock(modulesMutex);
	safeModules.emplace_back(name);
}

void vyn_add_module_path(const char *bin_path, const char *data_path)
{
	if (!bin_path || !data_path)
		return;
	std::lock_guard lock(modulesMutex);
	modulePaths.emplace_back(bin_path, data_path);
}

// Applies the allow-list and scripted failures to the built-in modules, then loads plug-ins path
// by path. Disallowed names are left out silently and do not count as failures.
void vyn_load_all_modules2(struct vyn_module_failure_info *info)
{
	std::vector<std::string> failed;
	{
		std::lock_guard lock(modulesMutex);
		callOrder.push_back("load_all");
		// Built-in modules stay loaded unless excluded or scripted to fail.
		std::erase_if(modules, [](const ModulePtr &m) {
			return m->fake && (!allowed(m->name) || scriptedFailures.count(m->name));
		});
		// A scripted name is reported even if no module of that name exists.
		for (const auto &name : scriptedFailures)
			if (allowed(name))
				failed.push_back(name);
		// A copy, because a plug-in may add a path from its load function, which would invalidate
		// iteration over the original.
		const auto paths = modulePaths;
		for (const auto &[bin, data] : paths) {
			for (const auto &c : findPlugins(bin, data)) {
				if (!allowed(c.name))
					continue;
				if (findLocked(c.name)) {
					blog(LOG_WARNING, "[standin] Module '%s' is already loaded, '%s' skipped",
					     c.name.c_str(), c.library.c_str());
					continue;
				}
				// Already reported by the loop above; adding it here would list it twice.
				if (scriptedFailures.count(c.name))
					continue;
				if (!loadPlugin(c))
					failed.push_back(c.name);
			}
		}
	}
	if (!info)
		return;
	info->count = failed.size();
	// One slot more than there are failures, for the null that vyn_module_failure_info_free stops
	// at. With no failures the array still exists and holds just that null.
	info->failed_modules = static_cast<char **>(bmalloc(sizeof(char *) * (failed.size() + 1)));
	for (size_t i = 0; i < failed.size(); ++i)
		info->failed_modules[i] = bstrdup(failed[i].c_str());
	info->failed_modules[failed.size()] = nullptr;
}

void vyn_module_failure_info_free(struct vyn_module_failure_info *info)
{
	// Clearing the pointer at the end makes a second call on the same struct do nothing.
	if (!info || !info->failed_modules)
		return;
	for (char **name = info->failed_modules; *name; ++name)
		bfree(*name);
	bfree(info->failed_modules);
	info->failed_modules = nullptr;
	info->count = 0;
}

void vyn_log_loaded_modules(void)
{
	std::lock_guard lock(modulesMutex);
	callOrder.push_back("log_loaded");
	blog(LOG_INFO, "[standin] Loaded Modules:");
	for (const auto &m : modules)
		blog(LOG_INFO, "[standin]   %s", m->name.c_str());
}

// A second phase, in load order, meant to run after all loads, when plug-ins can find one another
// by name.
void vyn_post_load_modules(void)
{
	std::lock_guard lock(modulesMutex);
	callOrder.push_back("post_load_all");
	for (const auto &m : modules) {
		if (m->fake || !m->lib)
			continue;
		if (auto post = reinterpret_cast<void (*)()>(::dlsym(m->lib, "vyn_module_post_load"))) {
			callOrder.push_back("post_load " + m->name);
			post();
		}
	}
}

vyn_module_t *vyn_get_module(const char *name)
{
	if (!name)
		return nullptr;
	std::lock_guard lock(modulesMutex);
	return findLocked(name);
}

// For a built-in module this is the address of its fakeLib, which resolve understands and the
// system's loader does not.
void *vyn_get_module_lib(vyn_module_t *module)
{
	std::lock_guard lock(modulesMutex);
	return module ? module->lib : nullptr;
}

const char *vyn_get_module_name(vyn_module_t *module)
{
	return module ? module->name.c_str() : nullptr;
}

const char *vyn_get_module_binary_path(vyn_module_t *module)
{
	return module && !module->fake ? module->binPath.c_str() : nullptr;
}

const char *vyn_get_module_data_path(vyn_module_t *module)
{
	return module && !module->fake ? module->dataPath.c_str() : nullptr;
}

// Returns a newly allocated path that the caller frees with bfree, or null if no such file exists.
// Built-in modules have no data path and so get null.
char *vyn_module_file(vyn_module_t *module, const char *file)
{
	if (!module || !file || module->dataPath.empty())
		return nullptr;
	const std::string path = module->dataPath + "/" + file;
	std::error_code ec;
	return fs::exists(path, ec) ? bstrdup(path.c_str()) : nullptr;
}

// An unknown key is returned as it came in, so the caller always has something to show. A found
// text belongs to the module and goes when the module is registered again.
const char *vyn_module_get_locale_text(vyn_module_t *module, const char *key)
{
	if (!module || !key)
		return key;
	std::lock_guard lock(modulesMutex);
	auto it = module->texts.find(key);
	return it == module->texts.end() ? key : it->second.c_str();
}

// Controls.

void standin_register_module(const char *name, const struct standin_module_symbol *symbols,
			     const char *const *locale_texts)
{
	if (name && *name)
		registerFake(name, symbols, locale_texts);
}

void standin_set_module_load_failures(const char *const *names)
{
	std::lock_guard lock(modulesMutex);
	// Each call replaces the whole list; null clears it.
	scriptedFailures.clear();
	for (auto *n = names; n && *n; ++n)
		scriptedFailures.insert(*n);
}

size_t standin_module_lookup_count(const char *module, const char *symbol)
{
	if (!module || !symbol)
		return 0;
	std::lock_guard lock(modulesMutex);
	auto m = lookupCounts.find(module);
	if (m == lookupCounts.end())
		return 0;
	auto s = m->second.find(symbol);
	return s == m->second.end() ? 0 : s->second;
}

size_t standin_safe_modules(const char *const **names)
{
	std::vector<std::string> copy;
	{
		std::lock_guard lock(modulesMutex);
		copy = safeModules;
	}
	return safeList.publish(std::move(copy), names);
}

size_t standin_module_paths(const struct standin_module_path **paths)
{
	// Takes pathListMutex before modulesMutex; other code that needs both must keep this order.
	std::lock_guard pathLock(pathListMutex);
	std::lock_guard lock(modulesMutex);
	pathList.clear();
	for (const auto &[bin, data] : modulePaths)
		pathList.push_back({bin.c_str(), data.c_str()});
	if (paths)
		*paths = pathList.data();
	return pathList.size();
}

size_t standin_module_call_order(const char *const **calls)
{
	std::vector<std::string> copy;
	{
		std::lock_guard lock(modulesMutex);
		copy = callOrder;
	}
	return callList.publish(std::move(copy), calls);
}

void standin_set_browser_version(int version)
{
	browserVersion = version;
}

void standin_set_browser_panel(void *panel)
{
	browserPanel = panel;
}

void standin_set_browser_module(void *(*create)(void))
{
	browserModuleCreate = create;
}

void standin_allow_browser_module(bool allowed)
{
	browserModuleAllowed = allowed;
}

void standin_set_browser_source_hooks(const struct standin_browser_source_hooks *hooks)
{
	browserSourceHooks = hooks;
}

} // extern "C"
