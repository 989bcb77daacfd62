#pragma once

#include "harness/english-locale.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-item.hpp"
#include "widgets/source-tree-model.hpp"

#include <standin-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QSpacerItem>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

// A main window over an English locale, with helpers to build the current scene.
struct SourceRowsTest : TempRootTest {
	SourceRowsTest()
	{
		standin_reset();
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
	}
	~SourceRowsTest() override
	{
		// The window is destroyed before the callbacks and the engine state it may still use.
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	// A scene made current, as the scene list shows it.
	VYNScene CurrentScene(const char *name)
	{
		VYNScene scene = Adopt(vyn_scene_create(name));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		Show(scene);
		return scene;
	}
	void Show(vyn_scene_t *scene) { main->SetCurrentScene(scene, true); }

	VYNSource AddSource(vyn_scene_t *scene, const char *name, const char *type = "color_source")
	{
		VYNSource source = Adopt(vyn_source_create(type, name, nullptr, nullptr));
		vyn_scene_add(scene, source);
		return source;
	}

	// Names from top to bottom, read from the model and not from the row widgets.
	QStringList Rows() const
	{
		QStringList names;
		for (int i = 0; i < stm()->rowCount(); i++)
			names << stm()->data(stm()->index(i, 0), Qt::AccessibleTextRole).toString();
		return names;
	}

	SourceTreeItem *Row(int row) const { return ui().sources->GetItemWidget(row); }
	SourceTreeItem *RowOf(const char *name) const { return Row(int(Rows().indexOf(name))); }
	SourceTreeModel *stm() const { return ui().sources->GetStm(); }
	Ui::VYNBasic &ui() const { return *main->ui; }

	// Gives -1 when the row's layout starts with a widget instead of a spacer, as a group row does
	// with its expand box.
	static int Indent(SourceTreeItem *row)
	{
		QSpacerItem *spacer = row->layout()->itemAt(0)->spacerItem();
		return spacer ? spacer->sizeHint().width() : -1;
	}

	// Declared before main and therefore destroyed after it, so the locale outlives the window.
	EnglishLocale english{root.home()};
	std::unique_ptr<VYNBasic> main;
};
