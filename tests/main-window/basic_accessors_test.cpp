#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-projector.hpp"

#include <util/config-file.h>
#include <vyn-scene.h>
#include <vyn-source.h>
#include <vyn-frontend-api.h>

#include <QPointer>

#include <vyn-platform.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct ConfigClose {
	void operator()(config_t *config) const { config_close(config); }
};
using ConfigPtr = std::unique_ptr<config_t, ConfigClose>;

ConfigPtr OpenConfig(const QString &path)
{
	config_t *config = nullptr;
	EXPECT_EQ(config_open(&config, path.toUtf8().constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
	return ConfigPtr(config);
}

// A main window whose profile configuration is the test's own.
class ProfileBasic : public VYNBasic {
public:
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

struct AccessorsTest : TempRootTest {
	ConfigPtr global = OpenConfig(root.userPath("global.ini"));
	ConfigPtr profile = OpenConfig(root.userPath("basic.ini"));

	// The shutdown unregisters the front-end API; these windows never run it.
	void TearDown() override { vyn_frontend_set_callbacks_internal(nullptr); }
};

} // namespace

TEST_F(AccessorsTest, TitleBarNamesModesProfileAndCollection)
{
	config_set_string(global.get(), "Basic", "Profile", "Evening Show");
	config_set_string(global.get(), "Basic", "SceneCollection", "Main Scenes");
	struct Case {
		bool studio, safe, portable;
		const char *title;
	};
	for (const Case &c : {
		 Case{false, false, false,
		      "VYN 30.1.2 - TitleBar.Profile: Evening Show - TitleBar.Scenes: Main Scenes"},
		 Case{true, true, false,
		      "VYN Studio 30.1.2 (TitleBar.SafeMode) - TitleBar.Profile: Evening Show - TitleBar.Scenes: "
		      "Main Scenes"},
		 Case{false, false, true,
		      "VYN 30.1.2 - TitleBar.PortableMode - TitleBar.Profile: Evening Show - TitleBar.Scenes: Main "
		      "Scenes"},
	     })
		EXPECT_EQ(VYNBasic::TitleBarText(global.get(), c.studio, c.safe, c.portable, "30.1.2"), c.title);

	config_set_string(global.get(), "Basic", "Profile", "Ünïcode");
	EXPECT_TRUE(
	    VYNBasic::TitleBarText(global.get(), false, false, false, "1").contains(QString::fromUtf8("Ünïcode")));
}

TEST_F(AccessorsTest, ProfilePathPointsIntoTheProfilesFolder)
{
	const std::string profiles = root.userPath("basic/profiles").toStdString();
	char path[512];

	// No buffer, or no profile folder named: nothing is written.
	std::strcpy(path, "untouched");
	EXPECT_EQ(VYNBasic::ProfilePath(global.get(), path, sizeof(path), nullptr), -1);
	EXPECT_STREQ(path, "untouched");
	config_set_string(global.get(), "Basic", "ProfileDir", "Evening");
	EXPECT_EQ(VYNBasic::ProfilePath(global.get(), nullptr, 0, nullptr), -1);

	struct Case {
		const char *file;
		std::string expected;
	};
	for (const Case &c : {Case{nullptr, profiles + "/Evening"}, Case{"", profiles + "/Evening"},
			      Case{"basic.ini", profiles + "/Evening/basic.ini"}}) {
		EXPECT_EQ(VYNBasic::ProfilePath(global.get(), path, sizeof(path), c.file), int(c.expected.size()));
		EXPECT_EQ(std::string(path), c.expected);
	}

	// Too small a buffer: the whole length comes back, the text is cut and terminated.
	char small[8];
	const std::string full = profiles + "/Evening/basic.ini";
	EXPECT_EQ(VYNBasic::ProfilePath(global.get(), small, sizeof(small), "basic.ini"), int(full.size()));
	EXPECT_EQ(std::string(small), full.substr(0, 7));

	// Folder names that would lead out of the profiles folder name no profile.
	for (const char *dir : {"", ".", "..", "../other", "a/b"}) {
		config_set_string(global.get(), "Basic", "ProfileDir", dir);
		EXPECT_EQ(VYNBasic::ProfilePath(global.get(), path, sizeof(path), "basic.ini"), -1) << dir;
	}
}

TEST_F(AccessorsTest, PreviewColoursFollowTheAccessibilityOverride)
{
	auto colors = VYNBasic::ReadPreviewColors(global.get());
	EXPECT_EQ(colors.selection, QColor(255, 0, 0));
	EXPECT_EQ(colors.crop, QColor(0, 255, 0));
	EXPECT_EQ(colors.hover, QColor(0, 127, 255));
	EXPECT_EQ(colors.hover.alpha(), 255);

	// Stored colours are 0xAABBGGRR; they count only while the override is on, and are drawn
	// opaque whatever the stored alpha (the presets store 0).
	config_set_int(global.get(), "Accessibility", "SelectRed", 0x80FF0000);
	config_set_int(global.get(), "Accessibility", "SelectGreen", 0xFF00FF00);
	config_set_int(global.get(), "Accessibility", "SelectBlue", 0x00336699);
	EXPECT_EQ(VYNBasic::ReadPreviewColors(global.get()).selection, QColor(255, 0, 0));

	config_set_bool(global.get(), "Accessibility", "OverrideColors", true);
	colors = VYNBasic::ReadPreviewColors(global.get());
	EXPECT_EQ(colors.selection, QColor(0, 0, 255, 255));
	EXPECT_EQ(colors.crop, QColor(0, 255, 0, 255));
	EXPECT_EQ(colors.hover, QColor(0x99, 0x66, 0x33, 255));
}

// The mode and the recording type compare as the handler choice does, without case.
TEST_F(AccessorsTest, OutputPathFollowsTheOutputMode)
{
	ProfileBasic main;
	main.profile = profile.get();
	config_set_string(profile.get(), "SimpleOutput", "FilePath", "/simple");
	config_set_string(profile.get(), "AdvOut", "RecFilePath", "/standard");
	config_set_string(profile.get(), "AdvOut", "FFFilePath", "/ffmpeg");

	struct Case {
		const char *mode;
		const char *recType;
		const char *path;
	};
	for (const Case &c : {Case{nullptr, "FFmpeg", "/simple"}, Case{"Simple", "FFmpeg", "/simple"},
			      Case{"advanced", "FFmpeg", "/ffmpeg"}, Case{"Advanced", "Standard", "/standard"},
			      Case{"Advanced", "ffmpeg", "/ffmpeg"}, Case{"Advanced", "FFmpeg", "/ffmpeg"}}) {
		if (c.mode)
			config_set_string(profile.get(), "Output", "Mode", c.mode);
		config_set_string(profile.get(), "AdvOut", "RecType", c.recType);
		EXPECT_STREQ(main.GetCurrentOutputPath(), c.path) << (c.mode ? c.mode : "(none)") << " " << c.recType;
	}
}

// The main window is the one the application object made; a window made by anyone else is not.
TEST_F(AccessorsTest, GetAnswersOnlyForTheApplicationsWindow)
{
	VYNBasic other;
	EXPECT_EQ(VYNBasic::Get(), nullptr);
}

TEST_F(AccessorsTest, CurrentSceneSourceIsANewReferenceOrNone)
{
	VYNBasic main;
	EXPECT_FALSE(main.GetCurrentScene());
	EXPECT_FALSE(main.GetCurrentSceneSource());

	vyn_scene_t *scene = vyn_scene_create("Scene");
	main.SetCurrentSceneHandle(scene);
	VYNSource source = main.GetCurrentSceneSource();
	EXPECT_EQ(source.Get(), vyn_scene_get_source(scene));
	EXPECT_EQ(main.GetCurrentScene().Get(), scene);

	// The returned reference keeps the scene's source alive on its own.
	main.SetCurrentSceneHandle(nullptr);
	vyn_scene_release(scene);
	EXPECT_STREQ(vyn_source_get_name(source), "Scene");
	EXPECT_FALSE(main.GetCurrentSceneSource());
}

// The settings dialog's projector changes reach every open projector, windowed or not.
TEST_F(AccessorsTest, ProjectorSettingsReachEveryOpenProjector)
{
	VYNBasic main;
	VYNProjector windowed(nullptr, nullptr, -1, 2);
	VYNProjector fullScreen(&main, nullptr, 0, 1);

	main.UpdateProjectorAlwaysOnTop(true);
	EXPECT_TRUE(IsAlwaysOnTop(&windowed));
	EXPECT_TRUE(IsAlwaysOnTop(&fullScreen));
	EXPECT_FALSE(IsAlwaysOnTop(&main));
	main.UpdateProjectorAlwaysOnTop(false);
	EXPECT_FALSE(IsAlwaysOnTop(&windowed));
	EXPECT_FALSE(IsAlwaysOnTop(&fullScreen));

	// Without the hide-cursor setting a full-screen projector shows the cursor again.
	fullScreen.setCursor(Qt::BlankCursor);
	main.UpdateProjectorHideCursor();
	EXPECT_EQ(fullScreen.cursor().shape(), Qt::ArrowCursor);
}
