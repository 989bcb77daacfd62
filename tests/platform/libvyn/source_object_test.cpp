/*
 * Exercises source objects through the public API: creation, naming, removal, release,
 * enumeration, lookup, weak references, settings and state signals. Effects are observed mainly
 * through recorders hooked to the global signal handler or to one source's own, and through a
 * helper that turns an enumeration into a list of names. Removal and destruction are separate
 * steps: a removed source is no longer found by name, but it lives on until its last reference is
 * released. Successful lookups and weak-to-strong conversions add a reference, which the tests
 * give back so that later releases really are the last ones.
 */
#include "scene-test-support.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <thread>

namespace {

// Takes the enumeration function as a parameter, so one collector serves the source, scene and
// all-source enumerations. The callback is a plain function pointer, so its lambda can't capture
// and gets the vector through the data pointer. Names keep the order of the visits, which the
// tests compare exactly.
std::vector<std::string> enumNames(void (*enumerate)(vyn_enum_source_cb, void *))
{
	std::vector<std::string> names;
	enumerate(
	    [](void *data, vyn_source_t *s) {
		    static_cast<std::vector<std::string> *>(data)->push_back(vyn_source_get_name(s));
		    return true;
	    },
	    &names);
	return names;
}

using SourceObjectTest = SceneTest;

} // namespace

TEST_F(SourceObjectTest, PublicLifecycleFiresGlobalAndSourceSignalsSynchronously)
{
	// Must be connected before the create call, because "source_create" fires inside it.
	SignalRecorder global;
	global.watchAll(vyn_get_signal_handler(), {"source_create", "source_rename", "source_remove"});

	vyn_source_t *source = vyn_source_create("color_source", "Colour", nullptr, nullptr);
	ASSERT_NE(source, nullptr);
	ASSERT_EQ(global.count("source_create"), 1u);
	EXPECT_EQ(global.events()[0].source, source);
	// Together with the count read straight after the create call, this shows that the signal is
	// delivered synchronously on the calling thread.
	EXPECT_EQ(global.events()[0].thread, std::this_thread::get_id());
	// Findable by the time "source_create" has run.
	vyn_source_t *found = vyn_get_source_by_name("Colour");
	EXPECT_EQ(found, source);
	vyn_source_release(found);

	// The source's own handler can be reached only once the source exists, so this recorder starts
	// with the rename.
	SignalRecorder own;
	own.watchAll(vyn_source_get_signal_handler(source), {"rename", "remove", "destroy"});
	vyn_source_set_name(source, "Renamed");
	vyn_source_set_name(source, "Renamed"); // unchanged: silent
	ASSERT_EQ(own.count("rename"), 1u);
	EXPECT_EQ(own.events()[0].newName, "Renamed");
	EXPECT_EQ(own.events()[0].prevName, "Colour");
	ASSERT_EQ(global.count("source_rename"), 1u);
	// Index 1, because event 0 is the creation; the unchanged second rename added nothing in
	// between.
	EXPECT_EQ(global.events()[1].prevName, "Colour");

	// Removing twice must signal once on each handler. The test's reference stays valid
	// throughout, so the source can still be queried afterwards.
	vyn_source_remove(source);
	vyn_source_remove(source);
	EXPECT_TRUE(vyn_source_removed(source));
	EXPECT_EQ(own.count("remove"), 1u);
	EXPECT_EQ(global.count("source_remove"), 1u);
	EXPECT_EQ(vyn_get_source_by_name("Renamed"), nullptr);
	// Removed but referenced: still visited by the source enumeration.
	EXPECT_EQ(enumNames(vyn_enum_sources), std::vector<std::string>{"Renamed"});

	// This is the last reference, so "destroy" fires within the call. The recorder keeps its own
	// events, which is why the count can be read once the source is gone.
	vyn_source_release(source);
	EXPECT_EQ(own.count("destroy"), 1u);
	EXPECT_TRUE(enumNames(vyn_enum_sources).empty());
}

TEST_F(SourceObjectTest, PrivateSourcesAndFiltersAreSilentAndInvisible)
{
	// Connected before the three creations, so the empty event list further down covers creation
	// as well as renaming and removal.
	SignalRecorder global;
	global.watchAll(vyn_get_signal_handler(), {"source_create", "source_rename", "source_remove"});

	vyn_source_t *priv = vyn_source_create_private("fade_transition", "Fade", nullptr);
	// Made with the ordinary create call, yet expected to be private below: for a filter the type
	// decides, not the function used.
	vyn_source_t *filter = vyn_source_create("standin_video_filter", "Filter", nullptr, nullptr);
	vyn_scene_t *scene = vyn_scene_create_private("Hidden");
	ASSERT_TRUE(priv && filter && scene);
	EXPECT_TRUE(vyn_obj_is_private(priv));
	EXPECT_TRUE(vyn_obj_is_private(filter));

	vyn_source_set_name(priv, "Other");
	vyn_source_remove(priv);
	EXPECT_TRUE(global.events().empty());
	for (const char *name : {"Other", "Filter", "Hidden"})
		EXPECT_EQ(vyn_get_source_by_name(name), nullptr) << name;
	// A private scene can't be found even by its UUID, in contrast to the filter that follows. The
	// expected null leaves no reference to release.
	EXPECT_EQ(vyn_get_source_by_uuid(vyn_source_get_uuid(vyn_scene_get_source(scene))), nullptr);
	// Filters are found by UUID (the filters dialog's undo relies on it).
	vyn_source_t *byUuid = vyn_get_source_by_uuid(vyn_source_get_uuid(filter));
	EXPECT_EQ(byUuid, filter);
	vyn_source_release(byUuid);
	EXPECT_TRUE(enumNames(vyn_enum_all_sources).empty());
	EXPECT_TRUE(enumNames(vyn_enum_scenes).empty());

	vyn_source_release(priv);
	vyn_source_release(filter);
	vyn_scene_release(scene);
}

TEST_F(SourceObjectTest, EnumerationsVisitTheirKindsInCreationOrder)
{
	// The kinds are interleaved in creation order, image, scene, group, text, so an all-source
	// enumeration that grouped its results by kind would fail the comparison.
	vyn_source_t *image = vyn_source_create("image_source", "Image", nullptr, nullptr);
	vyn_scene_t *scene = vyn_scene_create("Scene");
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "Group");
	vyn_source_t *text = vyn_source_create("text_ft2_source", "Text", nullptr, nullptr);
	ASSERT_TRUE(image && scene && group && text);

	// The group turns up in both of the first two lists, the plain scene only in the second, and
	// the combined list names the group just once.
	EXPECT_EQ(enumNames(vyn_enum_sources), (std::vector<std::string>{"Image", "Group", "Text"}));
	EXPECT_EQ(enumNames(vyn_enum_scenes), (std::vector<std::string>{"Scene", "Group"}));
	EXPECT_EQ(enumNames(vyn_enum_all_sources), (std::vector<std::string>{"Image", "Scene", "Group", "Text"}));

	// Stops when the callback says so.
	int visits = 0;
	vyn_enum_all_sources(
	    [](void *data, vyn_source_t *) {
		    ++*static_cast<int *>(data);
		    // Returning false ends the walk, so only one of the four objects is visited.
		    return false;
	    },
	    &visits);
	EXPECT_EQ(visits, 1);

	vyn_source_release(image);
	vyn_source_release(text);
	vyn_scene_release(scene);
}

TEST_F(SourceObjectTest, NameLookupPrefersTheOldestAndWarnsOnReuse)
{
	// Capturing has to begin before the second creation, since the warning is logged during that
	// call.
	standin_log_capture_begin(LOG_WARNING);
	vyn_source_t *first = vyn_source_create("image_source", "Same", nullptr, nullptr);
	vyn_source_t *second = vyn_source_create("image_source", "Same", nullptr, nullptr);
	EXPECT_TRUE(standin_log_find(LOG_WARNING, "[standin] source name 'Same' is already in use"));
	standin_log_capture_end();

	vyn_source_t *found = vyn_get_source_by_name("Same");
	EXPECT_EQ(found, first);
	vyn_source_release(found);
	// Removal alone hands the name over to the second source, although the first is still
	// referenced until the end of the test.
	vyn_source_remove(first);
	found = vyn_get_source_by_name("Same");
	EXPECT_EQ(found, second);
	vyn_source_release(found);
	vyn_source_release(first);
	vyn_source_release(second);
}

TEST_F(SourceObjectTest, LookupsFollowRenamesAndDestruction)
{
	vyn_source_t *source = vyn_source_create("image_source", "Before", nullptr, nullptr);
	// Copied into a string because the UUID is looked up again after the source has been
	// destroyed.
	const std::string uuid = vyn_source_get_uuid(source);
	vyn_source_set_name(source, "After");
	EXPECT_EQ(vyn_get_source_by_name("Before"), nullptr);
	vyn_source_t *found = vyn_get_source_by_name("After");
	EXPECT_EQ(found, source);
	vyn_source_release(found);

	// The old name is free again: no warning for a new source taking it.
	standin_log_capture_begin(LOG_WARNING);
	vyn_source_t *other = vyn_source_create("image_source", "Before", nullptr, nullptr);
	EXPECT_FALSE(standin_log_find(LOG_WARNING, "is already in use"));
	standin_log_capture_end();

	// Drops the last reference. Both lookups must fail immediately, without waiting for the
	// destroy queue.
	vyn_source_release(source);
	EXPECT_EQ(vyn_get_source_by_name("After"), nullptr);
	EXPECT_EQ(vyn_get_source_by_uuid(uuid.c_str()), nullptr);
	found = vyn_get_source_by_name("Before");
	EXPECT_EQ(found, other);
	vyn_source_release(found);
	vyn_source_release(other);
}

TEST_F(SourceObjectTest, TypeIdsResolveAndUnknownTypesGivePlaceholders)
{
	// Each row gives the requested id, the id the source should report, its unversioned id and
	// whether it is a placeholder. Asking for "color_source" yields "color_source_v3", and asking
	// for "color_source_v3" gives the same result. A type nobody registered keeps the requested id
	// in both places and is marked invalid.
	struct Case {
		const char *requested;
		const char *id;
		const char *unversioned;
		bool invalid;
	} cases[] = {
	    {"color_source", "color_source_v3", "color_source", false},
	    {"color_source_v3", "color_source_v3", "color_source", false},
	    {"text_ft2_source", "text_ft2_source_v2", "text_ft2_source", false},
	    {"missing_plugin_source", "missing_plugin_source", "missing_plugin_source", true},
	};
	for (const auto &c : cases) {
		vyn_data_t *settings = vyn_data_create_from_json("{\"kept\": 7}");
		vyn_source_t *s = vyn_source_create(c.requested, "S", settings, nullptr);
		vyn_data_release(settings);
		ASSERT_NE(s, nullptr) << c.requested;
		EXPECT_STREQ(vyn_source_get_id(s), c.id);
		EXPECT_STREQ(vyn_source_get_unversioned_id(s), c.unversioned);
		EXPECT_EQ(vyn_obj_invalid(s), c.invalid) << c.requested;
		vyn_data_t *live = vyn_source_get_settings(s);
		// Also holds for the placeholder, so a source whose type is missing still carries its
		// settings.
		EXPECT_EQ(vyn_data_get_int(live, "kept"), 7);
		vyn_data_release(live);
		if (c.invalid) {
			EXPECT_EQ(vyn_source_get_output_flags(s), 0u);
		}
		vyn_source_release(s);
	}
	// A null id yields no source at all, whereas an unknown id yields a placeholder.
	EXPECT_EQ(vyn_source_create(nullptr, "x", nullptr, nullptr), nullptr);
	EXPECT_EQ(vyn_source_create("", "x", nullptr, nullptr), nullptr);
	EXPECT_STREQ(vyn_get_latest_input_type_id("color_source"), "color_source_v3");
	EXPECT_EQ(vyn_source_get_display_name("nope"), nullptr);
	EXPECT_STREQ(vyn_source_get_display_name("ffmpeg_source"), "Media Source");
}

TEST_F(SourceObjectTest, RegistryEnumeratesByKindAndTestsCanRegisterTypes)
{
	std::vector<std::string> inputs, filters, transitions;
	const char *id;
	const char *unversioned;
	// These enumerations are indexed: each call fills in the id for position i and returns false
	// past the end, which stops the loop. The ids are copied into strings as they arrive.
	for (size_t i = 0; vyn_enum_input_types2(i, &id, &unversioned); i++)
		inputs.push_back(id);
	for (size_t i = 0; vyn_enum_filter_types(i, &id); i++)
		filters.push_back(id);
	for (size_t i = 0; vyn_enum_transition_types(i, &id); i++)
		transitions.push_back(id);
	EXPECT_EQ(inputs.front(), "image_source");
	EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "scene"), 0);
	// rfind with position 0 can match only at the start of the string, so this counts ids that
	// begin with the prefix, not ids that merely contain it.
	EXPECT_EQ(std::count_if(filters.begin(), filters.end(),
				[](const std::string &f) { return f.rfind("standin_", 0) == 0; }),
		  7)
	    << "the test filters the fixture registered";
	EXPECT_EQ(transitions, (std::vector<std::string>{"fade_transition", "cut_transition", "vyn_stinger_transition",
							 "standin_swipe_transition", "standin_fade_to_color_transition",
							 "standin_slide_transition", "standin_luma_wipe_transition"}));

	// Value-initialised, so the fields not assigned below are zero or null rather than
	// indeterminate.
	standin_source_type def{};
	def.id = "flag_test_source";
	def.kind = VYN_SOURCE_TYPE_INPUT;
	def.display_name = "Flag Test";
	def.output_flags = VYN_SOURCE_VIDEO | VYN_SOURCE_DO_NOT_DUPLICATE;
	def.width = 10;
	def.height = 20;
	standin_register_source_type(&def);
	EXPECT_EQ(vyn_get_source_output_flags("flag_test_source"), def.output_flags);
	vyn_source_t *s = vyn_source_create("flag_test_source", "F", nullptr, nullptr);
	EXPECT_EQ(vyn_source_get_width(s), 10u);
	EXPECT_EQ(vyn_source_get_height(s), 20u);
	// Flag 0x80: a duplicate is the same source.
	vyn_source_t *dup = vyn_source_duplicate(s, "F 2", false);
	EXPECT_EQ(dup, s);
	// Both handles name the same object, but duplicating added a reference, so each one needs its
	// own release.
	vyn_source_release(dup);
	vyn_source_release(s);

	// Done after the last release, so no source of this type is left when its registration goes
	// away.
	standin_unregister_source_type("flag_test_source");
	EXPECT_EQ(vyn_source_get_display_name("flag_test_source"), nullptr);
}

TEST_F(SourceObjectTest, WeakReferencesExpireAndGetRefFailsOnceTheLastReferenceIsGone)
{
	vyn_source_t *source = vyn_source_create("image_source", "Weak", nullptr, nullptr);
	vyn_weak_source_t *weak = vyn_source_get_weak_source(source);
	vyn_weak_object_t *weakObject = vyn_object_get_weak_object(reinterpret_cast<vyn_object_t *>(source));

	// Turning a weak reference into a strong one adds to the count. It is given back here,
	// otherwise the release further down would not be the last and "destroy" would not fire.
	vyn_source_t *strong = vyn_weak_source_get_source(weak);
	EXPECT_EQ(strong, source);
	vyn_source_release(strong);

	// "destroy" runs with the count at zero: get-reference calls already answer null.
	struct Seen {
		vyn_weak_source_t *weak;
		// Starts out false, so the check after the release also fails if the handler never runs.
		bool weakWasNull = false;
	} seen{weak};
	signal_handler_connect(
	    vyn_source_get_signal_handler(source), "destroy",
	    [](void *data, calldata_t *cd) {
		    auto *s = static_cast<Seen *>(data);
		    auto *src = static_cast<vyn_source_t *>(calldata_get_data(cd, "source"));
		    // Either call would add a reference if it succeeded, so the null answers also leave
		    // nothing to release in the handler.
		    s->weakWasNull = !vyn_weak_source_get_source(s->weak) && !vyn_source_get_ref(src);
	    },
	    &seen);
	// The handler runs inside this call. The check right after it depends on that, and so does
	// passing the address of a local variable as handler data.
	vyn_source_release(source);
	EXPECT_TRUE(seen.weakWasNull);
	EXPECT_EQ(vyn_weak_source_get_source(weak), nullptr);
	EXPECT_EQ(vyn_weak_object_get_object(weakObject), nullptr);
	vyn_wait_for_destroy_queue();
	// The weak references outlive the object.
	EXPECT_EQ(vyn_weak_source_get_source(weak), nullptr);
	vyn_weak_source_release(weak);
	vyn_weak_object_release(weakObject);
	// Null must be accepted by both release functions; returning without a crash is the whole
	// check.
	vyn_source_release(nullptr);
	vyn_weak_source_release(nullptr);
}

TEST_F(SourceObjectTest, ReleaseOnAnotherThreadDestroysThereAndTheQueueDrains)
{
	vyn_source_t *source = vyn_source_create("image_source", "Far", nullptr, nullptr);
	vyn_weak_source_t *weak = vyn_source_get_weak_source(source);
	SignalRecorder own;
	own.watch(vyn_source_get_signal_handler(source), "destroy");

	// Paused before the release, so that the queued destruction stays in place and its length can
	// be observed. With the queue running it could be empty again by the time it is measured.
	standin_destroy_queue_pause(true);
	// Gives the test's only strong reference to the worker, so the source pointer must not be used
	// after this call.
	standin_release_from_thread(source, STANDIN_WORKER);
	ASSERT_EQ(own.count("destroy"), 1u);
	EXPECT_NE(own.events()[0].thread, std::this_thread::get_id());
	EXPECT_EQ(vyn_weak_source_get_source(weak), nullptr);
	EXPECT_GE(standin_destroy_queue_length(), 1u);
	// A held queue cannot drain: callers looping on the answer must not spin.
	EXPECT_FALSE(vyn_wait_for_destroy_queue());

	// Has to come before the loop: while paused, the wait call answers false and the loop would
	// end with work still queued.
	standin_destroy_queue_pause(false);
	// A true answer means there may be more to do, so the call is repeated until it reports
	// nothing left.
	while (vyn_wait_for_destroy_queue()) {
	}
	EXPECT_EQ(standin_destroy_queue_length(), 0u);
	EXPECT_FALSE(vyn_wait_for_destroy_queue());
	vyn_weak_source_release(weak);
}

TEST_F(SourceObjectTest, ConcurrentReferencesAreCounted)
{
	// The test's own reference keeps the count above zero while eight threads each take and drop
	// 1000 references. A lost increment could destroy the source too early; a lost decrement would
	// leave it alive after the final release, where the weak reference would still resolve.
	vyn_source_t *source = vyn_source_create("image_source", "Busy", nullptr, nullptr);
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++)
		threads.emplace_back([source] {
			for (int i = 0; i < 1000; i++) {
				vyn_source_t *ref = vyn_source_get_ref(source);
				vyn_source_release(ref);
			}
		});
	// All threads must be finished before the final release, because they use the raw pointer and
	// rely on the reference held here.
	for (auto &t : threads)
		t.join();
	vyn_weak_source_t *weak = vyn_source_get_weak_source(source);
	vyn_source_release(source);
	EXPECT_EQ(vyn_weak_source_get_source(weak), nullptr);
	vyn_weak_source_release(weak);
}

TEST_F(SourceObjectTest, UuidsAreSeedableUniqueAndFreshOnReset)
{
	standin_seed_uuids(42);
	vyn_source_t *a = vyn_source_create("image_source", "A", nullptr, nullptr);
	const std::string first = vyn_source_get_uuid(a);
	vyn_source_release(a);
	// Seeding with the same number restarts the sequence, so b, the first source after it, gets
	// the UUID that a had. The first source was released beforehand, so two live sources never
	// share the id.
	standin_seed_uuids(42);
	vyn_source_t *b = vyn_source_create("image_source", "B", nullptr, nullptr);
	EXPECT_EQ(vyn_source_get_uuid(b), first);
	// The usual text form of a UUID: 32 hexadecimal digits and 4 hyphens make 36 characters.
	EXPECT_EQ(first.size(), 36u);
	// The cast avoids passing a negative char to isupper, which would be undefined behaviour.
	EXPECT_EQ(std::count_if(first.begin(), first.end(), [](char c) { return std::isupper(uint8_t(c)); }), 0);

	// Replaces the UUIDs of sources that already exist. The lookup that follows shows that the new
	// id can be searched for at once.
	vyn_reset_source_uuids();
	EXPECT_NE(vyn_source_get_uuid(b), first);
	vyn_source_t *found = vyn_get_source_by_uuid(vyn_source_get_uuid(b));
	EXPECT_EQ(found, b);
	vyn_source_release(found);
	vyn_source_release(b);
}

TEST_F(SourceObjectTest, StateSignalsOnlyOnChange)
{
	vyn_source_t *s = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	SignalRecorder own;
	own.watchAll(vyn_source_get_signal_handler(s),
		     {"enable", "volume", "mute", "audio_mixers", "audio_balance", "audio_sync", "audio_monitoring",
		      "update_flags", "push_to_mute_changed", "push_to_talk_delay", "activate", "deactivate"});
	SignalRecorder global;
	global.watchAll(vyn_get_signal_handler(), {"source_activate", "source_deactivate"});

	// Ten setters run twice with the same values. The first round changes something each time and
	// signals; the second changes nothing, so the total is 10 events and not 20.
	for (int round = 0; round < 2; round++) {
		vyn_source_set_enabled(s, false);
		vyn_source_set_volume(s, 0.5f);
		vyn_source_set_muted(s, true);
		vyn_source_set_audio_mixers(s, 0x5);
		vyn_source_set_balance_value(s, 0.25f);
		vyn_source_set_sync_offset(s, 1000000);
		vyn_source_set_monitoring_type(s, VYN_MONITORING_TYPE_MONITOR_AND_OUTPUT);
		vyn_source_set_flags(s, VYN_SOURCE_FLAG_FORCE_MONO);
		vyn_source_enable_push_to_mute(s, true);
		vyn_source_set_push_to_talk_delay(s, 300);
	}
	EXPECT_EQ(own.events().size(), 10u);
	EXPECT_FLOAT_EQ(vyn_source_get_volume(s), 0.5f);
	EXPECT_EQ(vyn_source_get_audio_mixers(s), 0x5u);

	// The count runs 1, 2, 1, 0. Only the steps from 0 to 1 and from 1 to 0 signal, which leaves
	// one "activate" and one "deactivate".
	vyn_source_inc_active(s);
	vyn_source_inc_active(s);
	vyn_source_dec_active(s);
	EXPECT_TRUE(vyn_source_active(s));
	vyn_source_dec_active(s);
	EXPECT_EQ(own.count("activate"), 1u);
	EXPECT_EQ(own.count("deactivate"), 1u);
	EXPECT_EQ(global.count("source_activate"), 1u);

	standin_source_set_active(s, true, STANDIN_AUDIO);
	EXPECT_EQ(standin_source_active_count(s), 1);
	EXPECT_EQ(global.count("source_activate"), 2u);
	// The activation ran on the audio thread, and its signal was delivered there instead of being
	// passed to the caller's thread.
	EXPECT_NE(global.events().back().thread, std::this_thread::get_id());
	standin_source_set_active(s, false, STANDIN_CALLER);
	EXPECT_FALSE(vyn_source_active(s));
	vyn_source_release(s);
}

TEST_F(SourceObjectTest, SettingsAreLiveAndUpdateMerges)
{
	// The doubled backslash leaves an escape for the JSON parser, which turns it into a line
	// break. The text thus has the lines "ab" and "abcd", and the longer one equals the whole text
	// of the second source.
	vyn_data_t *initial = vyn_data_create_from_json("{\"text\": \"ab\\nabcd\"}");
	vyn_source_t *s = vyn_source_create("text_ft2_source", "T", initial, nullptr);
	vyn_data_release(initial);
	vyn_data_t *one = vyn_data_create_from_json("{\"text\": \"abcd\"}");
	vyn_source_t *line = vyn_source_create("text_ft2_source", "Line", one, nullptr);
	vyn_data_release(one);
	// Laid out off this thread.
	vyn_source_get_width(s);
	vyn_source_get_width(line);
	ASSERT_TRUE(standin_wait_file_reads(20000));
	// As wide as the longest line, two rows of 1.2 x 32 high.
	EXPECT_EQ(vyn_source_get_width(s), vyn_source_get_width(line));
	EXPECT_GT(vyn_source_get_width(s), 32u);
	// Two rows of 1.2 x 32 come to 76.8, which rounds up to 77.
	EXPECT_GE(vyn_source_get_height(s), 77u);
	EXPECT_GT(vyn_source_get_height(s), vyn_source_get_height(line));
	vyn_source_release(line);

	// This is the source's own settings object, not a copy: a write through it reaches the source
	// without an update call, as the width shows.
	vyn_data_t *live = vyn_source_get_settings(s);
	vyn_data_set_string(live, "text", "");
	EXPECT_EQ(vyn_source_get_width(s), 0u);

	vyn_data_t *change = vyn_data_create_from_json("{\"outline\": true}");
	// Merges: only "outline" is in the change, so the text and the default font size stay as they
	// were. The pointer fetched earlier sees the new value, so the settings object was not swapped
	// for another.
	vyn_source_update(s, change);
	EXPECT_TRUE(vyn_data_get_bool(live, "outline"));
	EXPECT_STREQ(vyn_data_get_string(live, "text"), "");
	vyn_data_t *font = vyn_data_get_obj(live, "font");
	EXPECT_EQ(vyn_data_get_int(font, "size"), 32); // default kept
	vyn_data_release(font);

	// Unlike an update, a reset drops what the given data doesn't contain, so "text" no longer has
	// a user value.
	vyn_source_reset_settings(s, change);
	EXPECT_FALSE(vyn_data_has_user_value(live, "text"));
	vyn_data_release(change);
	vyn_data_release(live);

	// An explicitly set size takes precedence over the one laid out from the text.
	standin_source_set_size(s, 5, 6);
	EXPECT_EQ(vyn_source_get_width(s), 5u);
	vyn_source_release(s);

	vyn_source_t *audio = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	EXPECT_EQ(vyn_source_get_width(audio), 0u);
	vyn_source_release(audio);
}

// Calls that return something must answer null or false. For those that return nothing, reaching
// the end of the test is the check.
TEST_F(SourceObjectTest, NullHandlesAreHarmless)
{
	EXPECT_EQ(vyn_source_get_name(nullptr), nullptr);
	EXPECT_FALSE(vyn_source_removed(nullptr));
	vyn_source_set_name(nullptr, "x");
	vyn_source_remove(nullptr);
	vyn_source_update(nullptr, nullptr);
	EXPECT_EQ(vyn_source_get_ref(nullptr), nullptr);
	EXPECT_EQ(vyn_source_get_weak_source(nullptr), nullptr);
	EXPECT_EQ(vyn_scene_add(nullptr, nullptr), nullptr);
	vyn_sceneitem_remove(nullptr);
	vyn_sceneitem_release(nullptr);
	EXPECT_EQ(vyn_save_source(nullptr), nullptr);
	EXPECT_EQ(vyn_obj_get_id(nullptr), nullptr);
	// Not a null handle but a bounds case: the limit itself is already past the last channel
	// index.
	EXPECT_EQ(vyn_get_output_source(MAX_CHANNELS), nullptr);
}
