/*
 * Gives tests of profiles and scene collections a real main window over a throwaway configuration,
 * with helpers that write profiles, make one current and read back menus and global settings. The
 * folders, the profile and the global keys exist before the window is constructed, and each
 * front-end event is appended to one shared list that OpenCurrent empties.
 */
#pragma once

#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A main window over a temporary configuration root with one profile ("Untitled") and one
// collection named in global.ini, saving not held, and the front-end events it emits recorded.
struct SwitchingFixture : ::testing::Test {
	// Declared first and so destroyed last: the configuration handle and the window are gone
	// before the directory.
	TempRoot root;
	ConfigHandle global;
	std::unique_ptr<VYNBasic> main;
	std::vector<vyn_frontend_event> events;

	void SetUp() override
	{
		QDir().mkpath(root.userPath("basic/scenes"));
		QDir().mkpath(root.userPath("basic/profiles/Untitled"));
		WriteProfile("Untitled", "[General]\nName=Untitled\n");
		global.Open(Path("global.ini").c_str(), CONFIG_OPEN_ALWAYS);
		config_set_string(global, "Basic", "Profile", "Untitled");
		config_set_string(global, "Basic", "ProfileDir", "Untitled");
		config_set_string(global, "Basic", "SceneCollection", "Untitled");
		config_set_string(global, "Basic", "SceneCollectionFile", "Untitled");

		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		main->SetSaveHoldCount(0);
		// Registered last, so events from the window's construction are not recorded.
		vyn_frontend_add_event_callback(OnEvent, this);
	}

	void TearDown() override
	{
		// The global pointer goes before the window does, while the front-end callbacks stay set
		// until its destructor has run.
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
	}

	static void OnEvent(vyn_frontend_event event, void *data)
	{
		static_cast<SwitchingFixture *>(data)->events.push_back(event);
	}

	// An absolute path below "vyn-studio".
	std::string Path(const QString &relative) const { return root.userPath(relative).toStdString(); }

	// A failed ASSERT only leaves this helper; the calling test goes on.
	void WriteProfile(const QString &folder, const QByteArray &ini)
	{
		QDir().mkpath(root.userPath("basic/profiles/" + folder));
		ASSERT_TRUE(TempRoot::writeFile(root.userPath("basic/profiles/" + folder + "/basic.ini"), ini));
	}

	// Makes a profile current the way the start-up does.
	void OpenCurrent(const char *name, const char *folder)
	{
		// The keys must be set before InitBasicConfig, which opens the profile they name.
		config_set_string(global, "Basic", "Profile", name);
		config_set_string(global, "Basic", "ProfileDir", folder);
		ASSERT_TRUE(main->InitBasicConfig());
		main->RefreshProfiles();
		events.clear();
	}

	std::string GlobalValue(const char *name) const
	{
		// A missing value is null, which std::string cannot be built from.
		const char *value = config_get_string(global, "Basic", name);
		return value ? value : "";
	}

	// The entries below the menu's fixed actions: text, and whether checked.
	static std::vector<std::pair<std::string, bool>> Entries(QMenu *menu)
	{
		std::vector<std::pair<std::string, bool>> entries;
		// Only entries carry the "file_name" property; an action without it yields an invalid
		// QVariant.
		for (QAction *action : menu->actions())
			if (action->property("file_name").isValid())
				entries.emplace_back(action->text().toStdString(), action->isChecked());
		return entries;
	}

	static QAction *Entry(QMenu *menu, const QString &text)
	{
		for (QAction *action : menu->actions())
			if (action->property("file_name").isValid() && action->text() == text)
				return action;
		return nullptr;
	}
};
