#include "harness/child-process.hpp"
#include "harness/eventually.hpp"
#include "harness/http-test-server.hpp"
#include "harness/temp-root.hpp"
#include "harness/x-server.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/service-addresses.hpp"
#include "services/browser-dock.hpp"
#include "services/youtube-app-dock.hpp"
#include "services/youtube-chat-dock.hpp"

#include <standin/runtime-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QSignalSpy>

#include <memory>

namespace {

// Browser docks of a shown main window on the real web engine, in a real X server: the web
// view draws through a texture, which is what makes docking it different from any other dock.
struct BrowserDockFloatTest : TempRootTest {
	void SetUp() override
	{
		if (!InTestAloneProcess())
			return;
		// As the program's application does, before any native window exists.
		QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
		const QByteArray path = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&global, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		config_set_bool(global, "General", "WarnedAboutClosingDocks", true);
		standin_allow_browser_module(true);
		BrowserDock::ForgetPanelVersion();
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		VYNBasic::InitBrowserPanel();
		ASSERT_NE(browserPanelInterface, nullptr);
		const HttpTestServer::Response page{200,
						    {"Content-Type: text/html", "Cache-Control: no-store"},
						    "<html><head><title>Panel</title></head><body style=\"margin:0;"
						    "background:#22aa44\"></body></html>",
						    {}};
		server.respond("/panel", page);
		// The control panel opens its own page on the studio host.
		studioHost = GetServiceHost(ServiceHost::YouTubeStudio);
		SetServiceHost(ServiceHost::YouTubeStudio, server.url(""));
		server.respond("/live/channel/UC/console", page);
	}
	void TearDown() override
	{
		if (!main)
			return;
		main->ClearExtraBrowserDocks();
		delete browserPanelInterface;
		browserPanelInterface = nullptr;
		BrowserDock::ForgetPanelVersion();
		standin_allow_browser_module(false);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
		SetServiceHost(ServiceHost::YouTubeStudio, studioHost);
	}

	BrowserWidget *Page(QWidget *parent) const
	{
		return browserPanelInterface->CreateWidget(parent, server.url("/panel"), nullptr);
	}

	config_t *global = nullptr;
	std::string studioHost;
	HttpTestServer server;
	std::unique_ptr<VYNBasic> main;
};

bool ShowsGreen(BrowserWidget *page)
{
	const QImage image = page->grab().toImage();
	if (image.isNull())
		return false;
	const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
	return std::abs(centre.red() - 0x22) <= 3 && std::abs(centre.green() - 0xaa) <= 3 &&
	       std::abs(centre.blue() - 0x44) <= 3;
}

TEST_F(BrowserDockFloatTest, EveryKindOfBrowserDockDocksAndFloatsAgain)
{
	if (!InTestAloneProcess()) {
		if (!XServer::missing().isEmpty())
			GTEST_SKIP() << XServer::missing().toStdString();
		XServer x;
		QString why;
		ASSERT_TRUE(x.start(1280, 900, &why)) << why.toStdString();
		// The child inherits the display of the server and draws on it.
		const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
		qputenv("QT_QPA_PLATFORM", "xcb");
		RunTestAlone(240000);
		qputenv("QT_QPA_PLATFORM", platform);
		return;
	}
	ASSERT_EQ(QGuiApplication::platformName(), "xcb");
	main->resize(1100, 750);
	main->show();
	ASSERT_EVENTUALLY(main->windowHandle() && main->windowHandle()->isExposed(), 30000);
	const WId mainWindow = main->winId();

	// A custom dock opens floating; the service and control-panel docks start docked.
	main->AddExtraBrowserDock("Panel", QString::fromStdString(server.url("/panel")), QString(), true);
	auto *custom = static_cast<BrowserDock *>(main->ExtraBrowserDock(0));

	auto *chat = new YoutubeChatDock("Chat");
	chat->setObjectName("chatDock");
	chat->SetWidget(Page(chat));
	main->AddDockWidget(chat, Qt::RightDockWidgetArea);

	// Shown, the control panel makes its page itself.
	auto *panel = new YouTubeAppDock("Control Panel");
	main->AddDockWidget(panel, Qt::LeftDockWidgetArea);
	chat->show();
	panel->show();

	const struct {
		const char *kind;
		BrowserDock *dock;
	} docks[] = {{"custom", custom}, {"service chat", chat}, {"control panel", panel}};
	for (const auto &entry : docks) {
		SCOPED_TRACE(entry.kind);
		BrowserWidget *page = entry.dock->Widget();
		ASSERT_NE(page, nullptr);
		// The page has drawn (its texture-based view exists) before the first move.
		ASSERT_EVENTUALLY(ShowsGreen(page), 60000);
		for (int turn = 0; turn < 6; turn++) {
			const bool floating = !entry.dock->isFloating();
			entry.dock->setFloating(floating);
			ASSERT_EVENTUALLY(entry.dock->isFloating() == floating && entry.dock->isVisible(), 10000)
			    << "turn " << turn;
			EXPECT_EQ(main->winId(), mainWindow) << "the main window was re-created, turn " << turn;
			EXPECT_EVENTUALLY(ShowsGreen(page), 30000) << "turn " << turn;
		}
	}
}

} // namespace
