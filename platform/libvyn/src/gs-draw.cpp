// Immediate-mode vertex buffers and the software draws: each draw maps its local coordinates
// through the current matrix, projection and viewport into the bound target.
#include "gs-internal.hpp"
#include "image-scale.hpp"
#include "row-pool.hpp"
#include "standin/graphics-control.h"
#include "standin-internal.hpp"
#include "vyn-render.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace standin::graphics {

namespace {

QPainter::CompositionMode compositionMode(const Blend &blend)
{
	if (blend.src == GS_BLEND_ONE && blend.dst == GS_BLEND_ZERO)
		return QPainter::CompositionMode_Source;
	if (blend.src == GS_BLEND_ZERO && blend.dst == GS_BLEND_ONE)
		return QPainter::CompositionMode_Destination;
	return QPainter::CompositionMode_SourceOver;
}

// Large targets are painted in bands of rows at once, each band by a painter of its own over
// the same pixels: the raster engine works a pixel out from its own position alone, so a picture
// comes out the same in bands as in one go. Small targets and small draws are not worth the
// hand-over.
constexpr qint64 bandedTargetPixels = 1920 * 1088;
constexpr qint64 bandedDrawPixels = 512 * 1024;
constexpr int minBandRows = 64;
std::atomic<bool> bandsAllowed{true};

RowPool &bandPool()
{
	static RowPool pool(std::clamp(QThread::idealThreadCount(), 1, 16) - 1);
	return pool;
}

void allowBands()
{
	bandsAllowed = true;
}

[[maybe_unused]] const bool bandsReset = (standin::addResetHook(allowBands), true);

// How many bands a draw over area (target pixels) of target is painted in.
int bandsFor(const QImage &target, const QRect &area)
{
	if (!bandsAllowed || qint64(target.width()) * target.height() <= bandedTargetPixels ||
	    qint64(area.width()) * area.height() < bandedDrawPixels)
		return 1;
	return std::clamp(area.height() / minBandRows, 1, bandPool().threads() + 1);
}

} // namespace

void fillImage(QImage &image, const QColor &color)
{
	const int bands = bandsFor(image, image.rect());
	if (bands <= 1) {
		image.fill(color);
		return;
	}
	uchar *bits = image.bits();
	const int width = image.width(), height = image.height();
	const qsizetype stride = image.bytesPerLine();
	const QImage::Format format = image.format();
	bandPool().run(bands, [&](int i) {
		const int top = int(qint64(height) * i / bands), bottom = int(qint64(height) * (i + 1) / bands);
		QImage rows(bits + top * stride, width, bottom - top, stride, format);
		rows.fill(color);
	});
}

namespace {

// Paints draw on the bound target through the current transform, clipped to the viewport and the
// clip, blended as set. deviceArea is about where it writes, in target pixels; it only decides
// the bands, each of which reaches the viewport's edges. On a large target draw runs on several
// threads at once: it may only use the painter it is given.
void paintTarget(const QRectF &deviceArea, const std::function<void(QPainter &)> &draw)
{
	Context &c = context();
	if (!c.target || c.target->isNull())
		return;
	flushFill(c);
	const QRect viewport =
	    QRect(c.viewport.x, c.viewport.y, c.viewport.cx, c.viewport.cy).intersected(c.target->rect());
	const QTransform transform = deviceTransform();
	if (viewport.isEmpty() || !transform.isInvertible())
		return;
	const QPainterPath *clip = c.clips.empty() ? nullptr : &c.clips.back();
	const QPainter::CompositionMode mode = compositionMode(c.blend);
	auto open = [&](QPainter &painter, QImage *device, const QRect &rows) {
		painter.begin(device);
		painter.setClipRect(rows);
		if (clip)
			painter.setClipPath(*clip, Qt::IntersectClip);
		painter.setTransform(transform);
		painter.setCompositionMode(mode);
		painter.setPen(Qt::NoPen);
	};
	const QRect area = deviceArea.toAlignedRect().intersected(viewport);
	const int bands = bandsFor(*c.target, area);
	if (bands <= 1) {
		QPainter painter;
		open(painter, c.target, viewport);
		draw(painter);
		return;
	}
	// bits() detaches here, once, as a painter on the target would.
	uchar *bits = c.target->bits();
	const int width = c.target->width(), height = c.target->height();
	const qsizetype stride = c.target->bytesPerLine();
	const QImage::Format format = c.target->format();
	auto edge = [&](int i) {
		if (i == 0)
			return viewport.top();
		if (i == bands)
			return viewport.bottom() + 1;
		return area.top() + int(qint64(area.height()) * i / bands);
	};
	bandPool().run(bands, [&](int i) {
		QImage device(bits, width, height, stride, format);
		QPainter painter;
		open(painter, &device, QRect(viewport.left(), edge(i), viewport.width(), edge(i + 1) - edge(i)));
		draw(painter);
	});
}

QColor randomColor(const gs_effect *effect)
{
	auto value = [effect](const char *name) {
		auto it = effect->params.find(name);
		return it == effect->params.end() ? vec4{} : it->second->value;
	};
	auto unit = [](float v) { return float(std::fmod(std::fabs(v) / 100.0f, 1.0f)); };
	const vec4 a = value("randomvals1"), b = value("randomvals2");
	return QColor::fromRgbF(unit(a.x), unit(a.y), unit(b.x), 1.0f);
}

void drawTiled(const QImage &image, float cx, float cy, const vec4 &scale)
{
	if (image.isNull() || scale.x == 0.0f || scale.y == 0.0f)
		return;
	const QRectF area = QRectF(0, 0, cx, cy).normalized();
	// scale is the number of repeats across the sprite.
	const QTransform tiles = QTransform::fromScale(cx / (image.width() * scale.x), cy / (image.height() * scale.y));
	paintTarget(deviceTransform().mapRect(area), [&](QPainter &painter) {
		QBrush brush(image);
		brush.setTransform(tiles);
		painter.fillRect(area, brush);
	});
}

std::vector<vec2> slice(const gs_vertbuffer_t *vb, uint32_t start, uint32_t count)
{
	if (start >= vb->points.size())
		return {};
	const size_t end = count ? std::min(vb->points.size(), size_t(start) + count) : vb->points.size();
	return std::vector<vec2>(vb->points.begin() + start, vb->points.begin() + long(end));
}

// Smoothed copies of kept pictures by the picture's key and the size drawn at. Render workers
// draw at once, so it has a lock of its own.
std::mutex scaledMutex;
std::map<std::tuple<qint64, int, int>, QImage> scaledCopies; // under scaledMutex

QImage scaledCopy(const QImage &image, const QSize &size)
{
	const auto key = std::make_tuple(image.cacheKey(), size.width(), size.height());
	{
		std::lock_guard guard(scaledMutex);
		auto found = scaledCopies.find(key);
		if (found != scaledCopies.end())
			return found->second;
	}
	QImage scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
			    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
	std::lock_guard guard(scaledMutex);
	// Copies of pictures no longer drawn go when the table grows large.
	if (scaledCopies.size() >= 64)
		scaledCopies.clear();
	scaledCopies.emplace(key, scaled);
	return scaled;
}

// image, or its deferred picture while that is not written, scaled down into out.
bool scaleFrom(const QImage &image, DeferredPicture *deferred, QImage &out)
{
	if (deferred && deferred->pending()) {
		if (deferred->scaleInto(out))
			return true;
		deferred->fillTarget();
	}
	return scaleDown(image, out);
}

// Smoothed copies of frame pictures at the sizes views draw them: one per picture and size, for
// the generation of the picture it was drawn from; its buffer is drawn into again for the next.
struct FrameCopy {
	const void *owner = nullptr;
	uint64_t generation = 0;
	uint64_t used = 0;
	QImage scaled;
};
std::mutex frameCopiesMutex;
std::vector<FrameCopy> frameCopies; // under frameCopiesMutex
uint64_t frameCopyUses = 0;

// Pictures last scaled straight into a target, by owner and size. Under frameCopiesMutex.
struct StraightDraw {
	const void *owner;
	QSize size;
	uint64_t generation;
};
std::vector<StraightDraw> straightDraws;

void resetFrameCopies()
{
	std::lock_guard guard(frameCopiesMutex);
	frameCopies.clear();
	straightDraws.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetFrameCopies), true);

// The copy of image at size for this generation, drawn now if there is none. Under
// frameCopiesMutex.
const QImage &frameCopy(const QImage &image, const void *owner, uint64_t generation, const QSize &size,
			DeferredPicture *deferred)
{
	constexpr size_t maxCopies = 16;
	auto slot = std::find_if(frameCopies.begin(), frameCopies.end(), [&](const FrameCopy &copy) {
		return copy.owner == owner && copy.scaled.size() == size;
	});
	if (slot == frameCopies.end()) {
		if (frameCopies.size() < maxCopies) {
			frameCopies.emplace_back();
			slot = frameCopies.end() - 1;
		} else {
			slot = std::min_element(frameCopies.begin(), frameCopies.end(),
						[](const FrameCopy &a, const FrameCopy &b) { return a.used < b.used; });
		}
		slot->owner = owner;
		slot->generation = 0;
	}
	slot->used = ++frameCopyUses;
	const QImage::Format format =
	    image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
	if (slot->generation == generation && slot->scaled.size() == size && slot->scaled.format() == format)
		return slot->scaled;
	if (slot->scaled.size() != size || slot->scaled.format() != format)
		slot->scaled = QImage(size, format);
	slot->generation = generation;
	if (scaleFrom(image, deferred, slot->scaled))
		return slot->scaled;
	QPainter painter(&slot->scaled);
	painter.setCompositionMode(QPainter::CompositionMode_Source);
	painter.setRenderHint(QPainter::SmoothPixmapTransform);
	painter.drawImage(QRect(QPoint(0, 0), size), image);
	return slot->scaled;
}

// A new opaque picture drawn where nothing clips it is scaled straight into the target, with no
// copy kept: a picture that changes every frame (a video) would otherwise be scaled into its
// copy and copied again. A generation already copied is drawn from its copy. Under
// frameCopiesMutex.
bool scaleIntoTarget(const QImage &image, const void *owner, uint64_t generation, const QRect &area,
		     DeferredPicture *deferred)
{
	Context &c = context();
	if (image.format() != QImage::Format_RGB32 || !c.target || !c.clips.empty() ||
	    compositionMode(c.blend) == QPainter::CompositionMode_Destination)
		return false;
	const QImage::Format format = c.target->format();
	if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
		return false;
	const QRect viewport =
	    QRect(c.viewport.x, c.viewport.y, c.viewport.cx, c.viewport.cy).intersected(c.target->rect());
	if (!viewport.contains(area))
		return false;
	// The second draw of a generation makes the copy that later ones copy.
	auto drawn = std::find_if(straightDraws.begin(), straightDraws.end(), [&](const StraightDraw &draw) {
		return draw.owner == owner && draw.size == area.size();
	});
	if (drawn != straightDraws.end() && drawn->generation == generation)
		return false;
	if (drawn == straightDraws.end()) {
		if (straightDraws.size() >= 16)
			straightDraws.erase(straightDraws.begin());
		drawn = straightDraws.insert(straightDraws.end(), {owner, area.size(), 0});
	}
	drawn->generation = generation;
	// The picture covers area whole.
	flushFillAround(c, area);
	const qsizetype stride = c.target->bytesPerLine();
	// Opaque pixels are the same words in either format.
	QImage view(c.target->bits() + area.y() * stride + area.x() * 4, area.width(), area.height(), stride,
		    QImage::Format_RGB32);
	return scaleFrom(image, deferred, view);
}

} // namespace

bool coversTarget(float cx, float cy)
{
	Guard guard(lock());
	const Context &c = context();
	if (!c.target || c.target->width() != int(cx) || c.target->height() != int(cy) || !c.clips.empty())
		return false;
	if (c.viewport.x != 0 || c.viewport.y != 0 || c.viewport.cx != int(cx) || c.viewport.cy != int(cy))
		return false;
	const Blend standard;
	if (c.blend.src != standard.src || c.blend.dst != standard.dst)
		return false;
	const QTransform t = deviceTransform();
	auto near = [](double a, double b) { return std::abs(a - b) < 1e-4; };
	return near(t.m11(), 1) && near(t.m22(), 1) && near(t.m12(), 0) && near(t.m21(), 0) && near(t.dx(), 0) &&
	       near(t.dy(), 0) && near(t.m13(), 0) && near(t.m23(), 0);
}

QImage *coveredTarget(float cx, float cy)
{
	Guard guard(lock());
	return coversTarget(cx, cy) ? context().target : nullptr;
}

void overwroteTarget()
{
	Guard guard(lock());
	context().pendingFill.reset();
	context().pendingPicture.reset();
}

bool deferTarget(float cx, float cy, const std::shared_ptr<DeferredPicture> &picture)
{
	Guard guard(lock());
	Context &c = context();
	if (!picture || !c.defers || !coversTarget(cx, cy))
		return false;
	picture->defer(c.target);
	c.pendingFill.reset();
	c.pendingPicture = picture;
	return true;
}

void allowDeferredTarget()
{
	Guard guard(lock());
	context().defers = true;
}

std::optional<QColor> takePendingFill()
{
	Guard guard(lock());
	std::optional<QColor> fill = context().pendingFill;
	context().pendingFill.reset();
	return fill;
}

void restorePendingFill(const std::optional<QColor> &fill)
{
	Guard guard(lock());
	Context &c = context();
	if (fill && !c.pendingPicture)
		c.pendingFill = fill;
}

std::shared_ptr<DeferredPicture> takeDeferredTarget()
{
	Guard guard(lock());
	return std::move(context().pendingPicture);
}

void fillRect(float cx, float cy, const QColor &color)
{
	Guard guard(lock());
	// An opaque colour over the whole target is a plain fill, several times cheaper than a paint,
	// and waits for the next draw: a picture that covers the target leaves nothing of it.
	if (color.alpha() == 255 && coversTarget(cx, cy)) {
		context().pendingFill = color;
		context().pendingPicture.reset();
		return;
	}
	const QRectF area = QRectF(0, 0, cx, cy).normalized();
	paintTarget(deviceTransform().mapRect(area), [&](QPainter &painter) { painter.fillRect(area, color); });
}

void drawImage(const QImage &image, float cx, float cy, uint32_t flip)
{
	Guard guard(lock());
	if (image.isNull())
		return;
	QTransform local;
	if (flip & GS_FLIP_U)
		local.translate(cx, 0).scale(-1, 1);
	if (flip & GS_FLIP_V)
		local.translate(0, cy).scale(1, -1);
	const QTransform t = local * deviceTransform();
	// Scaled draws are smoothed; unscaled copies stay exact.
	const bool smooth = !(t.isIdentity() || (t.type() <= QTransform::TxTranslate && int(cx) == image.width() &&
						 int(cy) == image.height()));
	const QRectF area(0, 0, cx, cy);
	paintTarget(t.mapRect(area), [&](QPainter &painter) {
		painter.setTransform(t);
		painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
		painter.drawImage(area, image);
	});
}

void drawKeptImage(const QImage &image, float cx, float cy)
{
	Guard guard(lock());
	const QTransform t = deviceTransform();
	const QRectF device = t.mapRect(QRectF(0, 0, cx, cy));
	const QSize size(int(std::lround(device.width())), int(std::lround(device.height())));
	// Rotated, mirrored or unscaled draws go the usual way.
	if (image.isNull() || t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0 || size.isEmpty() ||
	    size == image.size()) {
		drawImage(image, cx, cy);
		return;
	}
	const QImage scaled = scaledCopy(image, size);
	const QPointF at(std::round(device.x()), std::round(device.y()));
	paintTarget(QRectF(at, scaled.size()), [&](QPainter &painter) {
		painter.setTransform(QTransform());
		painter.drawImage(at, scaled);
	});
}

void drawFrameImage(const QImage &image, const void *owner, uint64_t generation, float cx, float cy,
		    DeferredPicture *deferred)
{
	Guard guard(lock());
	const QTransform t = deviceTransform();
	const QRectF device = t.mapRect(QRectF(0, 0, cx, cy));
	const QSize size(int(std::lround(device.width())), int(std::lround(device.height())));
	if (image.isNull() || !generation || t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0 ||
	    size.isEmpty() || size == image.size() || size.width() > image.width() || size.height() > image.height()) {
		if (deferred)
			deferred->fillTarget();
		drawImage(image, cx, cy);
		return;
	}
	const QPoint at(int(std::round(device.x())), int(std::round(device.y())));
	std::lock_guard copies(frameCopiesMutex);
	if (scaleIntoTarget(image, owner, generation, QRect(at, size), deferred))
		return;
	const QImage &scaled = frameCopy(image, owner, generation, size, deferred);
	paintTarget(QRectF(at, scaled.size()), [&](QPainter &painter) {
		painter.setTransform(QTransform());
		painter.drawImage(at, scaled);
	});
}

float deviceScale()
{
	Guard guard(lock());
	const QTransform t = deviceTransform();
	return float(std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22())));
}

void drawInBands(bool on)
{
	bandsAllowed = on;
}

} // namespace standin::graphics

using namespace standin::graphics;

void gs_render_start(bool b_new)
{
	Guard guard(lock());
	Context &c = context();
	c.building = true;
	if (b_new)
		c.pending.clear();
	record("gs_render_start", {double(b_new)});
}

void gs_vertex2f(float x, float y)
{
	Guard guard(lock());
	Context &c = context();
	if (c.building)
		c.pending.push_back({x, y});
}

gs_vertbuffer_t *gs_render_save(void)
{
	Guard guard(lock());
	Context &c = context();
	if (!c.building)
		return nullptr;
	c.building = false;
	if (c.pending.empty())
		return nullptr;
	auto *vb = new gs_vertex_buffer;
	vb->points.swap(c.pending);
	record("gs_render_save", {}, vb, nullptr, &vb->points);
	return vb;
}

void gs_vertexbuffer_destroy(gs_vertbuffer_t *vertbuffer)
{
	if (!vertbuffer)
		return;
	Guard guard(lock());
	if (context().vertexBuffer == vertbuffer)
		context().vertexBuffer = nullptr;
	record("gs_vertexbuffer_destroy", {}, vertbuffer);
	delete vertbuffer;
}

void gs_load_vertexbuffer(gs_vertbuffer_t *vertbuffer)
{
	Guard guard(lock());
	context().vertexBuffer = vertbuffer;
	record("gs_load_vertexbuffer", {}, vertbuffer);
}

void gs_draw(enum gs_draw_mode draw_mode, uint32_t start_vert, uint32_t num_verts)
{
	Guard guard(lock());
	gs_vertbuffer_t *vb = context().vertexBuffer;
	if (!vb) {
		record("gs_draw", {double(draw_mode), double(start_vert), double(num_verts)});
		return;
	}
	const std::vector<vec2> points = slice(vb, start_vert, num_verts);
	record("gs_draw", {double(draw_mode), double(start_vert), double(num_verts)}, vb, nullptr, &points);

	if (points.empty())
		return;
	const QColor color = toColor(currentColor());
	auto at = [&points](size_t i) { return QPointF(points[i].x, points[i].y); };
	QPolygonF outline;
	for (size_t i = 0; i < points.size(); i++)
		outline << at(i);
	// Lines and points reach a pixel past their ends.
	const QRectF area = deviceTransform().map(outline).boundingRect().adjusted(-1, -1, 1, 1);
	paintTarget(area, [&](QPainter &painter) {
		auto triangle = [&](size_t a, size_t b, size_t c) {
			const QPointF corners[3] = {at(a), at(b), at(c)};
			painter.drawPolygon(corners, 3);
		};
		switch (draw_mode) {
		case GS_TRISTRIP:
			painter.setBrush(color);
			for (size_t i = 0; i + 2 < points.size(); i++)
				triangle(i, i + 1, i + 2);
			break;
		case GS_TRIS:
			painter.setBrush(color);
			for (size_t i = 0; i + 2 < points.size(); i += 3)
				triangle(i, i + 1, i + 2);
			break;
		case GS_LINESTRIP:
		case GS_LINES: {
			painter.setPen(QPen(color, 0));
			const size_t step = draw_mode == GS_LINES ? 2 : 1;
			for (size_t i = 0; i + 1 < points.size(); i += step)
				painter.drawLine(at(i), at(i + 1));
			break;
		}
		case GS_POINTS:
			painter.setPen(QPen(color, 0));
			for (size_t i = 0; i < points.size(); i++)
				painter.drawPoint(at(i));
			break;
		}
	});
}

void gs_draw_sprite(gs_texture_t *texture, uint32_t flip, uint32_t width, uint32_t height)
{
	Guard guard(lock());
	record("gs_draw_sprite", {double(flip), double(width), double(height)}, texture);
	const float cx = width ? float(width) : texture ? float(texture->image.width()) : 0.0f;
	const float cy = height ? float(height) : texture ? float(texture->image.height()) : 0.0f;
	if (cx == 0.0f || cy == 0.0f)
		return;
	gs_technique_t *technique = context().technique;
	const gs_effect *effect = technique ? technique->effect : nullptr;
	if (!texture && effect) {
		auto image = effect->params.find("image");
		if (image != effect->params.end())
			texture = image->second->texture;
	}
	if (texture && effect && effect->kind == VYN_EFFECT_REPEAT) {
		auto scale = effect->params.find("scale");
		drawTiled(texture->image, cx, cy,
			  scale == effect->params.end() ? vec4{1, 1, 0, 0} : scale->second->value);
	} else if (texture) {
		drawImage(texture->image, cx, cy, flip);
	} else if (technique && technique->name == "Random") {
		fillRect(cx, cy, randomColor(effect));
	} else {
		fillRect(cx, cy, toColor(currentColor()));
	}
}
