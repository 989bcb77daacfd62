#pragma once

#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QDir>

#include <memory>

// A main window that reads the test's own global.ini; its profile folder is the one that file
// names.
class ProfileTestWindow : public VYNBasic {
public:
	explicit ProfileTestWindow(config_t *global) : global(global) {}

	config_t *ProfileGlobalConfig() const override { return global; }
	int GetProfilePath(char *path, size_t size, const char *file) const override
	{
		return ProfilePath(global, path, size, file);
	}

	config_t *global;
};

// A fresh configuration root whose global.ini names the profile "Evening Show" in the folder
// "Evening".
struct ProfileTest : TempRootTest {
	ConfigHandle global;

	void SetUp() override
	{
		ASSERT_EQ(global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
		config_set_string(global, "Basic", "Profile", "Evening Show");
		config_set_string(global, "Basic", "ProfileDir", "Evening");
		ASSERT_TRUE(QDir().mkpath(root.userPath("basic/profiles")));
	}

	// The windows never run the shutdown that unregisters the front-end API.
	void TearDown() override
	{
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
	}

	QString profileFile(const QString &name) const { return root.userPath("basic/profiles/Evening/" + name); }

	std::unique_ptr<ProfileTestWindow> MakeWindow() { return std::make_unique<ProfileTestWindow>(global); }
};
