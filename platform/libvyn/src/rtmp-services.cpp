// The catalogue of the common streaming services and the property set built over it.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "vyn-service.h"

#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

// Example hosts only: the stand-in never reaches a real ingest server.
const char *const defaultCatalogue = R"json({"services": [
 {"name": "Twitch", "common": true, "protocol": "RTMP",
  "stream_key_link": "https://twitch.example/dashboard/settings/stream",
  "more_info_link": "https://help.twitch.example/streaming",
  "max_fps": 60, "max_video_bitrate": 6000, "max_audio_bitrate": 320, "keyint_sec": 2,
  "servers": [
   {"name": "Auto (Recommended)", "url": "auto"},
   {"name": "US West: Seattle, WA", "url": "rtmp://sea.twitch.example/app"},
   {"name": "US East: New York, NY", "url": "rtmp://jfk.twitch.example/app"},
   {"name": "US Central: Dallas, TX", "url": "rtmp://dfw.twitch.example/app"},
   {"name": "EU: Frankfurt, DE", "url": "rtmp://fra.twitch.example/app"},
   {"name": "Asia: Tokyo, JP", "url": "rtmp://tyo.twitch.example/app"},
   {"name": "South America: Sao Paulo, BR", "url": "rtmp://gru.twitch.example/app"}]},
 {"name": "YouTube - RTMP", "common": true, "protocol": "RTMP",
  "stream_key_link": "https://studio.youtube.example/live",
  "more_info_link": "https://support.youtube.example/live",
  "max_video_bitrate": 51000, "max_audio_bitrate": 160,
  "servers": [
   {"name": "Primary YouTube ingest server", "url": "rtmp://a.rtmp.youtube.example/live2"},
   {"name": "Backup YouTube ingest server", "url": "rtmp://b.rtmp.youtube.example/live2?backup=1"}]},
 {"name": "YouTube - RTMPS", "common": true, "protocol": "RTMPS",
  "stream_key_link": "https://studio.youtube.example/live",
  "servers": [
   {"name": "Primary YouTube ingest server", "url": "rtmps://a.rtmps.youtube.example:443/live2"}]},
 {"name": "YouTube - HLS", "common": true, "protocol": "HLS", "preferred_output": "ffmpeg_hls_muxer",
  "video_codecs": ["h264", "hevc"], "audio_codecs": ["aac"],
  "servers": [
   {"name": "Primary YouTube ingest server",
    "url": "https://a.upload.youtube.example/http_upload_hls?cid={stream_key}&copy=0&file=out.m3u8"}]},
 {"name": "Restream.io", "common": true, "protocol": "RTMP",
  "stream_key_link": "https://restream.example/settings/streaming-setup",
  "servers": [{"name": "Autodetect", "url": "rtmp://live.restream.example/live"}]},
 {"name": "Restream.io - RTMP", "protocol": "RTMP",
  "servers": [{"name": "EU-West (London, GB)", "url": "rtmp://london.restream.example/live"}]},
 {"name": "Restream.io - FTL", "protocol": "FTL",
  "servers": [{"name": "EU-West (London, GB)", "url": "ftl://london.restream.example"}]},
 {"name": "Nimo TV", "protocol": "RTMP",
  "servers": [{"name": "Global", "url": "rtmp://txpush.rtmp.nimo.example/live/"}]},
 {"name": "Dacast", "protocol": "RTMP",
  "servers": [{"name": "Default", "url": "rtmp://dacast.example/live"}]},
 {"name": "angelthump", "protocol": "RTMP",
  "servers": [{"name": "Default", "url": "rtmp://ingest.angelthump.example/live"}]},
 {"name": "Boxcast", "protocol": "RTMP", "max_fps": 30,
  "supported_resolutions": ["1920x1080", "1280x720"],
  "servers": [{"name": "Default", "url": "rtmp://rtmp.boxcast.example/live"}]},
 {"name": "CodecCast", "protocol": "SRT", "video_codecs": ["hevc", "av1"], "audio_codecs": ["opus"],
  "servers": [{"name": "Default", "url": "srt://ingest.codeccast.example:9000"}]}
]})json";

// Guards entries. New catalogues are parsed outside the lock and moved in whole, so a reader sees
// either the old list or the new one.
std::mutex catalogueMutex;
std::vector<standin::ServiceEntry> entries;

// Appends to out as it goes, so after false it may hold the services that came before the bad one;
// callers pass a local vector for that reason. A missing services array, or a service that is no
// object or has no name, rejects the whole text, while a text or number field that is missing or
// of another type just becomes empty or 0.
bool parseCatalogue(const char *json, std::vector<standin::ServiceEntry> &out)
{
	// With exceptions turned off, malformed text gives a discarded value, which is no object and
	// so fails the next check.
	const auto doc = nlohmann::json::parse(json, nullptr, false);
	if (!doc.is_object() || !doc.contains("services") || !doc["services"].is_array())
		return false;
	auto text = [](const nlohmann::json &j, const char *key) {
		return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
	};
	auto number = [](const nlohmann::json &j, const char *key) {
		return j.contains(key) && j[key].is_number_integer() ? j[key].get<int>() : 0;
	};
	// Keeps a missing list apart from an empty one: no key gives nullopt, [] gives a list without
	// items. Items that are not strings are left out.
	auto list = [](const nlohmann::json &j, const char *key) -> std::optional<std::vector<std::string>> {
		if (!j.contains(key) || !j[key].is_array())
			return std::nullopt;
		std::vector<std::string> items;
		for (const auto &v : j[key])
			if (v.is_string())
				items.push_back(v.get<std::string>());
		return items;
	};
	for (const auto &s : doc["services"]) {
		if (!s.is_object() || text(s, "name").empty())
			return false;
		standin::ServiceEntry e;
		e.name = text(s, "name");
		e.common = s.value("common", false);
		e.protocol = text(s, "protocol");
		e.streamKeyLink = text(s, "stream_key_link");
		e.moreInfoLink = text(s, "more_info_link");
		e.maxFps = number(s, "max_fps");
		e.maxVideoBitrate = number(s, "max_video_bitrate");
		e.maxAudioBitrate = number(s, "max_audio_bitrate");
		e.keyintSec = number(s, "keyint_sec");
		e.preferredOutput = text(s, "preferred_output");
		e.videoCodecs = list(s, "video_codecs");
		e.audioCodecs = list(s, "audio_codecs");
		// "1920x1080" becomes the pair 1920, 1080. Text that does not yield both numbers, such as
		// "1080p", is skipped without rejecting the service.
		if (auto res = list(s, "supported_resolutions"))
			for (const auto &r : *res) {
				int cx = 0, cy = 0;
				if (std::sscanf(r.c_str(), "%dx%d", &cx, &cy) == 2)
					e.resolutions.emplace_back(cx, cy);
			}
		// A server that is no object is dropped, but one lacking its name or url is kept with an
		// empty string in that place.
		if (s.contains("servers") && s["servers"].is_array())
			for (const auto &srv : s["servers"])
				if (srv.is_object())
					e.servers.emplace_back(text(srv, "name"), text(srv, "url"));
		out.push_back(std::move(e));
	}
	return true;
}

// Replaces whatever catalogue is loaded, and takes the mutex itself, so it must not be called with
// the lock held.
void loadDefault()
{
	std::vector<standin::ServiceEntry> parsed;
	parseCatalogue(defaultCatalogue, parsed);
	std::lock_guard lock(catalogueMutex);
	entries = std::move(parsed);
}

// Fills the catalogue during static initialisation and again on each reset. It has to stay below
// the mutex and entries, since variables of one file are initialised in the order of their
// definition.
[[maybe_unused]] const bool registered = (standin::addResetHook(loadDefault), loadDefault(), true);

// The name serves as both label and value, so the "service" setting holds exactly what
// findServiceEntry looks up. Without showAll the built-in catalogue lists 5 of its 12 services,
// those marked common.
void fillServices(vyn_property_t *list, bool showAll)
{
	vyn_property_list_clear(list);
	std::lock_guard lock(catalogueMutex);
	for (const auto &e : entries)
		if (showAll || e.common)
			vyn_property_list_add_string(list, e.name.c_str(), e.name.c_str());
}

// Refills only the list; the chosen "service" setting stays as it is, even when the shorter list
// no longer contains it.
bool showAllChanged(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	fillServices(vyn_properties_get(props, "service"), vyn_data_get_bool(settings, "show_all"));
	return true;
}

// Rebuilds the server list from the chosen service and copies its protocol and links into the
// settings. The "server" setting itself is left alone. For a name the catalogue lacks, the list
// stays empty and the three copied settings are erased.
bool serviceChanged(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	vyn_property_t *servers = vyn_properties_get(props, "server");
	vyn_property_list_clear(servers);
	// The entry is a copy, so the rest runs without the catalogue lock and is not disturbed when
	// the catalogue is replaced meanwhile.
	const auto entry = standin::findServiceEntry(vyn_data_get_string(settings, "service"));
	// Erasing on empty keeps values of the previous service from lingering: going from Twitch to
	// Nimo TV, which has no links, removes both link settings.
	auto setOrErase = [settings](const char *key, const std::string &value) {
		if (value.empty())
			vyn_data_erase(settings, key);
		else
			vyn_data_set_string(settings, key, value.c_str());
	};
	if (!entry) {
		setOrErase("protocol", "");
		setOrErase("stream_key_link", "");
		setOrErase("more_info_link", "");
		return true;
	}
	for (const auto &[name, url] : entry->servers)
		vyn_property_list_add_string(servers, name.c_str(), url.c_str());
	setOrErase("protocol", entry->protocol);
	setOrErase("stream_key_link", entry->streamKeyLink);
	setOrErase("more_info_link", entry->moreInfoLink);
	return true;
}

} // namespace

namespace standin {

// Matches the exact name, case included, and the first entry wins among duplicates. Returns a copy
// because a reference into entries would dangle once another catalogue is moved in.
std::optional<ServiceEntry> findServiceEntry(const std::string &name)
{
	std::lock_guard lock(catalogueMutex);
	for (const auto &e : entries)
		if (e.name == name)
			return e;
	return std::nullopt;
}

bool loadServiceCatalogue(const char *json)
{
	// Handled before the lock below is taken, since loadDefault locks the same non-recursive
	// mutex.
	if (!json) {
		loadDefault();
		return true;
	}
	// Parsing into a local list leaves the current catalogue untouched on failure. An empty
	// services array does parse, and leaves a catalogue with no services.
	std::vector<ServiceEntry> parsed;
	if (!parseCatalogue(json, parsed))
		return false;
	std::lock_guard lock(catalogueMutex);
	entries = std::move(parsed);
	return true;
}

// The callbacks find their lists by the keys "service" and "server", so a key renamed here must
// change there too.
vyn_properties_t *rtmpCommonProperties()
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *showAll = vyn_properties_add_bool(props, "show_all", "Show all services");
	vyn_property_set_modified_callback(showAll, showAllChanged, nullptr);
	vyn_property_t *service =
	    vyn_properties_add_list(props, "service", "Service", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	// No settings are at hand yet, so the list starts with the common services; showAllChanged
	// refills it according to "show_all".
	fillServices(service, false);
	vyn_property_set_modified_callback(service, serviceChanged, nullptr);
	// Starts empty, as its items depend on the service; serviceChanged adds them.
	vyn_properties_add_list(props, "server", "Server", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	return props;
}

} // namespace standin
