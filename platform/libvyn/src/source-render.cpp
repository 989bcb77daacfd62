// Video of sources: colours, images and text drawn for real, scenes and groups through their
// items' transforms and crops, transitions through their active source; every other visible
// source fills its rectangle with its test colour.
#include "graphics-internal.hpp"
#include "media-frames.hpp"
#include "standin-internal.hpp"
#include "standin/scene-control.h"
#include "vyn-render.h"
#include "vyn-scene.h"
#include "vyn-source.h"
#include "vyn-transition.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

namespace standin::graphics {

namespace {

// Nested scenes deeper than this are not drawn (a scene shown inside itself).
constexpr int maxDepth = 16;
int depth = 0; // graphics lock

struct Cached {
	std::string key;
	QImage image;
};
// By source and by the scale it was drawn for (text), so views of different sizes keep theirs.
std::map<std::pair<const vyn_source_t *, int>, Cached> cache; // graphics lock

void resetCache()
{
	Guard guard(lock());
	cache.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetCache), true);

// Colours of source settings are 0xAABBGGRR.
QColor settingColor(long long abgr)
{
	const auto v = uint32_t(abgr);
	return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24));
}

const QImage &cachedImage(const vyn_source_t *source, const std::string &key, const std::function<QImage()> &make,
			  int variant = 0)
{
	Cached &entry = cache[{source, variant}];
	if (entry.key != key || entry.image.isNull()) {
		if (cache.size() > 256) {
			cache.clear();
			return cachedImage(source, key, make, variant);
		}
		entry.key = key;
		entry.image = make();
	}
	return entry.image;
}

void renderImage(vyn_source_t *source, vyn_data_t *settings, float cx, float cy)
{
	const QString path = QString::fromUtf8(vyn_data_get_string(settings, "file"));
	if (path.isEmpty())
		return;
	const QFileInfo info(path);
	const std::string key = path.toStdString() + '|' + std::to_string(info.lastModified().toMSecsSinceEpoch()) +
				'|' + std::to_string(info.size());
	const QImage &image = cachedImage(
	    source, key, [&path] { return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied); });
	drawImage(image, cx, cy);
}

QImage drawText(const std::string &text, vyn_data_t *settings, uint32_t cx, uint32_t cy, float scale)
{
	vyn_data_t *fontData = vyn_data_get_obj(settings, "font");
	const QString face = fontData ? QString::fromUtf8(vyn_data_get_string(fontData, "face")) : QString();
	const long long size = fontData ? vyn_data_get_int(fontData, "size") : 32;
	const long long flags = fontData ? vyn_data_get_int(fontData, "flags") : 0;
	vyn_data_release(fontData);

	QFont font(face.isEmpty() ? QStringLiteral("Sans Serif") : face);
	font.setPixelSize(int(std::max<long long>(size, 1)));
	font.setBold(flags & 1);
	font.setItalic(flags & 2);
	font.setUnderline(flags & 4);
	font.setStrikeOut(flags & 8);

	QImage image(int(std::lround(float(cx) * scale)), int(std::lround(float(cy) * scale)),
		     QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::transparent);
	QPainter painter(&image);
	painter.scale(scale, scale);
	painter.setRenderHint(QPainter::TextAntialiasing);
	painter.setFont(font);
	const bool outline = vyn_data_get_bool(settings, "outline");
	const QColor color = settingColor(vyn_data_get_int(settings, "color1"));
	const double lineHeight = 1.2 * double(size);
	std::istringstream in(text);
	int index = 0;
	for (std::string line; std::getline(in, line); index++) {
		const QRectF box(0, index * lineHeight, cx, lineHeight);
		if (outline) {
			QPainterPath path;
			const QFontMetricsF metrics(font);
			const double baseline = box.top() + (lineHeight + metrics.ascent() - metrics.descent()) / 2;
			path.addText(QPointF(0, baseline), font, QString::fromStdString(line));
			// The outline goes under the fill, so small text keeps its letters.
			painter.setRenderHint(QPainter::Antialiasing);
			painter.strokePath(path, QPen(Qt::black, 2));
			painter.fillPath(path, color);
		} else {
			painter.setPen(color);
			painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(line));
		}
	}
	return image;
}

void renderText(vyn_source_t *source, vyn_data_t *settings, uint32_t cx, uint32_t cy)
{
	const std::string text = vyn_data_get_string(settings, "text");
	if (text.empty() || !cx || !cy)
		return;
	vyn_data_t *fontData = vyn_data_get_obj(settings, "font");
	const char *fontJson = fontData ? vyn_data_get_json(fontData) : "";
	const std::string key = text + '|' + fontJson + '|' + std::to_string(vyn_data_get_int(settings, "color1")) +
				'|' + std::to_string(vyn_data_get_bool(settings, "outline")) + '|' +
				std::to_string(cx) + 'x' + std::to_string(cy);
	vyn_data_release(fontData);
	// Laid out at the size it reaches the screen (in quarter steps, never below its own size), so
	// a view that enlarges it, or a display of a higher pixel ratio, shows sharp letters.
	const int quarters = std::clamp(int(std::lround(deviceScale() * 4.0f)), 4, 32);
	const float scale = float(quarters) / 4.0f;
	const QImage &image = cachedImage(
	    source, key, [&] { return drawText(text, settings, cx, cy, scale); }, quarters);
	drawImage(image, float(cx), float(cy));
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
	if (!source || !vyn_sceneitem_visible(item))
		return;
	const uint32_t w = vyn_source_get_width(source);
	const uint32_t h = vyn_source_get_height(source);
	vyn_sceneitem_crop crop{};
	vyn_sceneitem_get_crop(item, &crop);
	const float cw = std::max(float(w) - float(crop.left) - float(crop.right), 0.0f);
	const float ch = std::max(float(h) - float(crop.top) - float(crop.bottom), 0.0f);
	if (cw <= 0.0f || ch <= 0.0f)
		return;

	matrix4 draw;
	vyn_sceneitem_get_draw_transform(item, &draw);
	gs_matrix_push();
	gs_matrix_mul(&draw);
	const bool cropped = crop.left || crop.top || crop.right || crop.bottom;
	if (cropped) {
		pushClip(cw, ch);
		gs_matrix_translate3f(-float(crop.left), -float(crop.top), 0.0f);
	}
	vyn_source_video_render(source);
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
		vyn_source_t *active = vyn_transition_get_active_source(source);
		if (active)
			vyn_source_video_render(active);
		vyn_source_release(active);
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
		renderImage(source, settings, float(cx), float(cy));
	else if (type == "text_ft2_source")
		renderText(source, settings, cx, cy);
	else if (type == "ffmpeg_source")
		renderMedia(source, float(cx), float(cy));
	else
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
