/*
 * Renders single frames by hand, records the graphics commands they issue and checks what was
 * drawn, in which colour, how often and in what order. A test arranges the scene and the preview's
 * settings, calls Render, and then queries the recorded list, which holds the latest frame alone.
 * Objects are told apart by address, so the lasting buffers and textures serve as keys for
 * handles, hatching and labels. Two tests also read the finished frame's pixels, where the command
 * list cannot show the result.
 */
#include "preview-editor-fixture.hpp"

#include <standin/graphics-control.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A copy of one recorded command that owns its name and arguments. The object pointer is kept for
// comparing addresses and is not dereferenced.
struct Command {
	std::string name;
	std::vector<double> args;
	const void *object;
	matrix4 matrix;
	vec4 color;
	size_t vertices;
};

// The tolerance of 0.01 covers two steps of an 8-bit channel (2/255 is about 0.008). Alpha must be
// exactly 1, and the alpha of the expected colour is not looked at.
bool SameColor(const vec4 &a, const QColor &b)
{
	return std::fabs(a.x - b.redF()) < 0.01 && std::fabs(a.y - b.greenF()) < 0.01 &&
	       std::fabs(a.z - b.blueF()) < 0.01 && a.w == 1.0f;
}

struct PreviewDrawTest : PreviewEditorFixture {
	std::vector<Command> commands;

	void SetUp() override
	{
		// The base creates the main window that the lines below configure, so it has to run first.
		PreviewEditorFixture::SetUp();
		if (!main->UnitBoxStrip())
			main->InitPrimitives();
		// Both overlays are set explicitly, because their lines would change the counts. Tests
		// that need another state switch them before rendering.
		main->SetSafeAreasShown(false);
		main->SetSpacingHelpersShown(true);
	}

	// The assertion in here ends only this function, so after a failure the calling test goes on
	// with the commands it already had.
	void Render()
	{
		vyn_display_t *display = preview()->GetDisplay();
		ASSERT_NE(display, nullptr);
		// The callback is added only when the display has none; a second one would draw the
		// preview twice and double the counts.
		if (standin_display_draw_callback_count(display) == 0)
			vyn_display_add_draw_callback(display, VYNBasic::DrawMainPreview, main.get());
		standin_gs_clear();
		standin_gs_record(true);
		standin_render_frame(display, 0, 0);
		standin_gs_record(false);
		std::vector<standin_gs_command> raw(200000);
		// Keeps no more entries than the buffer holds, even if the recorder reports a larger
		// number.
		raw.resize(std::min(raw.size(), standin_gs_commands(raw.data(), raw.size())));
		commands.clear();
		for (const standin_gs_command &c : raw)
			commands.push_back({c.name, std::vector<double>(c.args, c.args + c.arg_count), c.object,
					    c.matrix, c.color, c.vertex_count});
	}

	// Draws of n-vertex strips in a colour (n 0: any size).
	size_t Draws(const QColor &color, size_t vertices = 0, const void *object = nullptr) const
	{
		// A vertex count of zero and a null object each match everything, so callers can filter by
		// colour alone.
		size_t n = 0;
		for (const Command &c : commands)
			if (c.name == "gs_draw" && SameColor(c.color, color) && (!vertices || c.vertices == vertices) &&
			    (!object || c.object == object))
				n++;
		return n;
	}
	size_t Count(const char *name, const void *object = nullptr) const
	{
		size_t n = 0;
		for (const Command &c : commands)
			if (c.name == name && (!object || c.object == object))
				n++;
		return n;
	}
	// The index follows the order top, bottom, left, right, the same as in spacingPixels.
	std::string LabelText(int index) const
	{
		VYNData settings = Adopt(vyn_source_get_settings(preview()->spacingLabels[size_t(index)]));
		return vyn_data_get_string(settings, "text");
	}
};

} // namespace

// The item covers x -200 to 200 and y 100 to 400, so half of it hangs over the canvas's left edge.
// That one placement brings out the hatching, the selection frame and three of the four spacing
// helpers.
TEST_F(PreviewDrawTest, SelectedItemHalfOffTheCanvasShowsFrameHandlesHatchingAndSpacing)
{
	VYNSceneItem item = AddColor("Box", 400, 300, -200.0f, 100.0f);
	SelectOnly({item});
	// The first frame makes the lasting buffers: the frame's temporary ones, freed before
	// them, could share their address in the commands of that frame.
	Render();
	Render();
	const VYNBasic::PreviewColors colors = VYNBasic::ReadPreviewColors(global);

	// Hatching first, then the canvas over it.
	ASSERT_NE(preview()->overflowTexture, nullptr);
	EXPECT_EQ(Count("gs_draw_sprite", preview()->overflowTexture), 1u);
	// The loop keeps the last index of each command. If the canvas were not drawn at all, its
	// index would stay 0 and the comparison would fail.
	size_t sprite = 0, canvas = 0;
	for (size_t i = 0; i < commands.size(); i++) {
		if (commands[i].name == "gs_draw_sprite" && commands[i].object == preview()->overflowTexture)
			sprite = i;
		if (commands[i].name == "vyn_render_main_texture_src_color_only")
			canvas = i;
	}
	EXPECT_LT(sprite, canvas);

	// The whole frame, eight handles and the rotation knob, all in the selection colour.
	EXPECT_EQ(Draws(colors.selection, 13), 1u);
	// Handles are all drawn from the shared unit box, so its address separates them from the frame
	// and the knob.
	EXPECT_EQ(Draws(colors.selection, 0, main->UnitBoxStrip()), 8u);
	ASSERT_NE(preview()->rotationDisc, nullptr);
	EXPECT_EQ(Draws(colors.selection, 0, preview()->rotationDisc), 1u);

	// Left of the item lies past the canvas edge: no left helper; the others measure the gaps.
	EXPECT_EQ(preview()->spacingPixels[0], 100);
	EXPECT_EQ(preview()->spacingPixels[1], 1080 - 400);
	EXPECT_EQ(preview()->spacingPixels[2], 0);
	EXPECT_EQ(preview()->spacingPixels[3], 1920 - 200);
	EXPECT_EQ(LabelText(0), "100 px");
	EXPECT_EQ(LabelText(3), "1720 px");

	// The hatching really is drawn between the widget's edge and the canvas, where the item lies.
	uint32_t cx = 0, cy = 0;
	// The first call, without a buffer, only asks for the frame's size; the second fills the
	// buffer allocated from it.
	ASSERT_TRUE(standin_display_frame(preview()->GetDisplay(), nullptr, 0, &cx, &cy));
	std::vector<uint8_t> pixels(size_t(cx) * cy * 4);
	ASSERT_TRUE(standin_display_frame(preview()->GetDisplay(), pixels.data(), cx * 4, &cx, &cy));
	auto pixel = [&](int x, int y) { return pixels.data() + (size_t(y) * cx + size_t(x)) * 4; };
	// This point lies above the item, which starts at row 70 (100 / 2 + 20), so it shows the plain
	// background.
	const uint8_t *background = pixel(2, 2);
	bool hatched = false;
	// The canvas begins at column 20, and the item covers rows 70 to 220 on the widget. The
	// scanned area therefore lies beside the canvas and within the item's rows. Only the three
	// colour bytes are compared.
	for (int x = 0; x < 18; x++)
		for (int y = 72; y < 170; y++)
			hatched = hatched || std::memcmp(pixel(x, y), background, 3) != 0;
	EXPECT_TRUE(hatched);
}

// Selected hangs over the left edge and Other over the right, where it reaches 2100. By default
// only the selected item gets hatching.
TEST_F(PreviewDrawTest, OverflowSettingsAndTheLockDecideWhatIsDrawn)
{
	VYNSceneItem selected = AddColor("Selected", 400, 300, -200.0f, 100.0f);
	VYNSceneItem other = AddColor("Other", 400, 300, 1700.0f, 700.0f);
	SelectOnly({selected});

	Render();
	EXPECT_EQ(Count("gs_draw_sprite", preview()->overflowTexture), 1u);

	preview()->overflowAlwaysVisible = true;
	Render();
	EXPECT_EQ(Count("gs_draw_sprite", preview()->overflowTexture), 2u);

	// The always-visible flag is still set here, so this also shows that hiding wins over it.
	preview()->overflowHidden = true;
	Render();
	EXPECT_EQ(Count("gs_draw_sprite"), 0u);

	// Locked: the canvas alone.
	preview()->overflowHidden = false;
	// With hiding off and always-visible on, the lock alone must account for the missing hatching.
	preview()->editingLocked = true;
	Render();
	EXPECT_EQ(Count("gs_draw_sprite"), 0u);
	EXPECT_EQ(Count("gs_draw", main->UnitBoxStrip()), 0u);
	EXPECT_EQ(Count("vyn_render_main_texture_src_color_only"), 1u);
	EXPECT_EQ(Count("vyn_source_video_render", preview()->spacingLabels[0].Get()), 0u);
}

TEST_F(PreviewDrawTest, CroppedItemsShowDashedCropEdgesWhenSelectedAndSolidHoverEdges)
{
	VYNSceneItem item = AddColor("Cropped", 400, 300, 100.0f, 100.0f);
	const vyn_sceneitem_crop crop = {50, 0, 0, 0};
	vyn_sceneitem_set_crop(item, &crop);
	// Its lines are edges in the selection colour too.
	main->SetSpacingHelpersShown(false);
	const VYNBasic::PreviewColors colors = VYNBasic::ReadPreviewColors(global);

	SelectOnly({item});
	Render();
	// Left side dashed (4-vertex dashes), the other three edges and the knob's stick solid.
	EXPECT_GT(Draws(colors.crop, 4), 3u);
	// Five-vertex strips are single solid edges. Three sides and the stick make four, and the
	// 13-vertex frame is absent because one side is drawn differently.
	EXPECT_EQ(Draws(colors.selection, 5), 4u);
	EXPECT_EQ(Draws(colors.selection, 13), 0u);

	SelectOnly({});
	preview()->SetHoveredItem(item);
	Render();
	// A hovered item gets all four sides solid, including the cropped one, and no handles.
	EXPECT_EQ(Draws(colors.hover, 5), 4u);
	EXPECT_EQ(Draws(colors.crop, 4), 0u);
	EXPECT_EQ(Draws(colors.selection, 0, main->UnitBoxStrip()), 0u);

	// A bounds type keeps the whole frame even when cropped.
	preview()->ClearHoveredItems();
	SelectOnly({item});
	vyn_sceneitem_set_bounds_type(item, VYN_BOUNDS_STRETCH);
	const vec2 bounds = {300.0f, 200.0f};
	vyn_sceneitem_set_bounds(item, &bounds);
	Render();
	EXPECT_EQ(Draws(colors.selection, 13), 1u);
	EXPECT_EQ(Draws(colors.crop, 4), 0u);
}

// The safe-area shapes are unit-sized line strips that the matrix stretches to the canvas, so its
// diagonal must equal the canvas size on screen: 1920 x 1080 at half scale is 960 x 540.
TEST_F(PreviewDrawTest, SafeAreasAndTheStudioModeBackdrop)
{
	main->SetSafeAreasShown(true);
	Render();
	const QColor grey(0xD0, 0xD0, 0xD0);
	// The three safe frames and the three centre ticks, in the order the primitives are listed.
	const std::vector<gs_vertbuffer_t *> primitives = main->PreviewPrimitives();
	for (gs_vertbuffer_t *strip :
	     {primitives[6], primitives[7], primitives[8], primitives[9], primitives[10], primitives[11]}) {
		ASSERT_EQ(Draws(grey, 0, strip), 1u);
		for (const Command &c : commands)
			if (c.name == "gs_draw" && c.object == strip) {
				EXPECT_EQ(c.args[0], double(GS_LINESTRIP));
				EXPECT_FLOAT_EQ(c.matrix.x.x, float(main->PreviewCanvasWidth()));
				EXPECT_FLOAT_EQ(c.matrix.y.y, float(main->PreviewCanvasHeight()));
			}
	}
	EXPECT_EQ(main->PreviewCanvasWidth(), 960);
	EXPECT_EQ(main->PreviewCanvasHeight(), 540);

	// Studio mode: the preview scene over an opaque black backdrop, not the output.
	main->SetStudioModeFlag(true);
	Render();
	main->SetStudioModeFlag(false);
	EXPECT_EQ(Count("vyn_render_main_texture_src_color_only"), 0u);
	// Keeps the last black box and the first draw of the scene. The final comparison therefore
	// requires the whole backdrop to come before anything of the scene.
	size_t backdrop = 0, drawn = 0;
	for (size_t i = 0; i < commands.size(); i++) {
		if (commands[i].name == "gs_draw" && commands[i].object == main->UnitBoxStrip() &&
		    SameColor(commands[i].color, Qt::black))
			backdrop = i;
		if (commands[i].name == "vyn_source_video_render" &&
		    commands[i].object == vyn_scene_get_source(scene) && !drawn)
			drawn = i;
	}
	EXPECT_GT(backdrop, 0u);
	EXPECT_GT(drawn, backdrop);
}

TEST_F(PreviewDrawTest, SpacingHelpersFollowRotationAndNeedExactlyOneSelectedItem)
{
	// After the turn the item covers x 400 to 500 and y 300 to 500, and the four gaps below are
	// measured from that box, not from its unrotated size.
	VYNSceneItem item = AddColor("Turned", 200, 100, 500.0f, 300.0f);
	vyn_sceneitem_set_rot(item, 90.0f);
	SelectOnly({item});
	Render();
	// Turned a quarter clockwise about its top-left: its former left edge faces the canvas top.
	EXPECT_EQ(preview()->spacingPixels[0], 300);
	EXPECT_EQ(preview()->spacingPixels[1], 1080 - 500);
	EXPECT_EQ(preview()->spacingPixels[2], 400);
	EXPECT_EQ(preview()->spacingPixels[3], 1920 - 500);
	EXPECT_EQ(LabelText(2), "400 px");
	EXPECT_EQ(Count("vyn_source_video_render", preview()->spacingLabels[0].Get()), 1u);

	VYNSceneItem second = AddColor("Second", 50, 50, 10.0f, 10.0f);
	SelectOnly({item, second});
	Render();
	// With two items selected there is no single box to measure from, so the labels are not drawn.
	EXPECT_EQ(Count("vyn_source_video_render", preview()->spacingLabels[0].Get()), 0u);

	// One item is selected again, so the setting alone keeps the labels away.
	main->SetSpacingHelpersShown(false);
	SelectOnly({item});
	Render();
	EXPECT_EQ(Count("vyn_source_video_render", preview()->spacingLabels[0].Get()), 0u);
}

TEST_F(PreviewDrawTest, SpacingLabelsShowWholeCanvasPixelsAtAnyPreviewScale)
{
	// An empty label marks a side that is not checked; in the third case those sides touch the
	// canvas edge. The last case has fractional positions and expects rounding to the nearest
	// pixel: the bottom gap is 1080 - 160.4 = 919.6, shown as 920, and the right one 1760.4, shown
	// as 1760.
	struct Case {
		int cx, cy;
		float x, y;
		std::array<const char *, 4> labels; // top, bottom, left, right
	};
	const Case cases[] = {
	    // Centred: both sides of each axis read the same.
	    {360, 640, 780.0f, 220.0f, {"220 px", "220 px", "780 px", "780 px"}},
	    {120, 120, 120.0f, 120.0f, {"120 px", "840 px", "120 px", "1680 px"}},
	    {960, 1080, 960.0f, 0.0f, {"", "", "960 px", ""}},
	    {100, 100, 59.6f, 60.4f, {"60 px", "920 px", "60 px", "1760 px"}},
	};
	// Scales that give the view odd sizes, as docks of different widths do.
	for (float scale : {0.5f, 0.3517f, 0.61803f, 0.2291f}) {
		main->SetPreviewPixelScale(scale);
		for (const Case &c : cases) {
			SCOPED_TRACE(std::to_string(scale) + " " + std::to_string(c.cx) + "x" + std::to_string(c.cy));
			VYNSceneItem item = AddColor("Box", c.cx, c.cy, c.x, c.y);
			SelectOnly({item});
			// Overwrites the gaps left by the previous item with a value that no real gap has.
			preview()->spacingPixels.fill(-1);
			Render();
			for (int side = 0; side < 4; side++) {
				if (*c.labels[size_t(side)]) {
					EXPECT_EQ(LabelText(side), c.labels[size_t(side)]) << "side " << side;
				}
			}
			vyn_sceneitem_remove(item);
		}
	}
}

TEST_F(PreviewDrawTest, DuringASwitchTheNewScenesFramesAreDrawnOverTheBlend)
{
	standin_set_frame_pump(0);
	VYNSceneItem red = AddColor("Red", 1920, 1080, 0.0f, 0.0f);
	VYNData settings = Adopt(vyn_source_get_settings(vyn_sceneitem_get_source(red)));
	// The lowest byte of the colour is red, so this fills the canvas with red and 0xFFFF0000 below
	// fills it with blue.
	vyn_data_set_int(settings, "color", 0xFF0000FF);
	VYNScene next = Adopt(vyn_scene_create("Next"));
	main->AddScene(VYNSource(vyn_scene_get_source(next)));
	VYNSceneItem blue = AddColor("Blue", 1920, 1080, 0.0f, 0.0f, next);
	settings = Adopt(vyn_source_get_settings(vyn_sceneitem_get_source(blue)));
	vyn_data_set_int(settings, "color", 0xFFFF0000);
	// The selection belongs to the scene being switched to; its handles are what the last check
	// looks for.
	vyn_sceneitem_select(blue, true);

	main->InitDefaultTransitions();
	vyn_source_t *fade = main->FindTransition("Fade");
	ASSERT_NE(fade, nullptr);
	main->SetTransition(VYNSource(fade));
	main->SetCurrentScene(scene.Get(), true);
	main->SetCurrentScene(VYNSource(vyn_scene_get_source(next)));
	// Holds the fade at its midpoint, so the frame drawn next contains equal parts of both scenes.
	standin_transition_set_time(fade, 0.5f);
	Render();

	uint32_t cx = 0, cy = 0;
	ASSERT_TRUE(standin_display_frame(preview()->GetDisplay(), nullptr, 0, &cx, &cy));
	std::vector<uint8_t> pixels(size_t(cx) * cy * 4);
	ASSERT_TRUE(standin_display_frame(preview()->GetDisplay(), pixels.data(), cx * 4, &cx, &cy));
	// The canvas centre: 20 device pixels in, half a device pixel per canvas pixel.
	const uint8_t *centre = pixels.data() + (size_t(20 + 270) * cx + size_t(20 + 480)) * 4;
	// Half of 255 from each scene, with a small tolerance for rounding. Green must be zero because
	// neither scene contains any.
	EXPECT_NEAR(centre[0], 127, 3) << "the old scene half gone";
	EXPECT_EQ(centre[1], 0);
	EXPECT_NEAR(centre[2], 128, 3) << "the new scene half there";
	const VYNBasic::PreviewColors colors = VYNBasic::ReadPreviewColors(global);
	EXPECT_EQ(Draws(colors.selection, 0, main->UnitBoxStrip()), 8u) << "the new scene's selected item";
}
