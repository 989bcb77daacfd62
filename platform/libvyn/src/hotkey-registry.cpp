// The registry of hotkeys and their bindings; presses go to the hotkey's callback, or through
// the routing function when rerouting is on.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "callback/signal.h"
#include "scene-internal.hpp"
#include "vyn-object.h"
#include "vyn-encoder.h"
#include "vyn-output.h"
#include "vyn-service.h"
#include "vyn-source.h"
#include "standin/hotkey-control.h"
#include "util/base.h"
#include "vyn-hotkeys.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Carries its hotkey's id and address, so a copy handed to an enumeration callback can be resolved
// without a lookup. The address is valid only while the hotkey stays registered.
struct vyn_hotkey_binding {
	vyn_key_combination_t combination;
	vyn_hotkey_id id;
	vyn_hotkey_t *hotkey;
};

// One record serves both kinds: a plain hotkey uses func, while a pair half uses pairFunc with
// pairId and partner. Records live on the heap because bindings and signal handlers hold their
// addresses, which must not move when the map changes.
struct vyn_hotkey {
	vyn_hotkey_id id = VYN_INVALID_HOTKEY_ID;
	std::string name;
	std::string description;
	vyn_hotkey_registerer_type type = VYN_HOTKEY_REGISTERER_FRONTEND;
	// The key into byOwner. Null means that the hotkey is reached by id only and is left out of
	// saving, loading and removal by owner.
	const void *owner = nullptr;
	vyn_source *store = nullptr; // keeps the bindings in its hotkeys (the owner when null)
	// A reference owned by this record, given back once through releaseWeak when the hotkey is
	// removed or the registry is reset.
	void *weak = nullptr;
	void (*releaseWeak)(void *) = nullptr;
	vyn_hotkey_func func = nullptr;
	void *data = nullptr;
	// Pair halves.
	vyn_hotkey_pair_id pairId = VYN_INVALID_HOTKEY_PAIR_ID;
	vyn_hotkey_id partner = VYN_INVALID_HOTKEY_ID;
	vyn_hotkey_active_func pairFunc = nullptr;
	std::vector<vyn_hotkey_binding> bindings;
};

namespace {

// Recursive, because registration calls add() with the lock held and the callback of
// vyn_hotkey_update_atomic calls back into this API.
std::recursive_mutex registryMutex;
// Ids only grow, so the map's order is the registration order.
std::map<vyn_hotkey_id, std::unique_ptr<vyn_hotkey>> hotkeys;
// The hotkeys of each owner (source, output, ...), so that an owner's work does not walk them all.
std::unordered_map<const void *, std::vector<vyn_hotkey_id>> byOwner;
// Halves are kept as ids, not pointers, so an entry whose halves were removed singly leads to a
// failed lookup and not to a dead pointer.
std::map<vyn_hotkey_pair_id, std::pair<vyn_hotkey_id, vyn_hotkey_id>> pairs;
vyn_hotkey_id nextId = 0;
vyn_hotkey_pair_id nextPairId = 0;
bool rerouting = false;
vyn_hotkey_callback_router_func router = nullptr;
void *routerData = nullptr;
// Atomic because it is read and written without registryMutex.
std::atomic<bool> backgroundPress{false};

signal_handler_t *globalSignals()
{
	signal_handler_t *sh = vyn_get_signal_handler();
	static std::once_flag once;
	// The signals have to be declared before they are emitted or connected to; going through this
	// function does it on first use, exactly once even with several threads.
	std::call_once(once, [sh] {
		signal_handler_add(sh, "void hotkey_register(ptr key)");
		signal_handler_add(sh, "void hotkey_unregister(ptr key)");
		signal_handler_add(sh, "void hotkey_bindings_changed(ptr key)");
		signal_handler_add(sh, "void hotkey_layout_change()");
	});
	return sh;
}

// The handlers receive the raw address, so the key has to be alive until the signal returns. That
// is why removal emits before it frees.
void emitKey(const char *signal, vyn_hotkey_t *key)
{
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_data(&cd, "key", key);
	signal_handler_signal(globalSignals(), signal, &cd);
	calldata_free(&cd);
}

// The caller holds registryMutex; the lock's end is also the end of the guarantee that the result
// stays registered.
vyn_hotkey *findLocked(vyn_hotkey_id id)
{
	auto found = hotkeys.find(id);
	return found == hotkeys.end() ? nullptr : found->second.get();
}

vyn_hotkey *add(std::unique_ptr<vyn_hotkey> h)
{
	std::lock_guard lock(registryMutex);
	// The id is drawn under the same lock as the insertion, which keeps id order and registration
	// order equal.
	h->id = nextId++;
	if (h->owner)
		byOwner[h->owner].push_back(h->id);
	// The address is taken before the move, after which h is empty.
	vyn_hotkey *added = h.get();
	hotkeys.emplace(added->id, std::move(h));
	return added;
}

// The owner's hotkeys in registration order (ids only grow).
std::vector<vyn_hotkey_id> ownedLocked(const void *owner)
{
	auto found = byOwner.find(owner);
	return found == byOwner.end() ? std::vector<vyn_hotkey_id>{} : found->second;
}

// Removes the hotkey from both indexes and hands ownership to the caller, who can then signal and
// free it without the lock. An unknown id gives null.
std::unique_ptr<vyn_hotkey> takeLocked(vyn_hotkey_id id)
{
	auto it = hotkeys.find(id);
	if (it == hotkeys.end())
		return nullptr;
	std::unique_ptr<vyn_hotkey> gone = std::move(it->second);
	hotkeys.erase(it);
	// Ownerless hotkeys were never indexed, so nothing is found for them here. An owner's entry
	// goes with its last hotkey.
	if (auto owned = byOwner.find(gone->owner); owned != byOwner.end()) {
		std::erase(owned->second, id);
		if (owned->second.empty())
			byOwner.erase(owned);
	}
	return gone;
}

// Outside the registry lock (unless the caller holds it in vyn_hotkey_update_atomic).
void finishRemoval(std::vector<std::unique_ptr<vyn_hotkey>> gone)
{
	for (auto &h : gone) {
		// takeLocked gives null for an unknown id, so removing one ends here without a signal.
		if (!h)
			continue;
		// At this point the key is readable but already out of the registry, so a handler that
		// looks its id up finds nothing.
		emitKey("hotkey_unregister", h.get());
		if (h->releaseWeak && h->weak)
			h->releaseWeak(h->weak);
	}
}

// Runs the hotkey's own callback on the calling thread.
void runCallback(vyn_hotkey_id id, bool pressed)
{
	vyn_hotkey *h;
	vyn_hotkey_func func;
	vyn_hotkey_active_func pairFunc;
	void *data;
	vyn_hotkey_pair_id pairId;
	{
		// The fields are copied under the lock and the callback runs after it is dropped, so the
		// callback may register or change hotkeys while other threads use the registry.
		std::lock_guard lock(registryMutex);
		h = findLocked(id);
		if (!h)
			return;
		func = h->func;
		pairFunc = h->pairFunc;
		data = h->data;
		pairId = h->pairId;
	}
	// A pair half receives the pair id where a plain hotkey receives its own id. With neither
	// function set, the press has no effect.
	if (pairFunc)
		pairFunc(data, pairId, h, pressed);
	else if (func)
		func(data, id, h, pressed);
}

// Chooses between the router and the hotkey's own callback. With rerouting on, the press goes to
// the router alone, which can run the callback through vyn_hotkey_trigger_routed_callback; with
// rerouting on but no router set, the press is dropped.
void press(vyn_hotkey_id id, bool pressed)
{
	vyn_hotkey_callback_router_func route = nullptr;
	void *routeData = nullptr;
	{
		std::lock_guard lock(registryMutex);
		if (!findLocked(id))
			return;
		if (rerouting) {
			route = router;
			routeData = routerData;
		}
	}
	if (route)
		route(routeData, id, pressed);
	else if (!rerouting)
		runCallback(id, pressed);
}

bool sameCombination(vyn_key_combination_t a, vyn_key_combination_t b)
{
	// The modifiers must match exactly: a press of Ctrl+Shift+A does not trigger a hotkey bound to
	// Ctrl+A.
	return a.modifiers == b.modifiers && a.key == b.key;
}

// Produces the form that parseBindings reads back. Keys are written by name, and a modifier
// appears only when set: Ctrl+Shift+A gives an item with the key name plus "shift" and "control"
// as true. The caller releases the array.
vyn_data_array_t *saveLocked(const vyn_hotkey &h)
{
	vyn_data_array_t *array = vyn_data_array_create();
	for (const auto &b : h.bindings) {
		vyn_data_t *item = vyn_data_create();
		vyn_data_set_string(item, "key", vyn_key_to_name(vyn_key_t(b.combination.key)));
		const std::pair<uint32_t, const char *> mods[] = {
		    {VYN_MOD_SHIFT, "shift"},
		    {VYN_MOD_CONTROL, "control"},
		    {VYN_MOD_ALT, "alt"},
		    {VYN_MOD_COMMAND, "command"},
		};
		for (const auto &[flag, name] : mods)
			if (b.combination.modifiers & flag)
				vyn_data_set_bool(item, name, true);
		vyn_data_array_push_back(array, item);
		vyn_data_release(item);
	}
	return array;
}

std::vector<vyn_key_combination_t> parseBindings(vyn_data_array_t *array)
{
	std::vector<vyn_key_combination_t> out;
	const size_t n = vyn_data_array_count(array);
	for (size_t i = 0; i < n; ++i) {
		vyn_data_t *item = vyn_data_array_item(array, i);
		if (!item)
			continue;
		const vyn_key_t key = vyn_key_from_name(vyn_data_get_string(item, "key"));
		// An item whose name gives no key is skipped, but still has to reach the release below.
		if (key != VYN_KEY_NONE) {
			vyn_key_combination_t c{0, uint32_t(key)};
			if (vyn_data_get_bool(item, "shift"))
				c.modifiers |= VYN_MOD_SHIFT;
			if (vyn_data_get_bool(item, "control"))
				c.modifiers |= VYN_MOD_CONTROL;
			if (vyn_data_get_bool(item, "alt"))
				c.modifiers |= VYN_MOD_ALT;
			if (vyn_data_get_bool(item, "command"))
				c.modifiers |= VYN_MOD_COMMAND;
			out.push_back(c);
		}
		vyn_data_release(item);
	}
	return out;
}

void storeSourceBindings(vyn_hotkey *h);

// Replaces the whole list, so an empty combos removes the bindings. The loading functions all end
// here, which keeps the source's saved data and the change signal in step with the list. An
// unknown id is ignored without a signal.
void setBindings(vyn_hotkey_id id, const std::vector<vyn_key_combination_t> &combos)
{
	vyn_hotkey *h;
	{
		std::lock_guard lock(registryMutex);
		h = findLocked(id);
		if (!h)
			return;
		h->bindings.clear();
		for (const auto &c : combos)
			h->bindings.push_back({c, id, h});
		// The owner check matters because storeSourceBindings reads through that pointer, and
		// source hotkeys made by standin_register_object_hotkey have none.
		if (h->type == VYN_HOTKEY_REGISTERER_SOURCE && h->owner)
			storeSourceBindings(h);
	}
	// Synchronous, also inside vyn_hotkey_update_atomic.
	emitKey("hotkey_bindings_changed", h);
}

void resetRegistry()
{
	std::vector<std::unique_ptr<vyn_hotkey>> gone;
	{
		std::lock_guard lock(registryMutex);
		// Ownership moves out under the lock, leaving null entries in the map that the clear below
		// removes.
		for (auto &[id, h] : hotkeys)
			gone.push_back(std::move(h));
		hotkeys.clear();
		byOwner.clear();
		pairs.clear();
		// Ids start from 0 again, so an id kept from before the reset can name a different hotkey
		// afterwards.
		nextId = 0;
		nextPairId = 0;
		rerouting = false;
		router = nullptr;
		routerData = nullptr;
		backgroundPress = false;
	}
	// Weak references are released without the lock, and no hotkey_unregister signal is sent on
	// this path.
	for (auto &h : gone)
		if (h->releaseWeak && h->weak)
			h->releaseWeak(h->weak);
}

// The variable exists only for its initializer, which installs the reset hook during static
// initialization; the comma expression supplies the value.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetRegistry), true);

void sourceGone(void *data, calldata_t *)
{
	// data is the source's address from the connect call, and it serves only as the lookup key.
	standin::unregisterObjectHotkeys(data);
}

void releaseWeakSource(void *weak)
{
	vyn_weak_source_release(static_cast<vyn_weak_source_t *>(weak));
}

// Bindings of a source's hotkeys travel in the source's saved "hotkeys" object.
void storeSourceBindings(vyn_hotkey *h)
{
	// The cast is valid only when the owner is itself a source. For a different kind of owner,
	// registerStoredPair fills store, which then takes precedence.
	auto *source = h->store ? h->store : const_cast<vyn_source *>(static_cast<const vyn_source *>(h->owner));
	if (!source->hotkeys)
		source->hotkeys = vyn_data_create();
	vyn_data_array_t *array = saveLocked(*h);
	// Stored under the hotkey's name, so hotkeys of one source need distinct names to keep
	// separate bindings.
	vyn_data_set_array(source->hotkeys, h->name.c_str(), array);
	vyn_data_array_release(array);
}

} // namespace

namespace standin {

// Takes over the weak reference passed in and releases it on removal. Null names and descriptions
// become empty strings. The signal goes out after add() has dropped its lock.
vyn_hotkey_id registerObjectHotkey(vyn_hotkey_registerer_type type, const void *owner, void *weak,
				   void (*releaseWeak)(void *), const char *name, const char *description,
				   vyn_hotkey_func func, void *data)
{
	auto h = std::make_unique<vyn_hotkey>();
	h->name = name ? name : "";
	h->description = description ? description : "";
	h->type = type;
	h->owner = owner;
	h->weak = weak;
	h->releaseWeak = releaseWeak;
	h->func = func;
	h->data = data;
	vyn_hotkey *added = add(std::move(h));
	emitKey("hotkey_register", added);
	return added->id;
}

vyn_hotkey_pair_id registerSourcePair(vyn_source_t *source, const char *const names[2],
				      const char *const descriptions[2], const vyn_hotkey_active_func funcs[2])
{
	return registerStoredPair(source, source, names, descriptions, funcs, source);
}

// Registers both halves for an owner that may differ from the source whose data keeps the
// bindings. The source must not be null, as it is read for the weak references and the saved
// bindings.
vyn_hotkey_pair_id registerStoredPair(const void *owner, vyn_source_t *source, const char *const names[2],
				      const char *const descriptions[2], const vyn_hotkey_active_func funcs[2],
				      void *data)
{
	vyn_hotkey *halves[2];
	vyn_hotkey_id ids[2];
	vyn_hotkey_pair_id pairId;
	{
		// One lock spans both halves, so they get neighbouring ids, for example 5 and 6, and no
		// other thread sees a half without its partner.
		std::lock_guard lock(registryMutex);
		pairId = nextPairId++;
		for (int i = 0; i < 2; ++i) {
			auto h = std::make_unique<vyn_hotkey>();
			h->name = names[i] ? names[i] : "";
			h->description = descriptions[i] ? descriptions[i] : "";
			h->type = VYN_HOTKEY_REGISTERER_SOURCE;
			h->owner = owner;
			h->store = owner == source ? nullptr : source;
			// Each half takes its own weak reference, because each one releases its own when
			// removed.
			h->weak = vyn_source_get_weak_source(source);
			h->releaseWeak = releaseWeakSource;
			h->pairId = pairId;
			h->pairFunc = funcs[i];
			h->data = data;
			halves[i] = add(std::move(h));
		}
		halves[0]->partner = halves[1]->id;
		halves[1]->partner = halves[0]->id;
		pairs[pairId] = {halves[0]->id, halves[1]->id};
		ids[0] = halves[0]->id;
		ids[1] = halves[1]->id;
	}
	if (owner == source) {
		// Disconnecting first leaves a single connection, however many hotkeys the source
		// registers. An owner other than the source gets no such hook and depends on a call to
		// unregisterObjectHotkeys.
		signal_handler_disconnect(vyn_source_get_signal_handler(source), "destroy", sourceGone, source);
		signal_handler_connect(vyn_source_get_signal_handler(source), "destroy", sourceGone, source);
	}
	emitKey("hotkey_register", halves[0]);
	emitKey("hotkey_register", halves[1]);
	for (int i = 0; i < 2; ++i) {
		// Saved bindings are applied after the register signals, so listeners learn of a hotkey
		// before its bindings change. setBindings looks the id up again and ignores a half that a
		// listener has removed.
		vyn_data_array_t *saved =
		    source->hotkeys && names[i] ? vyn_data_get_array(source->hotkeys, names[i]) : nullptr;
		if (saved) {
			setBindings(ids[i], parseBindings(saved));
			vyn_data_array_release(saved);
		}
	}
	return pairId;
}

void unregisterObjectHotkeys(const void *owner)
{
	if (!owner)
		return;
	std::vector<std::unique_ptr<vyn_hotkey>> gone;
	{
		std::lock_guard lock(registryMutex);
		// Works on a copy of the id list, since takeLocked shrinks the original and erases it with
		// the last id.
		const std::vector<vyn_hotkey_id> ids = ownedLocked(owner);
		for (auto id : ids)
			gone.push_back(takeLocked(id));
	}
	finishRemoval(std::move(gone));
}

// An owner without hotkeys gives an empty object, a null owner gives null. The caller releases the
// result.
vyn_data_t *saveObjectHotkeys(const void *owner)
{
	if (!owner)
		return nullptr;
	vyn_data_t *data = vyn_data_create();
	std::lock_guard lock(registryMutex);
	for (auto id : ownedLocked(owner)) {
		// The lookup cannot fail: both indexes change together under the lock held here.
		vyn_hotkey *h = findLocked(id);
		vyn_data_array_t *array = saveLocked(*h);
		vyn_data_set_array(data, h->name.c_str(), array);
		vyn_data_array_release(array);
	}
	return data;
}

void loadObjectHotkeys(const void *owner, vyn_data_t *data)
{
	if (!owner || !data)
		return;
	// Ids and names are copied so that setBindings can signal without this lock. A handler may
	// remove a hotkey meanwhile, and its id is then ignored.
	std::vector<std::pair<vyn_hotkey_id, std::string>> mine;
	{
		std::lock_guard lock(registryMutex);
		for (auto id : ownedLocked(owner))
			mine.emplace_back(id, findLocked(id)->name);
	}
	for (const auto &[id, name] : mine) {
		vyn_data_array_t *array = vyn_data_get_array(data, name.c_str());
		// A name without saved data keeps its present bindings; an empty array, in contrast,
		// clears them.
		if (!array)
			continue;
		setBindings(id, parseBindings(array));
		vyn_data_array_release(array);
	}
}

} // namespace standin

extern "C" {

// Registers a hotkey without owner or callback: pressing it has an effect only through the router,
// and it stays until it is unregistered by id or the registry is reset. The type decides how
// object is cast, so the two have to agree.
vyn_hotkey_id standin_register_object_hotkey(enum vyn_hotkey_registerer_type type, void *object, const char *name,
					     const char *description)
{
	if (!object)
		return VYN_INVALID_HOTKEY_ID;
	void *weak = nullptr;
	void (*release)(void *) = nullptr;
	switch (type) {
	case VYN_HOTKEY_REGISTERER_SOURCE:
		weak = vyn_source_get_weak_source(static_cast<vyn_source_t *>(object));
		release = releaseWeakSource;
		break;
	case VYN_HOTKEY_REGISTERER_OUTPUT:
		weak = vyn_output_get_weak_output(static_cast<vyn_output_t *>(object));
		release = [](void *w) { vyn_weak_output_release(static_cast<vyn_weak_output_t *>(w)); };
		break;
	case VYN_HOTKEY_REGISTERER_ENCODER:
		weak = vyn_encoder_get_weak_encoder(static_cast<vyn_encoder_t *>(object));
		release = [](void *w) { vyn_weak_encoder_release(static_cast<vyn_weak_encoder_t *>(w)); };
		break;
	case VYN_HOTKEY_REGISTERER_SERVICE:
		weak = vyn_service_get_weak_service(static_cast<vyn_service_t *>(object));
		release = [](void *w) { vyn_weak_service_release(static_cast<vyn_weak_service_t *>(w)); };
		break;
	default:
		// Other types are turned away before a weak reference is taken, so there is nothing to
		// release.
		return VYN_INVALID_HOTKEY_ID;
	}
	return standin::registerObjectHotkey(type, nullptr, weak, release, name, description, nullptr, nullptr);
}

vyn_hotkey_id vyn_hotkey_register_frontend(const char *name, const char *description, vyn_hotkey_func func, void *data)
{
	return standin::registerObjectHotkey(VYN_HOTKEY_REGISTERER_FRONTEND, nullptr, nullptr, nullptr, name,
					     description, func, data);
}

vyn_hotkey_id vyn_hotkey_register_source(struct vyn_source *source, const char *name, const char *description,
					 vyn_hotkey_func func, void *data)
{
	if (!source)
		return VYN_INVALID_HOTKEY_ID;
	const vyn_hotkey_id id =
	    standin::registerObjectHotkey(VYN_HOTKEY_REGISTERER_SOURCE, source, vyn_source_get_weak_source(source),
					  releaseWeakSource, name, description, func, data);
	signal_handler_disconnect(vyn_source_get_signal_handler(source), "destroy", sourceGone, source);
	signal_handler_connect(vyn_source_get_signal_handler(source), "destroy", sourceGone, source);
	// Bindings loaded into the source before this hotkey existed take effect now, through the name
	// they were saved under.
	if (source->hotkeys && name) {
		vyn_data_array_t *saved = vyn_data_get_array(source->hotkeys, name);
		if (saved) {
			setBindings(id, parseBindings(saved));
			vyn_data_array_release(saved);
		}
	}
	return id;
}

// Unlike a source pair, each half has its own data pointer. There is no owner, so bindings have to
// be loaded through vyn_hotkey_pair_load or by hotkey id, and the type stays at its frontend
// default.
vyn_hotkey_pair_id vyn_hotkey_pair_register_frontend(const char *name0, const char *description0, const char *name1,
						     const char *description1, vyn_hotkey_active_func func0,
						     vyn_hotkey_active_func func1, void *data0, void *data1)
{
	vyn_hotkey *halves[2];
	vyn_hotkey_pair_id pairId;
	{
		std::lock_guard lock(registryMutex);
		pairId = nextPairId++;
		const char *names[2] = {name0, name1};
		const char *descriptions[2] = {description0, description1};
		vyn_hotkey_active_func funcs[2] = {func0, func1};
		void *datas[2] = {data0, data1};
		for (int i = 0; i < 2; ++i) {
			auto h = std::make_unique<vyn_hotkey>();
			h->name = names[i] ? names[i] : "";
			h->description = descriptions[i] ? descriptions[i] : "";
			h->pairId = pairId;
			h->pairFunc = funcs[i];
			h->data = datas[i];
			halves[i] = add(std::move(h));
		}
		halves[0]->partner = halves[1]->id;
		halves[1]->partner = halves[0]->id;
		pairs[pairId] = {halves[0]->id, halves[1]->id};
	}
	emitKey("hotkey_register", halves[0]);
	emitKey("hotkey_register", halves[1]);
	return pairId;
}

void vyn_hotkey_unregister(vyn_hotkey_id id)
{
	std::vector<std::unique_ptr<vyn_hotkey>> gone;
	{
		std::lock_guard lock(registryMutex);
		gone.push_back(takeLocked(id));
	}
	finishRemoval(std::move(gone));
}

void vyn_hotkey_pair_unregister(vyn_hotkey_pair_id id)
{
	std::vector<std::unique_ptr<vyn_hotkey>> gone;
	{
		std::lock_guard lock(registryMutex);
		auto it = pairs.find(id);
		if (it == pairs.end())
			return;
		// Copies both ids, because the erase on the next line destroys the map entry.
		const auto [first, second] = it->second;
		pairs.erase(it);
		gone.push_back(takeLocked(first));
		gone.push_back(takeLocked(second));
	}
	finishRemoval(std::move(gone));
}

// No signal announces the change. Pointers obtained earlier from vyn_hotkey_get_description should
// not be used after it.
void vyn_hotkey_set_description(vyn_hotkey_id id, const char *description)
{
	std::lock_guard lock(registryMutex);
	if (vyn_hotkey *h = findLocked(id))
		h->description = description ? description : "";
}

vyn_data_array_t *vyn_hotkey_save(vyn_hotkey_id id)
{
	std::lock_guard lock(registryMutex);
	vyn_hotkey *h = findLocked(id);
	return h ? saveLocked(*h) : nullptr;
}

void vyn_hotkey_load(vyn_hotkey_id id, vyn_data_array_t *data)
{
	setBindings(id, parseBindings(data));
}

void vyn_hotkey_pair_load(vyn_hotkey_pair_id id, vyn_data_array_t *data0, vyn_data_array_t *data1)
{
	std::pair<vyn_hotkey_id, vyn_hotkey_id> halves;
	{
		std::lock_guard lock(registryMutex);
		auto it = pairs.find(id);
		if (it == pairs.end())
			return;
		// Copied so that both loads run without this lock; each sends its own change signal, the
		// first half before the second.
		halves = it->second;
	}
	setBindings(halves.first, parseBindings(data0));
	setBindings(halves.second, parseBindings(data1));
}

void vyn_hotkey_load_bindings(vyn_hotkey_id id, vyn_key_combination_t *combinations, size_t num)
{
	std::vector<vyn_key_combination_t> combos;
	// A null array counts as empty and clears the bindings whatever num says. Combinations are
	// taken as given, without the key check that parseBindings makes.
	for (size_t i = 0; combinations && i < num; ++i)
		combos.push_back(combinations[i]);
	setBindings(id, combos);
}

void vyn_hotkey_update_atomic(vyn_hotkey_atomic_update_func func, void *data)
{
	if (!func)
		return;
	// Other threads wait until func returns, so they see its changes as one step. Signals caused
	// by func are still sent at once, with the lock held.
	std::lock_guard lock(registryMutex);
	func(data);
}

void vyn_enum_hotkeys(vyn_hotkey_enum_func func, void *data)
{
	if (!func)
		return;
	// The list holds addresses, not copies, and the callback runs without the lock. It may change
	// bindings, but must not unregister a hotkey that is still to be visited. Returning false
	// stops the walk.
	std::vector<vyn_hotkey *> list;
	{
		std::lock_guard lock(registryMutex);
		for (auto &[id, h] : hotkeys)
			list.push_back(h.get());
	}
	for (vyn_hotkey *h : list)
		if (!func(data, h->id, h))
			break;
}

void vyn_enum_hotkey_bindings(vyn_hotkey_binding_enum_func func, void *data)
{
	if (!func)
		return;
	// A copy, so that the callback may change bindings.
	std::vector<vyn_hotkey_binding> list;
	{
		std::lock_guard lock(registryMutex);
		for (auto &[id, h] : hotkeys)
			list.insert(list.end(), h->bindings.begin(), h->bindings.end());
	}
	// The index counts across hotkeys: two with 2 and 1 bindings give 0, 1 and 2. The binding
	// passed is an element of the local copy and ends with this function.
	for (size_t i = 0; i < list.size(); ++i)
		if (!func(data, i, &list[i]))
			break;
}

vyn_key_combination_t vyn_hotkey_binding_get_key_combination(vyn_hotkey_binding_t *binding)
{
	return binding ? binding->combination : vyn_key_combination_t{0, 0};
}

vyn_hotkey_id vyn_hotkey_binding_get_hotkey_id(vyn_hotkey_binding_t *binding)
{
	return binding ? binding->id : VYN_INVALID_HOTKEY_ID;
}

vyn_hotkey_t *vyn_hotkey_binding_get_hotkey(vyn_hotkey_binding_t *binding)
{
	return binding ? binding->hotkey : nullptr;
}

vyn_hotkey_id vyn_hotkey_get_id(const vyn_hotkey_t *key)
{
	return key ? key->id : VYN_INVALID_HOTKEY_ID;
}

// The text belongs to the hotkey and lasts only as long as it stays registered.
const char *vyn_hotkey_get_name(const vyn_hotkey_t *key)
{
	return key ? key->name.c_str() : nullptr;
}

const char *vyn_hotkey_get_description(const vyn_hotkey_t *key)
{
	return key ? key->description.c_str() : nullptr;
}

enum vyn_hotkey_registerer_type vyn_hotkey_get_registerer_type(const vyn_hotkey_t *key)
{
	return key ? key->type : VYN_HOTKEY_REGISTERER_FRONTEND;
}

// Gives the stored weak reference, not the owner's address, and adds no reference, so the caller
// must not release it. It is null for frontend hotkeys.
void *vyn_hotkey_get_registerer(const vyn_hotkey_t *key)
{
	return key ? key->weak : nullptr;
}

// Plain hotkeys give the invalid id. The partner's id remains even after that half has been
// unregistered on its own.
vyn_hotkey_id vyn_hotkey_get_pair_partner_id(const vyn_hotkey_t *key)
{
	return key ? key->partner : VYN_INVALID_HOTKEY_ID;
}

vyn_data_t *vyn_hotkeys_save_output(struct vyn_output *output)
{
	return standin::saveObjectHotkeys(output);
}

vyn_data_t *vyn_hotkeys_save_service(struct vyn_service *service)
{
	return standin::saveObjectHotkeys(service);
}

void vyn_hotkey_enable_background_press(bool enable)
{
	backgroundPress = enable;
}

void vyn_hotkey_enable_callback_rerouting(bool enable)
{
	std::lock_guard lock(registryMutex);
	rerouting = enable;
}

void vyn_hotkey_set_callback_routing_func(vyn_hotkey_callback_router_func func, void *data)
{
	std::lock_guard lock(registryMutex);
	router = func;
	// Removing the router also forgets its data, so no stale pointer is kept.
	routerData = func ? data : nullptr;
}

void vyn_hotkey_trigger_routed_callback(vyn_hotkey_id id, bool pressed)
{
	// Goes past press() and its rerouting check, so a router that calls this does not end up in
	// itself again.
	runCallback(id, pressed);
}

// Controls.

void standin_press_hotkey(vyn_hotkey_id id, bool pressed, int thread)
{
	// The async bit is masked out for the comparison but survives the OR, so an asynchronous
	// request stays asynchronous when it is moved to the hotkey thread.
	if ((thread & ~STANDIN_ASYNC) == STANDIN_CALLER)
		thread |= STANDIN_HOTKEY;
	// Captured by value, since an asynchronous run can start after this function has returned.
	standin::runOn(thread, [=] { press(id, pressed); });
}

void standin_press_pair(vyn_hotkey_pair_id id, int half, bool pressed, int thread)
{
	vyn_hotkey_id target = VYN_INVALID_HOTKEY_ID;
	{
		std::lock_guard lock(registryMutex);
		auto it = pairs.find(id);
		// Half 0 selects the first hotkey, and other values select the second. An unknown pair
		// leaves the target invalid and nothing is pressed.
		if (it != pairs.end())
			target = half ? it->second.second : it->second.first;
	}
	if (target != VYN_INVALID_HOTKEY_ID)
		standin_press_hotkey(target, pressed, thread);
}

void standin_press_combination(vyn_key_combination_t combination, bool pressed, int thread)
{
	std::vector<vyn_hotkey_id> bound;
	{
		std::lock_guard lock(registryMutex);
		for (auto &[id, h] : hotkeys)
			for (const auto &b : h->bindings)
				if (sameCombination(b.combination, combination)) {
					bound.push_back(h->id);
					// A hotkey that holds the same combination twice is pressed once.
					break;
				}
	}
	if ((thread & ~STANDIN_ASYNC) == STANDIN_CALLER)
		thread |= STANDIN_HOTKEY;
	// Ids are captured instead of pointers: press() checks each one again, so a hotkey removed in
	// the meantime, even by an earlier callback in this loop, is skipped.
	standin::runOn(thread, [bound, pressed] {
		for (auto id : bound)
			press(id, pressed);
	});
}

bool standin_background_press_enabled(void)
{
	return backgroundPress;
}

void standin_hotkey_layout_changed(int thread)
{
	// This signal concerns the layout as a whole, so it is sent without a key, and its handlers
	// run on the chosen thread.
	standin::runOn(thread, [] {
		calldata_t cd;
		calldata_init(&cd);
		signal_handler_signal(globalSignals(), "hotkey_layout_change", &cd);
		calldata_free(&cd);
	});
}

} // extern "C"
