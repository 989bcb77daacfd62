/*
 * Compares the aspects of display and source to find which side limits the size, then renders the
 * source into a centred viewport. Viewport, projection and the linear sRGB setting are put back
 * afterwards, so the caller's drawing goes on unchanged. A source size of zero counts as 1, which
 * keeps the divisions defined.
 */
#include "source-dialogs/source-preview-draw.hpp"

#include <graphics/graphics.h>

#include <algorithm>

void DrawSourceFitted(vyn_source_t *source, uint32_t cx, uint32_t cy, bool linear)
{
	const uint32_t sourceCX = std::max(vyn_source_get_width(source), 1u);
	const uint32_t sourceCY = std::max(vyn_source_get_height(source), 1u);
	const double windowAspect = double(cx) / double(cy);
	const double baseAspect = double(sourceCX) / double(sourceCY);
	float scale;
	int newCX, newCY;
	// A 1920 by 1080 source in a 1000 by 1000 display is limited by width: it becomes 1000 by 562,
	// with y at 219.
	if (windowAspect > baseAspect) {
		scale = float(cy) / float(sourceCY);
		newCX = int(double(cy) * baseAspect);
		newCY = int(cy);
	} else {
		scale = float(cx) / float(sourceCX);
		newCX = int(cx);
		newCY = int(double(cx) / baseAspect);
	}
	const int x = int(cx) / 2 - newCX / 2;
	const int y = int(cy) / 2 - newCY / 2;

	gs_viewport_push();
	gs_projection_push();
	bool previous = false;
	if (linear)
		previous = gs_set_linear_srgb(true);
	gs_ortho(0.0f, float(sourceCX), 0.0f, float(sourceCY), -100.0f, 100.0f);
	gs_set_viewport(x, y, int(scale * float(sourceCX)), int(scale * float(sourceCY)));
	vyn_source_video_render(source);
	if (linear)
		gs_set_linear_srgb(previous);
	gs_projection_pop();
	gs_viewport_pop();
}
