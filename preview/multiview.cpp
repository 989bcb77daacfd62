/*
 * Draws a grid of scenes, in some layouts with larger preview and program cells, and turns a mouse
 * position back into a scene. Rebuild fixes the cell sizes, the scene list and the labels, and
 * Draw and SceneIndexAt work from that state until the next Rebuild. The layout numbers are spread
 * over Rebuild, CellOrigin, LabelOffset, Draw and SceneIndexAt, which must agree, or clicks and
 * labels land on the wrong cell. Scenes are held weakly, but each listed one counts as showing
 * until ClearScenes.
 */
#include "preview/multiview.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"

#include <vyn-frontend-api.h>
#include <vyn-render.h>
#include <vyn.h>

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace {

// Needs the graphics context to be entered. The caller owns the buffer and destroys it, as the
// destructor does.
gs_vertbuffer_t *SaveLines(std::initializer_list<vec2> points)
{
	gs_render_start(true);
	for (const vec2 &p : points)
		gs_vertex2f(p.x, p.y);
	return gs_render_save();
}

VYNBasic *MainWindow()
{
	auto *window = static_cast<QMainWindow *>(vyn_frontend_get_main_window());
	return qobject_cast<VYNBasic *>(window);
}

// Column of k over lo..hi, kept inside the box at its far edge.
int Slot(int v, int lo, int hi, int k)
{
	const int step = (hi - lo) / k;
	// A box narrower than k pixels would otherwise divide by zero. For the clamp below, 0 to 1922
	// in 4 columns has a step of 480, so v = 1922 gives 4 and is brought back to 3.
	if (step == 0)
		return 0;
	return std::min((v - lo) / step, k - 1);
}

} // namespace

Multiview::Multiview()
{
	vyn_enter_graphics();
	// Points are fractions of the canvas, scaled up when drawn. The first three guides repeat
	// their first point to close the outline; the last three are single ticks at the middle of the
	// left, top and right edges.
	guides[0] =
	    SaveLines({{0.035f, 0.035f}, {0.035f, 0.965f}, {0.965f, 0.965f}, {0.965f, 0.035f}, {0.035f, 0.035f}});
	guides[1] = SaveLines({{0.05f, 0.05f}, {0.05f, 0.95f}, {0.95f, 0.95f}, {0.95f, 0.05f}, {0.05f, 0.05f}});
	// On a 16:9 canvas this is a 4:3 box: 0.675 of the width by 0.9 of the height is 10.8 to 8.1.
	guides[2] =
	    SaveLines({{0.1625f, 0.05f}, {0.8375f, 0.05f}, {0.8375f, 0.95f}, {0.1625f, 0.95f}, {0.1625f, 0.05f}});
	guides[3] = SaveLines({{0.0f, 0.5f}, {0.1f, 0.5f}});
	guides[4] = SaveLines({{0.5f, 0.0f}, {0.5f, 0.1f}});
	guides[5] = SaveLines({{1.0f, 0.5f}, {0.9f, 0.5f}});
	vyn_leave_graphics();
}

Multiview::~Multiview()
{
	// Gives back the showing counts before the object goes.
	ClearScenes();
	vyn_enter_graphics();
	for (gs_vertbuffer_t *&guide : guides) {
		gs_vertexbuffer_destroy(guide);
		guide = nullptr;
	}
	vyn_leave_graphics();
}

void Multiview::ClearScenes()
{
	for (const VYNWeakSource &weak : scenes) {
		VYNSource source = GetStrongRef(weak);
		// Balances the increment in Rebuild. A scene that no longer exists gives a null source and
		// needs no decrement.
		if (source)
			vyn_source_dec_showing(source);
	}
	scenes.clear();
	labels.clear();
	listedScenes = 0;
}

VYNSource Multiview::CreateMultiviewLabel(const char *text, uint32_t share)
{
	VYNData font = Adopt(vyn_data_create());
	vyn_data_set_string(font, "face", "Helvetica");
	vyn_data_set_int(font, "flags", 1);
	// For a canvas 1080 high, the preview and program labels get 540 / 9.81, so size 55, and the
	// scene labels 360 / 9.81, so size 36.
	vyn_data_set_int(font, "size", int(double(share) / 9.81));

	VYNData settings = Adopt(vyn_data_create());
	// The spaces widen the text, so the background DrawLabel paints to the label's width extends
	// past the letters.
	const std::string padded = std::string(" ") + text + " ";
	vyn_data_set_string(settings, "text", padded.c_str());
	vyn_data_set_bool(settings, "outline", false);
	vyn_data_set_obj(settings, "font", font);
	return Adopt(vyn_source_create_private("text_ft2_source", text, settings));
}

void Multiview::Rebuild(uint8_t newLayout, bool newDrawLabels, bool newDrawSafeAreas)
{
	layout = newLayout;
	drawLabels = newDrawLabels;
	drawSafeAreas = newDrawSafeAreas;
	ClearScenes();

	vyn_video_info ovi = {};
	if (!vyn_get_video_info(&ovi) || !ovi.base_width || !ovi.base_height) {
		// Zero makes Draw return early, so no sizes from an earlier canvas are used.
		maxScenes = 0;
		return;
	}
	canvasCX = float(ovi.base_width);
	canvasCY = float(ovi.base_height);
	canvasRatio = canvasCX / canvasCY;
	const uint32_t h = ovi.base_height;

	vyn_frontend_source_list list = {};
	vyn_frontend_get_scenes(&list);

	// These two are added even in layouts without big cells, because the label of scene i is
	// always looked up at i + 2.
	labels.push_back(CreateMultiviewLabel(LocaleText("StudioMode.Preview").toUtf8().constData(), h / 2));
	labels.push_back(CreateMultiviewLabel(LocaleText("StudioMode.Program").toUtf8().constData(), h / 2));

	const float fw = canvasCX, fh = canvasCY;
	struct Geometry {
		size_t count;
		float big, scene; // divisors of the canvas size
	};
	// On a 1920x1080 canvas the default gives 8 scenes of 480x270 under big cells of 960x540. In
	// layouts 6 to 9 no big cell is drawn, yet its divisor still matters: DrawLabel scales every
	// label by the big cell's scale.
	Geometry g;
	switch (layout) {
	case 4:
		g = {24, 3, 6};
		break;
	case 5:
		g = {18, 2, 6};
		break;
	case 6:
		g = {4, 2, 2};
		break;
	case 7:
		g = {9, 3, 3};
		break;
	case 8:
		g = {16, 4, 4};
		break;
	case 9:
		g = {25, 5, 5};
		break;
	default:
		g = {8, 2, 4};
		break;
	}
	maxScenes = g.count;
	bigCX = fw / g.big;
	bigCY = fh / g.big;
	sceneCX = fw / g.scene;
	sceneCY = fh / g.scene;
	bigInnerCX = bigCX - innerMargin;
	bigInnerCY = bigCY - innerMargin;
	sceneInnerCX = sceneCX - innerMargin;
	sceneInnerCY = sceneCY - innerMargin;
	// The scales shrink something drawn at canvas size to the inside of a cell, within its frame.
	bigScaleX = bigInnerCX / fw;
	bigScaleY = bigInnerCY / fh;
	sceneScaleX = sceneInnerCX / fw;
	sceneScaleY = sceneInnerCY / fh;

	for (size_t i = 0; i < list.num && listedScenes < maxScenes; i++) {
		vyn_source_t *source = list.array[i];
		VYNData priv = Adopt(vyn_source_get_private_settings(source));
		// Scenes without the setting are shown. A hidden scene takes no cell: in layout 6, scenes
		// A to E with B hidden fill the four cells with A, C, D and E.
		vyn_data_set_default_bool(priv, "show_in_multiview", true);
		if (!vyn_data_get_bool(priv, "show_in_multiview"))
			continue;
		// This count, the scenes and their labels grow together; Draw indexes the scenes by it
		// without another check.
		listedScenes++;
		scenes.push_back(GetWeakRef(source));
		vyn_source_inc_showing(source);
		labels.push_back(CreateMultiviewLabel(vyn_source_get_name(source), h / 3));
	}
	vyn_frontend_source_list_free(&list);
}

// Empty both for an index past the list and for a scene that has since gone.
VYNSource Multiview::ListedScene(size_t i) const
{
	return i < scenes.size() ? GetStrongRef(scenes[i]) : VYNSource();
}

// Top left corner of cell i in canvas units, frame included. On a 1920x1080 canvas, cell 5 is at
// (480, 810) by default, in the second row under the big cells, and at (1440, 540) in layout 2,
// where two columns stand to their right.
vec2 Multiview::CellOrigin(size_t i) const
{
	const float fi = float(i);
	switch (layout) {
	case 1:
		return i <= 3 ? vec2{fi * sceneCX, 0.0f} : vec2{float(i - 4) * sceneCX, sceneCY};
	case 2:
		return {bigCX + float(i % 2) * sceneCX, float(i / 2) * sceneCY};
	case 3:
		return {float(i % 2) * sceneCX, float(i / 2) * sceneCY};
	case 4:
	case 5:
		return {float(i % 6) * sceneCX, bigCY + float(i / 6) * sceneCY};
	case 6:
	case 7:
	case 8:
	case 9: {
		// Layouts 6, 7, 8 and 9 are square grids of 2, 3, 4 and 5 cells a side, matching the
		// counts of 4, 9, 16 and 25 in Rebuild.
		const size_t n = size_t(layout) - 4;
		return {float(i % n) * sceneCX, float(i / n) * sceneCY};
	}
	default:
		return i <= 3 ? vec2{fi * sceneCX, bigCY} : vec2{float(i - 4) * sceneCX, bigCY + sceneCY};
	}
}

float Multiview::LabelOffset(float labelCX, float cx) const
{
	// This is twice the big divisor from Rebuild, because a label is drawn at about one divisor-th
	// of its width and half of that lies left of the centre. By default, a label 200 wide in a
	// cell of 480 starts at 240 - 50 = 190. A new layout with another divisor needs its own case.
	int n = 4;
	switch (layout) {
	case 4:
		n = 6;
		break;
	case 7:
		n = 6;
		break;
	case 8:
		n = 8;
		break;
	case 9:
		n = 10;
		break;
	default:
		break;
	}
	// Centred by the label's own share; a label too wide for the cell starts at the cell's edge
	// rather than far outside the canvas.
	const int64_t half = int64_t(uint32_t(cx) / 2);
	// Signed, so the difference can go below zero before it is clamped: a label 1200 wide in that
	// cell gives 240 - 300 and starts at 0.
	const int64_t share = int64_t(labelCX * (1.0f / float(n)));
	return float(std::max<int64_t>(0, half - share));
}

void Multiview::PaintArea(float x, float y, float cx, float cy, uint32_t color)
{
	gs_effect_t *solid = vyn_get_base_effect(VYN_EFFECT_SOLID);
	gs_matrix_push();
	gs_matrix_translate3f(x, y, 0.0f);
	gs_effect_set_color(gs_effect_get_param_by_name(solid, "color"), color);
	// Cells narrower than the margin have a negative inner size, and converting a negative float
	// to unsigned is undefined, so it is raised to zero first.
	while (gs_effect_loop(solid, "Solid"))
		gs_draw_sprite(nullptr, 0, uint32_t(std::max(cx, 0.0f)), uint32_t(std::max(cy, 0.0f)));
	gs_matrix_pop();
}

void Multiview::DrawLabel(vyn_source_t *label, float x, float y, float extraHeight)
{
	gs_matrix_push();
	gs_matrix_translate3f(x, y, 0.0f);
	// The background is painted inside this scale, so extraHeight is in the label's own pixels and
	// shrinks along with the text.
	gs_matrix_scale3f(bigScaleX, bigScaleY, 1.0f);
	PaintArea(0.0f, 0.0f, float(vyn_source_get_width(label)), float(vyn_source_get_height(label)) + extraHeight,
		  LabelColor);
	vyn_source_video_render(label);
	gs_matrix_pop();
}

// Limits drawing to one cell. The viewport is in display pixels while the projection keeps canvas
// units, so positions stay the same on both sides of the call. With fitY 60 and fitScale 0.5, a
// cell at y = 540 begins at pixel 330. Each call needs one EndRegion.
void Multiview::StartRegion(float bx, float by, float cx, float cy)
{
	gs_projection_push();
	gs_viewport_push();
	gs_set_viewport(int(float(fitX) + bx * fitScale), int(float(fitY) + by * fitScale), int(cx * fitScale),
			int(cy * fitScale));
	gs_ortho(bx, bx + cx, by, by + cy, -100.0f, 100.0f);
}

static void EndRegion()
{
	gs_viewport_pop();
	gs_projection_pop();
}

// A null source means the main texture, the finished output, rather than an empty cell.
void Multiview::DrawBigCell(vyn_source_t *source, size_t labelIndex, bool withGuides, const vec2 &pos,
			    const vec2 &labelPos)
{
	PaintArea(pos.x, pos.y, bigInnerCX, bigInnerCY, InnerColor);
	gs_matrix_push();
	gs_matrix_translate3f(pos.x, pos.y, 0.0f);
	gs_matrix_scale3f(bigScaleX, bigScaleY, 1.0f);
	StartRegion(pos.x, pos.y, bigInnerCX, bigInnerCY);
	if (source)
		vyn_source_video_render(source);
	else
		vyn_render_main_texture();
	if (withGuides && drawSafeAreas) {
		gs_effect_t *solid = vyn_get_base_effect(VYN_EFFECT_SOLID);
		gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");
		for (gs_vertbuffer_t *guide : guides) {
			if (!guide)
				continue;
			gs_load_vertexbuffer(guide);
			gs_matrix_push();
			// Takes the guides' fractions up to canvas size; the cell's scale, still in force,
			// then brings them down to the cell.
			gs_matrix_scale3f(canvasCX, canvasCY, 1.0f);
			gs_effect_set_color(color, BackgroundColor);
			while (gs_effect_loop(solid, "Solid"))
				gs_draw(GS_LINESTRIP, 0, 0);
			gs_matrix_pop();
		}
		// Unloads the last guide so that later drawing does not pick up its vertices.
		gs_load_vertexbuffer(nullptr);
	}
	EndRegion();
	gs_matrix_pop();

	vyn_source_t *label = Label(labelIndex);
	if (drawLabels && label)
		DrawLabel(label, labelPos.x, labelPos.y, float(int(bigCX)) * 0.015f);
}

// Calls the graphics functions without entering their context, so the caller must already be in
// it. Saves the projection and viewport once and has to restore them on both ways out below.
void Multiview::Draw(uint32_t cx, uint32_t cy)
{
	VYNBasic *main = MainWindow();
	vyn_video_info ovi = {};
	if (!main || !maxScenes || !cx || !cy || !vyn_get_video_info(&ovi) || !ovi.base_width || !ovi.base_height)
		return;
	const VYNSource previewSource = main->GetCurrentSceneSource();
	const VYNSource programSource = main->GetProgramSource();
	const bool studioMode = main->IsPreviewProgramMode();

	// Fitted into the display as a projector fits its canvas.
	const uint32_t baseCX = ovi.base_width, baseCY = ovi.base_height;
	// The scale comes from the side that runs out first. A 1920x1080 canvas in a 1000x1000 display
	// is 1000 wide and 562 high, so fitY is 500 - 281 = 219.
	const double displayAspect = double(cx) / double(cy);
	const double baseAspect = double(baseCX) / double(baseCY);
	int fittedCX, fittedCY;
	if (displayAspect > baseAspect) {
		fitScale = float(cy) / float(baseCY);
		fittedCX = int(baseAspect * double(cy));
		fittedCY = int(cy);
	} else {
		fitScale = float(cx) / float(baseCX);
		fittedCX = int(cx);
		fittedCY = int(double(cx) / baseAspect);
	}
	fitX = int(cx) / 2 - fittedCX / 2;
	fitY = int(cy) / 2 - fittedCY / 2;

	gs_projection_push();
	gs_viewport_push();
	// A window of another shape than the canvas (a maximised one) shows black bars beside or
	// above the grid, like the cells' insides, rather than the display's own colour.
	gs_set_viewport(0, 0, int(cx), int(cy));
	gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
	PaintArea(0.0f, 0.0f, float(cx), float(cy), InnerColor);

	gs_set_viewport(fitX, fitY, int(fitScale * float(baseCX)), int(fitScale * float(baseCY)));
	// From here on, positions are in canvas units, whatever the size of the display.
	gs_ortho(0.0f, canvasCX, 0.0f, canvasCY, -100.0f, 100.0f);

	PaintArea(0.0f, 0.0f, canvasCX, canvasCY, BackgroundColor);

	for (size_t i = 0; i < maxScenes; i++) {
		const vec2 cell = CellOrigin(i);
		const float innerX = cell.x + thickness, innerY = cell.y + thickness;
		// Cells beyond the listed scenes are still painted, so the grid keeps its shape with few
		// scenes.
		if (i >= listedScenes) {
			PaintArea(cell.x, cell.y, sceneCX, sceneCY, BackgroundColor);
			PaintArea(innerX, innerY, sceneInnerCX, sceneInnerCY, InnerColor);
			continue;
		}

		const VYNSource scene = GetStrongRef(scenes[i]);
		// Program wins when a scene is both program and preview. Outside studio mode the current
		// scene is the one on air, so it gets the program colour. A scene that has gone keeps the
		// plain frame.
		uint32_t frame = BackgroundColor;
		if (scene && scene == programSource)
			frame = ProgramColor;
		else if (scene && scene == previewSource)
			frame = studioMode ? StudioPreviewColor : ProgramColor;
		// The whole cell is filled with the frame colour and the inside painted over it, which
		// leaves only the border visible.
		PaintArea(cell.x, cell.y, sceneCX, sceneCY, frame);
		PaintArea(innerX, innerY, sceneInnerCX, sceneInnerCY, InnerColor);
		if (scene) {
			gs_matrix_push();
			gs_matrix_translate3f(innerX, innerY, 0.0f);
			gs_matrix_scale3f(sceneScaleX, sceneScaleY, 1.0f);
			StartRegion(innerX, innerY, sceneInnerCX, sceneInnerCY);
			vyn_source_video_render(scene);
			EndRegion();
			gs_matrix_pop();
		}

		vyn_source_t *label = Label(i + 2);
		if (drawLabels && label) {
			const float offset = LabelOffset(float(vyn_source_get_width(label)), sceneCX);
			DrawLabel(label, cell.x + offset, cell.y + sceneCY * 0.85f, float(int(cell.y)) * 0.015f);
		}
	}

	// These grids have no big cells, so the saved state is restored here.
	if (layout >= 6 && layout <= 9) {
		gs_viewport_pop();
		gs_projection_pop();
		return;
	}

	const float t = thickness, bw = bigCX, bh = bigCY;
	const float previewOffset = LabelOffset(float(vyn_source_get_width(Label(0))), bw);
	const float programOffset = LabelOffset(float(vyn_source_get_width(Label(1))), bw);
	vec2 previewPos, previewLabel, programPos, programLabel;
	// Label heights are fractions of a big cell: 0.85 lies near the bottom of the upper row, and
	// 1.85 at the same place one row lower.
	switch (layout) {
	case 1:
		previewPos = {t, t + bh}, previewLabel = {previewOffset, 1.85f * bh};
		programPos = {t + bw, t + bh}, programLabel = {bw + programOffset, 1.85f * bh};
		break;
	case 2:
		previewPos = {t, t + bh}, previewLabel = {previewOffset, 1.85f * bh};
		programPos = {t, t}, programLabel = {programOffset, 0.85f * bh};
		break;
	case 3:
		previewPos = {t + bw, t + bh}, previewLabel = {bw + previewOffset, 1.85f * bh};
		programPos = {t + bw, t}, programLabel = {bw + programOffset, 0.85f * bh};
		break;
	case 4:
		// Two cells a third of the canvas wide are centred by half a cell: at 1920 they cover 320
		// to 1600.
		previewPos = {t + bw / 2, t}, previewLabel = {bw / 2 + previewOffset, 0.85f * bh};
		programPos = {t + 1.5f * bw, t}, programLabel = {1.5f * bw + programOffset, 0.85f * bh};
		break;
	default:
		previewPos = {t, t}, previewLabel = {previewOffset, 0.85f * bh};
		programPos = {t + bw, t}, programLabel = {bw + programOffset, 0.85f * bh};
		break;
	}

	// Outside studio mode the preview is what is on air.
	DrawBigCell(studioMode ? previewSource.Get() : nullptr, 0, true, previewPos, previewLabel);
	DrawBigCell(nullptr, 1, false, programPos, programLabel);

	if (layout == 4) {
		// Fills the gaps left and right of those centred cells, each one scene cell wide and two
		// high. The second starts at 2.5 big cells, which is 1600 on a 1920 canvas.
		PaintArea(t, t, sceneInnerCX, 2.0f * sceneInnerCY + innerMargin, InnerColor);
		PaintArea(t + 2.5f * (innerMargin + bigInnerCX), t, sceneInnerCX, 2.0f * sceneInnerCY + innerMargin,
			  InnerColor);
	}

	gs_viewport_pop();
	gs_projection_pop();
}

int Multiview::SceneIndexAt(int x, int y, int w, int h) const
{
	// No window area, or no Rebuild with a valid canvas yet, means no cell.
	if (w <= 0 || h <= 0 || canvasRatio <= 0.0f)
		return -1;
	const float a = float(w) / float(h);
	const float r = canvasRatio;
	int left, right, top, bottom;
	// Repeats the fit made by Draw in window pixels. For a 1000x1000 window and a 16:9 canvas,
	// half is 281, so the grid runs from 219 to 781.
	if (r < a) {
		const int half = int(r * float(h)) / 2;
		left = w / 2 - half;
		right = w / 2 + half;
		top = 0;
		bottom = h;
	} else {
		const int half = int(float(w) / r) / 2;
		left = 0;
		right = w;
		top = h / 2 - half;
		bottom = h / 2 + half;
	}
	auto inside = [x, y](int l, int rt, int t, int b) { return x >= l && x <= rt && y >= t && y <= b; };

	int index = -1;
	switch (layout) {
	case 1:
		if (inside(left, right, top, h / 2))
			index = Slot(x, left, right, 4) + (y > top + (h / 2 - top) / 2 ? 4 : 0);
		break;
	case 2:
		// Two columns of four rows: the third row's right column gives 2 * 2 + 1 = 5, the cell
		// CellOrigin places there.
		if (inside(w / 2, right, top, bottom))
			index = 2 * Slot(y, top, bottom, 4) + (x > w / 2 + (right - w / 2) / 2 ? 1 : 0);
		break;
	case 3:
		if (inside(left, w / 2, top, bottom))
			index = 2 * Slot(y, top, bottom, 4) + (x > left + (w / 2 - left) / 2 ? 1 : 0);
		break;
	case 4: {
		// The scenes begin a third of the way down the grid. With bars above and below, that is
		// the middle less a sixth of the grid's height: 500 - 562 / 6 = 407 in the window above.
		const int t4 = r < a ? h / 3 : h / 2 - int(float(w) / r) / 6;
		if (inside(left, right, t4, bottom))
			index = Slot(x, left, right, 6) + 6 * Slot(y, t4, bottom, 4);
		break;
	}
	case 5:
		if (inside(left, right, h / 2, bottom))
			index = Slot(x, left, right, 6) + 6 * Slot(y, h / 2, bottom, 3);
		break;
	case 6:
	case 7:
	case 8:
	case 9: {
		const int n = int(layout) - 4;
		if (inside(left, right, top, bottom))
			index = Slot(x, left, right, n) + n * Slot(y, top, bottom, n);
		break;
	}
	default:
		if (inside(left, right, h / 2, bottom))
			index = Slot(x, left, right, 4) + (y > h / 2 + (bottom - h / 2) / 2 ? 4 : 0);
		break;
	}
	// Empty cells are drawn but cannot be hit.
	return index >= 0 && size_t(index) < listedScenes ? index : -1;
}

VYNSource Multiview::SceneAt(int x, int y)
{
	// The size is the active window's, so x and y must be relative to that window.
	QWidget *window = QApplication::activeWindow();
	if (!window)
		return VYNSource();
	const int index = SceneIndexAt(x, y, window->width(), window->height());
	return index < 0 ? VYNSource() : ListedScene(size_t(index));
}
