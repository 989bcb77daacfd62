// Signal handlers. Emission copies the connection list and calls out with no lock held; a
// disconnect from another thread waits until that connection's running calls have returned.
#include "callback/signal.h"
#include "standin-internal.hpp"
#include "util/base.h"
#include "util/bmem.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <thread>
#include <vector>

namespace {

struct Connection {
	signal_callback_t callback;
	void *data;
	bool keepsHandler;
	bool removed = false;                   // guarded by the handler's mutex
	std::vector<std::thread::id> runningOn; // threads inside the callback, guarded likewise
};

using ConnectionPtr = std::shared_ptr<Connection>;

} // namespace

struct signal_handler {
	std::atomic<long> refs{1};
	std::mutex mutex;
	std::condition_variable callFinished;
	std::map<std::string, std::vector<ConnectionPtr>> signals;
	// Interned names (see internedName): every source declares the same few signals.
	std::vector<const std::string *> declared;
};

namespace {

void addRef(signal_handler_t *sh)
{
	sh->refs.fetch_add(1, std::memory_order_relaxed);
}

void release(signal_handler_t *sh)
{
	if (sh->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete sh;
}

// "void source_create(ptr source)" -> "source_create"
std::string declaredName(const char *declaration)
{
	std::string text(declaration);
	size_t paren = text.find('(');
	if (paren == std::string::npos)
		return {};
	size_t end = text.find_last_not_of(" \t", paren == 0 ? std::string::npos : paren - 1);
	if (end == std::string::npos || paren == 0)
		return {};
	size_t begin = text.find_last_of(" \t*", end);
	begin = begin == std::string::npos ? 0 : begin + 1;
	return text.substr(begin, end - begin + 1);
}

struct TextHash {
	using is_transparent = void;
	size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The name a declaration declares, parsed once per distinct declaration and kept for the
// process, one pointer per name; null for a malformed one.
const std::string *internedName(const char *declaration)
{
	static std::mutex mutex;
	// Never destroyed: handlers may be declared into while the process exits.
	static auto *names = new std::unordered_set<std::string>;
	static auto *byDeclaration =
	    new std::unordered_map<std::string, const std::string *, TextHash, std::equal_to<>>;
	std::lock_guard lock(mutex);
	auto found = byDeclaration->find(std::string_view(declaration));
	if (found == byDeclaration->end()) {
		const std::string name = declaredName(declaration);
		const std::string *interned = name.empty() ? nullptr : &*names->insert(name).first;
		found = byDeclaration->emplace(declaration, interned).first;
	}
	return found->second;
}

bool isDeclared(const signal_handler_t *sh, const char *name)
{
	return std::any_of(sh->declared.begin(), sh->declared.end(),
			   [name](const std::string *declared) { return *declared == name; });
}

void connect(signal_handler_t *sh, const char *name, signal_callback_t callback, void *data, bool keepsHandler)
{
	if (!sh || !name || !callback)
		return;
	auto conn = std::make_shared<Connection>(Connection{callback, data, keepsHandler, false, {}});
	bool declared;
	{
		std::lock_guard lock(sh->mutex);
		sh->signals[name].push_back(conn);
		declared = isDeclared(sh, name);
	}
	if (keepsHandler)
		addRef(sh);
	if (!declared)
		blog(LOG_DEBUG, "[standin] signal_handler_connect: signal '%s' not declared", name);
}

// Drops every connection (a fresh test state); ref connections give their reference back.
void dropAll(signal_handler_t *sh)
{
	size_t refsHeld = 0;
	{
		std::lock_guard lock(sh->mutex);
		for (auto &[name, list] : sh->signals) {
			for (auto &conn : list) {
				conn->removed = true;
				refsHeld += conn->keepsHandler ? 1 : 0;
			}
		}
		sh->signals.clear();
	}
	while (refsHeld--)
		release(sh);
}

signal_handler_t *globalHandler()
{
	// Lives from library load to unload; never destroyed underneath late disconnects.
	static signal_handler_t *handler = signal_handler_create();
	return handler;
}

void resetGlobal()
{
	dropAll(globalHandler());
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetGlobal), true);

calldata_t copyOf(const calldata_t *cd)
{
	calldata_t copy;
	calldata_init(&copy);
	if (cd && cd->size) {
		copy.stack = static_cast<uint8_t *>(bmalloc(cd->size));
		std::memcpy(copy.stack, cd->stack, cd->size);
		copy.size = cd->size;
		copy.capacity = cd->size;
	}
	return copy;
}

} // namespace

namespace standin {

void copySignalDeclarations(signal_handler *from, signal_handler *to)
{
	if (!from || !to || from == to)
		return;
	std::vector<const std::string *> names;
	{
		std::lock_guard lock(from->mutex);
		names = from->declared;
	}
	std::lock_guard lock(to->mutex);
	// A new handler (every source's) takes the whole list at once.
	if (to->declared.empty()) {
		to->declared = std::move(names);
		return;
	}
	for (const std::string *name : names)
		if (std::find(to->declared.begin(), to->declared.end(), name) == to->declared.end())
			to->declared.push_back(name);
}

} // namespace standin

extern "C" {

signal_handler_t *signal_handler_create(void)
{
	return new signal_handler;
}

void signal_handler_destroy(signal_handler_t *sh)
{
	if (sh)
		release(sh);
}

bool signal_handler_add(signal_handler_t *sh, const char *declaration)
{
	if (!sh || !declaration)
		return false;
	const std::string *name = internedName(declaration);
	if (!name) {
		blog(LOG_WARNING, "[standin] signal_handler_add: malformed declaration '%s'", declaration);
		return false;
	}
	std::lock_guard lock(sh->mutex);
	// Interned: the same name is the same pointer.
	if (std::find(sh->declared.begin(), sh->declared.end(), name) != sh->declared.end())
		return false;
	sh->declared.push_back(name);
	return true;
}

void signal_handler_connect(signal_handler_t *sh, const char *name, signal_callback_t callback, void *data)
{
	connect(sh, name, callback, data, false);
}

void signal_handler_connect_ref(signal_handler_t *sh, const char *name, signal_callback_t callback, void *data)
{
	connect(sh, name, callback, data, true);
}

void signal_handler_disconnect(signal_handler_t *sh, const char *name, signal_callback_t callback, void *data)
{
	if (!sh || !name)
		return;
	bool keptHandler = false;
	{
		std::unique_lock lock(sh->mutex);
		auto it = sh->signals.find(name);
		if (it == sh->signals.end())
			return;
		auto &list = it->second;
		auto pos = std::find_if(list.begin(), list.end(), [&](const ConnectionPtr &c) {
			return c->callback == callback && c->data == data;
		});
		if (pos == list.end())
			return;
		ConnectionPtr conn = *pos;
		list.erase(pos);
		conn->removed = true;
		keptHandler = conn->keepsHandler;
		// A call running on this very thread (a callback disconnecting itself) is not waited for.
		const auto self = std::this_thread::get_id();
		sh->callFinished.wait(lock, [&] {
			return std::all_of(conn->runningOn.begin(), conn->runningOn.end(),
					   [&](std::thread::id id) { return id == self; });
		});
	}
	if (keptHandler)
		release(sh);
}

void signal_handler_signal(signal_handler_t *sh, const char *name, calldata_t *cd)
{
	if (!sh || !name)
		return;
	addRef(sh);
	std::vector<ConnectionPtr> snapshot;
	{
		std::lock_guard lock(sh->mutex);
		auto it = sh->signals.find(name);
		if (it != sh->signals.end())
			snapshot = it->second;
	}
	const auto self = std::this_thread::get_id();
	for (const auto &conn : snapshot) {
		{
			std::lock_guard lock(sh->mutex);
			if (conn->removed)
				continue;
			conn->runningOn.push_back(self);
		}
		conn->callback(conn->data, cd);
		{
			std::lock_guard lock(sh->mutex);
			conn->runningOn.erase(std::find(conn->runningOn.begin(), conn->runningOn.end(), self));
		}
		sh->callFinished.notify_all();
	}
	release(sh);
}

signal_handler_t *vyn_get_signal_handler(void)
{
	return globalHandler();
}

} // extern "C"

std::function<void()> standin::queuedSignal(signal_handler_t *sh, const char *name, calldata_t *cd)
{
	// The caller's call data and name may be gone by the time the event is delivered.
	addRef(sh);
	auto copy = std::make_shared<calldata_t>(copyOf(cd));
	return [sh, signal = std::string(name), copy] {
		signal_handler_signal(sh, signal.c_str(), copy.get());
		calldata_free(copy.get());
		release(sh);
	};
}
