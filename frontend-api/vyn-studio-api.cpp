/*
 * Keeps the plug-ins' event, save and preload callbacks and delivers to them, answers translation
 * requests through the current AppLocale, and creates the API object. Plug-ins register through
 * the add functions; on_event, on_save, on_load and on_preload then walk the matching list. The
 * CallbackList bodies are defined here, not in the header, so code that calls them belongs in this
 * file.
 */
#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/app-locale.hpp"

#include <algorithm>

template <typename Callback> void VYNStudioAPI::CallbackList<Callback>::Add(Callback callback, void *privateData)
{
	CallbackPair<Callback> pair{callback, privateData};
	// Function and data must both match to count as a duplicate, so adding the same pair twice
	// still gives one call per delivery.
	if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
		pairs.push_back(pair);
}

template <typename Callback> void VYNStudioAPI::CallbackList<Callback>::Remove(Callback callback, void *privateData)
{
	auto found = std::find(pairs.begin(), pairs.end(), CallbackPair<Callback>{callback, privateData});
	// Removing a pair that was never added does nothing.
	if (found != pairs.end())
		pairs.erase(found);
}

template <typename Callback>
template <typename Call>
void VYNStudioAPI::CallbackList<Callback>::Deliver(Call call) const
{
	// With pairs A, B, C the calls go C, B, A. If C removes itself, index 1 is still B; if C adds
	// D, it lands behind the walk and waits for the next delivery.
	for (size_t i = pairs.size(); i > 0; i--) {
		// A callback may have removed entries after its own; never read past the end.
		if (i - 1 >= pairs.size())
			continue;
		// Copied first, because the callback may add a pair and make the vector move its storage.
		CallbackPair<Callback> pair = pairs[i - 1];
		call(pair.callback, pair.privateData);
	}
}

bool VYNStudioAPI::EventsHeld() const
{
	// Without a window nothing counts as held, so events go out.
	return main && main->SaveHeld();
}

void VYNStudioAPI::vyn_frontend_add_event_callback(vyn_frontend_event_cb callback, void *private_data)
{
	eventCallbacks.Add(callback, private_data);
}

void VYNStudioAPI::vyn_frontend_remove_event_callback(vyn_frontend_event_cb callback, void *private_data)
{
	eventCallbacks.Remove(callback, private_data);
}

void VYNStudioAPI::vyn_frontend_add_save_callback(vyn_frontend_save_cb callback, void *private_data)
{
	saveCallbacks.Add(callback, private_data);
}

void VYNStudioAPI::vyn_frontend_remove_save_callback(vyn_frontend_save_cb callback, void *private_data)
{
	saveCallbacks.Remove(callback, private_data);
}

void VYNStudioAPI::vyn_frontend_add_preload_callback(vyn_frontend_save_cb callback, void *private_data)
{
	preloadCallbacks.Add(callback, private_data);
}

void VYNStudioAPI::vyn_frontend_remove_preload_callback(vyn_frontend_save_cb callback, void *private_data)
{
	preloadCallbacks.Remove(callback, private_data);
}

void VYNStudioAPI::on_event(enum vyn_frontend_event event)
{
	// While saving is held only the exit and the clean-up go out; the rest are dropped.
	if (EventsHeld() && event != VYN_FRONTEND_EVENT_EXIT && event != VYN_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP)
		return;
	eventCallbacks.Deliver([event](vyn_frontend_event_cb cb, void *data) { cb(event, data); });
}

void VYNStudioAPI::on_save(vyn_data_t *settings)
{
	// The save list serves both directions: true tells the callback to write into settings, false
	// in on_load to read from them.
	saveCallbacks.Deliver([settings](vyn_frontend_save_cb cb, void *data) { cb(settings, true, data); });
}

void VYNStudioAPI::on_load(vyn_data_t *settings)
{
	saveCallbacks.Deliver([settings](vyn_frontend_save_cb cb, void *data) { cb(settings, false, data); });
}

void VYNStudioAPI::on_preload(vyn_data_t *settings)
{
	preloadCallbacks.Deliver([settings](vyn_frontend_save_cb cb, void *data) { cb(settings, false, data); });
}

void VYNStudioAPI::vyn_frontend_push_ui_translation(vyn_frontend_translate_ui_cb translate)
{
	if (AppLocale *locale = AppLocale::Current())
		locale->PushTranslationHook(translate);
}

void VYNStudioAPI::vyn_frontend_pop_ui_translation()
{
	if (AppLocale *locale = AppLocale::Current())
		locale->PopTranslationHook();
}

const char *VYNStudioAPI::vyn_frontend_get_locale_string(const char *key)
{
	const char *text = nullptr;
	AppLocale *locale = AppLocale::Current();
	// Without a locale or a translation the key itself is returned, so that result lives only as
	// long as the caller's string.
	if (locale && locale->Find(key, &text))
		return text;
	return key;
}

VYNStudioAPI *InitializeFrontendAPI(VYNBasic *main)
{
	auto *api = new VYNStudioAPI(main);
	// Registered only after construction, so the library never sees a half-built object.
	vyn_frontend_set_callbacks_internal(api);
	return api;
}
