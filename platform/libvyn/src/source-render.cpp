// Video of sources: colours, images and text drawn for real, scenes and groups through their
// items' transforms and crops, transitions through their blend; every other visible source
// fills its rectangle with its test colour.
#include "capture-internal.hpp"
#include "graphics-internal.hpp"
#include "image-source.hpp"
#include "media-frames.hpp"
#include "standin-internal.hpp"
#include "standin/scene-control.h"
#include "text-source.hpp"
#include "transition-internal.hpp"
#include "vyn-render.h"
#include "vyn-scene.h"
#include "vyn-source.h"
#include "vyn-transition.h"

#include <string>

namespace standin::graphics {

namespace {

// Nested scenes deeper than this are not drawn (a scene shown inside itself).
constexpr int maxDepth = 16;
int depth = 0; // graphics lock

// Colours of source settings are 0xAABBGGRR.
QColor settingColor(long long abgr)
{
	const auto v = uint32_t(abgr);
	return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24));
}

bool collectItem(vyn_scene_t *, vyn_sceneitem_t *item, void *data)
{
	vyn_sceneitem_addref(item);
	static_cast<std::vector<vyn_sceneitem_t *> *>(data)->push_back(item);
	return true;
}

void renderItem(vyn_sceneitem_t *item)
{
	vyn_source_t *source = vyn_sceneitem_get_source(item);
	if (!source)
		return;
	// A show or hide transition draws the item while it plays, also once it is hidden.
	vyn_source_t *transition = scenegraph::playingItemTransition(item);
	if (!transition && !vyn_sceneitem_visible(item))
		return;
	const uint32_t w = vyn_source_get_width(source);
	const uint32_t h = vyn_source_get_height(source);
	vyn_sceneitem_crop crop{};
	vyn_sceneitem_get_crop(item, &crop);
	const float cw = std::max(float(w) - float(crop.left) - float(crop.right), 0.0f);
	const float ch = std::max(float(h) - float(crop.top) - float(crop.bottom), 0.0f);
	if (cw <= 0.0f || ch <= 0.0f) {
		vyn_source_release(transition);
		return;
	}

	matrix4 draw;
	vyn_sceneitem_get_draw_transform(item, &draw);
	gs_matrix_push();
	gs_matrix_mul(&draw);
	const bool cropped = crop.left || crop.top || crop.right || crop.bottom;
	if (cropped) {
		pushClip(cw, ch);
		gs_matrix_translate3f(-float(crop.left), -float(crop.top), 0.0f);
	}
	if (transition)
		renderTransition(transition, w, h);
	else
		vyn_source_video_render(source);
	vyn_source_release(transition);
	if (cropped)
		popClip();
	gs_matrix_pop();
}

void renderScene(vyn_scene_t *scene)
{
	std::vector<vyn_sceneitem_t *> items;
	vyn_scene_enum_items(scene, collectItem, &items);
	for (vyn_sceneitem_t *item : items) {
		renderItem(item);
		vyn_sceneitem_release(item);
	}
}

void renderContent(vyn_source_t *source)
{
	if (vyn_scene_t *scene = vyn_scene_from_source(source)) {
		renderScene(scene);
		return;
	}
	if (vyn_scene_t *group = vyn_group_from_source(source)) {
		renderScene(group);
		return;
	}
	if (vyn_source_get_type(source) == VYN_SOURCE_TYPE_TRANSITION) {
		uint32_t cx, cy;
		canvasSize(cx, cy);
		renderTransition(source, cx, cy);
		return;
	}
	if (vyn_source_get_type(source) != VYN_SOURCE_TYPE_INPUT)
		return;

	const uint32_t cx = vyn_source_get_width(source);
	const uint32_t cy = vyn_source_get_height(source);
	if (!cx || !cy)
		return;
	const std::string type = vyn_source_get_unversioned_id(source);
	vyn_data_t *settings = vyn_source_get_settings(source);
	if (type == "color_source")
		fillRect(float(cx), float(cy), settingColor(vyn_data_get_int(settings, "color")));
	else if (type == "image_source")
		renderImage(settings, float(cx), float(cy));
	else if (type == "text_ft2_source")
		renderText(source, settings, cx, cy);
	else if (type == "ffmpeg_source")
		renderMedia(source, float(cx), float(cy));
	else if (!capture::render(source, float(cx), float(cy)))
		fillRect(float(cx), float(cy), QColor::fromRgba(standin_source_get_color(source)));
	vyn_data_release(settings);
}

void renderSource(vyn_source_t *source)
{
	if (vyn_obj_invalid(source) || !vyn_source_enabled(source) ||
	    !(vyn_source_get_output_flags(source) & VYN_SOURCE_VIDEO))
		return;
	const std::vector<FilterStep> steps = videoFilterSteps(source);
	const uint32_t cx = vyn_source_get_width(source);
	const uint32_t cy = vyn_source_get_height(source);
	if (steps.empty() || !cx || !cy) {
		renderContent(source);
		return;
	}
	// Filters see the source's own picture at its own size, then it goes where it was asked.
	QImage image(int(cx), int(cy), QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::transparent);
	pushTarget(&image);
	renderContent(source);
	popTarget();
	for (const FilterStep &step : steps)
		step(image);
	drawImage(image, float(cx), float(cy));
}

} // namespace

void renderProgram()
{
	Guard guard(lock());
	uint32_t cx, cy;
	canvasSize(cx, cy);
	fillRect(float(cx), float(cy), Qt::black);
	vyn_source_t *program = vyn_get_output_source(0);
	if (program)
		vyn_source_video_render(program);
	vyn_source_release(program);
}

} // namespace standin::graphics

using namespace standin::graphics;

void vyn_source_video_render(vyn_source_t *source)
{
	Guard guard(lock());
	record("vyn_source_video_render", {}, source);
	if (!source || !hasTarget() || depth >= maxDepth)
		return;
	depth++;
	renderSource(source);
	depth--;
}
