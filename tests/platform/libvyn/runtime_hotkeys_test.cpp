/*
 * Checks the hotkey registry: registering and pairing, saving and loading bindings, signals,
 * routing of presses, key texts and hotkeys owned by a source. Tests register hotkeys whose
 * callbacks write into a local recorder, trigger them directly or by injected key events, and
 * compare the recorded texts. Which thread a callback ran on is part of the contract, so the
 * recorders store thread ids as well. Bindings are compared as JSON text, which fixes their order
 * and form.
 */
#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace {

class RuntimeHotkeysTest : public ::testing::Test {
protected:
	// The tests count registered hotkeys and bindings exactly, so the registry has to be empty
	// again before the next one.
	void TearDown() override { standin_reset(); }
};

// Shared by the single and pair callbacks. Presses may arrive on the hotkey thread, so the list is
// locked; the thread id is that of the latest call.
struct Presses {
	std::mutex mutex;
	std::vector<std::string> calls;
	std::thread::id thread;
	void add(std::string call)
	{
		std::lock_guard lock(mutex);
		calls.push_back(std::move(call));
		thread = std::this_thread::get_id();
	}
	// Returns the calls and empties the list in one step under the lock, so each check sees only
	// what came since the previous one. The thread id is kept.
	std::vector<std::string> take()
	{
		std::lock_guard lock(mutex);
		return std::exchange(calls, {});
	}
};

// Writes the id into the text, for example "single 3 down" for id 3, so a test can tell which
// hotkey was called.
void single(void *data, vyn_hotkey_id id, vyn_hotkey_t *, bool pressed)
{
	static_cast<Presses *>(data)->add("single " + std::to_string(id) + (pressed ? " down" : " up"));
}

// Differs from half1 only in the recorded text, which shows which side of a pair was pressed.
bool half0(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	static_cast<Presses *>(data)->add(std::string("half0") + (pressed ? " down" : " up"));
	return true;
}

bool half1(void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed)
{
	static_cast<Presses *>(data)->add(std::string("half1") + (pressed ? " down" : " up"));
	return true;
}

// One list for the different kinds of signal, so their order relative to each other can be
// checked. It has no lock and is used for signals raised by calls on the test's own thread.
struct SignalCounter {
	std::vector<std::string> names;
	static void registered(void *data, calldata_t *cd)
	{
		auto *key = static_cast<vyn_hotkey_t *>(calldata_get_data(cd, "key"));
		static_cast<SignalCounter *>(data)->names.push_back(std::string("register ") +
								    vyn_hotkey_get_name(key));
	}
	// The name is copied during the signal, as the hotkey is about to go away.
	static void unregistered(void *data, calldata_t *cd)
	{
		auto *key = static_cast<vyn_hotkey_t *>(calldata_get_data(cd, "key"));
		static_cast<SignalCounter *>(data)->names.push_back(std::string("unregister ") +
								    vyn_hotkey_get_name(key));
	}
	static void changed(void *data, calldata_t *cd)
	{
		auto *key = static_cast<vyn_hotkey_t *>(calldata_get_data(cd, "key"));
		static_cast<SignalCounter *>(data)->names.push_back(std::string("changed ") + vyn_hotkey_get_name(key));
	}
};

// The JSON root is an object, so the array comes wrapped in one. The wrapper is released here,
// while the array is returned with a reference that the caller has to release.
vyn_data_array_t *bindings(const char *json)
{
	vyn_data_t *wrap = vyn_data_create_from_json(json);
	vyn_data_array_t *array = vyn_data_get_array(wrap, "bindings");
	vyn_data_release(wrap);
	return array;
}

// Wraps the saved array in an object to get comparable text. The text belongs to that object, so
// it is copied before the release.
std::string savedJson(vyn_hotkey_id id)
{
	vyn_data_array_t *array = vyn_hotkey_save(id);
	vyn_data_t *wrap = vyn_data_create();
	vyn_data_set_array(wrap, "bindings", array);
	vyn_data_array_release(array);
	std::string json = vyn_data_get_json(wrap);
	vyn_data_release(wrap);
	return json;
}

} // namespace

TEST_F(RuntimeHotkeysTest, RegistrationPairsAndSignals)
{
	SignalCounter signals;
	signal_handler_t *sh = vyn_get_signal_handler();
	// Connected before the first registration, otherwise the register signals would be missed.
	signal_handler_connect(sh, "hotkey_register", SignalCounter::registered, &signals);
	signal_handler_connect(sh, "hotkey_unregister", SignalCounter::unregistered, &signals);

	Presses presses;
	const vyn_hotkey_id shot = vyn_hotkey_register_frontend("VYNBasic.Screenshot", "Screenshot", single, &presses);
	// A pair is two ordinary hotkeys that know each other: with the single one before it, the
	// enumeration below finds three.
	const vyn_hotkey_pair_id stream = vyn_hotkey_pair_register_frontend(
	    "VYNBasic.StartStreaming", "Start", "VYNBasic.StopStreaming", "Stop", half0, half1, &presses, &presses);
	ASSERT_NE(shot, VYN_INVALID_HOTKEY_ID);
	ASSERT_NE(stream, VYN_INVALID_HOTKEY_PAIR_ID);

	struct Seen {
		std::string name, description;
		vyn_hotkey_id id, partner;
		int type;
	};
	std::vector<Seen> seen;
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id id, vyn_hotkey_t *h) {
		    static_cast<std::vector<Seen> *>(data)->push_back(
			{vyn_hotkey_get_name(h), vyn_hotkey_get_description(h), id, vyn_hotkey_get_pair_partner_id(h),
			 vyn_hotkey_get_registerer_type(h)});
		    // A frontend hotkey has no owning object, unlike the source hotkey in the last test,
		    // which returns a weak reference.
		    EXPECT_EQ(vyn_hotkey_get_registerer(h), nullptr);
		    // Returning true goes on to the next hotkey; false would end the enumeration.
		    return true;
	    },
	    &seen);
	ASSERT_EQ(seen.size(), 3u);
	EXPECT_EQ(seen[0].name, "VYNBasic.Screenshot");
	EXPECT_EQ(seen[0].partner, VYN_INVALID_HOTKEY_ID);
	// The partner ids cross: each half names the other.
	EXPECT_EQ(seen[1].partner, seen[2].id);
	EXPECT_EQ(seen[2].partner, seen[1].id);
	EXPECT_EQ(seen[2].description, "Stop");
	EXPECT_EQ(seen[0].type, VYN_HOTKEY_REGISTERER_FRONTEND);

	vyn_hotkey_set_description(shot, "Take Screenshot");
	// An invalid id is passed over. The list compared below has no entry for it, nor for the
	// changed description.
	vyn_hotkey_unregister(VYN_INVALID_HOTKEY_ID);
	// Removing the pair signals once per half, first half first, although it is a single call.
	vyn_hotkey_pair_unregister(stream);
	vyn_hotkey_unregister(shot);
	EXPECT_EQ(signals.names,
		  (std::vector<std::string>{"register VYNBasic.Screenshot", "register VYNBasic.StartStreaming",
					    "register VYNBasic.StopStreaming", "unregister VYNBasic.StartStreaming",
					    "unregister VYNBasic.StopStreaming", "unregister VYNBasic.Screenshot"}));
}

TEST_F(RuntimeHotkeysTest, BindingsSavedAndLoadedInBothForms)
{
	Presses presses;
	const vyn_hotkey_id id = vyn_hotkey_register_frontend("VYNBasic.Transition", "Transition", single, &presses);
	// Four entries go in and three come out. The unknown key is dropped, modifiers set to false or
	// null are not written, and the saved text puts shift before control although the first entry
	// lists them the other way round.
	vyn_data_array_t *array = bindings(R"({"bindings":[
		{"key":"VYN_KEY_T","control":true,"shift":true},
		{"key":"VYN_KEY_NO_SUCH"},
		{"key":"VYN_KEY_F13","shift":false,"control":null,"alt":true,"command":false},
		{"key":"VYN_KEY_MOUSE3"}]})");
	vyn_hotkey_load(id, array);
	vyn_data_array_release(array);
	EXPECT_EQ(savedJson(id), R"({"bindings":[{"key":"VYN_KEY_T","shift":true,"control":true},)"
				 R"({"key":"VYN_KEY_F13","alt":true},{"key":"VYN_KEY_MOUSE3"}]})");

	vyn_key_combination_t combos[] = {{VYN_MOD_COMMAND, VYN_KEY_1}};
	// Loading replaces what was bound: the three bindings from before are gone and only this one
	// is saved.
	vyn_hotkey_load_bindings(id, combos, 1);
	EXPECT_EQ(savedJson(id), R"({"bindings":[{"key":"VYN_KEY_1","command":true}]})");

	const vyn_hotkey_pair_id pair =
	    vyn_hotkey_pair_register_frontend("A.On", "On", "A.Off", "Off", half0, half1, &presses, &presses);
	vyn_data_array_t *on = bindings(R"({"bindings":[{"key":"VYN_KEY_A"}]})");
	vyn_data_array_t *off = bindings(R"({"bindings":[{"key":"VYN_KEY_B"},{"key":"VYN_KEY_C"}]})");
	// The first array goes to the On half and the second to the Off half.
	vyn_hotkey_pair_load(pair, on, off);
	vyn_data_array_release(on);
	vyn_data_array_release(off);

	std::vector<std::pair<vyn_hotkey_id, uint32_t>> all;
	vyn_enum_hotkey_bindings(
	    [](void *data, size_t, vyn_hotkey_binding_t *b) {
		    static_cast<std::vector<std::pair<vyn_hotkey_id, uint32_t>> *>(data)->emplace_back(
			vyn_hotkey_binding_get_hotkey_id(b), vyn_hotkey_binding_get_key_combination(b).key);
		    return true;
	    },
	    &all);
	// One binding for the single hotkey, one for On and two for Off. They are listed in the order
	// of registration, so the last two carry the same hotkey id.
	ASSERT_EQ(all.size(), 4u);
	EXPECT_EQ(all[0], std::make_pair(id, uint32_t(VYN_KEY_1)));
	EXPECT_EQ(all[1].second, uint32_t(VYN_KEY_A));
	EXPECT_EQ(all[3].second, uint32_t(VYN_KEY_C));
	EXPECT_EQ(all[2].first, all[3].first);
}

TEST_F(RuntimeHotkeysTest, BindingChangesSignalInsideTheAtomicUpdate)
{
	Presses presses;
	const vyn_hotkey_id id = vyn_hotkey_register_frontend("X", "X", single, &presses);
	// The callback is a plain function pointer and cannot capture, so all it needs travels through
	// the void pointer.
	struct Ctx {
		vyn_hotkey_id id;
		SignalCounter signals;
		size_t seenInside = 0;
	} ctx{id, {}, 0};
	signal_handler_connect(vyn_get_signal_handler(), "hotkey_bindings_changed", SignalCounter::changed,
			       &ctx.signals);
	vyn_hotkey_update_atomic(
	    [](void *data) {
		    auto *c = static_cast<Ctx *>(data);
		    vyn_key_combination_t combo{0, VYN_KEY_F1};
		    vyn_hotkey_load_bindings(c->id, &combo, 1);
		    // Counted while the update is still running; looking at the list only afterwards could
		    // not tell an immediate signal from a delayed one.
		    c->seenInside = c->signals.names.size();
		    // The lock is recursive: reading the registry inside is fine.
		    vyn_data_array_t *saved = vyn_hotkey_save(c->id);
		    vyn_data_array_release(saved);
	    },
	    &ctx);
	EXPECT_EQ(ctx.seenInside, 1u) << "the signal came before the update returned";
	EXPECT_EQ(ctx.signals.names, (std::vector<std::string>{"changed X"}));
}

TEST_F(RuntimeHotkeysTest, PressesGoThroughTheRoutingFunctionOnTheHotkeyThread)
{
	Presses presses;
	const vyn_hotkey_id id = vyn_hotkey_register_frontend("VYNBasic.Screenshot", "Screenshot", single, &presses);
	const vyn_hotkey_pair_id pair =
	    vyn_hotkey_pair_register_frontend("On", "On", "Off", "Off", half0, half1, &presses, &presses);

	// Sent without the async flag, so the press can be checked right after the call, although it
	// ran on another thread.
	standin_press_hotkey(id, true, STANDIN_HOTKEY);
	EXPECT_EQ(presses.take(), (std::vector<std::string>{"single " + std::to_string(id) + " down"}));
	EXPECT_NE(presses.thread, std::this_thread::get_id());

	// Receives presses in place of the hotkey callbacks once rerouting is on. It has its own lock
	// because it is filled from the hotkey thread.
	struct Route {
		std::mutex mutex;
		std::vector<std::pair<vyn_hotkey_id, bool>> routed;
		std::thread::id thread;
	} route;
	vyn_hotkey_enable_callback_rerouting(true);
	vyn_hotkey_set_callback_routing_func(
	    [](void *data, vyn_hotkey_id hid, bool pressed) {
		    auto *r = static_cast<Route *>(data);
		    std::lock_guard lock(r->mutex);
		    r->routed.emplace_back(hid, pressed);
		    r->thread = std::this_thread::get_id();
	    },
	    &route);
	// Side 1 is the second half, so the id that gets routed belongs to "Off".
	standin_press_pair(pair, 1, true, STANDIN_HOTKEY);
	EXPECT_TRUE(presses.take().empty()) << "rerouted, not called";
	ASSERT_EQ(route.routed.size(), 1u);
	EXPECT_NE(route.thread, std::this_thread::get_id());

	// Completes the press by hand with the routed id. The real callback runs only now, and half1
	// shows that the id pointed to the right half.
	vyn_hotkey_trigger_routed_callback(route.routed[0].first, true);
	EXPECT_EQ(presses.take(), (std::vector<std::string>{"half1 down"}));
	EXPECT_EQ(presses.thread, std::this_thread::get_id()) << "on the caller's thread";

	// Injected key events press what is bound to them.
	vyn_key_combination_t combo{VYN_MOD_CONTROL, VYN_KEY_P};
	vyn_hotkey_load_bindings(id, &combo, 1);
	vyn_hotkey_inject_event(combo, true);
	// P without Control is not the bound combination, so of the two injected events one is routed:
	// the list grows from 1 to 2.
	vyn_hotkey_inject_event({0, VYN_KEY_P}, true);
	// Injected events are handled asynchronously, so the routed list is read only after this.
	standin_wait_async();
	ASSERT_EQ(route.routed.size(), 2u);
	EXPECT_EQ(route.routed[1], std::make_pair(id, true));

	vyn_hotkey_enable_background_press(true);
	EXPECT_TRUE(standin_background_press_enabled());
}

TEST_F(RuntimeHotkeysTest, KeyNamesAndCombinationTexts)
{
	// Goes from name to key and back, which catches two names sharing a key as well as a missing
	// one.
	for (const char *name :
	     {"VYN_KEY_A", "VYN_KEY_0", "VYN_KEY_F24", "VYN_KEY_NUM9", "VYN_KEY_ASCIITILDE", "VYN_KEY_NUMASTERISK",
	      "VYN_KEY_BRACKETRIGHT", "VYN_KEY_SCROLLLOCK", "VYN_KEY_MOUSE29"}) {
		const vyn_key_t key = vyn_key_from_name(name);
		EXPECT_NE(key, VYN_KEY_NONE) << name;
		EXPECT_STREQ(vyn_key_to_name(key), name);
	}
	// Unknown text and a null pointer both give the empty key and not an error.
	EXPECT_EQ(vyn_key_from_name("VYN_KEY_BOGUS"), VYN_KEY_NONE);
	EXPECT_EQ(vyn_key_from_name(nullptr), VYN_KEY_NONE);

	// One string is used for all the conversions. Each replaces the former text, and the buffer is
	// freed once at the end.
	struct dstr text;
	dstr_init(&text);
	// The order in the text is fixed as Ctrl, Alt, Shift, Super, whatever order the flags are
	// combined in.
	vyn_key_combination_to_str({VYN_MOD_SHIFT | VYN_MOD_CONTROL | VYN_MOD_ALT | VYN_MOD_COMMAND, VYN_KEY_A}, &text);
	EXPECT_STREQ(text.array, "Ctrl + Alt + Shift + Super + A");

	// Zeroed so that texts not given stay null; those keys, such as Home below, fall back to their
	// bare name.
	vyn_hotkeys_translations record{};
	record.del = "Entf";
	// The button number takes the place of %1, so the third mouse button becomes "Maustaste 3".
	record.mouse_num = "Maustaste %1";
	vyn_hotkeys_set_translations_s(&record, sizeof(record));
	vyn_key_combination_to_str({VYN_MOD_SHIFT, VYN_KEY_DELETE}, &text);
	EXPECT_STREQ(text.array, "Shift + Entf");
	vyn_key_combination_to_str({0, VYN_KEY_MOUSE3}, &text);
	EXPECT_STREQ(text.array, "Maustaste 3");
	vyn_key_combination_to_str({0, VYN_KEY_HOME}, &text);
	EXPECT_STREQ(text.array, "HOME") << "no translation given: the bare name";
	dstr_free(&text);

	// The third text is null, so its built-in English wording stays: index 2 still reads
	// "Push-to-mute".
	vyn_hotkeys_set_audio_hotkeys_translations("Stumm", "Laut", nullptr, nullptr);
	const char *const *texts = nullptr;
	ASSERT_EQ(standin_object_hotkey_texts(&texts), 6u);
	EXPECT_STREQ(texts[0], "Stumm");
	EXPECT_STREQ(texts[2], "Push-to-mute");
}

TEST_F(RuntimeHotkeysTest, LayoutChangeIsRaisedOnTheChosenThread)
{
	// Has no lock: the signal is raised before the call that triggers it returns, so both fields
	// are settled when they are read.
	struct Seen {
		std::thread::id thread;
		int count = 0;
	} seen;
	signal_handler_connect(
	    vyn_get_signal_handler(), "hotkey_layout_change",
	    [](void *data, calldata_t *) {
		    auto *s = static_cast<Seen *>(data);
		    s->thread = std::this_thread::get_id();
		    ++s->count;
	    },
	    &seen);
	standin_hotkey_layout_changed(STANDIN_WORKER);
	EXPECT_EQ(seen.count, 1);
	EXPECT_NE(seen.thread, std::this_thread::get_id());
}

TEST_F(RuntimeHotkeysTest, SourceHotkeysKeepTheirSavedBindingsAndGoWithTheSource)
{
	// Keyed by hotkey name and handed over when the source is created, before the hotkey exists.
	// Registering a hotkey of that name then picks up the binding.
	vyn_data_t *saved = vyn_data_create_from_json(R"({"VYNBasic.SelectScene":[{"key":"VYN_KEY_2"}]})");
	vyn_source_t *scene = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, saved);
	vyn_data_release(saved);
	ASSERT_NE(scene, nullptr);
	Presses presses;
	const vyn_hotkey_id id =
	    vyn_hotkey_register_source(scene, "VYNBasic.SelectScene", "Switch to scene", single, &presses);
	EXPECT_EQ(savedJson(id), R"({"bindings":[{"key":"VYN_KEY_2"}]})");

	vyn_hotkey_t *key = nullptr;
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id, vyn_hotkey_t *h) {
		    *static_cast<vyn_hotkey_t **>(data) = h;
		    // Stops at the first hotkey, which is enough because the test registered one.
		    return false;
	    },
	    &key);
	ASSERT_NE(key, nullptr);
	EXPECT_EQ(vyn_hotkey_get_registerer_type(key), VYN_HOTKEY_REGISTERER_SOURCE);
	auto *weak = static_cast<vyn_weak_source_t *>(vyn_hotkey_get_registerer(key));
	// The registerer is a weak reference, so the source has to be obtained from it. This adds a
	// strong reference; without its release below, the source would outlive the final release.
	vyn_source_t *same = vyn_weak_source_get_source(weak);
	EXPECT_EQ(same, scene);
	vyn_source_release(same);

	vyn_source_release(scene);
	// The source may be torn down asynchronously, so the count is taken only after pending work is
	// done.
	standin_wait_async();
	size_t count = 0;
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id, vyn_hotkey_t *) {
		    ++*static_cast<size_t *>(data);
		    return true;
	    },
	    &count);
	EXPECT_EQ(count, 0u) << "the hotkey went with its source";
}
