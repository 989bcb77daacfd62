/*
 * Loads a local page into a custom browser dock on the real web engine and checks its title, its
 * drawn colour and where a window it opens ends up. The fixture sets up the profile, main window,
 * browser panel and HTTP server in that order. Engine work finishes asynchronously, so the test
 * waits on conditions with a time limit.
 */
#include "harness/eventually.hpp"
#include "harness/http-test-server.hpp"
#include "harness/temp-root.hpp"
#include "harness/url-catcher.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/browser-dock.hpp"

#include <standin/runtime-control.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn-frontend-api.h>
#include <vyn-module.h>

#include <QDockWidget>
#include <QImage>
#include <QSignalSpy>

#include <memory>

namespace {

// A custom browser dock of the main window on the real web engine.
struct BrowserDockPageTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray path = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&global, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		standin_allow_browser_module(true);
		// The remembered panel version is dropped before the panel is set up, so that a value from
		// an earlier test is not reused.
		BrowserDock::ForgetPanelVersion();
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		VYNBasic::InitBrowserPanel();
		ASSERT_NE(browserPanelInterface, nullptr);
		server.respond("/dock", {200,
					 {"Content-Type: text/html", "Cache-Control: no-store"},
					 "<html><head><title>Dock Page</title></head><body style=\"margin:0;"
					 "background:#22aa44\"><a id=out href=\"/elsewhere\" target=\"_blank\">out</a>"
					 "</body></html>",
					 {}});
	}
	// The docks go first, while the panel that serves their pages and the main window still exist.
	// The instance pointer is cleared before the window it points to is destroyed.
	void TearDown() override
	{
		main->ClearExtraBrowserDocks();
		delete browserPanelInterface;
		browserPanelInterface = nullptr;
		BrowserDock::ForgetPanelVersion();
		standin_allow_browser_module(false);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	config_t *global = nullptr;
	HttpTestServer server;
	std::unique_ptr<VYNBasic> main;
};

TEST_F(BrowserDockPageTest, ShowsThePageAndSendsItsWindowsToTheSystemBrowser)
{
	main->AddExtraBrowserDock("Dock Page", QString::fromStdString(server.url("/dock")), QString(), true);
	// A new dock is added at the end, so the last index is the one just made.
	auto *dock = static_cast<BrowserDock *>(main->ExtraBrowserDock(main->ExtraBrowserDockCount() - 1));
	BrowserWidget *page = dock->Widget();
	ASSERT_NE(page, nullptr);
	QSignalSpy titles(page, &BrowserWidget::titleChanged);
	ASSERT_EVENTUALLY(!titles.isEmpty() && titles.last().at(0).toString() == "Dock Page", 30000);
	EXPECT_EQ(dock->windowTitle(), "Dock Page");
	// The lambda is called inside the condition, so each check grabs a fresh image. Each channel
	// may be off by 3: red 0x22 is 34, and 31 to 37 pass.
	ASSERT_EVENTUALLY(
	    [&] {
		    const QImage image = page->grab().toImage();
		    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
		    return std::abs(centre.red() - 0x22) <= 3 && std::abs(centre.green() - 0xaa) <= 3 &&
			   std::abs(centre.blue() - 0x44) <= 3;
	    }(),
	    30000);

	// A web-application dock opens no window of its own: the link goes to the system browser.
	UrlCatcher catcher;
	// Counted before the script runs, so that a window opened by the page would show as a
	// difference.
	const int windows = int(QApplication::topLevelWidgets().size());
	// The href property gives the link resolved against the page, so the catcher receives a full
	// address on the test server.
	page->RunScript("window.open(document.getElementById('out').href);");
	ASSERT_EVENTUALLY(!catcher.opened.isEmpty(), 30000);
	EXPECT_EQ(catcher.opened.first().toString().toStdString(), server.url("/elsewhere"));
	EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
}

} // namespace
