#pragma once

// State of the one graphics context, shared by the gs_* files.

#include "graphics-internal.hpp"

#include <QPainterPath>
#include <QTransform>

#include <map>
#include <memory>
#include <optional>
#include <string>

struct gs_texture {
	QImage image; // premultiplied ARGB32
};

struct gs_texrender {
	gs_texture texture;
	bool rendered = false;
	bool active = false;
};

struct gs_stage_surface {
	uint32_t cx = 0, cy = 0;
	gs_color_format format = GS_RGBA;
	std::vector<uint8_t> bytes;
	bool staged = false;
	bool mapped = false;
};

struct gs_vertex_buffer {
	std::vector<vec2> points;
};

struct gs_effect_param {
	gs_effect *effect = nullptr;
	std::string name;
	vec4 value{0.0f, 0.0f, 0.0f, 0.0f};
	gs_texture_t *texture = nullptr;
};

struct gs_effect_technique {
	gs_effect *effect = nullptr;
	std::string name;
	bool looping = false;
};

struct gs_effect {
	int kind = 0;
	std::map<std::string, std::unique_ptr<gs_effect_param>> params;
	std::map<std::string, std::unique_ptr<gs_effect_technique>> techniques;
};

namespace standin::graphics {

struct Viewport {
	int x = 0, y = 0, cx = 0, cy = 0;
};

struct Projection {
	float left = 0.0f, right = 1.0f, top = 0.0f, bottom = 1.0f, znear = -100.0f, zfar = 100.0f;
};

struct Blend {
	gs_blend_type src = GS_BLEND_SRCALPHA;
	gs_blend_type dst = GS_BLEND_INVSRCALPHA;
};

struct BoundTarget {
	QImage *image;
	Viewport viewport;
	Projection projection;
	std::vector<matrix4> matrices;
	Blend blend;
	std::vector<QPainterPath> clips;
	bool defers;
};

struct Context {
	QImage *target = nullptr;
	std::vector<matrix4> matrices; // the current one last; never empty
	Viewport viewport;
	std::vector<Viewport> viewports;
	Projection projection;
	std::vector<Projection> projections;
	Blend blend;
	std::vector<Blend> blends;
	bool linearSrgb = false;
	std::vector<BoundTarget> targets;
	std::vector<QPainterPath> clips; // target pixels; the innermost last
	// An opaque fill of the whole target, done when anything else draws into it or it is
	// unbound; a draw that overwrites every pixel drops it.
	std::optional<QColor> pendingFill;
	// A deferred picture over the whole target, written in the same cases; only targets that
	// take them (defers) get one.
	std::shared_ptr<DeferredPicture> pendingPicture;
	bool defers = false;

	bool building = false;
	std::vector<vec2> pending;
	gs_vertbuffer_t *vertexBuffer = nullptr;
	gs_technique_t *technique = nullptr; // begun and not ended
	vec4 lastColor{1.0f, 1.0f, 1.0f, 1.0f};
};

// Only under lock(); a render worker's own one on a worker.
Context &context();
Context *renderWorkerContext();
void resetContext();
// Does the fill or deferred picture of the bound target still pending.
void flushFill(Context &c);
// The same for a draw that is about to write every pixel of area opaque: a fill is done only
// around it.
void flushFillAround(Context &c, const QRect &area);

// Local coordinates to target pixels.
QTransform deviceTransform();
// The colour draws use: the active effect's "color", else the last colour set.
vec4 currentColor();
QColor toColor(const vec4 &color);
void resetEffects();
void resetTextures();

} // namespace standin::graphics
