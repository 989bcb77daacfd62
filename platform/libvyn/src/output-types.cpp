// The registry of output types and the types the engine offers by default.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "standin/runtime-control.h"
#include "vyn-output.h"

#include <deque>
#include <mutex>
#include <vector>

namespace {

// Guards types and bindIps. It is not recursive, so callbacks that come back into this registry
// must run without it.
std::mutex typesMutex;
std::deque<standin::OutputType> types; // registration order; entries stay put
// Display name and value of each extra choice in the RTMP output's "bind_ip" list.
std::vector<std::pair<std::string, std::string>> bindIps;

// Builds a new property set on each call. It locks typesMutex itself, so it must be called without
// that lock, as vyn_get_output_properties does.
vyn_properties_t *rtmpProperties(void *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *bind =
	    vyn_properties_add_list(props, "bind_ip", "Bind to IP", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	vyn_property_list_add_string(bind, "Default", "default");
	{
		std::lock_guard lock(typesMutex);
		for (const auto &[name, value] : bindIps)
			vyn_property_list_add_string(bind, name.c_str(), value.c_str());
	}
	vyn_property_t *family =
	    vyn_properties_add_list(props, "ip_family", "IP Family", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	vyn_property_list_add_string(family, "IPv4+IPv6", "IPv4+IPv6");
	vyn_property_list_add_string(family, "IPv4", "IPv4");
	vyn_property_list_add_string(family, "IPv6", "IPv6");
	return props;
}

// Copies the strings, so the definition may go away afterwards. The properties callback and its
// data pointer are taken as they are and must stay valid.
standin::OutputType make(const standin_output_type &def)
{
	standin::OutputType t;
	t.id = def.id;
	t.flags = def.flags;
	t.protocols = def.protocols ? def.protocols : "";
	// Codec lists stay unset when null, and the codec queries then answer null; protocols and
	// procedures become empty strings instead.
	if (def.video_codecs)
		t.videoCodecs = def.video_codecs;
	if (def.audio_codecs)
		t.audioCodecs = def.audio_codecs;
	t.properties = def.properties;
	t.propertiesData = def.data;
	t.procedures = def.procedures ? def.procedures : "";
	return t;
}

// Serves as start-up and as reset hook: types registered since then and the bind addresses are
// dropped, and the defaults come back in this order.
void registerDefaults()
{
	const uint32_t stream = VYN_OUTPUT_AV | VYN_OUTPUT_ENCODED | VYN_OUTPUT_SERVICE;
	const uint32_t multi = VYN_OUTPUT_MULTI_TRACK;
	const standin_output_type defaults[] = {
	    {"rtmp_output", stream, "RTMP;RTMPS", "h264;hevc;av1", "aac", rtmpProperties, nullptr, nullptr},
	    {"ffmpeg_hls_muxer", stream | multi, "HLS", "h264;hevc", "aac", nullptr, nullptr, nullptr},
	    {"ffmpeg_mpegts_muxer", stream | multi, "SRT;RIST", "h264;hevc;av1", "aac;opus", nullptr, nullptr, nullptr},
	    {"whip_output", stream, "WHIP", "h264;av1", "opus", nullptr, nullptr, nullptr},
	    {"ffmpeg_muxer", VYN_OUTPUT_AV | VYN_OUTPUT_ENCODED | multi, nullptr, nullptr, nullptr, nullptr, nullptr,
	     "split_file"},
	    {"ffmpeg_output", VYN_OUTPUT_AV, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	    {"replay_buffer", VYN_OUTPUT_AV | VYN_OUTPUT_ENCODED | multi, nullptr, nullptr, nullptr, nullptr, nullptr,
	     "save;get_last_replay"},
	    {"virtualcam_output", VYN_OUTPUT_VIDEO, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	    {"null_output", VYN_OUTPUT_AV | VYN_OUTPUT_ENCODED, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
	};
	std::lock_guard lock(typesMutex);
	types.clear();
	bindIps.clear();
	for (const auto &def : defaults)
		types.push_back(make(def));
}

[[maybe_unused]] const bool registered = (standin::addResetHook(registerDefaults), registerDefaults(), true);

// Wrapping both sides in semicolons matches whole entries: "RTMP" is found in "RTMP;RTMPS", but
// not in "RTMPS" alone, as ";RTMPS;" does not contain ";RTMP;".
bool listHas(const std::string &list, const char *item)
{
	const std::string wrapped = ";" + list + ";";
	return wrapped.find(";" + std::string(item) + ";") != std::string::npos;
}

} // namespace

namespace standin {

// Returns a copy, so the caller can read it and call its callbacks without holding the lock.
std::optional<OutputType> findOutputType(const std::string &id)
{
	std::lock_guard lock(typesMutex);
	for (const auto &t : types)
		if (t.id == id)
			return t;
	return std::nullopt;
}

} // namespace standin

extern "C" {

uint32_t vyn_get_output_flags(const char *id)
{
	// A null id and an unknown type both give 0, the same as a type without flags.
	if (!id)
		return 0;
	auto t = standin::findOutputType(id);
	return t ? t->flags : 0;
}

bool vyn_is_output_protocol_registered(const char *protocol)
{
	if (!protocol || !*protocol)
		return false;
	std::lock_guard lock(typesMutex);
	for (const auto &t : types)
		if (listHas(t.protocols, protocol))
			return true;
	return false;
}

void vyn_enum_output_types_with_protocol(const char *protocol, void *data, bool (*enum_cb)(void *data, const char *id))
{
	if (!protocol || !enum_cb)
		return;
	// The type's own id, as vyn_enum_output_types gives it: callers keep the pointer.
	std::vector<const char *> ids;
	{
		// The ids are collected under the lock and the callback runs after it is dropped, so the
		// callback may query output types itself. A false from it ends the enumeration.
		std::lock_guard lock(typesMutex);
		for (const auto &t : types)
			if (listHas(t.protocols, protocol))
				ids.push_back(t.id.c_str());
	}
	for (const char *id : ids)
		if (!enum_cb(data, id))
			break;
}

// Meant for counting idx up from 0 until it returns false. The order is that of registration.
bool vyn_enum_output_types(size_t idx, const char **id)
{
	std::lock_guard lock(typesMutex);
	if (idx >= types.size())
		return false;
	// Ids live as long as the type; registrations replace entries only through tests.
	if (id)
		*id = types[idx].id.c_str();
	return true;
}

// Null stands both for an unknown type and for one that names no codecs. A returned string belongs
// to the registry entry.
const char *vyn_get_output_supported_video_codecs(const char *id)
{
	if (!id)
		return nullptr;
	std::lock_guard lock(typesMutex);
	for (const auto &t : types)
		if (t.id == id)
			return t.videoCodecs ? t.videoCodecs->c_str() : nullptr;
	return nullptr;
}

const char *vyn_get_output_supported_audio_codecs(const char *id)
{
	if (!id)
		return nullptr;
	std::lock_guard lock(typesMutex);
	for (const auto &t : types)
		if (t.id == id)
			return t.audioCodecs ? t.audioCodecs->c_str() : nullptr;
	return nullptr;
}

vyn_properties_t *vyn_get_output_properties(const char *id)
{
	auto t = id ? standin::findOutputType(id) : std::nullopt;
	// findOutputType has released the lock by now, which rtmpProperties needs, as it takes the
	// same one.
	return t && t->properties ? t->properties(t->propertiesData) : nullptr;
}

void standin_register_output_type(const struct standin_output_type *type)
{
	if (!type || !type->id || !*type->id)
		return;
	standin::OutputType t = make(*type);
	std::lock_guard lock(typesMutex);
	for (auto &existing : types)
		if (existing.id == t.id) {
			// Replaced in place, so the type keeps its position in the enumeration. Outputs
			// created earlier keep their own copy of the old definition.
			existing = t;
			return;
		}
	types.push_back(t);
}

void standin_unregister_output_type(const char *id)
{
	if (!id)
		return;
	std::lock_guard lock(typesMutex);
	// Existing outputs of this type go on working from their copy; id pointers handed out by the
	// registry do not survive the removal.
	std::erase_if(types, [id](const auto &t) { return t.id == id; });
}

void standin_set_bind_ips(const char *const *names_values)
{
	std::lock_guard lock(typesMutex);
	bindIps.clear();
	// Names and values alternate, and the list ends at the first null in either place. A null
	// array just clears the addresses.
	for (auto *p = names_values; p && p[0] && p[1]; p += 2)
		bindIps.emplace_back(p[0], p[1]);
}

} // extern "C"
