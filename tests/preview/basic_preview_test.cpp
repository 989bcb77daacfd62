/*
 * Checks how the preview zooms, scrolls, maps widget points to the scene and picks items, and what
 * state a projector keeps. The zoom tests set the preview's fields directly and check that the
 * scroll offset grows and shrinks with the zoom factor. The last test creates a fake scene access
 * and a fake view before the preview, then changes their fields between calls, so the preview has
 * to read them anew each time.
 */
#include "harness/fake-preview-view.hpp"
#include "harness/fake-scene-access.hpp"
#include "preview/vyn-basic-preview.hpp"
#include "preview/vyn-projector.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <cmath>

TEST(BasicPreview, ScalingLevelIsClampedAndKeepsTheScrollPlace)
{
	VYNBasicPreview preview(nullptr);
	EXPECT_EQ(preview.zoomLevel, 0);
	EXPECT_FLOAT_EQ(preview.zoomFactor, 1.0f);

	preview.scrollOffset = {100.0f, -50.0f};
	preview.SetScalingLevel(20);
	EXPECT_EQ(preview.zoomLevel, 20);
	EXPECT_NEAR(preview.zoomFactor, 10.0f, 1e-4f);
	EXPECT_NEAR(preview.scrollOffset.x, 1000.0f, 1e-2f);
	EXPECT_NEAR(preview.scrollOffset.y, -500.0f, 1e-2f);

	// Levels outside -20 to 20 stop at the nearer end, so 25 gives 20 and -21 gives -20. All cases
	// run on one preview and must end at 0, because the scroll check after the loop depends on it.
	struct Case {
		int32_t asked, level;
	} cases[] = {{25, 20}, {-21, -20}, {-3, -3}, {0, 0}};
	for (const Case &c : cases) {
		preview.SetScalingLevel(c.asked);
		EXPECT_EQ(preview.zoomLevel, c.level) << c.asked;
		// The factor is a fixed step raised to the level. The step is about the twentieth root of
		// 10, which is why level 20 gave 10 above.
		EXPECT_NEAR(preview.zoomFactor, std::pow(1.1220185f, float(c.level)), 1e-5f) << c.asked;
	}
	// Back at level 0 the offset is where it started.
	EXPECT_NEAR(preview.scrollOffset.x, 100.0f, 1e-2f);
}

TEST(BasicPreview, ScalingAmountLeavesTheLevelAndResetClearsTheOffset)
{
	VYNBasicPreview preview(nullptr);
	preview.SetScalingLevel(4);
	preview.scrollOffset = {10.0f, 20.0f};
	float before = preview.zoomFactor;

	// The offset follows the factor even when no level is set: doubling the factor takes 10, 20 to
	// 20, 40.
	preview.SetScalingAmount(before * 2.0f);
	EXPECT_EQ(preview.zoomLevel, 4);
	EXPECT_FLOAT_EQ(preview.zoomFactor, before * 2.0f);
	EXPECT_FLOAT_EQ(preview.scrollOffset.x, 20.0f);
	EXPECT_FLOAT_EQ(preview.scrollOffset.y, 40.0f);

	preview.ResetScrollingOffset();
	EXPECT_EQ(preview.scrollOffset.x, 0.0f);
	EXPECT_EQ(preview.scrollOffset.y, 0.0f);
}

TEST(Projector, KeepsItsTypeMonitorAndAlwaysOnTopState)
{
	standin_reset();
	VYNSource source = Adopt(vyn_source_create("color_source", "Shown", nullptr, nullptr));
	{
		VYNProjector projector(nullptr, source, -1, 0);
		EXPECT_EQ(projector.GetProjectorType(), 0);
		EXPECT_EQ(projector.GetMonitor(), -1);
		EXPECT_EQ(projector.GetSource(), source.operator vyn_source_t *());
		EXPECT_FALSE(projector.IsAlwaysOnTopOverridden());

		projector.SetAlwaysOnTopState(true, true);
		EXPECT_TRUE(projector.IsAlwaysOnTop());
		EXPECT_TRUE(projector.IsAlwaysOnTopOverridden());
		EXPECT_TRUE(VYNProjector::MultiviewProjectors().isEmpty());

		// Only multiview projectors are listed for the multiview refresh.
		auto *multiview = new VYNProjector(nullptr, nullptr, -1, 4);
		EXPECT_EQ(VYNProjector::MultiviewProjectors(), (QList<VYNProjector *>{multiview}));
		EXPECT_FALSE(multiview->GetSource());
		VYNProjector::UpdateMultiviewProjectors();
		delete multiview;
		EXPECT_TRUE(VYNProjector::MultiviewProjectors().isEmpty());
	}
	// The test's own reference has to go before the wait, as a source that is still held is not
	// destroyed.
	source = VYNSource();
	standin_reset();
	vyn_wait_for_destroy_queue();
}

// The editor needs only the scenes and the preview's placement, not a main window.
TEST(BasicPreview, EditsTheFakeScenesThroughTheFakePlacement)
{
	standin_reset();
	FakeSceneAccess scenes;
	FakePreviewView view;
	VYNBasicPreview preview(nullptr);

	// No placement yet: every point maps to the origin.
	EXPECT_FLOAT_EQ(preview.ScenePointAt(QPointF(70, 45)).x, 0.0f);

	// The widget point times the device ratio, less the offset, divided by the scale gives the
	// scene point. In the second case x is (45 * 2 - 40) / 0.5 = 100 and y is (32 * 2 - 40) / 0.5
	// = 48.
	struct Case {
		float scale, ratio;
		int32_t offset;
		QPointF widget;
		vec2 scene;
	} cases[] = {
	    {0.5f, 1.0f, 20, {70, 45}, {100, 50}},
	    {0.5f, 2.0f, 40, {45, 32}, {100, 48}},
	    {1.0f, 1.0f, 0, {300, 200}, {300, 200}},
	};
	for (const Case &c : cases) {
		view.geometry.pixelScale = c.scale;
		view.geometry.devicePixelRatio = c.ratio;
		view.geometry.offsetX = view.geometry.offsetY = c.offset;
		const vec2 p = preview.ScenePointAt(c.widget);
		EXPECT_FLOAT_EQ(p.x, c.scene.x) << c.scale << " " << c.ratio;
		EXPECT_FLOAT_EQ(p.y, c.scene.y) << c.scale << " " << c.ratio;
	}

	VYNScene scene = Adopt(vyn_scene_create("Fake"));
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_int(settings, "width", 100);
	vyn_data_set_int(settings, "height", 100);
	VYNSource color = Adopt(vyn_source_create("color_source", "Box", settings, nullptr));
	VYNSceneItem item = vyn_scene_add(scene, color);
	// The 100 x 100 box then covers x 200 to 300 and y 100 to 200, so 250, 150 hits its middle and
	// 50, 50 misses it.
	const vec2 pos = {200.0f, 100.0f};
	vyn_sceneitem_set_pos(item, &pos);

	EXPECT_FALSE(preview.PickItemAt({250.0f, 150.0f}, false)) << "no current scene";
	scenes.currentScene = scene;
	EXPECT_EQ(preview.PickItemAt({250.0f, 150.0f}, false).Get(), item.Get());
	EXPECT_FALSE(preview.PickItemAt({50.0f, 50.0f}, false));

	preview.SelectOnlyAt({250.0f, 150.0f});
	EXPECT_TRUE(vyn_sceneitem_selected(item));
	preview.SelectOnlyAt({50.0f, 50.0f});
	EXPECT_FALSE(vyn_sceneitem_selected(item));
	standin_reset();
}
