#include "importers/import-passes.hpp"

#include "importers/import-file-reader.hpp"

#include <vyn-source.h>
#include <util/platform.h>

#include <QDir>

#include <cstring>
#include <string_view>

using nlohmann::json;

namespace {

struct IdTranslation {
	std::string_view from;
	const char *to;
	bool clearsSettings; // device and window choices of another platform mean nothing here
};

constexpr IdTranslation kIdTranslations[] = {
    {"text_gdiplus", "text_ft2_source", false},
    {"game_capture", "syphon-input", true},
    {"wasapi_input_capture", "coreaudio_input_capture", true},
    {"wasapi_output_capture", "coreaudio_output_capture", true},
    {"dshow_input", "av_capture_input", true},
    {"pulse_input_capture", "coreaudio_input_capture", true},
    {"pulse_output_capture", "coreaudio_output_capture", true},
    {"jack_output_capture", "coreaudio_output_capture", true},
    {"alsa_input_capture", "coreaudio_input_capture", true},
    {"v4l2_input", "av_capture_input", true},
    {"xcomposite_input", "window_capture", true},
    {"xshm_input", "monitor_capture", false},
};

const IdTranslation *FindIdTranslation(std::string_view id)
{
	for (const IdTranslation &translation : kIdTranslations)
		if (translation.from == id)
			return &translation;
	return nullptr;
}

bool IsNullOrAbsent(const json &object, const char *key)
{
	auto it = object.find(key);
	return it == object.end() || it->is_null();
}

// Translates one source object in place. With `normalise` the source is made an object with a
// "settings" object even when nothing is translated; without it only a translated source changes.
void TranslateSource(json &source, bool normalise)
{
	if (!source.is_object()) {
		if (!normalise)
			return;
		source = json::object();
	}

	auto settingsIt = source.find("settings");
	const bool hadSettings = settingsIt != source.end() && settingsIt->is_object();
	json settings = hadSettings ? *settingsIt : json::object();
	auto idIt = source.find("id");
	const std::string id = idIt != source.end() && idIt->is_string() ? idIt->get<std::string>() : std::string();
	bool changed = false;

	if (const IdTranslation *translation = FindIdTranslation(id)) {
		source["id"] = translation->to;
		if (translation->clearsSettings)
			settings = json::object();
		// An engine without the type has no versioned id for it: what was there stays.
		if (const char *versioned = vyn_get_latest_input_type_id(translation->to))
			source["versioned_id"] = versioned;
		changed = true;
	} else if (id == "monitor_capture" && IsNullOrAbsent(settings, "show_cursor") &&
		   !IsNullOrAbsent(settings, "capture_cursor")) {
		const json &capture = settings["capture_cursor"];
		settings["show_cursor"] = capture.is_boolean() && capture.get<bool>();
		changed = true;
	}

	if (normalise || changed || hadSettings)
		source["settings"] = std::move(settings);
}

void ResolveValue(json &value, const std::string &folder, int depth)
{
	// Values from the guarded reader are never this deep; converted ones are not walked further.
	if (depth > kMaxImportJsonDepth || !value.is_structured())
		return;
	for (json &member : value) {
		if (member.is_string()) {
			const std::string &text = member.get_ref<const std::string &>();
			if (text.size() >= 2 && text[0] == '.' && text[1] == '/')
				member = ResolvePathInDirectory(text, folder);
		} else if (member.is_structured()) {
			ResolveValue(member, folder, depth + 1);
		}
	}
}

} // namespace

void TranslateSourceIdsForPlatform(json &collection)
{
	if (!collection.is_object())
		collection = json::object();

	auto sourcesIt = collection.find("sources");
	json sources = sourcesIt != collection.end() && sourcesIt->is_array() ? std::move(*sourcesIt) : json::array();
	for (json &source : sources)
		TranslateSource(source, true);
	collection["sources"] = std::move(sources);

	// Groups are sources too and come from the same platform.
	auto groupsIt = collection.find("groups");
	if (groupsIt != collection.end() && groupsIt->is_array())
		for (json &group : *groupsIt)
			TranslateSource(group, false);
}

void ResolveRelativePaths(json &value, const std::string &folder)
{
	ResolveValue(value, folder, 1);
}

std::string ResolvePathInDirectory(const std::string &relativePath, const std::string &folder)
{
	char absFolder[512];
	// Without the folder there is nothing to keep the path inside of.
	const size_t folderLength = os_get_abs_path(folder.c_str(), absFolder, sizeof(absFolder));
	if (!folderLength)
		return relativePath;

	const std::string candidate = folder + "/" + relativePath;
	char absCandidate[512];
	const size_t candidateLength = os_get_abs_path(candidate.c_str(), absCandidate, sizeof(absCandidate));
	if (!candidateLength)
		return relativePath;

	if (candidateLength <= folderLength || std::memcmp(absCandidate, absFolder, folderLength) != 0 ||
	    absCandidate[folderLength] != '/')
		return relativePath;
	return std::string(absCandidate, candidateLength);
}

std::string ImportFileFolder(const std::string &path)
{
	return QDir::cleanPath(QDir(QString::fromStdString(path)).filePath("..")).toStdString();
}
