/*
 * Swaps the output channels' sources for generated noise while a TestVideoMode lives. The
 * constructor saves the video settings and empties the channels; the destructor restores both.
 */
#include "wizard/auto-config-test-video-mode.hpp"

#include <graphics/graphics.h>
#include <util/bmem.h>

namespace {

// Random colours every frame, so that encoders have something to work on.
void RandomColourRender(void *, uint32_t cx, uint32_t cy)
{
	gs_effect_t *effect = vyn_get_base_effect(VYN_EFFECT_SOLID);
	if (!effect)
		return;
	const char *names[] = {"randomvals1", "randomvals2", "randomvals3"};
	for (const char *name : names) {
		struct vec4 values;
		vec4_set(&values, rand_float(1) * 100.0f, rand_float(1) * 100.0f, rand_float(1) * 50000.0f + 10000.0f,
			 0.0f);
		gs_effect_set_vec4(gs_effect_get_param_by_name(effect, name), &values);
	}
	while (gs_effect_loop(effect, "Random"))
		gs_draw_sprite(nullptr, 0, cx, cy);
}

} // namespace

TestVideoMode::TestVideoMode()
{
	vyn_get_video_info(&ovi);
	vyn_add_main_render_callback(RandomColourRender, this);
	// Each source is kept in channels before its channel is cleared, so the destructor can put it
	// back; an empty channel comes back empty.
	for (uint32_t i = 0; i < channels.size(); i++) {
		channels[i] = Adopt(vyn_get_output_source(i));
		vyn_set_output_source(i, nullptr);
	}
}

TestVideoMode::~TestVideoMode()
{
	for (uint32_t i = 0; i < channels.size(); i++)
		vyn_set_output_source(i, channels[i]);
	vyn_remove_main_render_callback(RandomColourRender, this);
	vyn_reset_video(&ovi);
}
