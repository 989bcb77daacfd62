// Types of other platforms that tests register on demand, on the templates of the built-in ones.
#include "scene-internal.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

using namespace scenegraph;

namespace {

// Copies the test list stored under the key list into a new property. The loop asks for index 0,
// 1, 2 and so on until the registry says there is no such entry, so an unknown key gives a
// property without items.
void addList(vyn_properties_t *props, const char *name, const char *description, const char *list,
	     vyn_combo_format format)
{
	vyn_property_t *p = vyn_properties_add_list(props, name, description, VYN_COMBO_TYPE_LIST, format);
	const char *itemName, *value;
	for (size_t i = 0; standin_capture_device_get(list, i, &itemName, &value); i++) {
		// Integer lists read the stored text in base 10: "42" becomes 42, and a text that does not
		// start with a number becomes 0.
		if (format == VYN_COMBO_FORMAT_INT)
			vyn_property_list_add_int(p, itemName, std::strtoll(value, nullptr, 10));
		else
			vyn_property_list_add_string(p, itemName, value);
	}
}

vyn_properties_t *deviceList(void *typeData, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	// typeData is the type's own id, kept by keep(), and serves as the key of its device list. One
	// function can thus serve all audio capture types, each showing its own devices.
	addList(props, "device_id", "Device", static_cast<const char *>(typeData), VYN_COMBO_FORMAT_STRING);
	return props;
}

vyn_properties_t *cameraList(void *typeData, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addList(props, "device", "Device", static_cast<const char *>(typeData), VYN_COMBO_FORMAT_STRING);
	return props;
}

// Both window functions read the same "window" list and name the property alike; they differ in
// whether its values are texts or integers.
vyn_properties_t *windowStrings(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addList(props, "window", "Window", "window", VYN_COMBO_FORMAT_STRING);
	return props;
}

vyn_properties_t *windowNumbers(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addList(props, "window", "Window", "window", VYN_COMBO_FORMAT_INT);
	return props;
}

vyn_properties_t *displays(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addList(props, "display_uuid", "Display", "display", VYN_COMBO_FORMAT_STRING);
	return props;
}

vyn_properties_t *gdiText(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_font(props, "font", "Font");
	vyn_properties_add_text(props, "text", "Text", VYN_TEXT_MULTILINE);
	vyn_properties_add_color(props, "color", "Color");
	vyn_properties_add_bool(props, "read_from_file", "Read from file");
	return props;
}

void deviceDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "device_id", "default");
}

void activateProc(void *data, calldata_t *cd)
{
	// The handler was added with the source itself as its data, on that source's own procs, so the
	// data pointer refers to the source being called.
	auto *source = static_cast<vyn_source_t *>(data);
	vyn_data_set_bool(source->settings, "active", calldata_get_bool(cd, "active"));
}

void cameraDefaults(vyn_data_t *settings)
{
	// The same setting that activateProc writes, so a camera starts out active until it is told
	// otherwise.
	vyn_data_set_default_bool(settings, "active", true);
}

void cameraCreated(void *, vyn_source_t *source)
{
	proc_handler_add(source->procs, "void activate(bool active)", activateProc, source);
}

// The ids outlive the registration (the registry copies texts, not type data).
const char *keep(const char *id)
{
	static std::mutex mutex;
	// Each string sits in its own heap allocation, so growth of the vector moves the pointers but
	// not the strings, and the texts returned earlier stay valid. Nothing is removed, and
	// registering an id again adds another copy.
	static std::vector<std::unique_ptr<std::string>> ids;
	std::lock_guard lock(mutex);
	ids.push_back(std::make_unique<std::string>(id));
	return ids.back()->c_str();
}

} // namespace

// Fills a definition for one of the known ids and hands it to the registry, where a type with the
// same id is replaced. False means a null or unknown id, and nothing is registered then.
extern "C" bool standin_register_extra_source_type(const char *id)
{
	if (!id)
		return false;
	const std::string name = id;
	// Zero-initialised: callbacks that a branch does not set stay null, and the registry's
	// functions test for that before they call them.
	standin_source_type def{};
	def.id = id;
	def.kind = VYN_SOURCE_TYPE_INPUT;
	def.display_name = id;
	if (name == "wasapi_input_capture" || name == "pulse_input_capture" || name == "alsa_input_capture" ||
	    name == "wasapi_output_capture" || name == "pulse_output_capture") {
		// Tells the two groups apart by the id: "pulse_output_capture" contains "output",
		// "alsa_input_capture" does not.
		const bool output = name.find("output") != std::string::npos;
		def.display_name = output ? "Audio Output Capture" : "Audio Input Capture";
		def.output_flags = VYN_SOURCE_AUDIO;
		def.icon_type = output ? VYN_ICON_TYPE_AUDIO_OUTPUT : VYN_ICON_TYPE_AUDIO_INPUT;
		def.get_defaults = deviceDefaults;
		def.get_properties = deviceList;
		// The registry copies this pointer as it is, so it must not be the caller's id, which may
		// go away while the type is still registered.
		def.type_data = const_cast<char *>(keep(id));
	} else if (name == "wasapi_process_output_capture") {
		def.display_name = "Application Audio Capture";
		def.output_flags = VYN_SOURCE_AUDIO;
		def.icon_type = VYN_ICON_TYPE_PROCESS_AUDIO_OUTPUT;
		def.get_properties = windowStrings;
	} else if (name == "xcomposite_input") {
		def.display_name = "Window Capture";
		def.output_flags = VYN_SOURCE_VIDEO;
		def.icon_type = VYN_ICON_TYPE_WINDOW_CAPTURE;
		def.get_properties = windowNumbers;
		def.width = 1280;
		def.height = 720;
	} else if (name == "xshm_input") {
		def.display_name = "Screen Capture";
		def.output_flags = VYN_SOURCE_VIDEO;
		def.icon_type = VYN_ICON_TYPE_DESKTOP_CAPTURE;
		def.get_properties = displays;
		def.width = 1920;
		def.height = 1080;
	} else if (name == "dshow_input") {
		def.display_name = "Video Capture Device";
		def.output_flags = VYN_SOURCE_ASYNC_VIDEO | VYN_SOURCE_AUDIO;
		def.icon_type = VYN_ICON_TYPE_CAMERA;
		def.get_properties = cameraList;
		def.get_defaults = cameraDefaults;
		// Adds the activate procedure to each new camera, which is how its "active" setting is
		// changed by a call.
		def.created = cameraCreated;
		def.type_data = const_cast<char *>(keep(id));
		def.width = 1280;
		def.height = 720;
	} else if (name == "text_gdiplus") {
		def.display_name = "Text";
		def.output_flags = VYN_SOURCE_VIDEO;
		def.icon_type = VYN_ICON_TYPE_TEXT;
		def.get_properties = gdiText;
	} else {
		return false;
	}
	// def and the caller's id are needed only during this call, as the registry repoints its copy
	// at texts of its own.
	standin_register_source_type(&def);
	return true;
}
