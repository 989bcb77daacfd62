// Video of sources: colours, images and text drawn for real, scenes and groups through their
// items' transforms and crops, transitions through their blend; every other visible source
// fills its rectangle with its test colour. Each source is drawn once per frame into a picture
// of its own size (filters applied) that every view of that frame shows; the pictures of a
// scene's sources are drawn in parallel before the scene composites them in order.
#include "capture-internal.hpp"
#include "graphics-internal.hpp"
#include "image-source.hpp"
#include "media-frames.hpp"
#include "runtime-internal.hpp"
#include "scene-internal.hpp"
#include "source-kind.hpp"
#include "standin-internal.hpp"
#include "text-source.hpp"
#include "transition-internal.hpp"
#include "vyn-render.h"
#include "vyn-scene.h"
#include "vyn-source.h"
#include "vyn-transition.h"

#include <unordered_map>

namespace standin::graphics {

namespace {

// Nested scenes deeper than this are not drawn (a scene shown inside itself).
constexpr int maxDepth = 16;
thread_local int depth = 0;

// A source's picture of one frame, at its own size with its filters applied.
struct Picture {
	QImage image; // what the source drew
	// That image, or the last filter's picture (shared, let go before the next drawing so that
	// neither is copied).
	QImage shown;
	uint64_t serial = 0;     // the frame it shows
	ChangeKey key;           // what it was drawn from
	uint64_t generation = 0; // moves on with every drawing
	bool busy = false;       // being drawn: the source shown inside itself draws nothing there
};
std::unordered_map<const vyn_source_t *, Picture> pictures; // graphics lock
uint64_t prunedAt = 0;

void resetPictures()
{
	Guard guard(lock());
	pictures.clear();
	prunedAt = 0;
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetPictures), true);

// Colours of source settings are 0xAABBGGRR.
QColor settingColor(long long abgr)
{
	const auto v = uint32_t(abgr);
	return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24));
}

// --- the built-in kinds that draw here; their pictures are drawn in parallel, as they may be
// on the render workers (other kinds draw on the graphics thread when they are composited) ---

void renderColor(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	vyn_data_t *settings = vyn_source_get_settings(source);
	fillRect(float(cx), float(cy), settingColor(vyn_data_get_int(settings, "color")));
	vyn_data_release(settings);
}

void renderImageSource(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	vyn_data_t *settings = vyn_source_get_settings(source);
	renderImage(settings, float(cx), float(cy));
	vyn_data_release(settings);
}

void renderTextSource(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	vyn_data_t *settings = vyn_source_get_settings(source);
	renderText(source, settings, cx, cy);
	vyn_data_release(settings);
}

void renderMediaSource(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	renderMedia(source, float(cx), float(cy));
}

// Their pictures change with their settings alone (a colour's with nothing else).
void colorKey(vyn_source_t *, ChangeKey &) {}

void imageSourceKey(vyn_source_t *source, ChangeKey &key)
{
	vyn_data_t *settings = vyn_source_get_settings(source);
	key.add(imageKey(settings));
	vyn_data_release(settings);
}

void textSourceKey(vyn_source_t *source, ChangeKey &key)
{
	vyn_data_t *settings = vyn_source_get_settings(source);
	key.add(textKey(settings));
	vyn_data_release(settings);
}

const scenegraph::SourceKind colorKind{"color_source", renderColor, colorKey, false};
const scenegraph::SourceKind imageKind{"image_source", renderImageSource, imageSourceKey, true};
const scenegraph::SourceKind textKind{"text_ft2_source", renderTextSource, textSourceKey, true};
const scenegraph::SourceKind mediaKind{"ffmpeg_source", renderMediaSource, nullptr, true};

[[maybe_unused]] const bool kindsRegistered =
    (scenegraph::registerSourceKind(colorKind), scenegraph::registerSourceKind(imageKind),
     scenegraph::registerSourceKind(textKind), scenegraph::registerSourceKind(mediaKind), true);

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

	const uint32_t cx = vyn_source_get_base_width(source);
	const uint32_t cy = vyn_source_get_base_height(source);
	if (!cx || !cy)
		return;
	if (source->kind && source->kind->render)
		source->kind->render(source, cx, cy);
	else
		fillTestColor(source, cx, cy);
}

bool drawsVideo(vyn_source_t *source)
{
	return !vyn_obj_invalid(source) && vyn_source_enabled(source) &&
	       (vyn_source_get_output_flags(source) & VYN_SOURCE_VIDEO);
}

bool drawsInParallel(vyn_source_t *source)
{
	return vyn_source_get_type(source) == VYN_SOURCE_TYPE_INPUT && !vyn_scene_from_source(source) &&
	       !vyn_group_from_source(source) && source->kind && source->kind->parallel;
}

// Sources without filters draw straight into the target: a picture of their own would only copy
// what they draw (media decode and convert on their own threads, images and texts are kept
// drawn). Scenes and groups keep their picture, so that every view of a frame shares it.
bool drawsStraight(vyn_source_t *source, bool filtered)
{
	if (filtered)
		return false;
	if (vyn_source_get_type(source) == VYN_SOURCE_TYPE_TRANSITION)
		return true;
	return vyn_source_get_type(source) == VYN_SOURCE_TYPE_INPUT && !vyn_scene_from_source(source) &&
	       !vyn_group_from_source(source);
}

void drawPicture(vyn_source_t *source, Picture &picture, uint32_t cx, uint32_t cy)
{
	picture.shown = QImage();
	if (picture.image.width() != int(cx) || picture.image.height() != int(cy))
		picture.image = QImage(int(cx), int(cy), QImage::Format_ARGB32_Premultiplied);
	picture.image.fill(Qt::transparent);
	pushTarget(&picture.image);
	renderContent(source);
	popTarget();
	// Filters see the source's own picture at its own size.
	VideoFilterChain filters(source);
	picture.shown = filters.run(picture.image);
}

// Whether the picture drawn last shows the source as it is now; if not, it takes the key of now
// for the drawing that follows.
bool unchanged(vyn_source_t *source, Picture &picture)
{
	thread_local ChangeKey now;
	now.clear();
	if (recording())
		now.untracked = true;
	else
		addSourceKey(source, now);
	if (now.same(picture.key))
		return true;
	std::swap(now, picture.key);
	picture.generation = newPictureGeneration();
	return false;
}

struct Job {
	vyn_source_t *source; // holds a reference
	Picture *picture;
	uint32_t cx, cy;
};

// The filtered sources shown through a scene's (a group's) visible items, nested scenes
// included, whose pictures are not drawn yet in this frame.
void collectJobs(vyn_scene_t *scene, uint64_t serial, int level, std::vector<Job> &jobs)
{
	if (level >= maxDepth)
		return;
	std::vector<vyn_sceneitem_t *> items;
	vyn_scene_enum_items(scene, collectItem, &items);
	for (vyn_sceneitem_t *item : items) {
		vyn_source_t *source = vyn_sceneitem_get_source(item);
		if (source && vyn_sceneitem_visible(item) && drawsVideo(source)) {
			vyn_scene_t *nested = vyn_scene_from_source(source);
			if (!nested)
				nested = vyn_group_from_source(source);
			if (nested) {
				collectJobs(nested, serial, level + 1, jobs);
			} else if (drawsInParallel(source)) {
				const uint32_t cx = vyn_source_get_base_width(source);
				const uint32_t cy = vyn_source_get_base_height(source);
				const bool filtered = cx && cy && !VideoFilterChain(source).empty();
				Picture &picture = pictures[source];
				if (filtered && picture.serial != serial) {
					picture.serial = serial;
					if (unchanged(source, picture)) {
						vyn_sceneitem_release(item);
						continue;
					}
					picture.busy = true;
					jobs.push_back({vyn_source_get_ref(source), &picture, cx, cy});
				}
			}
		}
		vyn_sceneitem_release(item);
	}
}

void drawInParallel(vyn_source_t *source, uint64_t serial)
{
	vyn_scene_t *scene = vyn_scene_from_source(source);
	if (!scene)
		scene = vyn_group_from_source(source);
	// The call recorder lists draws in the order they were made.
	if (!scene || recording())
		return;
	std::vector<Job> jobs;
	collectJobs(scene, serial, depth, jobs);
	renderInParallel(jobs.size(), [&jobs](size_t i) {
		Job &job = jobs[i];
		drawPicture(job.source, *job.picture, job.cx, job.cy);
		job.picture->busy = false;
	});
	for (Job &job : jobs)
		vyn_source_release(job.source);
}

// Pictures of sources gone or no longer shown are let go now and then.
void prunePictures(uint64_t serial)
{
	if (serial - prunedAt < 64)
		return;
	prunedAt = serial;
	for (auto it = pictures.begin(); it != pictures.end();) {
		if (it->second.serial + 64 < serial && !it->second.busy)
			it = pictures.erase(it);
		else
			++it;
	}
}

void renderSource(vyn_source_t *source)
{
	if (!drawsVideo(source))
		return;
	// The source's own size: its filters may make another of it.
	const uint32_t cx = vyn_source_get_base_width(source);
	const uint32_t cy = vyn_source_get_base_height(source);
	if (!cx || !cy || drawsStraight(source, !VideoFilterChain(source).empty())) {
		renderContent(source);
		return;
	}
	const uint64_t serial = frameSerial();
	prunePictures(serial);
	Picture &picture = pictures[source];
	if (picture.busy)
		return;
	// A scene that is all of the target (the program between transitions) draws straight into
	// it: its picture would be copied over whole, and the target is what the views share.
	if (picture.serial != serial && coversTarget(float(cx), float(cy)) && !recording() &&
	    VideoFilterChain(source).empty()) {
		picture.busy = true;
		drawInParallel(source, serial);
		renderContent(source);
		picture.busy = false;
		return;
	}
	if (picture.serial != serial) {
		picture.serial = serial;
		picture.busy = true;
		if (!unchanged(source, picture)) {
			drawInParallel(source, serial);
			drawPicture(source, picture, cx, cy);
		}
		picture.busy = false;
	}
	if (picture.shown.width() > 0 && picture.shown.height() > 0)
		drawFrameImage(picture.shown, &picture, picture.generation, float(picture.shown.width()),
			       float(picture.shown.height()));
}

} // namespace

void fillTestColor(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	fillRect(float(cx), float(cy), QColor::fromRgba(scenegraph::testColor(source)));
}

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
	// Outside a frame (a render of its own) the call makes one.
	FrameScope frame;
	record("vyn_source_video_render", {}, source);
	if (!source || !hasTarget() || depth >= maxDepth)
		return;
	depth++;
	renderSource(source);
	depth--;
}
