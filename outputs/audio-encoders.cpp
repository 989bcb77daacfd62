/*
 * Asks the registered audio encoders which bitrates they offer and answers lookups from the
 * result. The per-encoder lists are built first, and the AAC and Opus maps from bitrate to encoder
 * id are then derived from them. Each build runs at most once, on the first public call that needs
 * it, so callers need no set-up step. The nearest-bitrate functions share one search, over a map's
 * keys or over one encoder's list.
 */
#include "outputs/audio-encoders.hpp"

#include "main-window/vyn-basic.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Holds what "ffmpeg_aac" offers. It is the starting layer of both maps and the answer for
// encoders with no list of their own.
std::vector<int> fallbackBitrates;
std::map<std::string, std::vector<int>> encoderBitrates;
std::map<int, std::string> aacMap;
std::map<int, std::string> opusMap;

// One flag per build, so asking for the AAC map does not build the Opus one. The map builders read
// the lists without checking them, which is why the getters run the list build first.
std::once_flag listsOnce;
std::once_flag aacOnce;
std::once_flag opusOnce;

const char *DisplayName(const char *id)
{
	const char *name = vyn_encoder_get_display_name(id);
	return name ? name : "";
}

} // namespace

// Reads the encoder's "bitrate" property and expands a number range or copies a list. Existing
// entries in the vector stay, and a failure adds nothing.
void PopulateEncoderBitrates(const char *id, std::vector<int> &bitrates)
{
	vyn_properties_t *props = vyn_get_encoder_properties(id);
	if (!props) {
		blog(LOG_ERROR, "Failed to get properties for encoder '%s' (%s)", DisplayName(id), id);
		return;
	}

	// The bitrates on offer may depend on the sample rate the encoder will see.
	if (vyn_property_t *samplerate = vyn_properties_get(props, "samplerate")) {
		// A failure in this block is only logged. The bitrates are then read from the properties
		// as they stand.
		VYNData defaults = Adopt(vyn_encoder_defaults(id));
		if (!defaults) {
			blog(LOG_ERROR, "Failed to get defaults for encoder '%s' (%s) while populating bitrate map",
			     DisplayName(id), id);
		} else if (VYNBasic *main = VYNBasic::Get()) {
			vyn_data_set_int(defaults, "samplerate",
					 config_get_uint(main->Config(), "Audio", "SampleRate"));
			// Must run before the bitrate property is read, because the change handler may alter
			// what that property offers.
			vyn_property_modified(samplerate, defaults);
		} else {
			blog(LOG_ERROR, "Failed to get main window while populating bitrate map");
		}
	}

	vyn_property_t *bitrate = vyn_properties_get(props, "bitrate");
	const int type = bitrate ? int(vyn_property_get_type(bitrate)) : 0;
	if (type == VYN_PROPERTY_INT) {
		const int max = vyn_property_int_max(bitrate);
		// A step of 0 or less would never reach the maximum.
		const int step = std::max(1, vyn_property_int_step(bitrate));
		// The maximum is included only when a step lands on it: 64 to 320 by 96 gives 64, 160 and
		// 256. The 64-bit counter keeps the last addition from overflowing when the maximum is
		// close to the int limit.
		for (int64_t value = vyn_property_int_min(bitrate); value <= max; value += step)
			bitrates.push_back(int(value));
	} else if (type == VYN_PROPERTY_LIST) {
		const int format = int(vyn_property_list_format(bitrate));
		if (format == VYN_COMBO_FORMAT_INT) {
			const size_t count = vyn_property_list_item_count(bitrate);
			// Disabled entries are left out, so callers are not offered them.
			for (size_t i = 0; i < count; i++)
				if (!vyn_property_list_item_disabled(bitrate, i))
					bitrates.push_back(int(vyn_property_list_item_int(bitrate, i)));
		} else {
			blog(LOG_ERROR,
			     "Encoder '%s' (%s) returned bitrate VYN_PROPERTY_LIST property of unhandled format %d",
			     DisplayName(id), id, format);
		}
	} else {
		blog(LOG_ERROR, "Encoder '%s' (%s) returned bitrate property of unhandled type %d", DisplayName(id), id,
		     type);
	}
	vyn_properties_destroy(props);
}

namespace {

// Puts each rate on its own indented line, padded to three characters so that 64 and 128 line up
// in the log.
std::string BitrateLines(const std::vector<int> &bitrates, const char *after)
{
	std::string text;
	char line[64];
	for (int rate : bitrates) {
		snprintf(line, sizeof(line), "\n\t%3d%s", rate, after);
		text += line;
	}
	return text;
}

std::string MapLines(const std::map<int, std::string> &map)
{
	std::string text;
	char line[64];
	for (const auto &[rate, id] : map) {
		snprintf(line, sizeof(line), "\n\t%3d kbit/s: '", rate);
		text += line;
		// Names and ids are appended directly, as the 64-byte buffer could cut a long one short.
		text += DisplayName(id.c_str());
		text += "' (" + id + ")";
	}
	return text;
}

void BuildLists()
{
	PopulateEncoderBitrates("ffmpeg_aac", fallbackBitrates);
	if (fallbackBitrates.empty())
		blog(LOG_ERROR, "Could not enumerate fallback encoder bitrates");
	blog(LOG_DEBUG, "Fallback encoder bitrates:%s", BitrateLines(fallbackBitrates, " kbit/s:").c_str());

	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); i++) {
		// "ffmpeg_aac" has just been read as the fallback. "ffmpeg_opus" gets no entry either, so
		// a lookup for it ends at the fallback list.
		if (!id || vyn_get_encoder_type(id) != VYN_ENCODER_AUDIO || strcmp(id, "ffmpeg_aac") == 0 ||
		    strcmp(id, "ffmpeg_opus") == 0)
			continue;
		// Lossless encoders (FLAC, ALAC, PCM) take no bitrate.
		vyn_properties_t *props = vyn_get_encoder_properties(id);
		const bool takesBitrate = props && vyn_properties_get(props, "bitrate");
		vyn_properties_destroy(props);
		if (!takesBitrate)
			continue;
		// The entry is made before it is filled, so an encoder whose rates cannot be read keeps an
		// empty list, which later counts as having none.
		std::vector<int> &bitrates = encoderBitrates[id];
		PopulateEncoderBitrates(id, bitrates);
		if (bitrates.empty())
			blog(LOG_ERROR, "Could not enumerate %s encoder bitrates", id);
		blog(LOG_DEBUG, "%s (%s) encoder bitrates:%s", DisplayName(id), id,
		     BitrateLines(bitrates, " kbit/s").c_str());
	}

	if (encoderBitrates.empty() && fallbackBitrates.empty())
		blog(LOG_ERROR, "Could not enumerate any audio encoder bitrates");
}

void EnsureLists()
{
	// Threads that arrive during the build wait until it is finished.
	std::call_once(listsOnce, BuildLists);
}

bool IsCodec(const char *id, const char *codec)
{
	const char *actual = vyn_get_encoder_codec(id);
	return actual && strcmp(actual, codec) == 0;
}

// Overwrites the encoder already set for a rate, so the last call for a rate wins. An id without
// an entry changes nothing.
void MapOwnBitrates(std::map<int, std::string> &map, const char *id)
{
	auto it = encoderBitrates.find(id);
	if (it == encoderBitrates.end())
		return;
	for (int rate : it->second)
		map[rate] = id;
}

// Fills the map in layers, weakest first. If all offer 128, it goes from "ffmpeg_aac" to
// "libfdk_aac" and ends as "CoreAudio_AAC"; a rate found only in the fallback list stays with
// "ffmpeg_aac".
void BuildAACMap()
{
	for (int rate : fallbackBitrates)
		aacMap[rate] = "ffmpeg_aac";

	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); i++) {
		// The two preferred encoders are held back here, otherwise the enumeration order would
		// decide who wins.
		if (!id || !IsCodec(id, "aac") || strcmp(id, "ffmpeg_aac") == 0 || strcmp(id, "libfdk_aac") == 0 ||
		    strcmp(id, "CoreAudio_AAC") == 0)
			continue;
		MapOwnBitrates(aacMap, id);
	}
	// The better encoders win every bitrate they offer.
	for (const char *preferred : {"libfdk_aac", "CoreAudio_AAC"})
		if (IsCodec(preferred, "aac"))
			MapOwnBitrates(aacMap, preferred);

	if (aacMap.empty())
		blog(LOG_ERROR, "Could not enumerate any AAC encoder bitrates");
	else
		blog(LOG_DEBUG, "AAC simple encoder bitrate mapping:%s", MapLines(aacMap).c_str());
}

// Starts from the AAC fallback rates, since "ffmpeg_opus" has no list of its own. Other Opus
// encoders then take over the rates they offer, the last one enumerated winning.
void BuildOpusMap()
{
	for (int rate : fallbackBitrates)
		opusMap[rate] = "ffmpeg_opus";

	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); i++)
		if (id && IsCodec(id, "opus"))
			MapOwnBitrates(opusMap, id);

	if (opusMap.empty()) {
		blog(LOG_ERROR, "Could not enumerate any Opus encoder bitrates");
		return;
	}
	blog(LOG_DEBUG, "Opus simple encoder bitrate mapping:%s", MapLines(opusMap).c_str());
}

// One pass keeps the smallest value above and the largest below, so the input need not be sorted.
// From 64, 128 and 192, a request for 130 gives 192 although 128 is closer, and 300 gives 192.
template <typename Values> int FindNearest(const Values &values, int bitrate)
{
	int above = 0, below = 0;
	bool haveAbove = false, haveBelow = false;
	for (int value : values) {
		// Such values are skipped before the exact match, so they are not returned even when asked
		// for.
		if (value >= 10000)
			continue;
		if (value == bitrate)
			return value;
		if (value > bitrate && (!haveAbove || value < above)) {
			above = value;
			haveAbove = true;
		} else if (value < bitrate && (!haveBelow || value > below)) {
			below = value;
			haveBelow = true;
		}
	}
	if (haveAbove)
		return above;
	return haveBelow ? below : 192;
}

std::vector<int> Keys(const std::map<int, std::string> &map)
{
	std::vector<int> keys;
	keys.reserve(map.size());
	for (const auto &entry : map)
		keys.push_back(entry.first);
	return keys;
}

// The pointer refers to the string inside the map, so it stays valid only while that entry is
// unchanged. The maps are not written after their build.
const char *EncoderFor(const std::map<int, std::string> &map, int bitrate)
{
	auto it = map.find(bitrate);
	return it == map.end() ? nullptr : it->second.c_str();
}

} // namespace

const std::map<int, std::string> &GetAACBitrateEncoderMap()
{
	EnsureLists();
	std::call_once(aacOnce, BuildAACMap);
	return aacMap;
}

const std::map<int, std::string> &GetOpusBitrateEncoderMap()
{
	EnsureLists();
	std::call_once(opusOnce, BuildOpusMap);
	return opusMap;
}

const char *GetAACEncoderForBitrate(int bitrate)
{
	return EncoderFor(GetAACBitrateEncoderMap(), bitrate);
}

const char *GetOpusEncoderForBitrate(int bitrate)
{
	return EncoderFor(GetOpusBitrateEncoderMap(), bitrate);
}

int FindNearestAACBitrate(int bitrate)
{
	return FindNearest(Keys(GetAACBitrateEncoderMap()), bitrate);
}

int FindNearestOpusBitrate(int bitrate)
{
	return FindNearest(Keys(GetOpusBitrateEncoderMap()), bitrate);
}

const std::vector<int> &GetEncoderBitrates(const std::string &encoderId)
{
	EnsureLists();
	// An unknown id gets an empty entry here and so falls through to the fallback list. Adding
	// keys to a std::map does not move its other values, so references handed out earlier still
	// hold.
	const std::vector<int> &own = encoderBitrates[encoderId];
	return own.empty() ? fallbackBitrates : own;
}

int FindClosestEncoderBitrate(const std::string &encoderId, int bitrate)
{
	return FindNearest(GetEncoderBitrates(encoderId), bitrate);
}
