/*
 * Builds property sets through the public API and reads them back, covering stored values,
 * callbacks, ownership and null arguments. A shared builder makes one set with the property types
 * in a fixed order, which the first test walks and then queries by name. The callback test nests
 * groups two deep to show that lookups and callbacks work from the outermost set. Adding a set to
 * a group hands it over, so the tests destroy only the outer set.
 */
#include "harness/log-capture.hpp"

#include <vyn.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one property of every type the catalogue lists, in this order.
vyn_properties_t *everyType()
{
	// The adding order is part of the contract with BuildsAndReadsEveryType, which compares the
	// walk over this set with a fixed list. A property added here needs an entry at the same place
	// there.
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_bool(props, "enabled", "Enabled");
	vyn_property_t *i = vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 10000, 50);
	vyn_property_int_set_suffix(i, " Kbps");
	vyn_properties_add_int_slider(props, "opacity", "Opacity", 0, 100, 1);
	vyn_property_t *f = vyn_properties_add_float_slider(props, "volume", "Volume", -60.0, 0.0, 0.1);
	vyn_property_float_set_suffix(f, " dB");
	vyn_properties_add_float(props, "gain", "Gain", 0.5, 2.0, 0.25);
	vyn_property_t *t = vyn_properties_add_text(props, "key", "Stream Key", VYN_TEXT_PASSWORD);
	vyn_property_text_set_monospace(t, true);
	vyn_property_t *info = vyn_properties_add_text(props, "note", "Note", VYN_TEXT_INFO);
	vyn_property_text_set_info_type(info, VYN_TEXT_INFO_WARNING);
	vyn_property_text_set_info_word_wrap(info, false);
	vyn_properties_add_path(props, "file", "File", VYN_PATH_FILE_SAVE, "Images (*.png)", "/home/user");
	vyn_property_t *list =
	    vyn_properties_add_list(props, "service", "Service", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	vyn_property_list_add_string(list, "Twitch", "twitch");
	// The null value is deliberate: the reader test expects null back for this item, not an empty
	// string. Being the second item, it has index 1, which the next line disables.
	vyn_property_list_add_string(list, "Empty", nullptr);
	vyn_property_list_item_disable(list, 1, true);
	vyn_properties_add_color(props, "color", "Colour");
	vyn_property_t *b = vyn_properties_add_button(props, "help", "Help", nullptr);
	vyn_property_button_set_type(b, VYN_BUTTON_URL);
	vyn_property_button_set_url(b, "https://example.com/help");
	vyn_properties_add_font(props, "font", "Font");
	vyn_properties_add_editable_list(props, "playlist", "Playlist", VYN_EDITABLE_LIST_TYPE_FILES_AND_URLS,
					 "Media (*.mp4)", "/videos");
	vyn_property_t *fr = vyn_properties_add_frame_rate(props, "fps", "FPS");
	// Each brace pair is a numerator and a denominator, so this single range runs from 30/1 to
	// 60/1 frames per second.
	vyn_property_frame_rate_fps_range_add(fr, {30, 1}, {60, 1});
	vyn_property_frame_rate_option_add(fr, "match", "Match Output FPS");
	vyn_properties_t *content = vyn_properties_create();
	vyn_properties_add_bool(content, "inner", "Inner");
	// From here content belongs to the group, so the caller gets only props to destroy.
	vyn_properties_add_group(props, "advanced", "Advanced", VYN_GROUP_CHECKABLE, content);
	vyn_properties_add_color_alpha(props, "bg", "Background");
	return props;
}

} // namespace

TEST(PropertiesTest, BuildsAndReadsEveryType)
{
	vyn_properties_t *props = everyType();
	vyn_properties_set_flags(props, VYN_PROPERTIES_DEFER_UPDATE);
	EXPECT_EQ(vyn_properties_get_flags(props), uint32_t(VYN_PROPERTIES_DEFER_UPDATE));

	std::vector<std::pair<std::string, int>> seen;
	// vyn_property_next moves p through its address, and the loop ends when it leaves p null after
	// the last property.
	for (vyn_property_t *p = vyn_properties_first(props); p; vyn_property_next(&p))
		seen.emplace_back(vyn_property_name(p), vyn_property_get_type(p));
	// The types are written as plain numbers, so renumbering the enum fails here. Variants share a
	// number: bitrate and opacity are both 2, key and note both 4. The walk stays on the top
	// level, which is why inner, held by the advanced group, is not listed.
	const std::vector<std::pair<std::string, int>> expected = {
	    {"enabled", 1},   {"bitrate", 2}, {"opacity", 2},   {"volume", 3}, {"gain", 3}, {"key", 4},
	    {"note", 4},      {"file", 5},    {"service", 6},   {"color", 7},  {"help", 8}, {"font", 9},
	    {"playlist", 10}, {"fps", 11},    {"advanced", 12}, {"bg", 13}};
	EXPECT_EQ(seen, expected);

	vyn_property_t *p = vyn_properties_get(props, "bitrate");
	EXPECT_STREQ(vyn_property_description(p), "Bitrate");
	// A long description that was not set reads as null, not as an empty string; the end of this
	// test sets one.
	EXPECT_EQ(vyn_property_long_description(p), nullptr);
	EXPECT_TRUE(vyn_property_enabled(p));
	EXPECT_TRUE(vyn_property_visible(p));
	EXPECT_EQ(vyn_property_int_type(p), VYN_NUMBER_SCROLLER);
	EXPECT_EQ(vyn_property_int_min(p), 50);
	EXPECT_EQ(vyn_property_int_max(p), 10000);
	EXPECT_EQ(vyn_property_int_step(p), 50);
	EXPECT_STREQ(vyn_property_int_suffix(p), " Kbps");
	// Slider and plain number have the same property type, so only this number type tells them
	// apart.
	EXPECT_EQ(vyn_property_int_type(vyn_properties_get(props, "opacity")), VYN_NUMBER_SLIDER);
	EXPECT_EQ(vyn_property_int_suffix(vyn_properties_get(props, "opacity")), nullptr);

	p = vyn_properties_get(props, "volume");
	EXPECT_EQ(vyn_property_float_type(p), VYN_NUMBER_SLIDER);
	EXPECT_EQ(vyn_property_float_min(p), -60.0);
	EXPECT_EQ(vyn_property_float_max(p), 0.0);
	// Exact comparison works because the same literal was passed in and should come back without
	// arithmetic.
	EXPECT_EQ(vyn_property_float_step(p), 0.1);
	EXPECT_STREQ(vyn_property_float_suffix(p), " dB");
	EXPECT_EQ(vyn_property_float_type(vyn_properties_get(props, "gain")), VYN_NUMBER_SCROLLER);

	p = vyn_properties_get(props, "key");
	EXPECT_EQ(vyn_property_text_type(p), VYN_TEXT_PASSWORD);
	EXPECT_TRUE(vyn_property_text_monospace(p));
	// The builder did not touch word wrap on key, so this checks the default, while note below had
	// it switched off.
	EXPECT_TRUE(vyn_property_text_info_word_wrap(p));
	p = vyn_properties_get(props, "note");
	EXPECT_EQ(vyn_property_text_type(p), VYN_TEXT_INFO);
	EXPECT_EQ(vyn_property_text_info_type(p), VYN_TEXT_INFO_WARNING);
	EXPECT_FALSE(vyn_property_text_info_word_wrap(p));

	p = vyn_properties_get(props, "file");
	EXPECT_EQ(vyn_property_path_type(p), VYN_PATH_FILE_SAVE);
	EXPECT_STREQ(vyn_property_path_filter(p), "Images (*.png)");
	EXPECT_STREQ(vyn_property_path_default_path(p), "/home/user");

	p = vyn_properties_get(props, "service");
	EXPECT_EQ(vyn_property_list_type(p), VYN_COMBO_TYPE_LIST);
	EXPECT_EQ(vyn_property_list_format(p), VYN_COMBO_FORMAT_STRING);
	ASSERT_EQ(vyn_property_list_item_count(p), 2u);
	EXPECT_STREQ(vyn_property_list_item_name(p, 0), "Twitch");
	EXPECT_STREQ(vyn_property_list_item_string(p, 0), "twitch");
	EXPECT_FALSE(vyn_property_list_item_disabled(p, 0));
	EXPECT_EQ(vyn_property_list_item_string(p, 1), nullptr);
	EXPECT_TRUE(vyn_property_list_item_disabled(p, 1));
	// The list has two items, so index 2 is the first one out of range and gives a null name.
	EXPECT_EQ(vyn_property_list_item_name(p, 2), nullptr);
	EXPECT_EQ(vyn_property_list_item_int(p, 0), 0); // wrong kind reads as 0
	// Clearing has to come after the item checks above, since it empties the list they read.
	vyn_property_list_clear(p);
	EXPECT_EQ(vyn_property_list_item_count(p), 0u);

	p = vyn_properties_get(props, "help");
	EXPECT_STREQ(vyn_property_description(p), "Help");
	EXPECT_EQ(vyn_property_button_type(p), VYN_BUTTON_URL);
	EXPECT_STREQ(vyn_property_button_url(p), "https://example.com/help");
	EXPECT_FALSE(vyn_property_button_clicked(p, nullptr)); // no callback

	p = vyn_properties_get(props, "playlist");
	EXPECT_EQ(vyn_property_editable_list_type(p), VYN_EDITABLE_LIST_TYPE_FILES_AND_URLS);
	EXPECT_STREQ(vyn_property_editable_list_filter(p), "Media (*.mp4)");
	EXPECT_STREQ(vyn_property_editable_list_default_path(p), "/videos");

	p = vyn_properties_get(props, "fps");
	ASSERT_EQ(vyn_property_frame_rate_fps_ranges_count(p), 1u);
	EXPECT_EQ(vyn_property_frame_rate_fps_range_min(p, 0).numerator, 30u);
	EXPECT_EQ(vyn_property_frame_rate_fps_range_max(p, 0).numerator, 60u);
	// Only range 0 exists, so index 1 is out of range and must give a zero numerator.
	EXPECT_EQ(vyn_property_frame_rate_fps_range_max(p, 1).numerator, 0u);
	ASSERT_EQ(vyn_property_frame_rate_options_count(p), 1u);
	EXPECT_STREQ(vyn_property_frame_rate_option_name(p, 0), "match");
	EXPECT_STREQ(vyn_property_frame_rate_option_description(p, 0), "Match Output FPS");

	p = vyn_properties_get(props, "advanced");
	EXPECT_EQ(vyn_property_group_type(p), VYN_GROUP_CHECKABLE);
	vyn_properties_t *content = vyn_property_group_content(p);
	ASSERT_NE(content, nullptr);
	// Lookup by name on the outer set goes down into groups and returns the very property the
	// group's content holds, not a copy.
	EXPECT_EQ(vyn_properties_get(props, "inner"), vyn_properties_first(content));

	// Readers of another type's data answer 0 / null.
	p = vyn_properties_get(props, "enabled");
	EXPECT_EQ(vyn_property_int_max(p), 0);
	EXPECT_EQ(vyn_property_path_filter(p), nullptr);
	EXPECT_EQ(vyn_property_group_content(p), nullptr);

	// Enabled and visible start out true, as bitrate showed above, so reading false afterwards
	// proves that the setters took effect.
	vyn_property_set_enabled(p, false);
	vyn_property_set_visible(p, false);
	vyn_property_set_long_description(p, "Turns it on");
	EXPECT_FALSE(vyn_property_enabled(p));
	EXPECT_FALSE(vyn_property_visible(p));
	EXPECT_STREQ(vyn_property_long_description(p), "Turns it on");

	vyn_properties_destroy(props);
}

// The tree is props with show_all, group and server; group holds service and more; more holds
// refresh. Callbacks sit at different depths, yet each must be handed props, because server can be
// found only from there.
TEST(PropertiesTest, ModifiedAndButtonCallbacksReachNestedGroups)
{
	struct Log {
		std::vector<std::string> calls;
	} log;
	// The lambda captures nothing so that it can convert to a plain function pointer; the log
	// therefore travels through priv.
	auto modified = [](void *priv, vyn_properties_t *props, vyn_property_t *p, vyn_data_t *settings) {
		static_cast<Log *>(priv)->calls.push_back(vyn_property_name(p));
		// The callback sees the outermost set, so it can reach every property.
		vyn_property_t *server = vyn_properties_get(props, "server");
		// The callback runs more than once in this test, so without clearing first each run would
		// add another Auto item.
		vyn_property_list_clear(server);
		vyn_property_list_add_string(server, "Auto", vyn_data_get_string(settings, "service"));
		return true;
	};
	auto clicked = [](vyn_properties_t *props, vyn_property_t *, void *obj) {
		static_cast<Log *>(obj)->calls.push_back("clicked");
		// The result doubles as a check: it is true only if the set passed in is one from which
		// server can be reached, which deeper alone is not.
		return vyn_properties_get(props, "server") != nullptr;
	};

	// The sets are built from the inside out, and the callbacks are attached before the nesting
	// exists. The outermost set therefore has to be worked out when a callback is called, not when
	// it is registered.
	vyn_properties_t *inner = vyn_properties_create();
	vyn_property_t *service =
	    vyn_properties_add_list(inner, "service", "Service", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	vyn_property_set_modified_callback(service, modified, &log);
	vyn_properties_t *deeper = vyn_properties_create();
	vyn_property_t *button = vyn_properties_add_button(deeper, "refresh", "Refresh", clicked);
	vyn_properties_add_group(inner, "more", "More", VYN_GROUP_NORMAL, deeper);
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *showAll = vyn_properties_add_bool(props, "show_all", "Show all");
	vyn_property_set_modified_callback(showAll, modified, &log);
	vyn_properties_add_group(props, "group", "Group", VYN_GROUP_NORMAL, inner);
	vyn_properties_add_list(props, "server", "Server", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);

	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "service", "auto");
	// Applying settings runs the modified callbacks in walk order, going into groups: show_all
	// first, then service. Nothing is logged for server or refresh, which have no modified
	// callback.
	vyn_properties_apply_settings(props, settings);
	EXPECT_EQ(log.calls, (std::vector<std::string>{"show_all", "service"}));
	vyn_property_t *server = vyn_properties_get(props, "server");
	// The value went from the service setting through the callback into item 0 of server, which
	// shows that the settings reached the callback too.
	EXPECT_STREQ(vyn_property_list_item_string(server, 0), "auto");

	EXPECT_TRUE(vyn_property_modified(vyn_properties_get(props, "service"), settings));
	EXPECT_FALSE(vyn_property_modified(server, settings)); // no callback
	EXPECT_EQ(vyn_properties_get(props, "refresh"), button);
	// The log is passed here as the last argument and arrives in clicked as obj; the callback's
	// own result is returned.
	EXPECT_TRUE(vyn_property_button_clicked(button, &log));
	EXPECT_EQ(log.calls.back(), "clicked");

	vyn_data_release(settings);
	vyn_properties_destroy(props);
}

TEST(PropertiesTest, RefusesDuplicateNamesAndDoubleOwnership)
{
	// The capture has to exist before the refused call, or its warning would be missed.
	LogCapture log;
	vyn_properties_t *props = vyn_properties_create();
	EXPECT_NE(vyn_properties_add_bool(props, "a", "A"), nullptr);
	// Names are unique within a set whatever the type: an int cannot take the name of the existing
	// bool.
	EXPECT_EQ(vyn_properties_add_int(props, "a", "A", 0, 1, 1), nullptr);
	EXPECT_TRUE(log.contains("[standin] vyn_properties: property 'a' already exists", LOG_WARNING));

	vyn_properties_t *content = vyn_properties_create();
	vyn_property_t *group = vyn_properties_add_group(props, "g", "G", VYN_GROUP_NORMAL, content);
	ASSERT_NE(group, nullptr);
	EXPECT_EQ(vyn_properties_add_group(props, "h", "H", VYN_GROUP_NORMAL, content), nullptr); // already owned
	// content already sits inside props, so accepting this would make props its own descendant and
	// the tree a loop.
	EXPECT_EQ(vyn_properties_add_group(content, "loop", "Loop", VYN_GROUP_NORMAL, props), nullptr);
	// The new content set is free to be adopted, so the refusal can come only from the name a,
	// which is taken.
	EXPECT_EQ(vyn_properties_add_group(props, "a", "A", VYN_GROUP_NORMAL, vyn_properties_create()), nullptr);
	vyn_properties_destroy(content); // belongs to the group: refused
	EXPECT_EQ(vyn_property_group_content(group), content);
	vyn_properties_destroy(props);
}

// Covers null as the set, as the property and as the address given to vyn_property_next. Getters
// must answer null, zero, false or the invalid type, and adders must create nothing. For the calls
// without a result, returning normally is the whole check.
TEST(PropertiesTest, NullIsHarmless)
{
	EXPECT_EQ(vyn_properties_first(nullptr), nullptr);
	// Two kinds of null are tried: a valid address holding a null property, as at the end of a
	// walk, and no address at all.
	vyn_property_t *p = nullptr;
	EXPECT_FALSE(vyn_property_next(&p));
	EXPECT_FALSE(vyn_property_next(nullptr));
	EXPECT_EQ(vyn_properties_get(nullptr, "a"), nullptr);
	EXPECT_EQ(vyn_properties_get_flags(nullptr), 0u);
	vyn_properties_apply_settings(nullptr, nullptr);
	vyn_properties_destroy(nullptr);
	EXPECT_EQ(vyn_property_name(nullptr), nullptr);
	EXPECT_EQ(vyn_property_get_type(nullptr), VYN_PROPERTY_INVALID);
	EXPECT_FALSE(vyn_property_modified(nullptr, nullptr));
	EXPECT_FALSE(vyn_property_button_clicked(nullptr, nullptr));
	EXPECT_EQ(vyn_property_list_item_count(nullptr), 0u);
	EXPECT_EQ(vyn_properties_add_bool(nullptr, "a", "A"), nullptr);
	EXPECT_EQ(vyn_property_list_add_int(nullptr, "a", 1), 0u);
	vyn_property_set_enabled(nullptr, true);
	EXPECT_EQ(vyn_properties_add_group(nullptr, "g", "G", VYN_GROUP_NORMAL, nullptr), nullptr);
}
