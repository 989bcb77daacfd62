#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn.h>

// One copied scene item of the source clipboard. The source is held weakly: copying never keeps
// a source alive.
struct SourceCopyInfo {
	VYNWeakSource weak_source;
	bool visible = true;
	vyn_sceneitem_crop crop{};
	vyn_transform_info transform{};
	vyn_blending_method blend_method = VYN_BLEND_METHOD_DEFAULT;
	vyn_blending_type blend_mode = VYN_BLEND_NORMAL;
};
