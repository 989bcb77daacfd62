#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

TEST(StandinDisplay, KeepsWhatItWasAskedAndFailsOnCue)
{
	standin_reset();
	int view = 0;
	gs_init_data init = {};
	init.window.view = &view;
	init.cx = 1280;
	init.cy = 720;
	init.format = GS_BGRA;

	// Affects one create only: the same call succeeds right after.
	standin_display_fail_next_create();
	EXPECT_EQ(vyn_display_create(&init, 0xFF4C4C4C), nullptr);

	vyn_display_t *display = vyn_display_create(&init, 0xFF4C4C4C);
	ASSERT_NE(display, nullptr);
	vyn_display_t *listed = nullptr;
	EXPECT_EQ(standin_displays(&listed, 1), 1u);
	EXPECT_EQ(listed, display);

	// The one resize made here is the one counted in resize_calls below; creating does not count.
	vyn_display_resize(display, 640, 360);
	vyn_display_set_background_color(display, 0);
	vyn_display_set_enabled(display, false);
	uint32_t cx = 0, cy = 0;
	vyn_display_size(display, &cx, &cy);
	EXPECT_EQ(cx, 640u);
	EXPECT_EQ(cy, 360u);
	EXPECT_FALSE(vyn_display_enabled(display));

	standin_display_info info{};
	ASSERT_TRUE(standin_display_get_info(display, &info));
	EXPECT_EQ(info.view, &view);
	EXPECT_EQ(info.format, 5u);
	EXPECT_EQ(info.background_color, 0u);
	EXPECT_EQ(info.resize_calls, 1u);

	// A destroyed display leaves the list, and asking about its old handle fails.
	vyn_display_destroy(display);
	EXPECT_EQ(standin_displays(nullptr, 0), 0u);
	EXPECT_FALSE(standin_display_get_info(display, &info));
	vyn_display_destroy(nullptr);
}
