/*
 * Draws small frames through the graphics calls and checks the pixels, recorded commands and
 * staged bytes they leave, and what a view does with its sources. The drawing tests hand a lambda
 * to drawFrame, which runs it as a display's draw callback and returns the finished picture.
 * Checks on the matrix, textures and mapped surfaces run inside the lambda, those on pixels and
 * copied bytes after it. The recorder test also reads the command log through commands(), while
 * the view test draws nothing and follows reference counts instead.
 */
#include "graphics-test-support.hpp"

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <string>

namespace {

using GraphicsLayer = GraphicsTest;

// Runs fn once on the graphics thread inside a display frame of cx by cy.
template <typename Fn> Frame drawFrame(uint32_t cx, uint32_t cy, Fn fn, uint32_t background = 0xFF000000)
{
	vyn_display_t *display = makeDisplay(cx, cy, background);
	// The lambda captures nothing, so it converts to a plain function pointer; fn travels as the
	// param. It is a local of this function, so the display is destroyed before returning.
	vyn_display_add_draw_callback(
	    display, [](void *param, uint32_t, uint32_t) { (*static_cast<Fn *>(param))(); }, &fn);
	standin_render_frame(display, 0, 0);
	Frame f = displayFrame(display);
	vyn_display_destroy(display);
	return f;
}

std::vector<standin_gs_command> commands()
{
	// The first call, without a buffer, only gives the number of commands; the second fills a list
	// of that size.
	std::vector<standin_gs_command> list(standin_gs_commands(nullptr, 0));
	standin_gs_commands(list.data(), list.size());
	return list;
}

} // namespace

TEST_F(GraphicsLayer, RecorderKeepsCallsWithMatrixColourAndVertices)
{
	// Made in the first frame, drawn there, and destroyed in a last frame of its own.
	gs_vertbuffer_t *box = nullptr;
	standin_gs_record(true);
	drawFrame(20, 20, [&box] {
		gs_render_start(true);
		// In strip order these corners make two triangles that cover the unit square, which the
		// scale below turns into 8 x 4.
		gs_vertex2f(0.0f, 0.0f);
		gs_vertex2f(0.0f, 1.0f);
		gs_vertex2f(1.0f, 0.0f);
		gs_vertex2f(1.0f, 1.0f);
		box = gs_render_save();
		gs_effect_t *solid = vyn_get_base_effect(VYN_EFFECT_SOLID);
		gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");
		const vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
		gs_effect_set_vec4(color, &green);
		gs_matrix_push();
		gs_matrix_scale3f(8.0f, 4.0f, 1.0f);
		gs_load_vertexbuffer(box);
		while (gs_effect_loop(solid, "Solid"))
			gs_draw(GS_TRISTRIP, 0, 0);
		gs_load_vertexbuffer(nullptr);
		gs_matrix_pop();
	});
	standin_gs_record(false);

	const auto list = commands();
	// Gives the first command of that name, or null; the pointer leads into list, which must stay
	// unchanged.
	auto find = [&list](const char *name) -> const standin_gs_command * {
		for (const auto &c : list)
			if (std::string(c.name) == name)
				return &c;
		return nullptr;
	};
	const standin_gs_command *saved = find("gs_render_save");
	ASSERT_NE(saved, nullptr);
	EXPECT_EQ(saved->object, box);
	ASSERT_EQ(saved->vertex_count, 4u);
	EXPECT_EQ(saved->vertices[3].x, 1.0f);

	const standin_gs_command *draw = find("gs_draw");
	ASSERT_NE(draw, nullptr);
	EXPECT_EQ(draw->args[0], double(GS_TRISTRIP));
	EXPECT_EQ(draw->vertex_count, 4u);
	// The matrix is popped after the draw, so the 8 and 4 show that the command holds its own
	// copy.
	EXPECT_FLOAT_EQ(draw->matrix.x.x, 8.0f) << "the matrix at the time of the draw";
	EXPECT_FLOAT_EQ(draw->matrix.y.y, 4.0f);
	EXPECT_FLOAT_EQ(draw->color.y, 1.0f);
	const standin_gs_command *technique = find("gs_technique_begin");
	ASSERT_NE(technique, nullptr);
	EXPECT_STREQ(technique->text, "Solid");

	standin_gs_clear();
	EXPECT_EQ(standin_gs_commands(nullptr, 0), 0u);
	drawFrame(4, 4, [] {
		gs_matrix_push();
		gs_matrix_pop();
	});
	EXPECT_EQ(standin_gs_commands(nullptr, 0), 0u) << "nothing is kept while recording is off";
	drawFrame(4, 4, [box] { gs_vertexbuffer_destroy(box); });
}

TEST_F(GraphicsLayer, StacksProjectionAndViewportPlaceDraws)
{
	const Frame f = drawFrame(100, 100, [] {
		matrix4 m;
		gs_matrix_get(&m);
		EXPECT_FLOAT_EQ(m.x.x, 1.0f) << "identity at the start of a frame";

		gs_viewport_push();
		gs_projection_push();
		// A 1000 x 1000 space shown in the 50 x 50 square at (10, 10).
		gs_ortho(0.0f, 1000.0f, 0.0f, 1000.0f, -100.0f, 100.0f);
		// One unit is 50 / 1000 = 0.05 pixel, so x 200 lands on 10 + 200 * 0.05 = 20 and a width
		// of 200 covers 10 pixels.
		gs_set_viewport(10, 10, 50, 50);
		gs_matrix_push();
		gs_matrix_translate3f(200.0f, 400.0f, 0.0f);
		fillSolid(200, 200, 0xFFFFFFFF); // pixels 20..29, 30..39
		// Without this the two moves would add up to x 1100, outside the 1000 wide space.
		gs_matrix_identity();
		gs_matrix_translate3f(900.0f, 900.0f, 0.0f);
		fillSolid(400, 400, 0xFF0000FF); // clipped to the viewport: pixels 55..59
		gs_matrix_pop();
		gs_projection_pop();
		gs_viewport_pop();

		// Rotation about z turns (x, y) clockwise on screen: (10, 0) lands on (0, 10).
		gs_matrix_push();
		gs_matrix_translate3f(80.0f, 80.0f, 0.0f);
		gs_matrix_rotaa4f(0.0f, 0.0f, 1.0f, RAD(90.0f));
		gs_matrix_get(&m);
		EXPECT_NEAR(m.x.y, 1.0f, 1e-6);
		// The width of 10 runs down from y 80 and the height of 5 runs left from x 80.
		fillSolid(10, 5, 0xFF00FF00); // pixels 75..79 by 80..89
		gs_matrix_pop();
	});
	// fillSolid takes alpha in the top byte and rgba() gives it in the lowest: 0xFF0000FF reads
	// back as 0x0000FFFF.
	EXPECT_EQ(f.rgba(20, 30), 0xFFFFFFFFu);
	EXPECT_EQ(f.rgba(29, 39), 0xFFFFFFFFu);
	EXPECT_EQ(f.rgba(30, 39), 0x000000FFu);
	EXPECT_EQ(f.rgba(59, 59), 0x0000FFFFu);
	EXPECT_EQ(f.rgba(60, 59), 0x000000FFu) << "nothing outside the viewport";
	EXPECT_EQ(f.rgba(77, 85), 0x00FF00FFu);
	EXPECT_EQ(f.rgba(82, 85), 0x000000FFu);
}

TEST_F(GraphicsLayer, TexturesFromFilesDrawAndFailOnCue)
{
	QTemporaryDir dir;
	QImage picture(2, 2, QImage::Format_ARGB32);
	picture.fill(0xFF00FFFF);
	const std::string path = dir.filePath("overflow.png").toStdString();
	ASSERT_TRUE(picture.save(QString::fromStdString(path)));

	const Frame f = drawFrame(8, 8, [&path] {
		gs_texture_t *texture = gs_texture_create_from_file(path.c_str());
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(gs_texture_create_from_file((path + ".missing").c_str()), nullptr);
		// The file loaded a moment ago, so a null now comes from the cue alone; the texture made
		// earlier still draws.
		standin_texture_fail(path.c_str());
		EXPECT_EQ(gs_texture_create_from_file(path.c_str()), nullptr);
		standin_texture_fail(nullptr);
		gs_draw_sprite(texture, 0, 4, 4); // 2 x 2 pixels stretched to 4 x 4
		gs_texture_destroy(texture);
	});
	EXPECT_EQ(f.rgba(3, 3), 0x00FFFFFFu);
	EXPECT_EQ(f.rgba(4, 4), 0x000000FFu);
}

TEST_F(GraphicsLayer, StageSurfacesCopyInTheirOwnByteOrder)
{
	std::vector<uint8_t> rgba, bgra;
	drawFrame(4, 4, [&] {
		gs_texrender_t *tr = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
		// A width of zero must fail and leave no texture; the same object then begins at a valid
		// size.
		EXPECT_FALSE(gs_texrender_begin_with_color_space(tr, 0, 4, GS_CS_SRGB));
		EXPECT_EQ(gs_texrender_get_texture(tr), nullptr);
		ASSERT_TRUE(gs_texrender_begin_with_color_space(tr, 2, 2, GS_CS_SRGB));
		const vec4 color{1.0f, 0.5f, 0.0f, 1.0f};
		gs_clear(GS_CLEAR_COLOR, &color, 0.0f, 0);
		gs_texrender_end(tr);
		for (auto [format, out] : {std::pair{GS_RGBA, &rgba}, std::pair{GS_BGRA, &bgra}}) {
			gs_stagesurf_t *ss = gs_stagesurface_create(2, 2, format);
			uint8_t *data = nullptr;
			uint32_t linesize = 0;
			EXPECT_FALSE(gs_stagesurface_map(ss, &data, &linesize)) << "nothing staged yet";
			gs_stage_texture(ss, gs_texrender_get_texture(tr));
			ASSERT_TRUE(gs_stagesurface_map(ss, &data, &linesize));
			EXPECT_EQ(linesize, 8u);
			// Copies the first pixel while the surface is still mapped; the clear gave all four
			// the same colour.
			out->assign(data, data + 4);
			gs_stagesurface_unmap(ss);
			gs_stagesurface_destroy(ss);
		}
		gs_texrender_destroy(tr);
	});
	// 0.5 * 255 = 127.5 is stored as 128; BGRA swaps the first and third bytes.
	EXPECT_EQ(rgba, (std::vector<uint8_t>{255, 128, 0, 255}));
	EXPECT_EQ(bgra, (std::vector<uint8_t>{0, 128, 255, 255}));
}

TEST_F(GraphicsLayer, ViewsHoldTheirChannelSources)
{
	vyn_view_t *view = vyn_view_create();
	EXPECT_EQ(standin_view_count(), 1u);
	vyn_source_t *source = vyn_source_create("color_source", "Colour", nullptr, nullptr);
	vyn_view_set_source(view, 0, source);
	vyn_source_t *got = vyn_view_get_source(view, 0);
	EXPECT_EQ(got, source);
	// The getter handed out a reference of its own, which would otherwise keep the source alive to
	// the end.
	vyn_source_release(got);
	EXPECT_EQ(vyn_view_get_source(view, 1), nullptr);

	EXPECT_EQ(vyn_view_add(view), vyn_get_video());
	standin_view_fail_add();
	EXPECT_EQ(vyn_view_add(view), nullptr);
	vyn_view_remove(view);

	// A weak reference does not keep the source alive, so it can tell when the last strong one is
	// gone.
	vyn_weak_source_t *weak = vyn_source_get_weak_source(source);
	vyn_source_release(source);
	vyn_source_t *alive = vyn_weak_source_get_source(weak);
	EXPECT_NE(alive, nullptr) << "the view keeps its own reference";
	// Must come before the view is destroyed, or this reference would keep the source alive and
	// the null check below would fail.
	vyn_source_release(alive);
	vyn_view_destroy(view);
	EXPECT_EQ(vyn_weak_source_get_source(weak), nullptr);
	vyn_weak_source_release(weak);
	EXPECT_EQ(standin_view_count(), 0u);
	vyn_view_destroy(nullptr);
}
