// What a source's picture is drawn from, so that a picture whose inputs all stayed is not drawn
// again. Only what is drawn is walked. Whatever is not known here to stay still while its
// settings do (a playing video, a capture, a page, a moving filter, a running transition) makes
// the key untracked, and its picture is drawn every frame.
#include "graphics-internal.hpp"
#include "runtime-internal.hpp"
#include "scene-internal.hpp"
#include "source-kind.hpp"
#include "transition-internal.hpp"
#include "vyn-render.h"

#include <algorithm>
#include <cstring>

namespace standin::graphics {

namespace {

// Nested scenes deeper than this draw nothing, as in the renderer.
constexpr int maxDepth = 16;
// The sources being walked: a scene shown inside itself draws nothing there.
thread_local std::vector<const vyn_source_t *> walking;

void addItems(vyn_scene_t *scene, ChangeKey &key);

void addItem(vyn_sceneitem_t *item, ChangeKey &key)
{
	key.add(item);
	if (vyn_source_t *transition = scenegraph::playingItemTransition(item)) {
		vyn_source_release(transition);
		key.untracked = true;
		return;
	}
	const bool visible = vyn_sceneitem_visible(item);
	key.add(uint64_t(visible));
	if (!visible)
		return;
	matrix4 draw;
	vyn_sceneitem_get_draw_transform(item, &draw);
	for (const vec4 *row : {&draw.x, &draw.y, &draw.z, &draw.t}) {
		key.add(row->x);
		key.add(row->y);
		key.add(row->z);
		key.add(row->w);
	}
	vyn_sceneitem_crop crop{};
	vyn_sceneitem_get_crop(item, &crop);
	key.add(uint64_t(uint32_t(crop.left)) << 32 | uint32_t(crop.top));
	key.add(uint64_t(uint32_t(crop.right)) << 32 | uint32_t(crop.bottom));
	key.add(uint64_t(vyn_sceneitem_get_blending_method(item)) << 32 |
		uint64_t(vyn_sceneitem_get_blending_mode(item)));
	addSourceKey(vyn_sceneitem_get_source(item), key);
}

void addItems(vyn_scene_t *scene, ChangeKey &key)
{
	std::vector<vyn_sceneitem_t *> items;
	vyn_scene_enum_items(
	    scene,
	    [](vyn_scene_t *, vyn_sceneitem_t *item, void *data) {
		    vyn_sceneitem_addref(item);
		    static_cast<std::vector<vyn_sceneitem_t *> *>(data)->push_back(item);
		    return true;
	    },
	    &items);
	key.add(uint64_t(items.size()));
	for (vyn_sceneitem_t *item : items) {
		addItem(item, key);
		vyn_sceneitem_release(item);
	}
}

void addTransition(vyn_source_t *transition, ChangeKey &key)
{
	scenegraph::TransitionFrame frame;
	if (!scenegraph::transitionFrame(transition, frame))
		return;
	if (frame.running)
		key.untracked = true;
	else
		addSourceKey(frame.active, key);
	scenegraph::releaseFrame(frame);
}

void addInput(vyn_source_t *source, ChangeKey &key)
{
	if (source->kind && source->kind->addKey) {
		source->kind->addKey(source, key);
		return;
	}
	const auto *hooks = standin::browserHooks(source);
	if (!(hooks && hooks->render) && source->color) {
		// A colour a test gave the source is what it draws.
		key.add(uint64_t(*source->color));
		return;
	}
	key.untracked = true;
}

} // namespace

void ChangeKey::add(float value)
{
	uint32_t bits;
	std::memcpy(&bits, &value, sizeof bits);
	words.push_back(bits);
}

void addSourceKey(vyn_source_t *source, ChangeKey &key)
{
	key.add(source);
	if (!source || key.untracked)
		return;
	const bool draws = !vyn_obj_invalid(source) && vyn_source_enabled(source) &&
			   (vyn_source_get_output_flags(source) & VYN_SOURCE_VIDEO);
	key.add(uint64_t(draws));
	if (!draws || walking.size() >= maxDepth || std::find(walking.begin(), walking.end(), source) != walking.end())
		return;
	walking.push_back(source);
	key.add(uint64_t(vyn_source_get_base_width(source)) << 32 | vyn_source_get_base_height(source));
	key.add(source->drawGeneration.load());
	VideoFilterChain(source).addKey(key);
	if (vyn_scene_t *scene = vyn_scene_from_source(source))
		addItems(scene, key);
	else if (vyn_scene_t *group = vyn_group_from_source(source))
		addItems(group, key);
	else if (vyn_source_get_type(source) == VYN_SOURCE_TYPE_TRANSITION)
		addTransition(source, key);
	else if (vyn_source_get_type(source) == VYN_SOURCE_TYPE_INPUT)
		addInput(source, key);
	else
		key.untracked = true;
	walking.pop_back();
}

void programKey(ChangeKey &key)
{
	uint32_t cx, cy;
	canvasSize(cx, cy);
	key.add(uint64_t(cx) << 32 | cy);
	// The call recorder lists every draw of every frame.
	if (recording())
		key.untracked = true;
	vyn_source_t *program = vyn_get_output_source(0);
	addSourceKey(program, key);
	vyn_source_release(program);
}

} // namespace standin::graphics
