#pragma once

#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/app-locale.hpp"

#include <standin-control.h>
#include <standin/platform-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

// A main window whose collection names come from a global configuration of the test's own.
class CollectionWindow : public VYNBasic {
public:
	ConfigHandle global;

protected:
	config_t *CollectionGlobalConfig() const override { return global; }
};

// A fresh configuration root with the collection "Untitled" current, and a main window whose
// saving is not held.
struct CollectionTest : TempRootTest {
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<CollectionWindow> main;

	void SetUp() override
	{
		standin_reset();
		standin_register_test_filter_types();
		// English texts: the channel keys of the file and the default names are translated.
		const char *tags[] = {"en-US", nullptr};
		standin_platform_set_preferred_languages(tags);
		ConfigHandle localeConfig;
		localeConfig.Open(root.userPath("locale.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(localeConfig));
		QDir().mkpath(root.userPath("basic/scenes"));
		main = std::make_unique<CollectionWindow>();
		main->global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		config_set_string(main->global, "Basic", "SceneCollection", "Untitled");
		config_set_string(main->global, "Basic", "SceneCollectionFile", "Untitled");
		main->SetSaveHoldCount(0);
		// The scene list follows the engine's scenes, as in the running program. The stand-in
		// declares its global signals with its first source.
		vyn_source_release(vyn_source_create("color_source", "", nullptr, nullptr));
		vyn_wait_for_destroy_queue();
		main->InitVYNCallbacks();
	}

	void TearDown() override
	{
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		locale.reset();
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	QString CollectionPath(const char *file = "Untitled") const
	{
		return root.userPath(QString("basic/scenes/%1.json").arg(file));
	}
	std::string CollectionFile(const char *file = "Untitled") const { return CollectionPath(file).toStdString(); }
};
