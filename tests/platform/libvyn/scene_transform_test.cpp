/*
 * Checks the geometry of scene items: the matrix helpers, the box and draw transforms of an item,
 * and how groups and filters change them. Expected points are worked out by hand from a source of
 * 100 x 50 that the fixture puts into a scene as one item. A test sets a transform, reads back the
 * matrices and sends known corners through apply, comparing within a small tolerance. The box
 * transform takes the unit square to the item's box, whereas the draw transform takes source
 * pixels to where they are drawn; the two part when bounds are set.
 */
#include "scene-test-support.hpp"

#include <cmath>

namespace {

struct Point {
	float x, y;
};

// Returns where the matrix takes a point of the plane z = 0, dropping the resulting z.
Point apply(const matrix4 &m, float x, float y)
{
	vec3 in, out;
	vec3_set(&in, x, y, 0.0f);
	vec3_transform(&out, &in, &m);
	return {out.x, out.y};
}

// The first argument is evaluated twice, so it must have no side effects. It may be a Point or a
// vec2, as only x and y are read. The loop makes the two checks a single statement.
#define EXPECT_POINT(p, ex, ey)                                                                                        \
	do {                                                                                                           \
		EXPECT_NEAR((p).x, (ex), 1e-3f);                                                                       \
		EXPECT_NEAR((p).y, (ey), 1e-3f);                                                                       \
	} while (0)

class SceneTransformTest : public SceneTest {
protected:
	void SetUp() override
	{
		SceneTest::SetUp();
		scene = vyn_scene_create("Canvas");
		source = vyn_source_create("image_source", "Image", nullptr, nullptr);
		standin_source_set_size(source, 100, 50);
		item = vyn_scene_add(scene, source);
	}
	void TearDown() override
	{
		vyn_source_release(source);
		vyn_scene_release(scene);
		SceneTest::TearDown();
	}

	// Only builds the value; the item changes when it is passed to vyn_sceneitem_set_info. An
	// alignment of 0 means centred, on the position or within the bounds, and a bounds type of 0
	// means no bounds.
	vyn_transform_info info(float px, float py, float rot, float sx, float sy, uint32_t align,
				uint32_t boundsType = 0, float bx = 0, float by = 0, uint32_t boundsAlign = 0)
	{
		vyn_transform_info i{};
		i.pos = {px, py};
		i.rot = rot;
		i.scale = {sx, sy};
		i.alignment = align;
		i.bounds_type = boundsType;
		i.bounds = {bx, by};
		i.bounds_alignment = boundsAlign;
		return i;
	}

	vyn_scene_t *scene = nullptr;
	vyn_source_t *source = nullptr;
	vyn_sceneitem_t *item = nullptr;
};

} // namespace

TEST(TransformMathTest, ProductsInversesAndRotation)
{
	matrix4 m, inv, back;
	matrix4_identity(&m);
	matrix4_scale3f(&m, &m, 2.0f, 3.0f, 1.0f);
	matrix4_rotate_aa4f(&m, &m, 0.0f, 0.0f, 1.0f, RAD(90.0f));
	matrix4_translate3f(&m, &m, 10.0f, 20.0f, 0.0f);
	// (1, 1) -> scale (2, 3) -> rotate 90 (-3, 2) -> translate (7, 22)
	EXPECT_POINT(apply(m, 1.0f, 1.0f), 7.0f, 22.0f);
	ASSERT_TRUE(matrix4_inv(&inv, &m));
	// A matrix followed by its inverse must leave a point where it was.
	matrix4_mul(&back, &m, &inv);
	EXPECT_POINT(apply(back, 5.0f, -4.0f), 5.0f, -4.0f);

	// a then b: translating then scaling doubles the translation.
	matrix4 a, b, ab;
	matrix4_identity(&a);
	matrix4_translate3f(&a, &a, 1.0f, 0.0f, 0.0f);
	matrix4_identity(&b);
	matrix4_scale3f(&b, &b, 2.0f, 2.0f, 1.0f);
	matrix4_mul(&ab, &a, &b);
	EXPECT_POINT(apply(ab, 0.0f, 0.0f), 2.0f, 0.0f);

	matrix4 singular;
	matrix4_identity(&singular);
	// Scaling x by 0 flattens the plane onto a line, which cannot be undone, so the inverse must
	// report failure.
	matrix4_scale3f(&singular, &singular, 0.0f, 1.0f, 1.0f);
	EXPECT_FALSE(matrix4_inv(&inv, &singular));
	EXPECT_NEAR(DEG(RAD(30.0f)), 30.0f, 1e-4f);
}

TEST_F(SceneTransformTest, BoxAndDrawTransformsFollowTheFormulas)
{
	// Without bounds the box and the drawn picture share their corners. For the centre anchor,
	// half of 100 x 50 is taken from (10, 20), giving (-40, -5). For the quarter turn, the far
	// corner (100, 50) turns to (-50, 100), and adding the position (100, 100) gives (50, 200).
	struct Case {
		const char *what;
		vyn_transform_info info;
		vyn_sceneitem_crop crop;
		Point box00, box11;    // unit-square corners
		Point draw00, drawFar; // source pixel (0, 0) and the far corner of the cropped source
	};
	const uint32_t topLeft = VYN_ALIGN_TOP | VYN_ALIGN_LEFT;
	// With bounds, the scale comes from the ratios of bounds to source. Inner in 200 x 200 takes
	// the smaller of 2 and 4, so the picture is 200 x 100 with 50 free above. Outer takes 4, so
	// 400 x 200 starts at x = -100. To width, 300 / 100 = 3 gives a height of 150, past the bounds
	// of 60. To height, 60 / 50 = 1.2 gives a width of 120, which starts at 180 when
	// right-aligned. Max only does not enlarge, leaving (400 - 100) / 2 = 150 at the side.
	const Case cases[] = {
	    {"defaults", info(0, 0, 0, 1, 1, topLeft), {}, {0, 0}, {100, 50}, {0, 0}, {100, 50}},
	    {"centre anchor", info(10, 20, 0, 1, 1, 0), {}, {-40, -5}, {60, 45}, {-40, -5}, {60, 45}},
	    {"right-bottom, scaled",
	     info(300, 200, 0, 2, 2, VYN_ALIGN_RIGHT | VYN_ALIGN_BOTTOM),
	     {},
	     {100, 100},
	     {300, 200},
	     {100, 100},
	     {300, 200}},
	    {"rotated 90 clockwise",
	     info(100, 100, 90, 1, 1, topLeft),
	     {},
	     {100, 100},
	     {50, 200},
	     {100, 100},
	     {50, 200}},
	    {"rotated 180 about the centre", info(50, 25, 180, 1, 1, 0), {}, {100, 50}, {0, 0}, {100, 50}, {0, 0}},
	    {"horizontal flip", info(100, 0, 0, -1, 1, topLeft), {}, {100, 0}, {0, 50}, {100, 0}, {0, 50}},
	    {"crop", info(0, 0, 0, 1, 1, topLeft), {10, 5, 20, 5}, {0, 0}, {70, 40}, {0, 0}, {70, 40}},
	    {"bounds inner, centred",
	     info(0, 0, 0, 1, 1, topLeft, VYN_BOUNDS_SCALE_INNER, 200, 200),
	     {},
	     {0, 0},
	     {200, 200},
	     {0, 50},
	     {200, 150}},
	    {"bounds outer, centred",
	     info(0, 0, 0, 1, 1, topLeft, VYN_BOUNDS_SCALE_OUTER, 200, 200),
	     {},
	     {0, 0},
	     {200, 200},
	     {-100, 0},
	     {300, 200}},
	    {"bounds stretch",
	     info(0, 0, 0, 1, 1, topLeft, VYN_BOUNDS_STRETCH, 200, 200),
	     {},
	     {0, 0},
	     {200, 200},
	     {0, 0},
	     {200, 200}},
	    {"bounds to width, top-left",
	     info(0, 0, 0, 1, 1, topLeft, VYN_BOUNDS_SCALE_TO_WIDTH, 300, 60, topLeft),
	     {},
	     {0, 0},
	     {300, 60},
	     {0, 0},
	     {300, 150}},
	    {"bounds to height, right",
	     info(0, 0, 0, 1, 1, topLeft, VYN_BOUNDS_SCALE_TO_HEIGHT, 300, 60, VYN_ALIGN_RIGHT),
	     {},
	     {0, 0},
	     {300, 60},
	     {180, 0},
	     {300, 60}},
	    {"bounds max only keeps size",
	     info(0, 0, 0, 1, 1, topLeft, VYN_BOUNDS_MAX_ONLY, 400, 400),
	     {},
	     {0, 0},
	     {400, 400},
	     {150, 175},
	     {250, 225}},
	    {"bounds inner, flipped",
	     info(0, 0, 0, -1, 1, topLeft, VYN_BOUNDS_SCALE_INNER, 200, 200),
	     {},
	     {0, 0},
	     {-200, 200},
	     {0, 50},
	     {-200, 150}},
	};
	// Each case sets the full transform and crop, so nothing carries over from the one before.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		vyn_sceneitem_set_info(item, &c.info);
		vyn_sceneitem_set_crop(item, &c.crop);
		matrix4 box, draw;
		vyn_sceneitem_get_box_transform(item, &box);
		vyn_sceneitem_get_draw_transform(item, &draw);
		EXPECT_POINT(apply(box, 0, 0), c.box00.x, c.box00.y);
		EXPECT_POINT(apply(box, 1, 1), c.box11.x, c.box11.y);
		// The size left after the crop. For {10, 5, 20, 5} that is 100 - 10 - 20 = 70 by 50 - 5 -
		// 5 = 40. The draw transform counts from the first pixel kept, so (0, 0) is the cropped
		// corner.
		const float cw = float(100 - c.crop.left - c.crop.right), ch = float(50 - c.crop.top - c.crop.bottom);
		EXPECT_POINT(apply(draw, 0, 0), c.draw00.x, c.draw00.y);
		EXPECT_POINT(apply(draw, cw, ch), c.drawFar.x, c.drawFar.y);
	}
	// Reads the item as the last case left it, with flipped bounds of 200 x 200. The box scale is
	// positive despite the flip. A new case at the end of the table would change these numbers.
	vec2 boxScale;
	vyn_sceneitem_get_box_scale(item, &boxScale);
	EXPECT_NEAR(boxScale.x, 200.0f, 1e-3f);
	EXPECT_NEAR(boxScale.y, 200.0f, 1e-3f);
}

TEST_F(SceneTransformTest, ChangesEmitOneTransformSignalEvenWhenDeferred)
{
	SignalRecorder rec;
	rec.watch(vyn_source_get_signal_handler(vyn_scene_get_source(scene)), "item_transform");
	const vec2 pos{5, 6};
	vyn_sceneitem_set_pos(item, &pos);
	ASSERT_EQ(rec.count("item_transform"), 1u);
	EXPECT_EQ(rec.events()[0].item, item);
	EXPECT_EQ(rec.events()[0].scene, scene);

	vyn_sceneitem_defer_update_begin(item);
	// Deferrals nest, so it takes two ends to finish them.
	vyn_sceneitem_defer_update_begin(item);
	vyn_sceneitem_set_rot(item, 45.0f);
	vyn_sceneitem_set_alignment(item, 0);
	vyn_sceneitem_defer_update_end(item);
	// The inner end sends nothing. The outer one then sends a single signal for both the rotation
	// and the alignment.
	EXPECT_EQ(rec.count("item_transform"), 1u);
	vyn_sceneitem_defer_update_end(item);
	EXPECT_EQ(rec.count("item_transform"), 2u);
	EXPECT_FLOAT_EQ(vyn_sceneitem_get_rot(item), 45.0f);
}

TEST_F(SceneTransformTest, GroupsKeepCanvasPositionsWhenTheyResizeAndUngroup)
{
	vyn_source_t *other = vyn_source_create("image_source", "Other", nullptr, nullptr);
	standin_source_set_size(other, 100, 50);
	vyn_sceneitem_t *second = vyn_scene_add(scene, other);
	const vec2 p1{100, 100}, p2{300, 200};
	vyn_sceneitem_set_pos(item, &p1);
	vyn_sceneitem_set_pos(second, &p2);

	vyn_sceneitem_t *items[] = {item, second};
	// The children cover x from 100 to 400 and y from 100 to 250, so the group lies at (100, 100)
	// with a size of 300 x 150. Their positions become relative to it: the second goes from (300,
	// 200) to (200, 100).
	vyn_sceneitem_t *group = vyn_scene_insert_group(scene, "Group", items, 2);
	ASSERT_NE(group, nullptr);
	vec2 pos;
	vyn_sceneitem_get_pos(group, &pos);
	EXPECT_POINT(pos, 100.0f, 100.0f);
	EXPECT_EQ(vyn_source_get_width(vyn_sceneitem_get_source(group)), 300u);
	EXPECT_EQ(vyn_source_get_height(vyn_sceneitem_get_source(group)), 150u);
	vyn_sceneitem_get_pos(second, &pos);
	EXPECT_POINT(pos, 200.0f, 100.0f);
	EXPECT_EQ(vyn_sceneitem_get_scene(second), vyn_sceneitem_group_get_scene(group));

	// A child moved out past the group's left edge: the group grows, the canvas stays.
	const vec2 left{-50, 0};
	// The group moves 50 to the left, from 100 to 50, and its children shift 50 to the right to
	// make up for it: the first from -50 to 0, the second from 200 to 250.
	vyn_sceneitem_set_pos(item, &left);
	vyn_sceneitem_get_pos(group, &pos);
	EXPECT_POINT(pos, 50.0f, 100.0f);
	vyn_sceneitem_get_pos(item, &pos);
	EXPECT_POINT(pos, 0.0f, 0.0f);
	vyn_sceneitem_get_pos(second, &pos);
	EXPECT_POINT(pos, 250.0f, 100.0f);

	// Deferred: the bounds follow once, at the end.
	vyn_sceneitem_defer_group_resize_begin(group);
	const vec2 further{-100, 0};
	// Until the deferral ends, the group stays at 50 although its child is now at -100. Then the
	// group moves to -50 and the children shift by 100, which puts the second at 350.
	vyn_sceneitem_set_pos(item, &further);
	vyn_sceneitem_get_pos(group, &pos);
	EXPECT_POINT(pos, 50.0f, 100.0f);
	vyn_sceneitem_defer_group_resize_end(group);
	vyn_sceneitem_get_pos(group, &pos);
	EXPECT_POINT(pos, -50.0f, 100.0f);

	const vec2 twice{2, 2};
	vyn_sceneitem_set_scale(group, &twice);
	vyn_sceneitem_group_ungroup(group);
	// Canvas: group pos + 2 x child pos; scales compose.
	vyn_sceneitem_get_pos(second, &pos);
	// Gives (650, 300), using the second child's position of 350 from the deferred resize.
	EXPECT_POINT(pos, -50.0f + 2 * 350.0f, 100.0f + 2 * 100.0f);
	vyn_sceneitem_get_pos(item, &pos);
	EXPECT_POINT(pos, -50.0f, 100.0f);
	vec2 scale;
	vyn_sceneitem_get_scale(second, &scale);
	EXPECT_POINT(scale, 2.0f, 2.0f);
	EXPECT_EQ(vyn_sceneitem_get_scene(second), scene);
	vyn_source_release(other);
}

TEST_F(SceneTransformTest, ChildMatricesComposeWithTheGroupAndRotate)
{
	vyn_sceneitem_t *items[] = {item};
	const vec2 p{100, 100};
	vyn_sceneitem_set_pos(item, &p);
	vyn_sceneitem_t *group = vyn_scene_insert_group(scene, "G", items, 1);
	vyn_sceneitem_set_rot(group, 90.0f);
	matrix4 groupDraw, child, full;
	vyn_sceneitem_get_draw_transform(group, &groupDraw);
	vyn_sceneitem_get_draw_transform(item, &child);
	// The child's matrix comes first, then the group's. Inside the group the child is at (0, 0),
	// so its far corner stays (100, 50), turns to (-50, 100) and lands at (50, 200).
	matrix4_mul(&full, &child, &groupDraw);
	// The child's far corner (100, 50) turns about the group's top-left (100, 100).
	EXPECT_POINT(apply(full, 100, 50), 50.0f, 200.0f);
}

TEST_F(SceneTransformTest, TheBoxFollowsFiltersThatChangeTheSourcesSize)
{
	// The source is 100 x 50; the item is scaled by 2 x 3 at (10, 20).
	struct Case {
		const char *what;
		const char *filter;
		const char *settings;
		vyn_sceneitem_crop crop;
		float w, h; // the filtered size
	};
	// Relative cropping takes the sides off: 100 - 10 - 30 = 60 by 50 - 5 - 15 = 30. Negative
	// sides add to the size, so 100 + 20 = 120 by 50 + 10 = 60. Absolute cropping takes the size
	// from cx and cy. The 1:1 ratio gives the largest square that fits into 100 x 50. In the last
	// case the filter leaves 60 x 50, and the item's own crop then makes it 45 x 40.
	const Case cases[] = {
	    {"crop/pad relative", "crop_filter", R"({"left": 10, "top": 5, "right": 30, "bottom": 15})", {}, 60, 30},
	    {"crop/pad relative, padded", "crop_filter", R"({"left": -20, "bottom": -10})", {}, 120, 60},
	    {"crop/pad absolute",
	     "crop_filter",
	     R"({"relative": false, "left": 20, "top": 10, "cx": 40, "cy": 25})",
	     {},
	     40,
	     25},
	    {"scaling to a size", "scale_filter", R"({"resolution": "320x240"})", {}, 320, 240},
	    {"scaling to an aspect ratio", "scale_filter", R"({"resolution": "1:1"})", {}, 50, 50},
	    {"crop/pad with an item crop on top", "crop_filter", R"({"left": 10, "right": 30})", {5, 4, 10, 6}, 60, 50},
	};
	vyn_transform_info i = info(10, 20, 0, 2, 3, VYN_ALIGN_TOP | VYN_ALIGN_LEFT);
	vyn_sceneitem_set_info(item, &i);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		vyn_data_t *settings = vyn_data_create_from_json(c.settings);
		vyn_source_t *filter = vyn_source_create(c.filter, "Filter", settings, nullptr);
		vyn_data_release(settings);
		vyn_source_filter_add(source, filter);
		vyn_sceneitem_set_crop(item, &c.crop);
		// The source reports its size with the filter applied. The sums below rest on it, so a
		// mismatch stops the test.
		ASSERT_EQ(vyn_source_get_width(source), uint32_t(c.w));
		ASSERT_EQ(vyn_source_get_height(source), uint32_t(c.h));

		const float w = c.w - float(c.crop.left + c.crop.right), h = c.h - float(c.crop.top + c.crop.bottom);
		matrix4 box, draw;
		vyn_sceneitem_get_box_transform(item, &box);
		vyn_sceneitem_get_draw_transform(item, &draw);
		EXPECT_POINT(apply(box, 0, 0), 10.0f, 20.0f);
		// In the last case w is 45 and h is 40, so the corner is at (10 + 90, 20 + 120) = (100,
		// 140).
		EXPECT_POINT(apply(box, 1, 1), 10.0f + 2 * w, 20.0f + 3 * h);
		// The picture ends where the box does.
		EXPECT_POINT(apply(draw, w, h), 10.0f + 2 * w, 20.0f + 3 * h);
		vec2 boxScale;
		vyn_sceneitem_get_box_scale(item, &boxScale);
		EXPECT_NEAR(boxScale.x, 2 * w, 1e-3f);
		EXPECT_NEAR(boxScale.y, 3 * h, 1e-3f);

		// Inside bounds the filtered picture is what is fitted.
		vyn_transform_info bounded =
		    info(0, 0, 0, 1, 1, VYN_ALIGN_TOP | VYN_ALIGN_LEFT, VYN_BOUNDS_STRETCH, 400, 300);
		vyn_sceneitem_set_info(item, &bounded);
		vyn_sceneitem_get_draw_transform(item, &draw);
		// Stretching fills the bounds whatever the filtered and cropped size is.
		EXPECT_POINT(apply(draw, w, h), 400.0f, 300.0f);
		// Puts back the scaled transform, which is set just once before the loop and which the
		// next case relies on.
		vyn_sceneitem_set_info(item, &i);

		// Without this the filters would pile up, and the next case would start from a size other
		// than 100 x 50.
		vyn_source_filter_remove(source, filter);
		vyn_source_release(filter);
	}
}
