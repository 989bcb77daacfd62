// Property sets of the built-in types, built over the current settings.
#include "runtime-internal.hpp"
#include "scene-internal.hpp"
#include "text-source.hpp"

#include <cstdlib>

using namespace scenegraph;

namespace {

// Builds the property sets of the built-in source and transition types and ties them to the type
// descriptors. attachProperties looks up a descriptor's id in its table and stores the matching
// builder and type data there. A builder creates a new set on each call, fills it and leaves it to
// its caller, without reading the settings it is given; what depends on settings is left to the
// modified callbacks. The capture types fill their choices from named lists behind
// standin_capture_device_get. The keys used here have to match those of the defaults and of the
// code that reads the settings.
const char *const imageFilter = "Image Files (*.bmp *.tga *.png *.jpeg *.jpg *.gif *.webp);;All Files (*.*)";
// The form is that of Qt's file dialog filters: ";;" parts the choices, and spaces part the
// patterns inside the parentheses. Both the media source and the stinger use this one.
const char *const mediaFilter = "Media Files (*.mp4 *.mkv *.mov *.flv *.webm *.mp3 *.wav *.ogg);;All Files (*.*)";
const char *const textFilter = "Text Files (*.txt);;All Files (*.*)";

// One total for all browser sources together. Nothing here sets it back, so a reader compares the
// count before and after a press.
std::atomic<size_t> refreshPresses{0};

// (name, value) entries of a test-controlled list as a string list.
void addStringList(vyn_properties_t *props, const char *name, const char *description, const char *list)
{
	vyn_property_t *p =
	    vyn_properties_add_list(props, name, description, VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	const char *itemName, *value;
	// The index runs from 0 until the first refusal, so a list without entries gives an empty
	// combo and not a missing property.
	for (size_t i = 0; standin_capture_device_get(list, i, &itemName, &value); i++)
		vyn_property_list_add_string(p, itemName, value);
}

// The type data is the name of the list to read. attachProperties passes the type's own id, so
// input and output capture share this builder but show different devices.
vyn_properties_t *audioCapture(void *typeData, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addStringList(props, "device_id", "Device", static_cast<const char *>(typeData));
	return props;
}

vyn_properties_t *videoCapture(void *typeData, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addStringList(props, "device", "Device", static_cast<const char *>(typeData));
	return props;
}

vyn_properties_t *image(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_path(props, "file", "Image File", VYN_PATH_FILE, imageFilter, "");
	return props;
}

vyn_properties_t *color(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_color_alpha(props, "color", "Color");
	// The colour source takes its size from these two settings; until they are set, the canvas
	// size stands in as their default.
	vyn_properties_add_int(props, "width", "Width", 0, 16384, 1);
	vyn_properties_add_int(props, "height", "Height", 0, 16384, 1);
	return props;
}

vyn_properties_t *text(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_font(props, "font", "Font");
	vyn_properties_add_text(props, "text", "Text", VYN_TEXT_MULTILINE);
	vyn_properties_add_bool(props, "from_file", "Read from file");
	vyn_properties_add_path(props, "text_file", "Text File", VYN_PATH_FILE, textFilter, "");
	vyn_properties_add_color(props, "color1", "Color 1");
	vyn_properties_add_color(props, "color2", "Color 2");
	vyn_properties_add_bool(props, "outline", "Outline");
	// The upper limit is the graphics code's own constant, so that a change of it there carries
	// over to this field.
	vyn_properties_add_int(props, "outline_size", "Outline Size", 1, int(standin::graphics::maxOutlineSize), 1);
	vyn_properties_add_color(props, "outline_color", "Outline Color");
	vyn_property_t *opacity = vyn_properties_add_int_slider(props, "outline_opacity", "Outline Opacity", 0, 100, 1);
	vyn_property_int_set_suffix(opacity, "%");
	return props;
}

// A file or a network input: only the field of the chosen one shows.
bool mediaLocalFileModified(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	// The fields are found by name, so these keys must match those the builder adds. With
	// is_local_file true, local_file shows and input hides; with false it is the other way round.
	const bool local = vyn_data_get_bool(settings, "is_local_file");
	vyn_property_set_visible(vyn_properties_get(props, "local_file"), local);
	vyn_property_set_visible(vyn_properties_get(props, "input"), !local);
	return true;
}

vyn_properties_t *media(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *local = vyn_properties_add_bool(props, "is_local_file", "Local File");
	// The builder itself hides neither field: which one shows is decided when this callback runs
	// with the settings.
	vyn_property_set_modified_callback(local, mediaLocalFileModified, nullptr);
	vyn_properties_add_path(props, "local_file", "Local File", VYN_PATH_FILE, mediaFilter, "");
	vyn_properties_add_text(props, "input", "Input", VYN_TEXT_DEFAULT);
	vyn_properties_add_bool(props, "looping", "Loop");
	return props;
}

bool refreshClicked(vyn_properties_t *, vyn_property_t *, void *source)
{
	// Counted before the hooks are looked up, so a press counts also when no browser module
	// answers it.
	refreshPresses++;
	auto *browserSource = static_cast<vyn_source_t *>(source);
	// Without hooks, or with hooks that have no refresh, the press does nothing beyond the count.
	if (const auto *hooks = standin::browserHooks(browserSource); hooks && hooks->refresh)
		hooks->refresh(browserSource);
	return false;
}

// A page from a file or from an address: only the field of the chosen one shows.
bool browserLocalFileModified(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	// Same switch as for media, but the other field is url. The browser's default is false, so a
	// new source shows the address field.
	const bool local = vyn_data_get_bool(settings, "is_local_file");
	vyn_property_set_visible(vyn_properties_get(props, "local_file"), local);
	vyn_property_set_visible(vyn_properties_get(props, "url"), !local);
	return true;
}

vyn_properties_t *browser(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *local = vyn_properties_add_bool(props, "is_local_file", "Local file");
	vyn_property_set_modified_callback(local, browserLocalFileModified, nullptr);
	vyn_properties_add_path(props, "local_file", "Local file", VYN_PATH_FILE, "HTML Files (*.html *.htm)", "");
	vyn_properties_add_text(props, "url", "URL", VYN_TEXT_DEFAULT);
	vyn_properties_add_int(props, "width", "Width", 1, 8192, 1);
	vyn_properties_add_int(props, "height", "Height", 1, 8192, 1);
	vyn_properties_add_text(props, "css", "Custom CSS", VYN_TEXT_MULTILINE);
	vyn_properties_add_bool(props, "shutdown", "Shutdown source when not visible");
	vyn_properties_add_bool(props, "restart_when_active", "Refresh browser when scene becomes active");
	// The setting holds the number, not the wording: the texts can be changed freely, but a number
	// given another meaning would change what saved sources allow. The default is 1, read access
	// to the status.
	vyn_property_t *level = vyn_properties_add_list(props, "webpage_control_level", "Page permissions",
							VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	vyn_property_list_add_int(level, "No access to the studio", 0);
	vyn_property_list_add_int(level, "Read access to the studio's status", 1);
	vyn_property_list_add_int(level, "Read access to user information (scenes, transitions, scene collection)", 2);
	vyn_property_list_add_int(level, "Basic access (save the replay buffer)", 3);
	vyn_property_list_add_int(level,
				  "Advanced access (change scenes and transitions, start and stop the replay "
				  "buffer and the virtual camera)",
				  4);
	vyn_property_list_add_int(level, "Full access (start and stop streaming and recording)", 5);
	vyn_properties_add_button(props, "refreshnocache", "Refresh cache of current page", refreshClicked);
	return props;
}

vyn_properties_t *slideshow(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_editable_list(props, "files", "Image Files", VYN_EDITABLE_LIST_TYPE_FILES, imageFilter, "");
	// From 50 ms to one hour in steps of 50 ms; the default of 8000 ms lies on a step.
	vyn_properties_add_int(props, "slide_time", "Time Between Slides (milliseconds)", 50, 3600000, 50);
	vyn_properties_add_bool(props, "loop", "Loop");
	return props;
}

// Windows are chosen by number.
void addWindowList(vyn_properties_t *props, vyn_combo_format format)
{
	// Both window and game capture keep their choice under "window", the first as a number and the
	// second as a string. The format given here must therefore agree with the kind of entry added
	// below.
	vyn_property_t *p = vyn_properties_add_list(props, "window", "Window", VYN_COMBO_TYPE_LIST, format);
	const char *name, *value;
	for (size_t i = 0; standin_capture_device_get("window", i, &name, &value); i++) {
		// List values arrive as text. For the number format "42" becomes 42, while a value that
		// does not begin with a number becomes 0, as strtoll reports no error here.
		if (format == VYN_COMBO_FORMAT_INT)
			vyn_property_list_add_int(p, name, std::strtoll(value, nullptr, 10));
		else
			vyn_property_list_add_string(p, name, value);
	}
}

vyn_properties_t *windowCapture(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addWindowList(props, VYN_COMBO_FORMAT_INT);
	vyn_properties_add_bool(props, "show_cursor", "Show Cursor");
	return props;
}

vyn_properties_t *displayCapture(void *typeData, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	// Unlike the other capture builders, this one reads a fixed list and does not take its name
	// from the type data.
	addStringList(props, "display_uuid", "Display", "display");
	vyn_properties_add_bool(props, "show_cursor", "Show Cursor");
	// The type data is only a flag here: any pointer that is not null adds the monitor number,
	// which monitor_capture has and display_capture has not.
	if (typeData)
		vyn_properties_add_int(props, "monitor", "Monitor", 0, 64, 1);
	return props;
}

vyn_properties_t *gameCapture(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *mode =
	    vyn_properties_add_list(props, "capture_mode", "Mode", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	// The second argument is the text shown, the third the value stored; "any" is also the default
	// set for the type.
	vyn_property_list_add_string(mode, "Capture any fullscreen application", "any");
	vyn_property_list_add_string(mode, "Capture specific window", "window");
	vyn_property_list_add_string(mode, "Capture foreground window with hotkey", "hotkey");
	addWindowList(props, VYN_COMBO_FORMAT_STRING);
	return props;
}

vyn_properties_t *stinger(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_path(props, "path", "Video File", VYN_PATH_FILE, mediaFilter, "");
	vyn_properties_add_int(props, "transition_point", "Transition Point", 0, 120000, 1);
	return props;
}

vyn_properties_t *swipe(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "direction", "Direction", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	// The stored words are lower case and must stay as they are, since the default "left" has to
	// match one of them.
	vyn_property_list_add_string(p, "Left", "left");
	vyn_property_list_add_string(p, "Right", "right");
	vyn_property_list_add_string(p, "Up", "up");
	vyn_property_list_add_string(p, "Down", "down");
	return props;
}

} // namespace

namespace scenegraph {

// Runs before the descriptor is registered. The id must not be null, as a std::string is made from
// it. Types that are not in the table, such as scenes, fade and cut, keep the fields they came
// with.
void attachProperties(standin_source_type &def)
{
	const std::string id = def.id;
	static const char *const monitorFlag = "monitor";
	struct Entry {
		const char *id;
		vyn_properties_t *(*build)(void *, vyn_data_t *);
		void *typeData;
	};
	// Ids are the full versioned ones: "color_source_v3" matches, "color_source" would not. The
	// type data points to string literals, which outlive this local table; the const_cast only
	// fits them to the void pointer, so nothing may write through it.
	const Entry entries[] = {
	    {"image_source", image, nullptr},
	    {"color_source_v3", color, nullptr},
	    {"text_ft2_source_v2", text, nullptr},
	    {"ffmpeg_source", media, nullptr},
	    {"browser_source", browser, nullptr},
	    {"slideshow", slideshow, nullptr},
	    {"coreaudio_input_capture", audioCapture, const_cast<char *>("coreaudio_input_capture")},
	    {"coreaudio_output_capture", audioCapture, const_cast<char *>("coreaudio_output_capture")},
	    {"av_capture_input_v2", videoCapture, const_cast<char *>("av_capture_input_v2")},
	    {"window_capture", windowCapture, nullptr},
	    {"display_capture", displayCapture, nullptr},
	    {"monitor_capture", displayCapture, const_cast<char *>(monitorFlag)},
	    {"game_capture", gameCapture, nullptr},
	    {"vyn_stinger_transition", stinger, nullptr},
	    {"standin_swipe_transition", swipe, nullptr},
	};
	for (const auto &e : entries)
		if (id == e.id) {
			// Both fields are replaced together, because a builder such as audioCapture casts the
			// type data to a list name and needs its own value.
			def.get_properties = e.build;
			def.type_data = e.typeData;
		}
}

} // namespace scenegraph

extern "C" size_t standin_browser_refresh_presses(void)
{
	return refreshPresses;
}
