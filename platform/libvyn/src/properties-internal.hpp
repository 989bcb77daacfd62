#pragma once

#include "vyn-properties.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vynprops {

using OptText = std::optional<std::string>;

inline OptText optText(const char *text)
{
	return text ? OptText(text) : std::nullopt;
}

inline const char *cstr(const OptText &text)
{
	return text ? text->c_str() : nullptr;
}

struct ListItem {
	OptText name;
	std::variant<int64_t, double, OptText, bool> value;
	bool disabled = false;
};

struct FrameRateOption {
	OptText name;
	OptText description;
};

} // namespace vynprops

struct vyn_property {
	vyn_properties_t *parent = nullptr;
	size_t index = 0; // place in the parent's list
	std::string name;
	vynprops::OptText description;
	vynprops::OptText longDescription;
	vyn_property_type type = VYN_PROPERTY_INVALID;
	bool enabled = true;
	bool visible = true;
	vyn_property_modified_t modified = nullptr;
	void *modifiedPriv = nullptr;
	vyn_property_clicked_t clicked = nullptr;

	// Kind within the type: number, text, path, button, list, editable-list or group type.
	int subtype = 0;
	int intMin = 0, intMax = 0, intStep = 0;
	double floatMin = 0, floatMax = 0, floatStep = 0;
	vynprops::OptText suffix;
	bool monospace = false;
	int infoType = VYN_TEXT_INFO_NORMAL;
	bool wordWrap = true;
	vynprops::OptText filter;
	vynprops::OptText defaultPath;
	vynprops::OptText url;
	int format = VYN_COMBO_FORMAT_INVALID;
	std::vector<vynprops::ListItem> items;
	std::vector<std::pair<media_frames_per_second, media_frames_per_second>> ranges;
	std::vector<vynprops::FrameRateOption> options;
	vyn_properties_t *content = nullptr; // owned by the group

	~vyn_property();
};

struct vyn_properties {
	uint32_t flags = 0;
	vyn_property_t *owner = nullptr; // the group holding this set, if any
	std::vector<std::unique_ptr<vyn_property>> list;
};

namespace vynprops {

// The outermost set: the one a view is built from.
inline vyn_properties_t *rootOf(vyn_properties_t *props)
{
	while (props && props->owner)
		props = props->owner->parent;
	return props;
}

} // namespace vynprops
