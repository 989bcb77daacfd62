// The source, filter and transition types the stand-in registers by default.
#include "audio-internal.hpp"
#include "capture-internal.hpp"
#include "runtime-internal.hpp"
#include "scene-internal.hpp"
#include "standin-internal.hpp"
#include "filters/video-filter.hpp"
#include "text-source.hpp"
#include "image-source.hpp"
#include "transition-internal.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace scenegraph;

namespace {

// Describes the built-in source and transition types and registers them, together with the filters
// and further types that other modules add. registerDefaults fills one descriptor after another
// from base, adds callbacks and setting keys, and sends each through registerType, which attaches
// the property set first so that the registered descriptor already has it. The callbacks give
// defaults and sizes, pass browser events to hooks, and add procedures and signal handlers to new
// sources. Registration runs once at program start and again on every reset, after the registry is
// emptied.
void registerType(standin_source_type &def)
{
	attachProperties(def);
	standin_register_source_type(&def);
}

standin_source_type base(const char *id, const char *unversioned, uint32_t version, vyn_source_type kind,
			 const char *display, uint32_t flags, vyn_icon_type icon)
{
	// Starts from an empty descriptor, so whatever a type does not set stays unset. The strings
	// are kept as pointers and not copied; callers pass literals, which live as long as the
	// program.
	standin_source_type def{};
	def.id = id;
	def.unversioned_id = unversioned;
	def.version = version;
	def.kind = kind;
	def.display_name = display;
	def.output_flags = flags;
	def.icon_type = icon;
	return def;
}

// --- defaults ---

void colorDefaults(vyn_data_t *settings)
{
	uint32_t cx, cy;
	// The canvas is read when the defaults are asked for, not at registration, so they follow the
	// canvas size of that moment.
	canvasSize(cx, cy);
	// The order is 0xAABBGGRR: alpha 0xFF is opaque, and the three equal bytes of 0xD1 (209) make
	// a light grey.
	vyn_data_set_default_int(settings, "color", 0xFFD1D1D1);
	vyn_data_set_default_int(settings, "width", cx);
	vyn_data_set_default_int(settings, "height", cy);
}

void textDefaults(vyn_data_t *settings)
{
	// Values are set plainly inside the font object, as it is the whole object that becomes the
	// default. The reference made here is released once the settings have been given the font.
	vyn_data_t *font = vyn_data_create();
	vyn_data_set_string(font, "face", "Sans Serif");
	vyn_data_set_string(font, "style", "Regular");
	vyn_data_set_int(font, "size", 32);
	vyn_data_set_int(font, "flags", 0);
	vyn_data_set_default_obj(settings, "font", font);
	vyn_data_release(font);
	vyn_data_set_default_string(settings, "text", "");
	vyn_data_set_default_bool(settings, "from_file", false);
	vyn_data_set_default_string(settings, "text_file", "");
	vyn_data_set_default_int(settings, "color1", 0xFFFFFFFF);
	vyn_data_set_default_int(settings, "color2", 0xFFFFFFFF);
	vyn_data_set_default_bool(settings, "outline", false);
	vyn_data_set_default_int(settings, "outline_size", 2);
	// Opaque black in the same 0xAABBGGRR order; the opacity below is a separate percentage.
	vyn_data_set_default_int(settings, "outline_color", 0xFF000000);
	vyn_data_set_default_int(settings, "outline_opacity", 100);
}

void mediaDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_bool(settings, "is_local_file", true);
	vyn_data_set_default_string(settings, "local_file", "");
	vyn_data_set_default_string(settings, "input", "");
	vyn_data_set_default_bool(settings, "looping", false);
	vyn_data_set_default_int(settings, "reconnect_delay_sec", 10);
}

void browserDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_bool(settings, "is_local_file", false);
	vyn_data_set_default_string(settings, "local_file", "");
	vyn_data_set_default_string(settings, "url", "");
	vyn_data_set_default_int(settings, "width", 800);
	vyn_data_set_default_int(settings, "height", 600);
	vyn_data_set_default_string(settings, "css", "");
	vyn_data_set_default_bool(settings, "shutdown", false);
	vyn_data_set_default_bool(settings, "restart_when_active", false);
	// Pages may read the studio's status, nothing more, until the user allows it.
	vyn_data_set_default_int(settings, "webpage_control_level", 1);
}

// The page itself comes from the browser module.
void browserCreated(void *, vyn_source_t *source)
{
	// The hooks are looked up at each call and may be absent, in which case the source exists
	// without a page.
	if (const auto *hooks = standin::browserHooks(source); hooks && hooks->created)
		hooks->created(source);
}

void browserUpdated(void *, vyn_source_t *source, vyn_data_t *settings)
{
	if (const auto *hooks = standin::browserHooks(source); hooks && hooks->update)
		hooks->update(source, settings);
}

void slideshowDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_int(settings, "slide_time", 8000);
	vyn_data_set_default_bool(settings, "loop", true);
}

void audioCaptureDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "device_id", "default");
}

void showCursorDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_bool(settings, "show_cursor", true);
}

void gameDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "capture_mode", "any");
}

void imageDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "file", "");
}

void stingerDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "path", "");
	vyn_data_set_default_int(settings, "transition_point", 0);
}

void swipeDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "direction", "left");
}

// --- sizes ---

void canvasSized(void *, vyn_data_t *, uint32_t *cx, uint32_t *cy)
{
	canvasSize(*cx, *cy);
}

// --- procedures ---

void activateProc(void *data, calldata_t *cd)
{
	auto *source = static_cast<vyn_source_t *>(data);
	// Writes straight into the source's settings and does not go through a source update.
	vyn_data_set_bool(source->settings, "active", calldata_get_bool(cd, "active"));
}

void addActivate(void *, vyn_source_t *source)
{
	// The source itself is the procedure's data, which is how activateProc knows whose settings to
	// change. The parameter name in the declaration must match the key it reads.
	proc_handler_add(source->procs, "void activate(bool active)", activateProc, source);
}

int64_t slideCount(vyn_source_t *source)
{
	// The array comes with a reference of its own, so the count is taken before it is released.
	vyn_data_array_t *files = vyn_data_get_array(source->settings, "files");
	const int64_t count = int64_t(vyn_data_array_count(files));
	vyn_data_array_release(files);
	return count;
}

void currentIndexProc(void *data, calldata_t *cd)
{
	auto *source = static_cast<vyn_source_t *>(data);
	calldata_set_int(cd, "current_index", source->slideIndex);
}

void totalFilesProc(void *data, calldata_t *cd)
{
	calldata_set_int(cd, "total_files", slideCount(static_cast<vyn_source_t *>(data)));
}

void slideNext(void *, calldata_t *cd, int step)
{
	// The source comes from the signal's call data; the first parameter goes unused, as the
	// handlers are connected with a null pointer.
	auto *source = static_cast<vyn_source_t *>(calldata_get_data(cd, "source"));
	// Counted anew at every step, so a changed file list takes effect at once.
	const int64_t count = slideCount(source);
	// Without files the index stays put, which also avoids a division by zero. Otherwise it wraps
	// both ways, whatever the loop setting says: with 3 files, 2 + 1 gives 0, and 0 - 1 gives -1,
	// which C++ leaves at -1 after the first % and which the added count turns into 2.
	if (count > 0)
		source->slideIndex = ((source->slideIndex + step) % count + count) % count;
}

void onSlideNext(void *data, calldata_t *cd)
{
	slideNext(data, cd, 1);
}

void onSlidePrevious(void *data, calldata_t *cd)
{
	slideNext(data, cd, -1);
}

void addSlideshow(void *, vyn_source_t *source)
{
	// Procedures receive the source as their data, unlike the signal handlers below, which take it
	// from the call data.
	proc_handler_add(source->procs, "void current_index(out int current_index)", currentIndexProc, source);
	proc_handler_add(source->procs, "void total_files(out int total_files)", totalFilesProc, source);
	signal_handler_connect(source->signals, "media_next", onSlideNext, nullptr);
	signal_handler_connect(source->signals, "media_previous", onSlidePrevious, nullptr);
}

void registerDefaults()
{
	// One variable serves all types. Each assignment from base clears what the previous type had
	// set, so a callback must be set after it and before registerType.
	standin_source_type def;

	def = base("scene", nullptr, 0, VYN_SOURCE_TYPE_SCENE, "Scene", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_UNKNOWN);
	registerType(def);
	def = base("group", nullptr, 0, VYN_SOURCE_TYPE_SCENE, "Group", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_UNKNOWN);
	registerType(def);

	def = base("image_source", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Image", VYN_SOURCE_VIDEO, VYN_ICON_TYPE_IMAGE);
	def.get_defaults = imageDefaults;
	def.get_size = standin::graphics::imageSize;
	def.missing_file_key = "file";
	registerType(def);

	// Here the versioned id selects the property set, while the drawing kind in the source
	// renderer is listed under the unversioned "color_source"; renaming either breaks one of the
	// two links.
	def = base("color_source_v3", "color_source", 3, VYN_SOURCE_TYPE_INPUT, "Color Source", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_COLOR);
	def.get_defaults = colorDefaults;
	def.size_from_settings = true;
	registerType(def);

	def = base("text_ft2_source_v2", "text_ft2_source", 2, VYN_SOURCE_TYPE_INPUT, "Text", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_TEXT);
	def.get_defaults = textDefaults;
	def.get_size = standin::graphics::textSize;
	def.update = standin::graphics::textUpdated;
	def.missing_file_key = "text_file";
	// Names the switch that goes with the file key, here the checkbox for reading the text from a
	// file.
	def.missing_file_condition = "from_file";
	registerType(def);

	def = base("ffmpeg_source", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Media Source",
		   VYN_SOURCE_VIDEO | VYN_SOURCE_AUDIO | VYN_SOURCE_ASYNC | VYN_SOURCE_CONTROLLABLE_MEDIA,
		   VYN_ICON_TYPE_MEDIA);
	def.get_defaults = mediaDefaults;
	def.media = true;
	def.missing_file_key = "local_file";
	// The same switch that decides whether the properties show the file field or the network
	// input.
	def.missing_file_condition = "is_local_file";
	registerType(def);

	def = base("browser_source", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Browser",
		   VYN_SOURCE_VIDEO | VYN_SOURCE_AUDIO | VYN_SOURCE_INTERACTION, VYN_ICON_TYPE_BROWSER);
	def.get_defaults = browserDefaults;
	def.created = browserCreated;
	def.update = browserUpdated;
	// Width and height come from the settings, 800 by 600 until changed, so no size callback is
	// set.
	def.size_from_settings = true;
	def.missing_file_key = "local_file";
	def.missing_file_condition = "is_local_file";
	registerType(def);

	def = base("slideshow", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Image Slide Show",
		   VYN_SOURCE_VIDEO | VYN_SOURCE_CONTROLLABLE_MEDIA, VYN_ICON_TYPE_SLIDESHOW);
	def.get_defaults = slideshowDefaults;
	def.get_size = canvasSized;
	def.media = true;
	def.created = addSlideshow;
	// A list key in place of a single file key, since the slide show holds many files; slideCount
	// reads the same array.
	def.missing_file_list_key = "files";
	registerType(def);

	def = base("coreaudio_input_capture", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Audio Input Capture",
		   VYN_SOURCE_AUDIO, VYN_ICON_TYPE_AUDIO_INPUT);
	def.get_defaults = audioCaptureDefaults;
	def.created = addActivate;
	registerType(def);

	def = base("coreaudio_output_capture", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Audio Output Capture",
		   VYN_SOURCE_AUDIO, VYN_ICON_TYPE_AUDIO_OUTPUT);
	def.get_defaults = audioCaptureDefaults;
	def.created = addActivate;
	registerType(def);

	def = base("av_capture_input_v2", "av_capture_input", 2, VYN_SOURCE_TYPE_INPUT, "Video Capture Device",
		   VYN_SOURCE_VIDEO | VYN_SOURCE_AUDIO | VYN_SOURCE_ASYNC, VYN_ICON_TYPE_CAMERA);
	def.created = addActivate;
	// A fixed size, as this type has neither a size callback nor width and height settings.
	def.width = 1280;
	def.height = 720;
	registerType(def);

	def = base("window_capture", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Window Capture", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_WINDOW_CAPTURE);
	def.get_defaults = showCursorDefaults;
	def.width = 1280;
	def.height = 720;
	registerType(def);

	def = base("display_capture", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Display Capture", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_DESKTOP_CAPTURE);
	def.get_defaults = showCursorDefaults;
	def.get_size = canvasSized;
	registerType(def);

	def = base("monitor_capture", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Display Capture (legacy)", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_DESKTOP_CAPTURE);
	def.get_defaults = showCursorDefaults;
	def.get_size = canvasSized;
	registerType(def);

	def = base("game_capture", nullptr, 0, VYN_SOURCE_TYPE_INPUT, "Game Capture", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_GAME_CAPTURE);
	def.get_defaults = gameDefaults;
	def.get_size = canvasSized;
	registerType(def);

	standin::graphics::registerVideoFilters();

	standin::audio::registerAudioFilters();

	def = base("fade_transition", nullptr, 0, VYN_SOURCE_TYPE_TRANSITION, "Fade", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_UNKNOWN);
	registerType(def);
	def = base("cut_transition", nullptr, 0, VYN_SOURCE_TYPE_TRANSITION, "Cut", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_UNKNOWN);
	def.fixed = true;
	registerType(def);
	def = base("vyn_stinger_transition", nullptr, 0, VYN_SOURCE_TYPE_TRANSITION, "Stinger", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_UNKNOWN);
	def.get_defaults = stingerDefaults;
	registerType(def);
	def = base("standin_swipe_transition", nullptr, 0, VYN_SOURCE_TYPE_TRANSITION, "Swipe", VYN_SOURCE_VIDEO,
		   VYN_ICON_TYPE_UNKNOWN);
	def.get_defaults = swipeDefaults;
	registerType(def);
	standin::graphics::registerTransitionTypes();

	capture::registerTypes();
}

void resetScene()
{
	// The registry is emptied before the defaults go in again, so types registered since the start
	// do not outlast a reset.
	resetRegistry();
	registerDefaults();
	resetChannels();
	resetMissingFileRecords();
	// A destroy queue left paused before the reset does not stay paused after it.
	standin_destroy_queue_pause(false);
}

// The program itself never resets: the defaults are there from the start.
const bool registered = [] {
	// Runs while static objects are initialised, before main. C++ sets no order for this between
	// source files, so whatever registration touches must be usable by then without relying on
	// another file's statics.
	registerDefaults();
	standin::addResetHook(resetScene);
	// Shutdown resets the channels alone; the types stay registered.
	standin::addShutdownHook(resetChannels);
	return true;
}();

} // namespace

// Registers the defaults again without emptying the registry or touching channels, unlike a reset.
extern "C" void standin_register_default_source_types(void)
{
	registerDefaults();
}
