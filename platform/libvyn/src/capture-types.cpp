// The capture types of this platform: their property lists, their capture objects and the
// drawing of their pictures. The types keep the ids and names the registry gives them.
#include "capture-internal.hpp"
#include "graphics-internal.hpp"
#include "scene-internal.hpp"
#include "source-kind.hpp"
#include "standin-internal.hpp"

#include "vyn-engine.h"
#include "vyn-properties.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

using namespace scenegraph;

namespace capture {

// --- Picture ---

void Picture::copyOpaque(QImage &target, const uint8_t *data, uint32_t stride)
{
	const int cx = target.width();
	for (int y = 0; y < target.height(); y++) {
		// stride counts bytes and may exceed the four per pixel of a row, so each input row is
		// found from data anew. The OR fills the unused top byte: 0x00336699 becomes 0xFF336699.
		auto *out = reinterpret_cast<uint32_t *>(target.scanLine(y));
		const auto *in = reinterpret_cast<const uint32_t *>(data + size_t(y) * stride);
		for (int x = 0; x < cx; x++)
			out[x] = in[x] | 0xFF000000u;
	}
}

QImage &Picture::beginWrite(uint32_t cx, uint32_t cy)
{
	// The lock stays held on return and endWrite releases it, so each beginWrite needs its
	// endWrite on the same thread. Calling clear, draw or size in between would lock the mutex
	// twice.
	mutex.lock();
	// A new image has undefined pixels and a kept one still has the last frame, so the writer has
	// to fill all of it.
	if (image.width() != int(cx) || image.height() != int(cy))
		image = QImage(int(cx), int(cy), QImage::Format_RGB32);
	width = cx;
	height = cy;
	return image;
}

void Picture::endWrite()
{
	// A 0 x 0 image is null and counts as no picture.
	valid = !image.isNull();
	mutex.unlock();
}

void Picture::clear(bool keepSize)
{
	std::lock_guard lock(mutex);
	// Only the flag falls; the image stays allocated for the next frame.
	valid = false;
	if (!keepSize)
		width = height = 0;
}

void Picture::draw(float cx, float cy)
{
	// Held while drawing, so that the capture thread cannot write into the image; it waits in
	// beginWrite meanwhile.
	std::lock_guard lock(mutex);
	if (valid)
		standin::graphics::drawImage(image, cx, cy);
}

void Picture::size(uint32_t &cx, uint32_t &cy) const
{
	std::lock_guard lock(mutex);
	cx = width;
	cy = height;
}

// --- Capture ---

Capture::Capture(vyn_source_t *s) : source(s) {}

Capture::~Capture()
{
	// The members of the subclass are already destroyed here, so a run that uses them must have
	// ended before this point.
	stop();
}

void Capture::start()
{
	std::lock_guard lock(mutex);
	// Every settings update calls start, and only the first one makes a thread. stopRequested is
	// never taken back, so a stopped capture stays stopped.
	if (thread.joinable() || stopRequested)
		return;
	thread = std::thread([this] { run(); });
}

void Capture::stop()
{
	// Set before the lock is taken: a start that gets the mutex later sees the flag, and one that
	// got it earlier has left its thread for the move below.
	stopRequested = true;
	wake();
	std::thread running;
	{
		std::lock_guard lock(mutex);
		// Taken out under the lock but joined without it, as the thread needs the same mutex to
		// leave pauseUntil. A second stop finds an empty thread and does nothing.
		running = std::move(thread);
	}
	if (running.joinable())
		running.join();
}

bool Capture::pauseUntil(std::chrono::steady_clock::time_point then)
{
	std::unique_lock lock(mutex);
	// woken is remembered, so a wake that came while the thread was busy ends the next wait at
	// once instead of being lost.
	cv.wait_until(lock, then, [this] { return woken || stopRequested.load(); });
	woken = false;
	return !stopRequested;
}

void Capture::wake()
{
	{
		std::lock_guard lock(mutex);
		// Changed under the mutex, or the waiter could miss it between its check and its sleep.
		woken = true;
	}
	cv.notify_all();
}

bool Capture::wanted() const
{
	return source->showingCount > 0 || source->activeCount > 0;
}

uint64_t Capture::frameInterval()
{
	vyn_video_info info{};
	// Without usable video settings the interval is that of 30 frames a second, which also avoids
	// a division by zero.
	if (!vyn_get_video_info(&info) || !info.fps_num || !info.fps_den)
		return 1000000000ull / 30;
	// Multiplied first to keep the fraction: 30000/1001 frames a second gives 33366666 ns.
	return 1000000000ull * info.fps_den / info.fps_num;
}

void Capture::size(uint32_t &cx, uint32_t &cy)
{
	picture.size(cx, cy);
	// A colour a test gave the source stands for a picture over the whole canvas.
	if ((!cx || !cy) && source->color)
		canvasSize(cx, cy);
}

namespace {

// --- the captures of live sources ---

struct Registry {
	// Guards both maps, which hold the same captures under two keys.
	std::mutex mutex;
	std::unordered_map<const vyn_source_t *, std::shared_ptr<Capture>> bySource;
	// The size hook is given only the settings, not the source. sourceGone erases by the settings
	// pointer, so it has to be the same one that created stored.
	std::unordered_map<const vyn_data_t *, std::shared_ptr<Capture>> bySettings;
};

Registry &registry()
{
	// Never destroyed: sources may still go while the process exits.
	static auto *r = new Registry;
	return *r;
}

std::shared_ptr<Capture> find(const vyn_source_t *source)
{
	Registry &r = registry();
	std::lock_guard lock(r.mutex);
	auto it = r.bySource.find(source);
	// The caller gets a share of its own, so the capture lives on even if sourceGone drops it from
	// the maps meanwhile.
	return it == r.bySource.end() ? nullptr : it->second;
}

void sourceGone(void *, calldata_t *cd)
{
	auto *source = static_cast<vyn_source_t *>(calldata_get_data(cd, "source"));
	std::shared_ptr<Capture> gone;
	{
		Registry &r = registry();
		std::lock_guard lock(r.mutex);
		auto it = r.bySource.find(source);
		if (it == r.bySource.end())
			return;
		// Moved out before the erase, so that the capture outlives its entry and can be stopped
		// below.
		gone = std::move(it->second);
		r.bySource.erase(it);
		r.bySettings.erase(source->settings);
	}
	// Waits for the thread, and so comes after the registry lock is released. It must finish
	// before this returns, because the capture's pointer does not keep the source alive.
	gone->stop();
}

void stopAll()
{
	// Copied out so that no thread is joined under the registry lock. The entries stay in the
	// maps, and a later sourceGone can stop the same capture again without effect.
	std::vector<std::shared_ptr<Capture>> all;
	{
		Registry &r = registry();
		std::lock_guard lock(r.mutex);
		for (auto &[source, c] : r.bySource)
			all.push_back(c);
	}
	for (auto &c : all)
		c->stop();
}

enum class Kind { Display, Window, AudioInput, AudioOutput, VideoDevice };

std::unique_ptr<Capture> make(Kind kind, vyn_source_t *source)
{
	switch (kind) {
	case Kind::Display:
		return makeDisplayCapture(source);
	case Kind::Window:
		return makeWindowCapture(source);
	case Kind::AudioInput:
		return makeAudioCapture(source, false);
	case Kind::AudioOutput:
		return makeAudioCapture(source, true);
	case Kind::VideoDevice:
		return makeVideoDeviceCapture(source);
	}
	return nullptr;
}

// Type data of the capture types; static, so that it outlives every registration.
struct TypeInfo {
	Kind kind;
	// The created hook that attach replaced, with the type data it expects.
	void (*previousCreated)(void *, vyn_source_t *) = nullptr;
	void *previousData = nullptr;
};
// One for each type, as each has its own replaced hook to remember.
TypeInfo displayInfo{Kind::Display}, windowInfo{Kind::Window}, inputInfo{Kind::AudioInput},
    outputInfo{Kind::AudioOutput}, videoDeviceInfo{Kind::VideoDevice};

void created(void *typeData, vyn_source_t *source)
{
	const auto *info = static_cast<TypeInfo *>(typeData);
	// The old hook gets its own data, since typeData now points to our TypeInfo.
	if (info->previousCreated)
		info->previousCreated(info->previousData, source);
	std::shared_ptr<Capture> capture = make(info->kind, source);
	// A source without a capture still exists: it reports 0 x 0 and updates pass it by.
	if (!capture)
		return;
	{
		Registry &r = registry();
		std::lock_guard lock(r.mutex);
		// Only entered here, not started: the thread begins with the first update, once settings
		// have been read.
		r.bySource[source] = capture;
		r.bySettings[source->settings] = capture;
	}
	signal_handler_connect(source->signals, "destroy", sourceGone, nullptr);
}

void updated(void *, vyn_source_t *source, vyn_data_t *settings)
{
	if (std::shared_ptr<Capture> capture = find(source)) {
		// Update comes before start, so that run never begins without settings.
		capture->update(settings);
		capture->start();
	}
}

void sized(void *, vyn_data_t *settings, uint32_t *cx, uint32_t *cy)
{
	std::shared_ptr<Capture> capture;
	{
		Registry &r = registry();
		std::lock_guard lock(r.mutex);
		auto it = r.bySettings.find(settings);
		if (it != r.bySettings.end())
			capture = it->second;
	}
	*cx = *cy = 0;
	// Asked after the registry lock is released, with the capture kept alive by the local share.
	if (capture)
		capture->size(*cx, *cy);
}

// --- property lists ---

// The list a test set, else the real one.
List listFor(const char *testKey, List (*real)())
{
	std::vector<std::pair<std::string, std::string>> test;
	// The return value decides, not the content: a test list that is set but empty is not replaced
	// by the real devices.
	if (!testCaptureList(testKey, test))
		return real();
	List list;
	for (auto &[name, value] : test)
		list.push_back({name, value});
	return list;
}

void addStrings(vyn_property_t *p, const List &list)
{
	for (const ListEntry &e : list)
		vyn_property_list_add_string(p, e.name.c_str(), e.value.c_str());
}

// Gives listFor a function without arguments; the flag chooses between inputs and the monitors of
// outputs.
List inputDevices()
{
	return pulseDevices(false);
}

List outputDevices()
{
	return pulseDevices(true);
}

vyn_properties_t *audioProperties(void *typeData, vyn_data_t *)
{
	// Serves both audio types and tells them apart by the type data that attach installed.
	const bool output = static_cast<TypeInfo *>(typeData)->kind == Kind::AudioOutput;
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "device_id", "Device", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	addStrings(p, listFor(output ? "coreaudio_output_capture" : "coreaudio_input_capture",
			      output ? outputDevices : inputDevices));
	return props;
}

void addCrop(vyn_properties_t *props)
{
	vyn_properties_add_int(props, "crop_left", "Crop Left", 0, 16384, 1);
	vyn_properties_add_int(props, "crop_top", "Crop Top", 0, 16384, 1);
	vyn_properties_add_int(props, "crop_right", "Crop Right", 0, 16384, 1);
	vyn_properties_add_int(props, "crop_bottom", "Crop Bottom", 0, 16384, 1);
}

vyn_properties_t *displayProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "display_uuid", "Display", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	addStrings(p, listFor("display", x11Displays));
	vyn_properties_add_bool(props, "show_cursor", "Show Cursor");
	addCrop(props);
	return props;
}

vyn_properties_t *windowProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "window", "Window", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	// Window values travel as decimal text in the list but are ints in the property; text that is
	// no number becomes 0.
	for (const ListEntry &e : listFor("window", x11Windows))
		vyn_property_list_add_int(p, e.name.c_str(), std::strtoll(e.value.c_str(), nullptr, 10));
	p = vyn_properties_add_list(props, "priority", "Window Match Priority", VYN_COMBO_TYPE_LIST,
				    VYN_COMBO_FORMAT_INT);
	// The numbers are what the settings store under "priority", so they must keep their meaning;
	// windowDefaults picks 1.
	vyn_property_list_add_int(p, "Window title and class must match", 0);
	vyn_property_list_add_int(p, "Match title, otherwise find window of the same class", 1);
	vyn_property_list_add_int(p, "Match class, otherwise find window of the same title", 2);
	vyn_properties_add_bool(props, "show_cursor", "Show Cursor");
	return props;
}

vyn_properties_t *videoDeviceProperties(void *, vyn_data_t *settings)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "device", "Device", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	std::vector<std::pair<std::string, std::string>> test;
	// With a test list the real devices are not asked at all, and the properties of a chosen
	// device are left out.
	if (testCaptureList("av_capture_input_v2", test)) {
		for (auto &[name, value] : test)
			vyn_property_list_add_string(p, name.c_str(), value.c_str());
		return props;
	}
	const List devices = v4l2Devices();
	addStrings(p, devices);
	if (devices.empty()) {
		// Said in the list itself, so that the choice shows why there is nothing to pick.
		vyn_property_list_item_disable(p, vyn_property_list_add_string(p, "No devices found", ""), true);
		return props;
	}
	addVideoDeviceProperties(props, settings);
	return props;
}

void windowDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_bool(settings, "show_cursor", true);
	vyn_data_set_default_int(settings, "priority", 1);
}

void displayDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_bool(settings, "show_cursor", true);
}

void audioDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "device_id", "default");
}

// Replaces a registered type by the same one with capture hooks; the type's own created hook
// (its procedures) still runs first.
void attach(const char *id, TypeInfo &info, vyn_properties_t *(*props)(void *, vyn_data_t *),
	    void (*defaults)(vyn_data_t *), bool video)
{
	// An id that is not registered yet is skipped silently, so the types must exist before
	// registerTypes runs.
	auto type = findType(id);
	if (!type)
		return;
	// Works on a copy of the definition, so whatever is not set below stays as it was.
	standin_source_type def = type->def;
	// On a second run the type already has our hook. Saving that as the previous one would make
	// created call itself without end.
	if (def.created != created) {
		info.previousCreated = def.created;
		info.previousData = def.type_data;
	}
	def.type_data = &info;
	def.get_properties = props;
	// Null keeps the defaults the type had, as for the video device.
	if (defaults)
		def.get_defaults = defaults;
	def.update = updated;
	def.created = created;
	// Audio types keep the size hook they had, as they have no picture to measure.
	if (video)
		def.get_size = sized;
	standin_register_source_type(&def);
}

// The initializer registers the hook as a side effect, before registerTypes is ever called; with
// no captures stopAll does nothing.
[[maybe_unused]] const bool hooked = (standin::addShutdownHook(stopAll), true);

} // namespace

void registerTypes()
{
	attach("display_capture", displayInfo, displayProperties, displayDefaults, true);
	attach("window_capture", windowInfo, windowProperties, windowDefaults, true);
	attach("coreaudio_input_capture", inputInfo, audioProperties, audioDefaults, false);
	attach("coreaudio_output_capture", outputInfo, audioProperties, audioDefaults, false);
	attach("av_capture_input_v2", videoDeviceInfo, videoDeviceProperties, nullptr, true);

	// Nothing on this platform can hook into a game's frames; saved ones still load.
	if (auto game = findType("game_capture")) {
		standin_source_type def = game->def;
		def.output_flags |= VYN_SOURCE_CAP_DISABLED;
		standin_register_source_type(&def);
	}
}

namespace {

void renderCapture(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	// A colour a test gave the source is drawn instead, as for every other kind.
	std::shared_ptr<Capture> capture = source->color ? nullptr : find(source);
	// Without a capture the fill is used as well, as for a source whose make returned null.
	if (capture)
		capture->picture.draw(float(cx), float(cy));
	else
		standin::graphics::fillTestColor(source, cx, cy);
}

// Nothing on this platform hooks into a game's frames: a game capture of a loaded collection
// shows nothing.
void renderGame(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	if (source->color)
		standin::graphics::fillTestColor(source, cx, cy);
}

const SourceKind captureKinds[] = {
    {"display_capture", renderCapture, nullptr, false},
    {"window_capture", renderCapture, nullptr, false},
    {"av_capture_input", renderCapture, nullptr, false},
    {"coreaudio_input_capture", renderCapture, nullptr, false},
    {"coreaudio_output_capture", renderCapture, nullptr, false},
    {"game_capture", renderGame, nullptr, false},
};

// Runs while the library's statics are set up; captureKinds stands above it in the same file and
// is therefore ready.
[[maybe_unused]] const bool kindsRegistered = [] {
	for (const SourceKind &kind : captureKinds)
		registerSourceKind(kind);
	return true;
}();

} // namespace

} // namespace capture
