// Streaming services: settings, the protocol and limits derived from them, and the engine's
// procedure that refreshes ingest lists.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "callback/proc.h"
#include "standin/runtime-control.h"
#include "util/base.h"
#include "util/bmem.h"
#include "vyn-service.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

// Implements ref-counted service objects whose answers are worked out from their type and settings
// at each query. A query with a test override takes that first, then falls back to the catalogue
// entry found through the "service" setting, or to what the type or server URL implies. Creation
// makes the service together with its reference block, and the last strong release deletes the
// service before giving up the block. Text and codec answers are stored in the service so that the
// returned pointers outlast the call. A reset clears the failing types and the encoder hook, while
// overrides stay with their service.
struct vyn_weak_service : standin::RefBlock<vyn_service> {};

namespace {

// Owns the strings and offers them as a null-terminated array of C strings. The pointers aim into
// names, so the two must change together, and a copied CodecList would still point into the
// original.
struct CodecList {
	std::vector<std::string> names;
	std::vector<const char *> pointers;
	void set(const std::vector<std::string> &from)
	{
		names = from;
		pointers.clear();
		// Pointers are taken only once names is complete, since growing it could move the strings.
		for (const auto &n : names)
			pointers.push_back(n.c_str());
		pointers.push_back(nullptr);
	}
};

// A zero maximum means no limit. An absent codec list means nothing is stated about codecs, which
// differs from a present but empty list.
struct Limits {
	int maxFps = 0, maxVideo = 0, maxAudio = 0;
	std::vector<std::pair<int32_t, int32_t>> resolutions;
	std::optional<std::vector<std::string>> videoCodecs, audioCodecs;
};

} // namespace

struct vyn_service {
	vyn_weak_service *ref = nullptr;
	std::string type;
	std::string name;
	// The service holds one reference to this object from creation to destruction; updates change
	// its contents and never replace the pointer.
	vyn_data_t *settings = nullptr;
	// Guards the overrides and the stored answers. It is not recursive, so limitsOf, which locks
	// it, must be called without it held.
	mutable std::mutex mutex;
	std::optional<std::string> protocolOverride, preferredOverride;
	// -1 means not overridden; 0 and 1 force the answer.
	int canConnectOverride = -1;
	std::optional<Limits> limitsOverride;
	// Answers handed out as pointers live here until the next call.
	mutable std::string protocolText, preferredText;
	// Kept apart so that asking for audio codecs leaves an earlier video answer valid.
	mutable CodecList videoCodecs, audioCodecs;

	~vyn_service()
	{
		standin::unregisterObjectHotkeys(this);
		vyn_data_release(settings);
	}
};

namespace {

// Guards failingTypes only; applyHook is atomic and is read without it.
std::mutex stateMutex;
std::set<std::string> failingTypes;
std::atomic<standin_service_apply_func> applyHook{nullptr};

const char *const serviceTypes[] = {"rtmp_common", "rtmp_custom", "whip_custom"};

void ingestsRefresh(void *, calldata_t *)
{
	standin::recordProcCall(vyn_get_proc_handler(), "twitch_ingests_refresh");
}

void registerProcedures()
{
	proc_handler_add(vyn_get_proc_handler(), "void twitch_ingests_refresh(int seconds)", ingestsRefresh, nullptr);
}

void resetServices()
{
	{
		std::lock_guard lock(stateMutex);
		failingTypes.clear();
	}
	applyHook = nullptr;
	standin::forgetProcCalls(vyn_get_proc_handler());
	registerProcedures();
}

// The comma expression runs during static initialisation, so the procedure is registered at load
// and not just after a first reset.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetServices), registerProcedures(), true);

const char *protocolOfUrl(const std::string &url)
{
	if (url.starts_with("rtmps://"))
		return "RTMPS";
	if (url.starts_with("rtmp://"))
		return "RTMP";
	if (url.starts_with("srt://"))
		return "SRT";
	if (url.starts_with("rist://"))
		return "RIST";
	if (url.starts_with("ftl://"))
		return "FTL";
	if (url.find(".m3u8") != std::string::npos)
		return "HLS";
	return nullptr;
}

// Only rtmp_common has a catalogue entry. The lookup is repeated on each call, so a changed
// "service" setting counts from the next query.
std::optional<standin::ServiceEntry> entryOf(const vyn_service *svc)
{
	if (svc->type != "rtmp_common")
		return std::nullopt;
	return standin::findServiceEntry(vyn_data_get_string(svc->settings, "service"));
}

// The limits in force: the test's, else the catalogue entry's, else the type's.
Limits limitsOf(const vyn_service *svc)
{
	{
		// An override replaces the limits as a whole and is not merged: one that sets only maxFps
		// to 30 leaves both bitrates unlimited, whatever the catalogue says.
		std::lock_guard lock(svc->mutex);
		if (svc->limitsOverride)
			return *svc->limitsOverride;
	}
	Limits l;
	if (auto e = entryOf(svc)) {
		l.maxFps = e->maxFps;
		l.maxVideo = e->maxVideoBitrate;
		l.maxAudio = e->maxAudioBitrate;
		l.resolutions = e->resolutions;
		l.videoCodecs = e->videoCodecs;
		l.audioCodecs = e->audioCodecs;
	} else if (svc->type == "whip_custom") {
		l.videoCodecs = std::vector<std::string>{"h264", "av1"};
		l.audioCodecs = std::vector<std::string>{"opus"};
	}
	return l;
}

vyn_properties_t *customProperties(bool whip)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_text(props, "server", "Server", VYN_TEXT_DEFAULT);
	if (whip) {
		vyn_properties_add_text(props, "bearer_token", "Bearer Token", VYN_TEXT_PASSWORD);
		return props;
	}
	vyn_properties_add_text(props, "key", "Stream Key", VYN_TEXT_PASSWORD);
	vyn_properties_add_bool(props, "use_auth", "Use authentication");
	vyn_properties_add_text(props, "username", "Username", VYN_TEXT_DEFAULT);
	vyn_properties_add_text(props, "password", "Password", VYN_TEXT_PASSWORD);
	vyn_properties_add_bool(props, "bwtest", "Enable Bandwidth Test Mode");
	return props;
}

bool knownType(const char *id)
{
	for (const char *t : serviceTypes)
		if (std::strcmp(t, id) == 0)
			return true;
	return false;
}

// Only ever lowers the value. With max 6000, a bitrate of 8000 becomes 6000 and 2500 stays; a max
// of 0 changes nothing.
void lowerBitrate(vyn_data_t *settings, int max)
{
	if (settings && max > 0 && vyn_data_get_int(settings, "bitrate") > max)
		vyn_data_set_int(settings, "bitrate", max);
}

} // namespace

extern "C" {

vyn_service_t *vyn_service_create(const char *id, const char *name, vyn_data_t *settings, vyn_data_t *hotkey_data)
{
	if (!id || !knownType(id)) {
		blog(LOG_WARNING, "[standin] Service type '%s' not found", id ? id : "");
		return nullptr;
	}
	{
		// Checked after the type is known to exist, so a forced failure returns null without the
		// "not found" warning.
		std::lock_guard lock(stateMutex);
		if (failingTypes.count(id))
			return nullptr;
	}
	auto *svc = new vyn_service;
	svc->ref = new vyn_weak_service;
	svc->ref->object = svc;
	svc->type = id;
	svc->name = name ? name : "";
	// The caller's settings are applied onto a fresh object, so the service never holds the
	// caller's own.
	svc->settings = vyn_data_create();
	if (settings)
		vyn_data_apply(svc->settings, settings);
	standin::loadObjectHotkeys(svc, hotkey_data);
	return svc;
}

vyn_service_t *vyn_service_get_ref(vyn_service_t *service)
{
	return service ? standin::addStrong<vyn_service>(service->ref) : nullptr;
}

void vyn_service_release(vyn_service_t *service)
{
	if (!service)
		return;
	// Read before the delete, because the block is still needed afterwards: the strong references
	// together hold one weak reference on it, which is given back last so that remaining weak
	// holders keep a valid block.
	vyn_weak_service *ref = service->ref;
	if (standin::releaseStrong<vyn_service>(ref)) {
		delete service;
		standin::releaseWeak<vyn_service>(ref);
	}
}

vyn_weak_service_t *vyn_service_get_weak_service(vyn_service_t *service)
{
	// addWeak works on the RefBlock base, hence the cast back to the public type.
	return service ? static_cast<vyn_weak_service *>(standin::addWeak<vyn_service>(service->ref)) : nullptr;
}

vyn_service_t *vyn_weak_service_get_service(vyn_weak_service_t *weak)
{
	return standin::addStrong<vyn_service>(weak);
}

void vyn_weak_service_addref(vyn_weak_service_t *weak)
{
	standin::addWeak<vyn_service>(weak);
}

void vyn_weak_service_release(vyn_weak_service_t *weak)
{
	standin::releaseWeak<vyn_service>(weak);
}

const char *vyn_service_get_name(const vyn_service_t *service)
{
	return service ? service->name.c_str() : nullptr;
}

const char *vyn_service_get_type(const vyn_service_t *service)
{
	return service ? service->type.c_str() : nullptr;
}

const char *vyn_service_get_id(const vyn_service_t *service)
{
	return vyn_service_get_type(service);
}

vyn_data_t *vyn_service_get_settings(const vyn_service_t *service)
{
	if (!service)
		return nullptr;
	// The caller receives its own reference and must release it. It is the live object, so changes
	// made through it are seen by the service.
	vyn_data_addref(service->settings);
	return service->settings;
}

void vyn_service_update(vyn_service_t *service, vyn_data_t *settings)
{
	if (!service || !settings)
		return;
	std::lock_guard lock(service->mutex);
	vyn_data_apply(service->settings, settings);
}

// Order of choice: override, fixed answer for whip_custom, URL for rtmp_custom, then catalogue
// entry, then URL. An override or catalogue answer is copied into protocolText, since its source
// may change or go away after the lock is dropped.
const char *vyn_service_get_protocol(const vyn_service_t *service)
{
	if (!service)
		return nullptr;
	{
		std::lock_guard lock(service->mutex);
		if (service->protocolOverride) {
			service->protocolText = *service->protocolOverride;
			return service->protocolText.c_str();
		}
	}
	if (service->type == "whip_custom")
		return "WHIP";
	const std::string server = vyn_data_get_string(service->settings, "server");
	if (service->type == "rtmp_custom") {
		const char *p = protocolOfUrl(server);
		// A custom server with an unrecognised or empty URL counts as RTMP, whereas rtmp_common
		// without a catalogue protocol can end in null.
		return p ? p : "RTMP";
	}
	if (auto e = entryOf(service); e && !e->protocol.empty()) {
		std::lock_guard lock(service->mutex);
		service->protocolText = e->protocol;
		return service->protocolText.c_str();
	}
	return protocolOfUrl(server);
}

const char *vyn_service_get_preferred_output_type(const vyn_service_t *service)
{
	if (!service)
		return nullptr;
	std::string preferred;
	{
		std::lock_guard lock(service->mutex);
		if (service->preferredOverride)
			preferred = *service->preferredOverride;
	}
	// An empty override counts as none here and falls through to the catalogue, unlike an empty
	// protocol override, which is returned as it is.
	if (preferred.empty())
		if (auto e = entryOf(service))
			preferred = e->preferredOutput;
	if (preferred.empty())
		return nullptr;
	std::lock_guard lock(service->mutex);
	service->preferredText = preferred;
	return service->preferredText.c_str();
}

bool vyn_service_can_try_to_connect(const vyn_service_t *service)
{
	if (!service)
		return false;
	{
		std::lock_guard lock(service->mutex);
		if (service->canConnectOverride >= 0)
			return service->canConnectOverride != 0;
	}
	// Needs both a server and the secret its type uses; an empty string counts as missing.
	const bool server = *vyn_data_get_string(service->settings, "server") != '\0';
	const char *secret = service->type == "whip_custom" ? "bearer_token" : "key";
	return server && *vyn_data_get_string(service->settings, secret) != '\0';
}

const char *vyn_service_get_connect_info(const vyn_service_t *service, uint32_t type)
{
	if (!service)
		return nullptr;
	if (type == VYN_SERVICE_CONNECT_INFO_SERVER_URL)
		return vyn_data_get_string(service->settings, "server");
	if (type == VYN_SERVICE_CONNECT_INFO_STREAM_KEY)
		return vyn_data_get_string(service->settings, "key");
	return nullptr;
}

const char *vyn_service_get_url(const vyn_service_t *service)
{
	return vyn_service_get_connect_info(service, VYN_SERVICE_CONNECT_INFO_SERVER_URL);
}

const char *vyn_service_get_key(const vyn_service_t *service)
{
	return vyn_service_get_connect_info(service, VYN_SERVICE_CONNECT_INFO_STREAM_KEY);
}

void vyn_service_get_max_fps(const vyn_service_t *service, int *fps)
{
	if (fps)
		*fps = service ? limitsOf(service).maxFps : 0;
}

void vyn_service_get_max_bitrate(const vyn_service_t *service, int *video_bitrate, int *audio_bitrate)
{
	// A null service gives default limits, so the outputs are still written, as zeros.
	const Limits l = service ? limitsOf(service) : Limits{};
	if (video_bitrate)
		*video_bitrate = l.maxVideo;
	if (audio_bitrate)
		*audio_bitrate = l.maxAudio;
}

void vyn_service_get_supported_resolutions(const vyn_service_t *service, struct vyn_service_resolution **resolutions,
					   size_t *count)
{
	// Cleared first so that each early return leaves a null list and a zero count.
	if (resolutions)
		*resolutions = nullptr;
	if (count)
		*count = 0;
	if (!service || !resolutions || !count)
		return;
	const Limits l = limitsOf(service);
	if (l.resolutions.empty())
		return;
	// Allocated with bmalloc for the caller, who frees it with bfree; the service keeps no pointer
	// to it.
	auto *list =
	    static_cast<vyn_service_resolution *>(bmalloc(sizeof(vyn_service_resolution) * l.resolutions.size()));
	for (size_t i = 0; i < l.resolutions.size(); ++i)
		list[i] = {l.resolutions[i].first, l.resolutions[i].second};
	*resolutions = list;
	*count = l.resolutions.size();
}

const char **vyn_service_get_supported_video_codecs(const vyn_service_t *service)
{
	if (!service)
		return nullptr;
	const Limits l = limitsOf(service);
	// Null means no codec list is stated; an empty list instead returns an array holding just the
	// terminator.
	if (!l.videoCodecs)
		return nullptr;
	std::lock_guard lock(service->mutex);
	service->videoCodecs.set(*l.videoCodecs);
	return service->videoCodecs.pointers.data();
}

const char **vyn_service_get_supported_audio_codecs(const vyn_service_t *service)
{
	if (!service)
		return nullptr;
	const Limits l = limitsOf(service);
	if (!l.audioCodecs)
		return nullptr;
	std::lock_guard lock(service->mutex);
	service->audioCodecs.set(*l.audioCodecs);
	return service->audioCodecs.pointers.data();
}

void vyn_service_apply_encoder_settings(vyn_service_t *service, vyn_data_t *video_encoder_settings,
					vyn_data_t *audio_encoder_settings)
{
	if (!service)
		return;
	// Loaded once, so a reset between the test and the call cannot turn the pointer null. A hook
	// replaces the steps below entirely.
	if (auto hook = applyHook.load()) {
		hook(service, video_encoder_settings, audio_encoder_settings);
		return;
	}
	const Limits l = limitsOf(service);
	lowerBitrate(video_encoder_settings, l.maxVideo);
	lowerBitrate(audio_encoder_settings, l.maxAudio);
	// The keyframe interval comes straight from the catalogue, so it applies even under overridden
	// limits, and it overwrites the encoder's value whether higher or lower.
	if (auto e = entryOf(service); e && e->keyintSec > 0 && video_encoder_settings)
		vyn_data_set_int(video_encoder_settings, "keyint_sec", e->keyintSec);
}

vyn_properties_t *vyn_get_service_properties(const char *id)
{
	if (!id)
		return nullptr;
	if (std::strcmp(id, "rtmp_common") == 0)
		return standin::rtmpCommonProperties();
	if (std::strcmp(id, "rtmp_custom") == 0)
		return customProperties(false);
	if (std::strcmp(id, "whip_custom") == 0)
		return customProperties(true);
	return nullptr;
}

bool vyn_enum_service_types(size_t idx, const char **id)
{
	// Indices 0 to 2 succeed and 3 ends the enumeration; id may be null when only the existence
	// matters.
	if (idx >= std::size(serviceTypes))
		return false;
	if (id)
		*id = serviceTypes[idx];
	return true;
}

// Controls.

void standin_service_override(vyn_service_t *service, const char *protocol, const char *preferred_output,
			      int can_connect)
{
	if (!service)
		return;
	std::lock_guard lock(service->mutex);
	// Each call sets all three overrides, so passing null, null and -1 returns the service to its
	// derived answers.
	service->protocolOverride = protocol ? std::optional<std::string>(protocol) : std::nullopt;
	service->preferredOverride = preferred_output ? std::optional<std::string>(preferred_output) : std::nullopt;
	service->canConnectOverride = can_connect < 0 ? -1 : (can_connect ? 1 : 0);
}

void standin_service_set_limits(vyn_service_t *service, int max_fps, int max_video_bitrate, int max_audio_bitrate,
				const struct vyn_service_resolution *resolutions, size_t resolution_count,
				const char *const *video_codecs, const char *const *audio_codecs)
{
	if (!service)
		return;
	Limits l;
	l.maxFps = max_fps;
	l.maxVideo = max_video_bitrate;
	l.maxAudio = max_audio_bitrate;
	for (size_t i = 0; resolutions && i < resolution_count; ++i)
		l.resolutions.emplace_back(resolutions[i].cx, resolutions[i].cy);
	// Reads a null-terminated array and copies the strings, so the caller may free its own
	// afterwards. A null array gives no list; one with only the terminator gives an empty list.
	auto toList = [](const char *const *names) -> std::optional<std::vector<std::string>> {
		if (!names)
			return std::nullopt;
		std::vector<std::string> out;
		for (auto *n = names; *n; ++n)
			out.emplace_back(*n);
		return out;
	};
	l.videoCodecs = toList(video_codecs);
	l.audioCodecs = toList(audio_codecs);
	std::lock_guard lock(service->mutex);
	service->limitsOverride = std::move(l);
}

void standin_service_apply_hook(standin_service_apply_func func)
{
	applyHook = func;
}

void standin_service_fail_create(const char *type)
{
	std::lock_guard lock(stateMutex);
	// Types accumulate over calls until a null type or a reset clears them all.
	if (type)
		failingTypes.insert(type);
	else
		failingTypes.clear();
}

} // extern "C"
