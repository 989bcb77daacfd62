/*
 * Gives canvas tests a window and an engine in a known state: the constructor resets the engine,
 * sets the video size, makes the window and adds the scene Main; the destructor undoes this. Tests
 * add items with AddItem, choose them with SelectOnly, act through the window, and read results
 * back with the position, scale and undo helpers.
 */
#pragma once

#include "harness/english-locale.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <standin-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QPointF>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

// A main window over a 1920 × 1080 canvas with one current scene.
struct CanvasFixture : TempRootTest {
	CanvasFixture()
	{
		standin_reset();
		vyn_video_info ovi{};
		ovi.graphics_module = "libvyn-opengl.dylib";
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 1920;
		ovi.base_height = ovi.output_height = 1080;
		EXPECT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		VYNBasic::SetStandaloneInstance(main.get(), nullptr);
		scene = AddScene("Main");
		ui().scenes->setCurrentRow(0);
	}
	~CanvasFixture() override
	{
		// The window goes before the engine is reset, and the wait lets queued destruction finish
		// before the next test starts.
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	VYNScene AddScene(const char *name)
	{
		VYNScene added = Adopt(vyn_scene_create(name));
		main->AddScene(VYNSource(vyn_scene_get_source(added)));
		return added;
	}

	// A 200 × 100 colour item.
	vyn_sceneitem_t *AddItem(vyn_scene_t *target, const char *name)
	{
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_int(settings, "width", 200);
		vyn_data_set_int(settings, "height", 100);
		VYNSource source = Adopt(vyn_source_create("color_source", name, settings, nullptr));
		return vyn_scene_add(target, source);
	}

	void SelectOnly(std::initializer_list<vyn_sceneitem_t *> items)
	{
		struct Clear {
			static bool Walk(vyn_scene_t *, vyn_sceneitem_t *item, void *)
			{
				// An enumeration gives only the items directly in the scene, so groups are entered
				// to clear the items inside them too.
				if (vyn_sceneitem_is_group(item))
					vyn_sceneitem_group_enum_items(item, Walk, nullptr);
				vyn_sceneitem_select(item, false);
				return true;
			}
		};
		// Clears the fixture's own scene only; items of another scene keep their selection.
		vyn_scene_enum_items(scene, Clear::Walk, nullptr);
		for (vyn_sceneitem_t *item : items)
			vyn_sceneitem_select(item, true);
		// Groups made here are not announced by the engine; the list reads them again.
		ui().sources->GetStm()->Reload();
		ui().sources->GetStm()->SyncSelection();
	}

	static QPointF Pos(vyn_sceneitem_t *item)
	{
		vec2 p;
		vyn_sceneitem_get_pos(item, &p);
		return {p.x, p.y};
	}
	static QPointF Scale(vyn_sceneitem_t *item)
	{
		vec2 s;
		vyn_sceneitem_get_scale(item, &s);
		return {s.x, s.y};
	}
	// The top-left corner of the item's box on the canvas.
	static QPointF TopLeft(vyn_sceneitem_t *item)
	{
		matrix4 box;
		vyn_sceneitem_get_box_transform(item, &box);
		float x = 3.4e38f, y = 3.4e38f;
		for (auto [cx, cy] :
		     {std::pair{0.f, 0.f}, std::pair{1.f, 0.f}, std::pair{0.f, 1.f}, std::pair{1.f, 1.f}}) {
			vec3 v;
			vec3_set(&v, cx, cy, 0.f);
			vec3_transform(&v, &v, &box);
			// The smallest of the four corners, as (0, 0) is not the top left of a mirrored item:
			// a box from x 300 back to x 100 gives 100.
			x = std::min(x, v.x);
			y = std::min(y, v.y);
		}
		return {x, y};
	}

	QString UndoText() const { return ui().actionMainUndo->text(); }
	QString StepName(const char *key) const
	{
		return LocaleText("Undo.Item.Undo").arg(LocaleText(key).arg("Main"));
	}

	Ui::VYNBasic &ui() const { return *main->ui; }

	// Declared before main, so it is in place before the constructor makes the window and outlives
	// it.
	EnglishLocale english{root.home()};
	std::unique_ptr<VYNBasic> main;
	VYNScene scene;
};
