/*
 * Checks what particular source types add to the common source behaviour: flags and icons,
 * property lists, procedures, media playback, interaction events and missing-file reports. Test
 * controls first arrange the surroundings, such as device lists or a playback state; the public
 * API is then called, and the outcome is read back from properties, settings, signals or recorded
 * calls. Device lists are set before the properties that show them are fetched, and call data is
 * freed and initialised again before it is reused.
 */
#include "scene-test-support.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using SourceTypesTest = SceneTest;

// Reads a list property as strings. An unknown property gives an empty result, because the loop
// condition tests the pointer first. An item without a string is taken as an integer, so 42 comes
// out as "42".
std::vector<std::string> listValues(vyn_properties_t *props, const char *name)
{
	std::vector<std::string> values;
	vyn_property_t *p = vyn_properties_get(props, name);
	for (size_t i = 0; p && i < vyn_property_list_item_count(p); i++) {
		const char *v = vyn_property_list_item_string(p, i);
		values.push_back(v ? v : std::to_string(vyn_property_list_item_int(p, i)));
	}
	return values;
}

} // namespace

TEST_F(SourceTypesTest, TypeTableAnswersFlagsIconsAndConfigurability)
{
	// The queries take a type id, so no source is created. Flags are compared for equality, so an
	// extra flag fails as surely as a missing one. Of the two transitions listed, only the stinger
	// is configurable.
	struct Case {
		const char *id;
		uint32_t flags;
		vyn_icon_type icon;
		bool configurable;
	} cases[] = {
	    {"image_source", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_IMAGE, true},
	    {"color_source", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_COLOR, true},
	    {"ffmpeg_source", 0x1 | 0x2 | 0x4 | 0x2000, VYN_ICON_TYPE_MEDIA, true},
	    {"browser_source", 0x1 | 0x2 | 0x20, VYN_ICON_TYPE_BROWSER, true},
	    {"coreaudio_output_capture", VYN_SOURCE_AUDIO, VYN_ICON_TYPE_AUDIO_OUTPUT, true},
	    {"monitor_capture", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_DESKTOP_CAPTURE, true},
	    {"standin_plain_filter", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_UNKNOWN, false},
	    {"standin_disabled_filter", 0x1 | 0x400, VYN_ICON_TYPE_UNKNOWN, false},
	    {"cut_transition", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_UNKNOWN, false},
	    {"vyn_stinger_transition", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_UNKNOWN, true},
	};
	for (const auto &c : cases) {
		// Adds the type id to any failure message in this round, as the expectations themselves
		// don't name it.
		SCOPED_TRACE(c.id);
		EXPECT_EQ(vyn_get_source_output_flags(c.id), c.flags);
		EXPECT_EQ(vyn_source_get_icon_type(c.id), c.icon);
		EXPECT_EQ(vyn_is_source_configurable(c.id), c.configurable);
	}
}

TEST_F(SourceTypesTest, DeviceListsFollowTheTestControls)
{
	vyn_properties_t *props = vyn_get_source_properties("coreaudio_input_capture");
	EXPECT_EQ(listValues(props, "device_id"), std::vector<std::string>{"default"});
	vyn_properties_destroy(props);

	const standin_list_item mics[] = {{"Built-in", "builtin"}, {"USB", "usb-1"}};
	// The given devices replace the list: the "default" entry seen before is gone afterwards, not
	// kept alongside the new ones.
	standin_set_capture_devices("coreaudio_input_capture", mics, 2);
	// The value is supplied as text, but the window list has integer format, so it is read back as
	// the number 42.
	const standin_list_item windows[] = {{"Editor", "42"}};
	standin_set_windows(windows, 1);
	props = vyn_get_source_properties("coreaudio_input_capture");
	EXPECT_EQ(listValues(props, "device_id"), (std::vector<std::string>{"builtin", "usb-1"}));
	vyn_properties_destroy(props);
	props = vyn_get_source_properties("window_capture");
	vyn_property_t *window = vyn_properties_get(props, "window");
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(vyn_property_list_format(window), VYN_COMBO_FORMAT_INT);
	EXPECT_EQ(vyn_property_list_item_int(window, 0), 42);
	vyn_properties_destroy(props);

	// Null for two different reasons: the first type exists but has no properties, the second is
	// not registered at all. Neither result needs destroying.
	EXPECT_EQ(vyn_get_source_properties("standin_plain_filter"), nullptr);
	EXPECT_EQ(vyn_get_source_properties("nope"), nullptr);
}

TEST_F(SourceTypesTest, BrowserButtonRecordsAndColourDefaultsToTheCanvas)
{
	vyn_source_t *browser = vyn_source_create("browser_source", "Web", nullptr, nullptr);
	EXPECT_EQ(vyn_source_get_width(browser), 800u);
	vyn_properties_t *props = vyn_source_properties(browser);
	vyn_property_t *button = vyn_properties_get(props, "refreshnocache");
	ASSERT_NE(button, nullptr);
	// The counter may already be above zero, so the test checks that it grows by one and not its
	// absolute value.
	const size_t before = standin_browser_refresh_presses();
	// The click itself answers false, so the counter on the next line is what proves that the
	// press arrived.
	EXPECT_FALSE(vyn_property_button_clicked(button, browser));
	EXPECT_EQ(standin_browser_refresh_presses(), before + 1);
	vyn_properties_destroy(props);
	vyn_source_release(browser);

	vyn_source_t *colour = vyn_source_create("color_source", "C", nullptr, nullptr);
	// No settings were given, so both the size and the colour below are the type's defaults.
	EXPECT_EQ(vyn_source_get_width(colour), 1920u);
	EXPECT_EQ(vyn_source_get_height(colour), 1080u);
	vyn_data_t *settings = vyn_source_get_settings(colour);
	EXPECT_EQ(vyn_data_get_int(settings, "color"), 0xFFD1D1D1);
	vyn_data_release(settings);
	vyn_source_release(colour);
}

TEST_F(SourceTypesTest, ProceduresOfCaptureAndSlideshowTypes)
{
	vyn_source_t *camera = vyn_source_create("av_capture_input", "Cam", nullptr, nullptr);
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_bool(&cd, "active", false);
	ASSERT_TRUE(proc_handler_call(vyn_source_get_proc_handler(camera), "activate", &cd));
	vyn_data_t *settings = vyn_source_get_settings(camera);
	// Tells a stored false from a value that was never set; reading the boolean alone could not
	// separate the two.
	EXPECT_TRUE(vyn_data_has_user_value(settings, "active"));
	EXPECT_FALSE(vyn_data_get_bool(settings, "active"));
	vyn_data_release(settings);
	vyn_source_release(camera);

	vyn_data_t *slides = vyn_data_create_from_json(
	    "{\"files\": [{\"value\": \"/a.png\"}, {\"value\": \"/b.png\"}, {\"value\": \"/c.png\"}]}");
	vyn_source_t *show = vyn_source_create("slideshow", "Show", slides, nullptr);
	vyn_data_release(slides);
	// Freed and initialised before each further call, so the numbers read back can't be leftovers
	// from an earlier procedure.
	calldata_free(&cd);
	calldata_init(&cd);
	ASSERT_TRUE(proc_handler_call(vyn_source_get_proc_handler(show), "total_files", &cd));
	EXPECT_EQ(calldata_get_int(&cd, "total_files"), 3);
	// Three files have the indexes 0 to 2. Stepping back from the first wraps round to the last,
	// hence the 2 expected below.
	vyn_source_media_previous(show);
	calldata_free(&cd);
	calldata_init(&cd);
	proc_handler_call(vyn_source_get_proc_handler(show), "current_index", &cd);
	EXPECT_EQ(calldata_get_int(&cd, "current_index"), 2);
	calldata_free(&cd);
	vyn_source_release(show);
}

TEST_F(SourceTypesTest, MediaStateMachineSignalsEachStep)
{
	vyn_source_t *media = vyn_source_create("ffmpeg_source", "Clip", nullptr, nullptr);
	SignalRecorder rec;
	rec.watchAll(vyn_source_get_signal_handler(media),
		     {"media_play", "media_pause", "media_restart", "media_started", "media_stopped", "media_ended",
		      "media_next"});
	// Puts the source into a playing state at 1500 of 60000 without any signal: the expected list
	// further down begins with the pause.
	standin_media_set(media, VYN_MEDIA_STATE_PLAYING, 1500, 60000);
	EXPECT_EQ(vyn_source_media_get_duration(media), 60000);
	// True means pause, not play.
	vyn_source_media_play_pause(media, true);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_PAUSED);
	// Seeking works while paused and signals nothing among the watched names.
	vyn_source_media_set_time(media, 3000);
	EXPECT_EQ(vyn_source_media_get_time(media), 3000);
	// Leaves the paused state and accounts for two signals, "media_restart" followed by
	// "media_started".
	vyn_source_media_restart(media);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_PLAYING);
	vyn_source_media_stop(media);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_STOPPED);
	standin_media_end(media, STANDIN_WORKER);
	EXPECT_EQ(vyn_source_media_get_state(media), VYN_MEDIA_STATE_ENDED);
	// Compares names and order exactly. "media_play" and "media_next" are watched as well, so an
	// unwanted one would show up here.
	EXPECT_EQ(rec.names(), (std::vector<std::string>{"media_pause", "media_restart", "media_started",
							 "media_stopped", "media_ended"}));
	// The end was triggered on the worker, and its signal arrives on that thread.
	EXPECT_NE(rec.events().back().thread, std::this_thread::get_id());
	vyn_source_release(media);
}

TEST_F(SourceTypesTest, InteractionCallsAreRecordedWithTheirRecords)
{
	vyn_source_t *browser = vyn_source_create("browser_source", "Web", nullptr, nullptr);
	const vyn_mouse_event mouse{INTERACT_SHIFT_KEY, 10, 20};
	vyn_source_send_mouse_click(browser, &mouse, MOUSE_RIGHT, true, 2);
	vyn_source_send_mouse_wheel(browser, &mouse, 0, -120);
	std::string typed = "a";
	const vyn_key_event key{INTERACT_COMMAND_KEY, typed.c_str(), 0, 30, 65};
	vyn_source_send_key_click(browser, &key, false);
	// Overwrites the text after it was sent. The "a" expected below is therefore found only if the
	// record made its own copy instead of keeping the caller's pointer.
	typed = "changed";
	vyn_source_send_focus(browser, true);
	// Calls are recorded in the order sent: click 0, wheel 1, key 2, focus 3. That is why the key
	// is fetched at index 2.
	ASSERT_EQ(standin_interaction_count(browser), 4u);
	standin_interaction_call call;
	ASSERT_TRUE(standin_interaction_get(browser, 0, &call));
	EXPECT_EQ(call.kind, STANDIN_MOUSE_CLICK);
	EXPECT_EQ(call.mouse.x, 10);
	EXPECT_EQ(call.button, MOUSE_RIGHT);
	EXPECT_EQ(call.click_count, 2u);
	ASSERT_TRUE(standin_interaction_get(browser, 2, &call));
	EXPECT_STREQ(call.key.text, "a");
	EXPECT_EQ(call.key.native_vkey, 65u);
	vyn_source_release(browser);
}

TEST_F(SourceTypesTest, MissingFilesAreFoundAndTheCallbackRewritesThePath)
{
	// The directory is new for this run and is deleted with the object, so the one path exists
	// just because it is created here and the other is sure to be absent.
	QTemporaryDir dir;
	const std::string present = QDir(dir.path()).filePath("present.png").toStdString();
	QFile file(QString::fromStdString(present));
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	file.close();
	const std::string absent = QDir(dir.path()).filePath("gone.png").toStdString();

	// A path counts as missing only if the settings put it to use. The media source ignores
	// "local_file" once "is_local_file" is false, and the text source looks at "text_file" only
	// with "from_file" on. The slideshow counts entry by entry: absent, present, absent with a "2"
	// added, which makes 2.
	struct Case {
		const char *type;
		std::string json;
		size_t missing;
	} cases[] = {
	    {"image_source", "{\"file\": \"" + absent + "\"}", 1},
	    {"image_source", "{\"file\": \"" + present + "\"}", 0},
	    {"image_source", "{\"file\": \"\"}", 0},
	    {"ffmpeg_source", "{\"local_file\": \"" + absent + "\"}", 1},
	    {"ffmpeg_source", "{\"is_local_file\": false, \"local_file\": \"" + absent + "\"}", 0},
	    {"text_ft2_source", "{\"text_file\": \"" + absent + "\"}", 0},
	    {"text_ft2_source", "{\"from_file\": true, \"text_file\": \"" + absent + "\"}", 1},
	    {"slideshow",
	     "{\"files\": [{\"value\": \"" + absent + "\"}, {\"value\": \"" + present + "\"}, {\"value\": \"" + absent +
		 "2\"}]}",
	     2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.json);
		vyn_data_t *settings = vyn_data_create_from_json(c.json.c_str());
		vyn_source_t *s = vyn_source_create(c.type, "S", settings, nullptr);
		vyn_data_release(settings);
		vyn_missing_files_t *files = vyn_source_get_missing_files(s);
		EXPECT_EQ(vyn_missing_files_count(files), c.missing);
		vyn_missing_files_destroy(files);
		vyn_source_release(s);
	}

	vyn_data_t *settings = vyn_data_create_from_json(("{\"file\": \"" + absent + "\"}").c_str());
	vyn_source_t *image = vyn_source_create("image_source", "Picture", settings, nullptr);
	vyn_data_release(settings);
	const standin_missing_entry injected[] = {{"/elsewhere/x.png", "Injected"}};
	// Adds to what the source finds by itself: the total below is 2, with the real file first and
	// the injected entry second.
	standin_source_set_missing_files(image, injected, 1);
	vyn_missing_files_t *own = vyn_source_get_missing_files(image);
	vyn_missing_files_t *all = vyn_missing_files_create();
	vyn_missing_files_append(all, own);
	// Destroyed right after the append, while its entries are still used through the combined
	// list, which holds them from then on.
	vyn_missing_files_destroy(own);
	ASSERT_EQ(vyn_missing_files_count(all), 2u);
	vyn_missing_file_t *first = vyn_missing_files_get_file(all, 0);
	EXPECT_EQ(vyn_missing_file_get_path(first), absent);
	EXPECT_STREQ(vyn_missing_file_get_source_name(first), "Picture");
	EXPECT_STREQ(vyn_missing_file_get_source_name(vyn_missing_files_get_file(all, 1)), "Injected");

	// Stands for the user choosing a replacement file. The new path must reach the source's live
	// settings, and the call is also recorded with its source and path.
	vyn_missing_file_issue_callback(first, present.c_str());
	vyn_data_t *live = vyn_source_get_settings(image);
	EXPECT_EQ(vyn_data_get_string(live, "file"), present);
	vyn_data_release(live);
	ASSERT_EQ(standin_missing_file_callback_count(), 1u);
	vyn_source_t *recordedSource;
	const char *recordedPath;
	ASSERT_TRUE(standin_missing_file_callback(0, &recordedSource, &recordedPath));
	EXPECT_EQ(recordedSource, image);
	EXPECT_EQ(recordedPath, present);
	// The file entry fetched earlier belongs to this list and must not be used after this point.
	vyn_missing_files_destroy(all);
	vyn_source_release(image);
}

TEST_F(SourceTypesTest, OtherPlatformsTypesRegisterOnDemand)
{
	// Establishes that the type is unknown at first, so the later answers can only come from
	// registering it.
	EXPECT_EQ(vyn_source_get_display_name("pulse_input_capture"), nullptr);
	ASSERT_TRUE(standin_register_extra_source_type("pulse_input_capture"));
	ASSERT_TRUE(standin_register_extra_source_type("dshow_input"));
	EXPECT_FALSE(standin_register_extra_source_type("no_such_type"));
	EXPECT_EQ(vyn_get_source_output_flags("pulse_input_capture"), uint32_t(VYN_SOURCE_AUDIO));
	// Device lists can be set for a type registered on demand just as for the built-in ones.
	const standin_list_item devices[] = {{"Headset", "hs"}};
	standin_set_capture_devices("pulse_input_capture", devices, 1);
	vyn_properties_t *props = vyn_get_source_properties("pulse_input_capture");
	EXPECT_EQ(listValues(props, "device_id"), std::vector<std::string>{"hs"});
	vyn_properties_destroy(props);

	vyn_source_t *camera = vyn_source_create("dshow_input", "Cam", nullptr, nullptr);
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_bool(&cd, "active", false);
	EXPECT_TRUE(proc_handler_call(vyn_source_get_proc_handler(camera), "activate", &cd));
	calldata_free(&cd);
	vyn_data_t *settings = vyn_source_get_settings(camera);
	EXPECT_FALSE(vyn_data_get_bool(settings, "active"));
	vyn_data_release(settings);
	// Released before the reset below, so no source remains whose type is about to be forgotten.
	vyn_source_release(camera);

	// A reset forgets them again.
	standin_reset();
	EXPECT_EQ(vyn_source_get_display_name("dshow_input"), nullptr);
}
