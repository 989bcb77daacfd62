/*
 * Places the canvas in the preview widget and draws it there. ResizePreview works out the scale
 * and offsets from the widget and canvas sizes; DrawMainPreview reads them for each frame, stores
 * the resulting canvas size and draws hatching, picture and overlays in that order. EnablePreview
 * and DisablePreview switch the flag that DrawMainPreview tests first.
 */
#include "main-window/vyn-basic.hpp"

#include "preview/vyn-basic-preview.hpp"
#include "ui_VYNBasic.h"

#include <graphics/graphics.h>
#include <vyn-render.h>
#include <vyn.h>

#include <algorithm>
#include <cmath>

// The main preview: the canvas fitted into the widget, or at the user's zoom and scroll.

namespace {

// Space kept free around a fitted canvas, in device pixels.
constexpr int PreviewEdgeSize = 10;

} // namespace

namespace {

void RenderSafeAreas(gs_vertbuffer_t *strip, int cx, int cy)
{
	if (!strip)
		return;
	gs_effect_t *solid = vyn_get_base_effect(VYN_EFFECT_SOLID);
	gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");

	gs_load_vertexbuffer(strip);
	gs_matrix_push();
	// The strip's points are fractions of the canvas, so this scale turns them into device pixels:
	// 0.5 on a canvas 980 wide lands at 490.
	gs_matrix_scale3f(float(cx), float(cy), 1.0f);
	gs_effect_set_color(color, 0xFFD0D0D0);
	while (gs_effect_loop(solid, "Solid"))
		gs_draw(GS_LINESTRIP, 0, 0);
	gs_matrix_pop();
}

} // namespace

void VYNBasic::DrawBackdrop(float cx, float cy)
{
	if (!unitBoxStrip)
		return;
	gs_effect_t *solid = vyn_get_base_effect(VYN_EFFECT_SOLID);
	gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");
	gs_technique_t *tech = gs_effect_get_technique(solid, "Solid");

	const vec4 black = {0.0f, 0.0f, 0.0f, 1.0f};
	gs_effect_set_vec4(color, &black);
	gs_technique_begin(tech);
	gs_technique_begin_pass(tech, 0);
	gs_matrix_push();
	// The box is one unit in size; starting from identity, only the scale below decides its
	// extent, whatever matrix the caller had set.
	gs_matrix_identity();
	gs_matrix_scale3f(cx, cy, 1.0f);
	gs_load_vertexbuffer(unitBoxStrip);
	gs_draw(GS_TRISTRIP, 0, 0);
	gs_matrix_pop();
	gs_technique_end_pass(tech);
	gs_technique_end(tech);
	gs_load_vertexbuffer(nullptr);
}

void VYNBasic::DrawMainPreview(void *data, uint32_t, uint32_t)
{
	auto *window = static_cast<VYNBasic *>(data);
	// With the flag off the callback leaves before it touches any graphics state, so nothing needs
	// to be restored.
	if (!window->previewDisplayOn)
		return;

	vyn_video_info ovi = {};
	if (!vyn_get_video_info(&ovi))
		return;

	// One frame draws with one geometry, whatever the UI thread sets meanwhile.
	const float scale = window->previewPixelScale;
	const int32_t offsetX = window->previewOffsetX;
	const int32_t offsetY = window->previewOffsetY;
	const int32_t canvasCX = int32_t(scale * float(ovi.base_width));
	const int32_t canvasCY = int32_t(scale * float(ovi.base_height));
	window->previewCanvasWidth = canvasCX;
	window->previewCanvasHeight = canvasCY;

	gs_viewport_push();
	gs_projection_push();

	VYNBasicPreview *preview = window->ui->preview;
	uint32_t displayCX = 0, displayCY = 0;
	vyn_display_size(preview->GetDisplay(), &displayCX, &displayCY);
	// One unit is one device pixel, the canvas's top-left at the origin.
	const float left = -float(offsetX);
	const float top = -float(offsetY);
	// An offset of 25 in a display 1000 wide gives the range -25 to 975, which puts x = 0 at the
	// canvas's left edge.
	const float right = float(displayCX) + left;
	const float bottom = float(displayCY) + top;
	gs_ortho(left, right, top, bottom, -100.0f, 100.0f);

	// Drawn first, so that the canvas covers it and only what lies outside shows hatching.
	preview->DrawOverflow(window);

	// From here on the units are canvas pixels; the viewport does the scaling and placing, so the
	// scene is drawn as if at full size.
	gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
	gs_set_viewport(offsetX, offsetY, canvasCX, canvasCY);

	// In studio mode the preview shows the scene being edited, not what is on air.
	if (window->IsPreviewProgramMode()) {
		// A scene need not cover the whole canvas, and without a current scene this black box is
		// all that shows.
		window->DrawBackdrop(float(ovi.base_width), float(ovi.base_height));
		VYNSource scene = window->GetCurrentSceneSource();
		if (scene)
			vyn_source_video_render(scene);
	} else {
		vyn_render_main_texture_src_color_only();
	}

	gs_load_vertexbuffer(nullptr);
	// Back to device pixels over the whole widget, because the overlays below are sized in them
	// and may reach outside the canvas.
	gs_ortho(left, right, top, bottom, -100.0f, 100.0f);
	gs_reset_viewport();

	if (window->safeAreasShown) {
		for (gs_vertbuffer_t *strip :
		     {window->actionSafeFrame, window->graphicsSafeFrame, window->fourByThreeSafeFrame,
		      window->leftCentreTick, window->topCentreTick, window->rightCentreTick})
			RenderSafeAreas(strip, canvasCX, canvasCY);
	}

	preview->DrawSceneEditing(window);
	if (window->spacingHelpersShown)
		preview->DrawSpacingHelpers(window);

	// Undoes the two pushes in reverse order; each return after them would have to do the same.
	gs_projection_pop();
	gs_viewport_pop();
}

void VYNBasic::ResizePreview(uint32_t cx, uint32_t cy)
{
	if (cx == 0 || cy == 0)
		return;
	VYNBasicPreview *preview = ui->preview;
	const qreal ratio = preview->devicePixelRatioF();
	const int targetCX = int(std::lround(preview->width() * ratio));
	const int targetCY = int(std::lround(preview->height() * ratio));

	if (preview->fixedZoom) {
		// The scroll offset must be clamped before it is read below.
		preview->ClampScrollingOffsets();
		previewPixelScale = preview->GetScalingAmount();
		// Centres the zoomed canvas and goes negative when it is larger than the widget: 1920 wide
		// at scale 1 in 1000 pixels gives (980 - 1920) / 2 = -470. Scrolling is added to that.
		const int ox = int((float(targetCX - PreviewEdgeSize * 2) - float(cx) * previewPixelScale) * 0.5f);
		const int oy = int((float(targetCY - PreviewEdgeSize * 2) - float(cy) * previewPixelScale) * 0.5f);
		const vec2 offset = preview->GetScrollingOffset();
		previewOffsetX = int(offset.x + float(ox));
		previewOffsetY = int(offset.y + float(oy));
	} else {
		const int w = targetCX - PreviewEdgeSize * 2;
		const int h = targetCY - PreviewEdgeSize * 2;
		const double windowAspect = double(w) / double(h);
		const double canvasAspect = double(cx) / double(cy);
		int fittedCX, fittedCY;
		// The tighter side sets the scale. For a 1920 by 1080 canvas in 1000 by 600 pixels, w is
		// 980 and h is 580, the window is the narrower shape, so the scale is 980 / 1920 and the
		// fitted size 980 by 551, with offsets 0 and 15.
		if (windowAspect > canvasAspect) {
			previewPixelScale = float(h) / float(cy);
			fittedCX = int(canvasAspect * double(h));
			fittedCY = h;
		} else {
			previewPixelScale = float(w) / float(cx);
			fittedCX = w;
			fittedCY = int(double(w) / canvasAspect);
		}
		previewOffsetX = w / 2 - fittedCX / 2;
		previewOffsetY = h / 2 - fittedCY / 2;
	}

	// Both branches measured the area inside the edges, so the edge is added back once here; the
	// fitted example ends at 10 and 25.
	previewOffsetX = int(float(previewOffsetX) + float(PreviewEdgeSize));
	previewOffsetY = int(float(previewOffsetY) + float(PreviewEdgeSize));
}

void VYNBasic::EnablePreview()
{
	// In this mode the preview's state is left as it is, here and in DisablePreview.
	if (IsPreviewProgramMode())
		return;
	previewDisplayOn = true;
	EnablePreviewDisplay(true);
}

void VYNBasic::DisablePreview()
{
	if (IsPreviewProgramMode())
		return;
	previewDisplayOn = false;
	EnablePreviewDisplay(false);
}

void VYNBasic::EnablePreviewProgram()
{
	SetPreviewProgramMode(true);
}

void VYNBasic::DisablePreviewProgram()
{
	SetPreviewProgramMode(false);
}
