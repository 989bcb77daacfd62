#pragma once

#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-basic-preview.hpp"
#include "shell/app-locale.hpp"
#include "shell/global-config.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

// A shown main window over a 1920x1080 canvas with one current scene, and mouse input that goes
// through the window system, so the application's keyboard modifiers follow each event.
struct PreviewEditorFixture : ::testing::Test {
	TempRoot root;
	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	VYNScene scene;
	int timestamp = 1000;

	void SetUp() override
	{
		standin_reset();
		// Frames are drawn by hand.
		standin_set_frame_pump(0);
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		GlobalConfig::SetDefaults(global);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));

		vyn_video_info ovi{};
		ovi.graphics_module = "libvyn-opengl.dylib";
		ovi.fps_num = 30;
		ovi.fps_den = 1;
		ovi.base_width = ovi.output_width = 1920;
		ovi.base_height = ovi.output_height = 1080;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);

		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		main->resize(1100, 700);
		main->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));

		scene = Adopt(vyn_scene_create("Editing"));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		main->SetCurrentScene(scene.Get(), true);
		ASSERT_EQ(main->GetCurrentScene(), scene);
		// The window system's first pointer event only brings the pointer in.
		QCoreApplication::processEvents();
		Place(1.0f);
		Move(QPointF(2, 2), {}, Qt::NoButton);
	}

	void TearDown() override
	{
		scene = VYNScene();
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
		standin_clear_video_info();
	}

	VYNBasicPreview *preview() const { return main->ui->preview; }

	// A fixed placement: half a device pixel per canvas pixel, the canvas 20 device pixels in.
	void Place(float ratio)
	{
		main->SetDevicePixelRatio(ratio);
		main->SetPreviewPixelScale(0.5f);
		main->SetPreviewOffset(int(20 * ratio), int(20 * ratio));
	}

	// The widget point (logical pixels) that shows a scene point.
	QPointF ToWidget(float x, float y) const
	{
		const float r = main->GetDevicePixelRatio(), s = main->PreviewPixelScale();
		return {x * s / r + main->PreviewOffsetX() / r, y * s / r + main->PreviewOffsetY() / r};
	}

	VYNSceneItem AddColor(const char *name, int cx, int cy, float x, float y, vyn_scene_t *into = nullptr)
	{
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_int(settings, "width", cx);
		vyn_data_set_int(settings, "height", cy);
		VYNSource source = Adopt(vyn_source_create("color_source", name, settings, nullptr));
		VYNSceneItem item = vyn_scene_add(into ? into : scene.Get(), source);
		const vec2 pos = {x, y};
		vyn_sceneitem_set_pos(item, &pos);
		return item;
	}

	void Mouse(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons, Qt::MouseButton button,
		   Qt::KeyboardModifiers mods)
	{
		// The preview is a native child window of its own.
		QWindow *window = preview()->windowHandle();
		const QPointF local = pos;
		timestamp += 1000;
		qt_handleMouseEvent(window, local, window->mapToGlobal(local.toPoint()), buttons, button, type, mods,
				    timestamp);
		QCoreApplication::processEvents();
	}
	void Press(QPointF pos, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton)
	{
		Mouse(QEvent::MouseButtonPress, pos, button, button, mods);
	}
	void Move(QPointF pos, Qt::KeyboardModifiers mods = {}, Qt::MouseButtons buttons = Qt::LeftButton)
	{
		Mouse(QEvent::MouseMove, pos, buttons, Qt::NoButton, mods);
	}
	void Release(QPointF pos, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton)
	{
		Mouse(QEvent::MouseButtonRelease, pos, Qt::NoButton, button, mods);
	}
	// Press at a scene point, drag to another in two steps, release there.
	void Drag(vec2 from, vec2 to, Qt::KeyboardModifiers mods = {})
	{
		Press(ToWidget(from.x, from.y), mods);
		Move(ToWidget((from.x + to.x) / 2, (from.y + to.y) / 2), mods);
		Move(ToWidget(to.x, to.y), mods);
		Release(ToWidget(to.x, to.y), mods);
	}
	void Click(vec2 at, Qt::KeyboardModifiers mods = {})
	{
		Press(ToWidget(at.x, at.y), mods);
		Release(ToWidget(at.x, at.y), mods);
	}

	static vec2 Pos(vyn_sceneitem_t *item)
	{
		vec2 pos;
		vyn_sceneitem_get_pos(item, &pos);
		return pos;
	}
	static vec2 Scale(vyn_sceneitem_t *item)
	{
		vec2 scale;
		vyn_sceneitem_get_scale(item, &scale);
		return scale;
	}
	void SelectOnly(std::initializer_list<vyn_sceneitem_t *> items)
	{
		preview()->SelectOnlyAt({-5000.0f, -5000.0f});
		for (vyn_sceneitem_t *item : items)
			vyn_sceneitem_select(item, true);
	}
};
