#include "main-window/vyn-basic.hpp"

#include "preview/vyn-basic-preview.hpp"
#include "ui_VYNBasic.h"

#include <graphics/graphics.h>
#include <vyn.h>

#include <algorithm>
#include <cmath>

// The main preview: the canvas fitted into the widget, or at the user's zoom and scroll.

namespace {

// Space kept free around a fitted canvas, in device pixels.
constexpr int PreviewEdgeSize = 10;

} // namespace

void VYNBasic::DrawMainPreview(void *data, uint32_t, uint32_t)
{
	auto *window = static_cast<VYNBasic *>(data);
	if (!window->previewDisplayOn)
		return;

	vyn_video_info ovi = {};
	if (!vyn_get_video_info(&ovi))
		return;

	const float scale = window->previewPixelScale;
	const int canvasCX = int(scale * float(ovi.base_width));
	const int canvasCY = int(scale * float(ovi.base_height));

	gs_viewport_push();
	gs_projection_push();
	gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
	gs_set_viewport(window->previewOffsetX, window->previewOffsetY, canvasCX, canvasCY);

	// In studio mode the preview shows the scene being edited, not what is on air.
	if (window->IsPreviewProgramMode()) {
		VYNSource scene = window->GetCurrentSceneSource();
		if (scene)
			vyn_source_video_render(scene);
	} else {
		vyn_render_main_texture_src_color_only();
	}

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
		preview->ClampScrollingOffsets();
		previewPixelScale = preview->GetScalingAmount();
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

	previewOffsetX = int(float(previewOffsetX) + float(PreviewEdgeSize));
	previewOffsetY = int(float(previewOffsetY) + float(PreviewEdgeSize));
}

void VYNBasic::EnablePreview()
{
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
