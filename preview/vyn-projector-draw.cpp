#include "preview/vyn-projector.hpp"

#include "main-window/vyn-basic.hpp"
#include "preview/multiview.hpp"

#include <graphics/graphics.h>
#include <vyn.h>

#include <algorithm>

// What a projector draws, on the graphics thread, and the fit of its picture into the window.

VYNProjector::Fit VYNProjector::FitContent(int cx, int cy, int contentCX, int contentCY)
{
	Fit fit;
	if (cx <= 0 || cy <= 0 || contentCX <= 0 || contentCY <= 0)
		return fit;
	const double windowAspect = double(cx) / double(cy);
	const double contentAspect = double(contentCX) / double(contentCY);
	int fittedCX;
	int fittedCY;
	if (windowAspect > contentAspect) {
		fit.scale = float(cy) / float(contentCY);
		fittedCX = int(contentAspect * double(cy));
		fittedCY = cy;
	} else {
		fit.scale = float(cx) / float(contentCX);
		fittedCX = cx;
		fittedCY = int(double(cx) / contentAspect);
	}
	fit.x = cx / 2 - fittedCX / 2;
	fit.y = cy / 2 - fittedCY / 2;
	return fit;
}

void VYNProjector::ContentSize(vyn_source_t *source, int &cx, int &cy)
{
	if (source) {
		cx = int(std::max(vyn_source_get_width(source), 1u));
		cy = int(std::max(vyn_source_get_height(source), 1u));
		return;
	}
	vyn_video_info ovi = {};
	if (vyn_get_video_info(&ovi)) {
		cx = int(std::max(ovi.base_width, 1u));
		cy = int(std::max(ovi.base_height, 1u));
	} else {
		cx = 1;
		cy = 1;
	}
}

VYNSource VYNProjector::SourceForFrame()
{
	if (type != Preview)
		return GetSource();

	// Follows the scene being edited in studio mode; outside it, the program output is drawn and
	// the scene followed last is no longer marked as showing.
	VYNBasic *main = VYNBasic::Get();
	std::lock_guard lock(sourceMutex);
	VYNSource held = GetStrongRef(weakSource);
	if (main && main->IsPreviewProgramMode()) {
		VYNSource current = main->GetCurrentSceneSource();
		if (current != held) {
			if (held)
				vyn_source_dec_showing(held);
			if (current)
				vyn_source_inc_showing(current);
			weakSource = GetWeakRef(current);
		}
		return current;
	}
	if (held)
		vyn_source_dec_showing(held);
	weakSource = nullptr;
	return nullptr;
}

void VYNProjector::DrawSource(void *data, uint32_t cx, uint32_t cy)
{
	auto *projector = static_cast<VYNProjector *>(data);
	if (!projector->ready)
		return;

	VYNSource source = projector->SourceForFrame();
	// A source or scene that is gone leaves the window black until it closes: the program
	// output is not what was asked for.
	if (!source && (projector->type == Source || projector->type == Scene))
		return;

	int contentCX = 1;
	int contentCY = 1;
	ContentSize(source, contentCX, contentCY);
	const Fit fit = FitContent(int(cx), int(cy), contentCX, contentCY);

	gs_projection_push();
	gs_viewport_push();
	gs_set_viewport(fit.x, fit.y, int(fit.scale * float(contentCX)), int(fit.scale * float(contentCY)));
	gs_ortho(0.0f, float(contentCX), 0.0f, float(contentCY), -100.0f, 100.0f);

	if (source)
		vyn_source_video_render(source);
	else
		vyn_render_main_texture();

	gs_viewport_pop();
	gs_projection_pop();
}

void VYNProjector::DrawMultiview(void *data, uint32_t cx, uint32_t cy)
{
	auto *projector = static_cast<VYNProjector *>(data);
	if (updatingMultiview || !projector->ready || !projector->multiview)
		return;
	projector->multiview->Draw(cx, cy);
}

void VYNProjector::ResizeToContent()
{
	int contentCX = 1;
	int contentCY = 1;
	ContentSize(GetSource(), contentCX, contentCY);
	const Fit fit = FitContent(width(), height(), contentCX, contentCY);
	resize(width() - 2 * fit.x, height() - 2 * fit.y);
}
