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

	// The next start of the program: a new main window, shown, that puts back the stored docks
	// and their layout in the order the program's start does.
	void Restart()
	{
		main->ClearExtraBrowserDocks();
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		// The window that went took the browser panel with it, as at the end of a run.
		BrowserDock::ForgetPanelVersion();
		VYNBasic::InitBrowserPanel();
		main->resize(1100, 750);
		main->show();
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

bool Near(const QColor &a, const QColor &b)
{
	return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
	       std::abs(a.blue() - b.blue()) <= 3;
}

bool ShowsGreen(BrowserWidget *page)
{
	const QImage image = page->grab().toImage();
	return !image.isNull() &&
	       Near(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0x22, 0xaa, 0x44));
}

// Runs the test again in a child process that draws on an X server of its own.
void RunInXServer()
{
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
}

// What the X server shows of the widget's rectangle, from the screen itself: what a widget
// renders of itself can be right while its native window shows nothing.
QImage OnScreen(QWidget *widget, const QRect &rect)
{
	const QPoint at = widget->mapToGlobal(rect.topLeft());
	return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), rect.width(), rect.height()).toImage();
}

// The dock's title bar is on the screen as the dock draws it, and the page shows in it.
bool ShowsTitleAndPage(BrowserDock *dock)
{
	QWidget *page = dock->Widget();
	if (!page || !dock->isVisible() || page->y() <= 0)
		return false;
	const QRect title(0, 0, dock->width(), page->y());
	const QImage drawn = dock->grab(title).toImage();
	const QImage shown = OnScreen(dock, title);
	if (drawn.size() != shown.size())
		return false;
	qsizetype same = 0;
	for (int y = 0; y < drawn.height(); y++)
		for (int x = 0; x < drawn.width(); x++)
			same += Near(drawn.pixelColor(x, y), shown.pixelColor(x, y));
	if (same < qsizetype(drawn.width()) * drawn.height() * 9 / 10)
		return false;
	const QImage centre = OnScreen(page, QRect(page->width() / 2, page->height() / 2, 1, 1));
	return !centre.isNull() && Near(centre.pixelColor(0, 0), QColor(0x22, 0xaa, 0x44));
}

TEST_F(BrowserDockFloatTest, EveryKindOfBrowserDockDocksAndFloatsAgain)
{
	if (!InTestAloneProcess())
		return RunInXServer();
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

// A custom dock left docked, left floating, or stored without a layout comes back on the next
// start where it was, drawn: title bar and page.
TEST_F(BrowserDockFloatTest, ACustomDockComesBackWhereItWasLeftShowingItsPage)
{
	if (!InTestAloneProcess())
		return RunInXServer();
	ASSERT_EQ(QGuiApplication::platformName(), "xcb");
	const QString url = QString::fromStdString(server.url("/panel"));
	const struct {
		const char *left;
		bool floating;
		bool layoutStored;
	} cases[] = {{"docked", false, true}, {"floating", true, true}, {"without a stored layout", true, false}};
	for (const auto &entry : cases) {
		SCOPED_TRACE(entry.left);
		Restart();
		ASSERT_EVENTUALLY(main->windowHandle() && main->windowHandle()->isExposed(), 30000);
		main->AddExtraBrowserDock("Panel", url, "c0ffee", true);
		auto *dock = static_cast<BrowserDock *>(main->ExtraBrowserDock(0));
		ASSERT_EVENTUALLY(dock->Widget() && ShowsGreen(dock->Widget()), 60000);
		// Floated and docked again, as a user places a dock.
		dock->setFloating(false);
		if (entry.floating)
			dock->setFloating(true);
		ASSERT_EVENTUALLY(dock->isFloating() == entry.floating && ShowsTitleAndPage(dock), 30000);
		const QRect left = dock->geometry();
		main->SaveExtraBrowserDocks();
		if (entry.layoutStored)
			config_set_string(global, "BasicWindow", "DockState", main->saveState().toBase64().constData());
		else
			config_remove_value(global, "BasicWindow", "DockState");

		Restart();
		main->LoadExtraBrowserDocks();
		main->RestoreDockLayout(global);
		ASSERT_EQ(main->ExtraBrowserDockCount(), 1u);
		dock = static_cast<BrowserDock *>(main->ExtraBrowserDock(0));
		if (!entry.layoutStored) {
			// Put aside by the default layout; the Docks menu shows it again, at its own size.
			ASSERT_TRUE(dock->isHidden());
			dock->toggleViewAction()->trigger();
		}
		EXPECT_EQ(dock->isFloating(), entry.floating);
		if (entry.layoutStored)
			EXPECT_EVENTUALLY(dock->geometry() == left, 10000)
			    << "left at " << left.x() << "," << left.y() << " " << left.width() << "x" << left.height();
		else
			EXPECT_EQ(dock->size(), QSize(460, 600)) << dock->width() << "x" << dock->height();
		EXPECT_EVENTUALLY(ShowsTitleAndPage(dock), 60000);
	}
}

} // namespace
