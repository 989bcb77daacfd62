#pragma once

// Shared pieces of the runtime areas (engine, modules, outputs, encoders, services, meters,
// hotkeys); not part of the C interface.
#include "vyn-engine.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct standin_browser_source_hooks;
struct vyn_source;

namespace standin {

// Texts handed to a test as a pointer array that stays valid until the next publish.
class TextList {
public:
	size_t publish(std::vector<std::string> texts, const char *const **out)
	{
		std::lock_guard lock(mutex);
		held = std::move(texts);
		pointers.clear();
		for (const auto &t : held)
			pointers.push_back(t.c_str());
		pointers.push_back(nullptr);
		if (out)
			*out = pointers.data();
		return held.size();
	}

private:
	std::mutex mutex;
	std::vector<std::string> held;
	std::vector<const char *> pointers;
};

// The browser module's hooks for a "browser_source" source; null for other sources or while the
// process may not use the module.
const standin_browser_source_hooks *browserHooks(vyn_source *source);

// Modules: unloads every plug-in (calling its unload entry point) and forgets them.
void unloadModules();

// Counts outputs that use video while they are active (vyn_video_active).
void videoOutputActivated(bool active);

// The frame pump's figures: every frame of the clock when it is due, lagged when it will not be
// rendered; then each rendered frame with its render time.
void countVideoTick(bool lagged);
void countVideoFrame(uint64_t now_ns, uint64_t render_ns);
// Frames an encoder could not take in time (the video's skipped frames).
void countEncoderSkips(uint32_t frames);
// The pixels per second that video encoders are held to (0: none); set by a test hook.
uint64_t encoderPixelRate();
void setEncoderPixelRate(uint64_t pixelsPerSecond);

// Audio and video resets (av-reset.cpp): the results they give, video counted active whatever
// the outputs do, what the last ones were given and how often video was reset, the current video
// forgotten, the last video levels, and the statistics and channel count they report.
void setResetAudioResult(bool ok);
void setResetVideoResult(int code);
void setVideoActiveByHand(bool active);
bool lastResetAudio(vyn_audio_info2 *ai);
bool lastResetVideo(vyn_video_info *ovi);
size_t resetVideoCalls();
void clearVideoInfo();
void lastVideoLevels(float *sdrWhiteLevel, float *hdrNominalPeakLevel);
void setVideoStats(double activeFps, uint64_t avgFrameTimeNs, uint32_t totalFrames, uint32_t laggedFrames,
		   uint32_t videoTotalFrames, uint32_t skippedFrames, video_format format);
// 0: the channels of the speaker layout.
void setAudioChannels(size_t channels);

// Engine (engine.cpp): whether vyn_startup succeeds, the version text (null: the default one),
// the command line it was given, the private data it hands out (null: the default) and the
// last applied (null: none yet; valid until the next), and the UI task handler.
void setStartupResult(bool ok);
void setEngineVersion(const char *text);
std::vector<std::string> commandLine();
void setPrivateData(const char *json);
const char *appliedPrivateData();
vyn_task_handler_t taskHandler();

} // namespace standin

#include "vyn-data.h"
#include "vyn-hotkeys.h"

namespace standin {

// Hotkeys of engine objects (sources, outputs, encoders, services). The registry keeps the
// weak reference and gives it back with release when the hotkey goes.
vyn_hotkey_id registerObjectHotkey(vyn_hotkey_registerer_type type, const void *owner, void *weak,
				   void (*releaseWeak)(void *), const char *name, const char *description,
				   vyn_hotkey_func func, void *data);
// A pair of hotkeys of a source, with the bindings saved with the source loaded; pressing one
// half runs its function with the source as data.
vyn_hotkey_pair_id registerSourcePair(struct vyn_source *source, const char *const names[2],
				      const char *const descriptions[2], const vyn_hotkey_active_func funcs[2]);
// The same for another owner (a scene item) whose bindings are kept in source's hotkeys; the
// hotkeys are listed under source.
vyn_hotkey_pair_id registerStoredPair(const void *owner, struct vyn_source *source, const char *const names[2],
				      const char *const descriptions[2], const vyn_hotkey_active_func funcs[2],
				      void *data);
void unregisterObjectHotkeys(const void *owner);
// {hotkey name: bindings} of the owner's hotkeys; new reference.
vyn_data_t *saveObjectHotkeys(const void *owner);
// Loads the bindings saved under each of the owner's hotkey names.
void loadObjectHotkeys(const void *owner, vyn_data_t *data);

} // namespace standin

#include <atomic>

namespace standin {

// Strong and weak counts of an engine object. The object owns one weak count until its last
// strong reference goes; the block itself lives until the last weak one.
template <class T> struct RefBlock {
	std::atomic<long> strong{1};
	std::atomic<long> weak{1};
	T *object = nullptr;
};

template <class T> T *addStrong(RefBlock<T> *block)
{
	if (!block)
		return nullptr;
	long n = block->strong.load();
	while (n > 0)
		if (block->strong.compare_exchange_weak(n, n + 1))
			return block->object;
	return nullptr;
}

template <class T> void releaseWeak(RefBlock<T> *block)
{
	if (block && --block->weak == 0)
		delete block;
}

// True when this was the last strong reference: the caller destroys the object, then calls
// releaseWeak.
template <class T> bool releaseStrong(RefBlock<T> *block)
{
	return block && --block->strong == 0;
}

template <class T> RefBlock<T> *addWeak(RefBlock<T> *block)
{
	if (block)
		++block->weak;
	return block;
}

} // namespace standin

#include <functional>
#include <optional>

#include "callback/proc.h"
#include "vyn-properties.h"

struct vyn_encoder;
struct vyn_service;

namespace standin {

struct OutputType {
	std::string id;
	uint32_t flags = 0;
	std::string protocols;                               // ";"-separated
	std::optional<std::string> videoCodecs, audioCodecs; // none: any
	vyn_properties_t *(*properties)(void *data) = nullptr;
	void *propertiesData = nullptr;
	std::string procedures; // ";"-separated: "save", "get_last_replay", "split_file"
};
std::optional<OutputType> findOutputType(const std::string &id);

// Encoders in use by an active output.
void encoderActivated(vyn_encoder *encoder, bool active);

// Procedure calls of the runtime's own procedures, for standin_proc_calls.
void recordProcCall(proc_handler_t *ph, const std::string &name);
void forgetProcCalls(proc_handler_t *ph);

} // namespace standin

namespace standin {

struct EncoderType {
	std::string id;
	int type = 0; // enum vyn_encoder_type
	std::string codec;
	std::string displayName;
	uint32_t caps = 0;
	std::string defaultsJson;
	vyn_properties_t *(*properties)(void *data, vyn_data_t *settings) = nullptr;
	void *propertiesData = nullptr;
	std::string ffmpegEncoder; // the FFmpeg encoder that does the work, when not the codec's default
};
std::optional<EncoderType> findEncoderType(const std::string &id);
// The engine encoders backed by FFmpeg encoders this build has (hardware ones where their device opens).
const std::vector<EncoderType> &ffmpegEncoderTypes();
// FFmpeg options ("key=value key=value") for an encoder's settings beyond what the writer sets itself.
std::string ffmpegEncoderOptions(const std::string &ffmpegEncoder, vyn_data_t *settings);
// Shows the bitrate for bitrate modes and the quality field of quality modes.
bool rateControlChanged(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings);
// Settings with the type's defaults set as defaults; new reference.
vyn_data_t *encoderDefaults(const EncoderType &type);

} // namespace standin

namespace standin {

// One entry of the "rtmp_common" catalogue.
struct ServiceEntry {
	std::string name;
	bool common = false;
	std::string protocol;
	std::vector<std::pair<std::string, std::string>> servers; // name, URL
	std::string streamKeyLink, moreInfoLink;
	int maxFps = 0, maxVideoBitrate = 0, maxAudioBitrate = 0, keyintSec = 0;
	std::vector<std::pair<int32_t, int32_t>> resolutions;
	std::optional<std::vector<std::string>> videoCodecs, audioCodecs;
	std::string preferredOutput;
};
std::optional<ServiceEntry> findServiceEntry(const std::string &name);
vyn_properties_t *rtmpCommonProperties();
// Replaces the service catalogue by the JSON one (null: the built-in one); false, changing
// nothing, when it does not parse.
bool loadServiceCatalogue(const char *json);

} // namespace standin
