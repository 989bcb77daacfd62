#include "main-window/vyn-basic.hpp"

#include "preview/vyn-basic-preview.hpp"
#include "ui_VYNBasic.h"

#include <graphics/graphics.h>
#include <vyn.h>

#include <algorithm>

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

	gs_viewport_push();
	gs_projection_push();
	gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
	gs_set_viewport(window->previewX, window->previewY, window->previewCX, window->previewCY);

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
	const QSize size = preview->size() * preview->devicePixelRatioF();
	const int targetCX = std::max(size.width() - PreviewEdgeSize * 2, 1);
	const int targetCY = std::max(size.height() - PreviewEdgeSize * 2, 1);

	if (preview->fixedZoom) {
		previewScale = preview->GetScalingAmount();
		const vec2 offset = preview->GetScrollingOffset();
		previewCX = int(previewScale * float(cx));
		previewCY = int(previewScale * float(cy));
		previewX = (size.width() - previewCX) / 2 + int(offset.x);
		previewY = (size.height() - previewCY) / 2 + int(offset.y);
	} else {
		previewScale = std::min(float(targetCX) / float(cx), float(targetCY) / float(cy));
		previewCX = int(previewScale * float(cx));
		previewCY = int(previewScale * float(cy));
		previewX = (size.width() - previewCX) / 2;
		previewY = (size.height() - previewCY) / 2;
	}
}
