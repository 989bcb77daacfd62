/*
 * Draws the editing aids on top of the preview. DrawOverflow and DrawSceneEditing scale canvas
 * pixels to view pixels, then walk the scene's items and recurse into groups by pushing each
 * group's matrix. Most shapes are described in a unit box from 0 to 1 that the current matrix
 * stretches over the item, so thicknesses in device pixels are divided by the box's size on
 * screen. DrawSpacingHelpers instead measures one selected item's distances to the canvas edges.
 * The texture, vertex buffers and labels are built on first use and kept in the preview object for
 * later frames.
 */
#include "preview/vyn-basic-preview.hpp"

#include "main-window/vyn-basic.hpp"
#include "preview/preview-geometry.hpp"

#include <graphics/graphics.h>
#include <vyn-platform.hpp>
#include <vyn-render.h>
#include <vyn.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

// The editing overlay of the preview: overflow hatching outside the canvas, frames, crop marks,
// handles and the rotation knob of selected and hovered items, and the rubber band.

using namespace preview_geometry;

namespace {

// Overflow hatching repeats every this many canvas pixels.
constexpr float OverflowTile = 96.0f;
constexpr float DegreesToRadians = 0.017453292f;

bool HasVideo(vyn_sceneitem_t *item)
{
	return (vyn_source_get_output_flags(vyn_sceneitem_get_source(item)) & VYN_SOURCE_VIDEO) != 0;
}

// Alpha is fixed at 1, whatever the alpha of the configured colour.
vec4 ToVec4(const QColor &color)
{
	return {float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f};
}

void SetSolidColor(const vec4 &color)
{
	gs_effect_t *solid = vyn_get_base_effect(VYN_EFFECT_SOLID);
	gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &color);
}

// Builds a temporary vertex buffer, draws it and destroys it. No buffer is loaded afterwards, so a
// caller that goes on to draw a stored one must load it after this call.
void DrawStrip(std::initializer_list<vec2> points)
{
	gs_render_start(true);
	for (const vec2 &p : points)
		gs_vertex2f(p.x, p.y);
	gs_vertbuffer_t *strip = gs_render_save();
	gs_load_vertexbuffer(strip);
	gs_draw(GS_TRISTRIP, 0, 0);
	gs_load_vertexbuffer(nullptr);
	gs_vertexbuffer_destroy(strip);
}

// Towards the box centre for an edge on a constant side, else 0.
vec2 SideFactors(float x1, float y1, float x2, float y2)
{
	// The left edge, (0, 0) to (0, 1), gives (1, 0), and the right edge gives (-1, 0).
	vec2 f = {0.0f, 0.0f};
	if (x1 == x2)
		f.x = x1 < 0.5f ? 1.0f : -1.0f;
	if (y1 == y2)
		f.y = y1 < 0.5f ? 1.0f : -1.0f;
	return f;
}

// An edge of thickness device pixels, lying inside the unit box of sx by sy device pixels.
void DrawEdgeLine(float x1, float y1, float x2, float y2, float thickness, float sx, float sy)
{
	const vec2 f = SideFactors(x1, y1, x2, y2);
	const float ox = f.x * thickness / sx, oy = f.y * thickness / sy;
	// Ending on the first point again lets the strip's triangles cover both halves of the quad.
	DrawStrip({{x1, y1}, {x1 + ox, y1 + oy}, {x2 + ox, y2 + oy}, {x2, y2}, {x1, y1}});
}

// The same edge as dashes of 7.5 device pixels every 15, starting with a dash at (x1, y1).
void DrawDashedEdgeLine(float x1, float y1, float x2, float y2, float thickness, float sx, float sy)
{
	const vec2 f = SideFactors(x1, y1, x2, y2);
	const float ox = f.x * thickness / sx, oy = f.y * thickness / sy;
	// Measured in device pixels, so dashes keep their length however the item is scaled. A 95
	// pixel edge gets ceil(95 / 15) = 7 dashes; the last starts at 90 and along() cuts it off at
	// 95 instead of 97.5.
	const float dx = (x2 - x1) * sx, dy = (y2 - y1) * sy;
	const float length = std::sqrt(dx * dx + dy * dy);
	const int dashes = int(std::ceil(length / 15.0f));
	if (dashes < 1 || length <= 0.0f)
		return;
	auto along = [&](float pixels) {
		const float t = std::min(pixels / length, 1.0f);
		return vec2{x1 + (x2 - x1) * t, y1 + (y2 - y1) * t};
	};
	for (int i = 0; i < dashes; i++) {
		const vec2 a = along(15.0f * float(i));
		const vec2 b = along(15.0f * float(i) + 7.5f);
		DrawStrip({{a.x, a.y}, {a.x + ox, a.y + oy}, {b.x, b.y}, {b.x + ox, b.y + oy}});
	}
}

// A frame of thickness device pixels inside the unit box of w by h device pixels.
void DrawFrameRect(float thickness, float w, float h)
{
	// A box with no width or height has no frame, and dividing by it would give infinite offsets.
	if (w == 0.0f || h == 0.0f)
		return;
	const float tx = thickness / w, ty = thickness / h;
	// One strip runs round the x = 0, y = 1, x = 1 and y = 0 sides in turn.
	DrawStrip({{0, 0},
		   {tx, 0},
		   {0, 1},
		   {tx, 1},
		   {0, 1 - ty},
		   {1, 1},
		   {1, 1 - ty},
		   {1 - tx, 1},
		   {1, 0},
		   {1 - tx, 0},
		   {1, ty},
		   {0, 0},
		   {0, ty}});
}

void DrawSelectionRect(float x1, float y1, float x2, float y2, gs_vertbuffer_t *fill, float ratio)
{
	x1 = RoundAway(x1);
	y1 = RoundAway(y1);
	x2 = RoundAway(x2);
	y2 = RoundAway(y2);

	// The corners are already in view pixels, so the current matrix is replaced rather than
	// extended.
	gs_matrix_push();
	gs_matrix_identity();
	gs_matrix_translate3f(x1, y1, 0.0f);
	// Dragging left or up makes a scale negative and mirrors the unit box, while the frame below
	// takes absolute sizes. From x 300 to 100 the scale is -200 and the border is 2 / 200 = 0.01
	// of the width at ratio 1, still on the inside.
	gs_matrix_scale3f(x2 - x1, y2 - y1, 1.0f);
	SetSolidColor({0.7f, 0.7f, 0.7f, 0.5f});
	gs_load_vertexbuffer(fill);
	gs_draw(GS_TRISTRIP, 0, 0);
	SetSolidColor({1.0f, 1.0f, 1.0f, 1.0f});
	DrawFrameRect(2.0f * ratio, std::fabs(x2 - x1), std::fabs(y2 - y1));
	gs_matrix_pop();
}

// Each 9 degree step adds two rim points and the fixed rim point (0.5, 1). The strip therefore
// fans out from the rim instead of the centre, and the triangles joining two steps stay inside the
// disc because their corners all lie on its rim.
gs_vertbuffer_t *BuildRotationDisc()
{
	gs_render_start(true);
	for (int k = 0; k < 40; k++) {
		const double a = (180.0 + 9.0 * k) * std::numbers::pi / 180.0;
		const double b = (180.0 + 9.0 * (k + 1)) * std::numbers::pi / 180.0;
		gs_vertex2f(float(0.5 + 0.5 * std::sin(a)), float(0.5 + 0.5 * std::cos(a)));
		gs_vertex2f(float(0.5 + 0.5 * std::sin(b)), float(0.5 + 0.5 * std::cos(b)));
		gs_vertex2f(0.5f, 1.0f);
	}
	return gs_render_save();
}

// Gathered once per DrawSceneEditing call and shared by the items drawn in it.
struct FrameContext {
	VYNBasicPreview *preview;
	VYNBasic *main;
	vec4 selection, crop, hover;
	float ratio;
};

void DrawItemOverflow(vyn_sceneitem_t *item, VYNBasicPreview *preview)
{
	if (vyn_sceneitem_locked(item) || !HasVideo(item))
		return;
	if (!preview->overflowSelectionHidden && !vyn_sceneitem_visible(item))
		return;

	// Children are drawn before the group's own selection test, so a selected child gets its
	// hatching even when the group is not selected. The group's matrix is pushed because child
	// transforms are relative to it.
	if (vyn_sceneitem_is_group(item)) {
		const matrix4 draw = DrawTransform(item);
		gs_matrix_push();
		gs_matrix_mul(&draw);
		EnumGroupItems(item, [preview](vyn_sceneitem_t *child) {
			DrawItemOverflow(child, preview);
			return true;
		});
		gs_matrix_pop();
	}

	if (!preview->overflowAlwaysVisible && !vyn_sceneitem_selected(item))
		return;

	const matrix4 box = BoxTransform(item);
	if (!BoxSurvivesInverse(box))
		return;

	gs_effect_t *repeat = vyn_get_base_effect(VYN_EFFECT_REPEAT);
	// The number of tile repeats across the box: an unrotated box 960 canvas pixels wide gives 10.
	const vec2 scale = {box.x.x / OverflowTile, box.y.y / OverflowTile};
	gs_effect_set_vec2(gs_effect_get_param_by_name(repeat, "scale"), &scale);
	gs_effect_set_texture(gs_effect_get_param_by_name(repeat, "image"), preview->overflowTexture);

	gs_matrix_push();
	gs_matrix_mul(&box);
	// The sprite is one unit square, and the box matrix stretches it over the item.
	while (gs_effect_loop(repeat, "Draw"))
		gs_draw_sprite(preview->overflowTexture, 0, 1, 1);
	gs_matrix_pop();
}

// Expects the item's box matrix to be current. Each corner is transformed to its view position and
// drawn there with a fresh matrix, so the squares stay upright and 8 device pixels wide at ratio
// 1, however the item is scaled or rotated.
void DrawHandles(const FrameContext &ctx)
{
	matrix4 current;
	gs_matrix_get(&current);
	const float size = 8.0f * ctx.ratio;
	const vec2 corners[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
	SetSolidColor(ctx.selection);
	for (const vec2 &corner : corners) {
		const vec3 pos = Transform(Point(corner.x, corner.y), current);
		gs_matrix_push();
		gs_matrix_identity();
		gs_matrix_translate3f(pos.x, pos.y, 0.0f);
		gs_matrix_translate3f(-size / 2.0f, -size / 2.0f, 0.0f);
		gs_matrix_scale3f(size, size, 1.0f);
		gs_load_vertexbuffer(ctx.main->UnitBoxStrip());
		gs_draw(GS_TRISTRIP, 0, 0);
		gs_matrix_pop();
	}
}

// Expects the item's box matrix to be current, like DrawHandles. Stem and disc are drawn in units
// of 12 device pixels times the ratio, with the origin shifted by half a unit so that they centre
// on the base point.
void DrawRotationKnob(vyn_sceneitem_t *item, const FrameContext &ctx)
{
	VYNBasicPreview *preview = ctx.preview;
	if (!preview->rotationDisc)
		preview->rotationDisc = BuildRotationDisc();

	vyn_transform_info info;
	vyn_sceneitem_get_info(item, &info);
	matrix4 current;
	gs_matrix_get(&current);
	// A negative vertical scale turns the unit box upside down, so the edge shown on top is y = 1.
	const bool flipped = info.bounds_type == VYN_BOUNDS_NONE && info.scale.y < 0.0f;
	const vec3 base = Transform(Point(0.5f, flipped ? 1.0f : 0.0f), current);

	SetSolidColor(ctx.selection);
	gs_matrix_push();
	gs_matrix_identity();
	gs_matrix_translate3f(base.x, base.y, 0.0f);
	// groupRotation is the angle of the enclosing group: a child at 30 degrees in a group at 15
	// gets a knob at 45.
	gs_matrix_rotaa4f(0.0f, 0.0f, 1.0f, (info.rot + preview->groupRotation) * DegreesToRadians);
	gs_matrix_translate3f(-6.0f * ctx.ratio, -6.0f * ctx.ratio, 0.0f);
	gs_matrix_scale3f(12.0f * ctx.ratio, 12.0f * ctx.ratio, 1.0f);
	// At ratio 1 the stem runs from the base to 30 pixels away from it, and the shift of
	// -2.6666667 units, 32 pixels, puts the disc's centre 32 pixels away.
	DrawStrip({{0.415f, 0.5f}, {0.415f, -2.0f}, {0.585f, -2.0f}, {0.585f, 0.5f}, {0.415f, 0.5f}});
	gs_matrix_translate3f(0.0f, -2.6666667f, 0.0f);
	// Loaded after DrawStrip, which leaves no buffer loaded.
	gs_load_vertexbuffer(preview->rotationDisc);
	gs_draw(GS_TRISTRIP, 0, 0);
	gs_matrix_pop();
}

void DrawItemFrame(vyn_sceneitem_t *item, const FrameContext &ctx)
{
	if (vyn_sceneitem_locked(item) || !HasVideo(item))
		return;

	VYNBasicPreview *preview = ctx.preview;
	if (vyn_sceneitem_is_group(item)) {
		const matrix4 draw = DrawTransform(item);
		vyn_transform_info info;
		vyn_sceneitem_get_info(item, &info);
		preview->groupRotation = info.rot;
		gs_matrix_push();
		gs_matrix_mul(&draw);
		EnumGroupItems(item, [&ctx](vyn_sceneitem_t *child) {
			DrawItemFrame(child, ctx);
			return true;
		});
		gs_matrix_pop();
		// Reset before the group's own knob is drawn, as that already uses info.rot and would
		// otherwise count the angle twice.
		preview->groupRotation = 0.0f;
	}

	const bool hovered = preview->IsHovered(item);
	const bool selected = vyn_sceneitem_selected(item);
	if (!hovered && !selected)
		return;

	const matrix4 box = BoxTransform(item);
	if (!BoxSurvivesInverse(box))
		return;

	// Read before the box matrix is multiplied in, so it holds only the view scale and any
	// enclosing group. For an ungrouped item with a box scale of 800 and a preview scale of 0.5,
	// size.x is 400, and a 2 pixel line takes 0.005 of the width.
	matrix4 current;
	gs_matrix_get(&current);
	vec2 size;
	vyn_sceneitem_get_box_scale(item, &size);
	size.x *= current.x.x;
	size.y *= current.y.y;
	const float thickness = 2.0f * ctx.ratio;

	gs_matrix_push();
	gs_matrix_mul(&box);
	vyn_sceneitem_crop crop;
	vyn_sceneitem_get_crop(item, &crop);
	SetSolidColor(ctx.selection);

	// Crop marks appear only on items without bounds; an item with bounds gets a plain frame even
	// when cropped.
	const bool cropped = crop.left || crop.top || crop.right || crop.bottom;
	if (vyn_sceneitem_get_bounds_type(item) != VYN_BOUNDS_NONE || !cropped) {
		SetSolidColor(selected ? ctx.selection : ctx.hover);
		DrawFrameRect(thickness, size.x, size.y);
	} else {
		struct Edge {
			float x1, y1, x2, y2;
			int cropped;
		} edges[] = {{0, 0, 0, 1, crop.left},
			     {0, 0, 1, 0, crop.top},
			     {1, 0, 1, 1, crop.right},
			     {0, 1, 1, 1, crop.bottom}};
		// An item that is only hovered shows all four edges in the hover colour. A selected one
		// shows its cropped edges dashed in the crop colour and the others solid.
		for (const Edge &e : edges) {
			if (!selected) {
				SetSolidColor(ctx.hover);
				DrawEdgeLine(e.x1, e.y1, e.x2, e.y2, thickness, size.x, size.y);
			} else if (e.cropped > 0) {
				SetSolidColor(ctx.crop);
				DrawDashedEdgeLine(e.x1, e.y1, e.x2, e.y2, thickness, size.x, size.y);
			} else {
				SetSolidColor(ctx.selection);
				DrawEdgeLine(e.x1, e.y1, e.x2, e.y2, thickness, size.x, size.y);
			}
		}
	}

	// Must come before the pop, since both calls read the item's box matrix.
	if (selected) {
		DrawHandles(ctx);
		DrawRotationKnob(item, ctx);
	}
	gs_matrix_pop();
}

} // namespace

config_t *VYNBasicPreview::Settings()
{
	return VYNBasic::GlobalConfig();
}

void VYNBasicPreview::DrawOverflow(VYNBasic *main)
{
	if (editingLocked || overflowHidden)
		return;

	if (!overflowTexture) {
		std::string path;
		if (FindBundleDataFile("images/overflow.png", path))
			overflowTexture = gs_texture_create_from_file(path.c_str());
	}

	VYNScene scene = main->GetCurrentScene();
	if (scene) {
		gs_matrix_push();
		// Item transforms are in canvas pixels; this scale turns them into view pixels.
		gs_matrix_scale3f(main->PreviewPixelScale(), main->PreviewPixelScale(), 1.0f);
		EnumSceneItems(scene, [this](vyn_sceneitem_t *item) {
			DrawItemOverflow(item, this);
			return true;
		});
		gs_matrix_pop();
	}
	gs_load_vertexbuffer(nullptr);
}

void VYNBasicPreview::DrawSceneEditing(VYNBasic *main)
{
	if (editingLocked)
		return;

	gs_effect_t *solid = vyn_get_base_effect(VYN_EFFECT_SOLID);
	gs_technique_t *tech = gs_effect_get_technique(solid, "Solid");
	// The draws up to gs_technique_end_pass use the solid effect, and SetSolidColor changes its
	// colour between them.
	gs_technique_begin(tech);
	gs_technique_begin_pass(tech, 0);

	// Read on each call, so changed colours show at the next draw.
	const VYNBasic::PreviewColors colors = VYNBasic::ReadPreviewColors(VYNBasic::GlobalConfig());
	const FrameContext ctx = {this,
				  main,
				  ToVec4(colors.selection),
				  ToVec4(colors.crop),
				  ToVec4(colors.hover),
				  main->GetDevicePixelRatio()};

	VYNScene scene = main->GetCurrentScene();
	if (scene) {
		gs_matrix_push();
		gs_matrix_scale3f(main->PreviewPixelScale(), main->PreviewPixelScale(), 1.0f);
		EnumSceneItems(scene, [&ctx](vyn_sceneitem_t *item) {
			DrawItemFrame(item, ctx);
			return true;
		});
		gs_matrix_pop();
	}

	// Drawn after the items, so the rubber band lies over their frames. The mouse handlers keep
	// pressPoint and lastPoint in canvas pixels, hence the scaling by s.
	if (boxSelecting) {
		if (!selectionFill) {
			gs_render_start(true);
			gs_vertex2f(0.0f, 0.0f);
			gs_vertex2f(1.0f, 0.0f);
			gs_vertex2f(0.0f, 1.0f);
			gs_vertex2f(1.0f, 1.0f);
			selectionFill = gs_render_save();
		}
		const float s = main->PreviewPixelScale();
		DrawSelectionRect(pressPoint.x * s, pressPoint.y * s, lastPoint.x * s, lastPoint.y * s, selectionFill,
				  ctx.ratio);
	}

	gs_load_vertexbuffer(nullptr);
	gs_technique_end_pass(tech);
	gs_technique_end(tech);
}

namespace {

VYNSource CreateSpacingLabel(float ratio)
{
	VYNData font = Adopt(vyn_data_create());
	vyn_data_set_string(font, "face", "Helvetica");
	vyn_data_set_int(font, "flags", 1);
	// The ratio is applied once, when the label is created: 2 gives a size of 32.
	vyn_data_set_int(font, "size", int(16.0f * ratio));
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_obj(settings, "font", font);
	vyn_data_set_bool(settings, "outline", true);
	return Adopt(vyn_source_create_private("text_ft2_source", nullptr, settings));
}

// viewport is the size of the canvas as drawn on screen, canvas its real size; normalised points
// are multiplied by viewport to reach view pixels.
struct SpacingContext {
	VYNBasicPreview *preview;
	vec4 color;
	vec2 viewport;
	vec2 canvas;
	float ratio;
};

// Index 0 top, 1 bottom, 2 left, 3 right; start and end are normalised canvas points, length is
// the gap in canvas pixels, measured on the canvas so that the view's scale cannot change it.
void DrawSpacingHelper(int index, const vec2 &start, const vec2 &end, float length, const SpacingContext &ctx)
{
	const bool horizontal = index >= 2;
	// Not positive: the item reaches past that canvas edge.
	if (!(length > 0.0f))
		return;

	const vec2 &v = ctx.viewport;
	gs_matrix_push();
	gs_matrix_scale3f(v.x, v.y, 1.0f);
	SetSolidColor(ctx.color);
	DrawEdgeLine(start.x, start.y, end.x, end.y, 2.0f * ctx.ratio, v.x, v.y);
	gs_matrix_pop();

	VYNSource &label = ctx.preview->spacingLabels[size_t(index)];
	const auto pixels = int32_t(std::lround(length));
	// The text source is updated only when the rounded distance changes: a move from 12.1 to 12.4
	// keeps the label at 12 px.
	if (pixels != ctx.preview->spacingPixels[size_t(index)]) {
		VYNData settings = Adopt(vyn_source_get_settings(label));
		vyn_data_set_string(settings, "text", (std::to_string(pixels) + " px").c_str());
		vyn_source_update(label, settings);
		ctx.preview->spacingPixels[size_t(index)] = pixels;
	}

	// Placed after the text is set, so a new distance is never drawn at the old label's size.
	const float labelCX = float(vyn_source_get_width(label));
	const float labelCY = float(vyn_source_get_height(label));
	vec2 pos;
	// Centred along the line and placed above it. With a line from x 0 to 200 in view pixels and a
	// label 40 wide, the left side is 200 - 100 - 20 = 80, so the label covers 80 to 120.
	if (horizontal) {
		pos.x = end.x - (end.x - start.x) / 2.0f - (labelCX / v.x) / 2.0f;
		pos.y = end.y - (6.0f * ctx.ratio / v.y + (labelCY / v.y) / 2.0f + 4.0f / v.y);
	} else {
		// A vertical line has its label to the right, centred on the line's height.
		pos.x = end.x + 6.0f * ctx.ratio / v.x;
		pos.y = end.y - (end.y - start.y) / 2.0f - (labelCY / v.y) / 2.0f;
	}

	gs_matrix_push();
	// Positions are converted to view pixels by hand, so that no scale is applied to the label
	// itself.
	gs_matrix_identity();
	gs_matrix_translate3f(pos.x * v.x, pos.y * v.y, 0.0f);
	vyn_source_video_render(label);
	gs_matrix_pop();
}

} // namespace

// Works only for exactly one selected item that is unlocked and has a size. It takes the middle of
// each edge, finds which canvas side that edge faces, and draws a line with its distance to that
// side.
void VYNBasicPreview::DrawSpacingHelpers(VYNBasic *main)
{
	if (editingLocked)
		return;

	VYNScene scene = main->GetCurrentScene();
	if (!scene)
		return;
	VYNSceneItem selected;
	int count = 0;
	EnumSceneItems(scene, [&](vyn_sceneitem_t *item) {
		if (vyn_sceneitem_selected(item)) {
			// A second selected item settles the matter, so the walk stops here.
			if (++count > 1)
				return false;
			selected = VYNSceneItem(item);
		}
		return true;
	});
	if (count != 1 || vyn_sceneitem_locked(selected))
		return;
	const vec2 displaySize = ItemDisplaySize(selected);
	if (displaySize.x == 0.0f || displaySize.y == 0.0f)
		return;

	vyn_video_info ovi = {};
	if (!vyn_get_video_info(&ovi))
		return;
	const matrix4 box = BoxTransform(selected);
	vyn_transform_info info;
	vyn_sceneitem_get_info(selected, &info);

	// Edge midpoints in the item's unit box. A negative scale mirrors the box, so the swaps below
	// make each name match the side seen before rotation.
	vec2 left = {0.0f, 0.5f}, right = {1.0f, 0.5f}, top = {0.5f, 0.0f}, bottom = {0.5f, 1.0f};
	if (info.bounds_type == VYN_BOUNDS_NONE) {
		if (info.scale.x < 0.0f)
			std::swap(left, right);
		if (info.scale.y < 0.0f)
			std::swap(top, bottom);
	}

	// Which canvas side each edge faces, by the item's rotation.
	const float r = info.rot;
	std::array<vec2, 4> sides; // facing top, bottom, left, right
	// Each branch covers a quarter turn centred on 0, 90, 180 or 270 degrees, including the
	// matching negative angles. At 90 degrees the item's left edge faces up and its bottom edge
	// faces left, hence left, right, bottom, top.
	if ((r > -45.0f && r < 45.0f) || r >= 315.0f || r <= -315.0f)
		sides = {top, bottom, left, right};
	else if ((r >= 45.0f && r < 135.0f) || (r > -315.0f && r <= -225.0f))
		sides = {left, right, bottom, top};
	else if ((r >= 135.0f && r < 225.0f) || (r > -225.0f && r <= -135.0f))
		sides = {bottom, top, right, left};
	else
		sides = {right, left, top, bottom};

	const float ratio = main->GetDevicePixelRatio();
	const SpacingContext ctx = {
	    this,
	    ToVec4(VYNBasic::ReadPreviewColors(VYNBasic::GlobalConfig()).selection),
	    {float(main->PreviewCanvasWidth()), float(main->PreviewCanvasHeight())},
	    {float(ovi.base_width), float(ovi.base_height)},
	    ratio,
	};
	// Both sizes are divisors further down, so an empty view or canvas ends the drawing here.
	if (ctx.viewport.x <= 0.0f || ctx.viewport.y <= 0.0f || ctx.canvas.x <= 0.0f || ctx.canvas.y <= 0.0f)
		return;

	// Canvas pixels, and the same points normalised to the canvas for drawing.
	std::array<vec2, 4> canvasPoints;
	std::array<vec2, 4> points;
	for (size_t i = 0; i < 4; i++) {
		canvasPoints[i] = Transform2(sides[i], box);
		// On a 1920 pixel canvas x = 480 becomes 0.25 and is drawn at 240 in a 960 pixel view,
		// while the label still reads 480.
		points[i] = {canvasPoints[i].x / ctx.canvas.x, canvasPoints[i].y / ctx.canvas.y};
	}

	// Labels must exist before the calls below, which update and render them.
	for (VYNSource &label : spacingLabels) {
		if (!label)
			label = CreateSpacingLabel(ratio);
	}

	// The top and left gaps are the point's own coordinate, and the bottom and right gaps are what
	// remains of the canvas: a bottom point at 1000 on a 1080 pixel canvas gives 80.
	DrawSpacingHelper(0, {points[0].x, 0.0f}, points[0], canvasPoints[0].y, ctx);
	DrawSpacingHelper(1, points[1], {points[1].x, 1.0f}, ctx.canvas.y - canvasPoints[1].y, ctx);
	DrawSpacingHelper(2, {0.0f, points[2].y}, points[2], canvasPoints[2].x, ctx);
	DrawSpacingHelper(3, points[3], {1.0f, points[3].y}, ctx.canvas.x - canvasPoints[3].x, ctx);
}
