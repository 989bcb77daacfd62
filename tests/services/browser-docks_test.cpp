/*
 * Checks how the main window loads, saves and clears its extra browser docks as JSON in the global
 * configuration, and that their manager dialog exists once. The fixture opens a real config file
 * in a temporary folder and puts a fake browser panel behind the global panel pointer, so pages
 * are recorded rather than opened.
 */
#include "harness/temp-root.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/vyn-extra-browsers.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_VYNBasic.h"

#include <standin/fake-browser-panel.hpp>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QDockWidget>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct BrowserDocksTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray path = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&global, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		browserPanelInterface = &panel;
	}
	void TearDown() override
	{
		// The panel is a member of the fixture, so the global pointer must be cleared before it
		// dies. The window is destroyed before the config it was given is closed.
		browserPanelInterface = nullptr;
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	const char *Stored() const { return config_get_string(global, "BasicWindow", "ExtraBrowserDocks"); }

	config_t *global = nullptr;
	FakeBrowserPanel panel;
	std::unique_ptr<VYNBasic> main;
};

} // namespace

TEST_F(BrowserDocksTest, DocksRoundTripThroughTheGlobalConfiguration)
{
	// The first identifier has braces and dashes, which loading strips down to 32 digits. The
	// second entry has none, and its title holds escaped quotes that must survive both directions.
	config_set_string(
	    global, "BasicWindow", "ExtraBrowserDocks",
	    R"([{"title": "Chat", "url": "https://chat.example/", "uuid": "{0a1b2c3d-0000-4000-8000-000000000001}"}, )"
	    R"({"title": "Alerts \"A\"", "url": "https://alerts.example/x"}])");
	main->LoadExtraBrowserDocks();

	ASSERT_EQ(main->ExtraBrowserDockCount(), 2u);
	QDockWidget *chat = main->ExtraBrowserDock(0);
	EXPECT_EQ(chat->objectName(), "Chat_extraBrowser");
	EXPECT_EQ(chat->windowTitle(), "Chat");
	EXPECT_EQ(chat->property("uuid").toString(), "0a1b2c3d000040008000000000000001");
	EXPECT_EQ(chat->minimumSize(), QSize(80, 80));
	ASSERT_EQ(panel.Widgets().size(), 2u);
	EXPECT_EQ(panel.Widgets()[0]->initialUrl, "https://chat.example/");
	const QString newId = main->ExtraBrowserDock(1)->property("uuid").toString();
	EXPECT_EQ(newId.size(), 32) << "a dock without identifier gets a new one";

	QStringList menu;
	for (QAction *action : main->ui->menuDocks->actions())
		menu << action->text();
	EXPECT_EQ(menu.mid(menu.size() - 2), (QStringList{"Chat", "Alerts \"A\""}));

	main->SaveExtraBrowserDocks();
	// The whole string is compared, so key order and spacing count too. The generated identifier
	// is inserted because it differs from run to run.
	EXPECT_EQ(std::string(Stored()),
		  R"([{"title": "Chat", "url": "https://chat.example/", "uuid": "0a1b2c3d000040008000000000000001"}, )"
		  R"({"title": "Alerts \"A\"", "url": "https://alerts.example/x", "uuid": ")" +
		      newId.toStdString() + R"("}])");

	// The plain pointer would dangle after the clear; a QPointer turns null when the dock is
	// deleted.
	QPointer<QDockWidget> gone = chat;
	main->ClearExtraBrowserDocks();
	EXPECT_TRUE(gone.isNull()) << "clearing deletes the docks";
	EXPECT_TRUE(main->ExtraBrowserDockNames().empty());
	main->SaveExtraBrowserDocks();
	EXPECT_STREQ(Stored(), "[]");
}

TEST_F(BrowserDocksTest, UnreadableStoredDocksLoadNothing)
{
	// The second text is valid JSON but an object, where the loader needs an array.
	for (const char *stored : {"not json", R"({"title": "x"})", ""}) {
		config_set_string(global, "BasicWindow", "ExtraBrowserDocks", stored);
		main->LoadExtraBrowserDocks();
		EXPECT_TRUE(main->ExtraBrowserDockCount() == 0) << stored;
	}
}

TEST_F(BrowserDocksTest, TheManagerOpensOnce)
{
	main->ManageExtraBrowserDocks();
	QPointer<VYNExtraBrowsers> first = main->ExtraBrowsersDialog();
	ASSERT_TRUE(first);
	main->ManageExtraBrowserDocks();
	EXPECT_EQ(main->ExtraBrowsersDialog(), first);
	// Counting the children also catches a second dialog that was created but not returned by
	// ExtraBrowsersDialog().
	EXPECT_EQ(main->findChildren<VYNExtraBrowsers *>().size(), 1);
	first->close();
}
