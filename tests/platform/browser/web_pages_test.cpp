#include "harness/eventually.hpp"
#include "harness/http-test-server.hpp"
#include "harness/temp-root.hpp"
#include "harness/url-catcher.hpp"

#include <browser-panel.hpp>
#include <standin-control.h>
#include <standin/runtime-control.h>
#include <util/platform.h>
#include <vyn.h>

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

const char *const kColourPage = "<html><head><title>Colour Page</title></head>"
				"<body style=\"margin:0;background:#3366cc\">"
				"<script>fetch('/echo?value=' + window.vynGreeting);</script></body></html>";

// Shows in its title its path and the cookies it was sent.
const char *const kCookiePage = "<html><body><script>document.title = location.pathname + ':' + document.cookie;"
				"</script></body></html>";

bool Near(const QColor &a, const QColor &b)
{
	return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
	       std::abs(a.blue() - b.blue()) <= 3;
}

QColor Centre(QWidget *widget)
{
	const QImage image = widget->grab().toImage();
	return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

HttpTestServer::Response Html(const std::string &body, std::vector<std::string> headers = {})
{
	headers.push_back("Content-Type: text/html; charset=utf-8");
	headers.push_back("Cache-Control: no-store");
	return {200, headers, body, {}};
}

// The real web engine through the module's export, as the front end gets it.
class WebPagesTest : public TempRootTest {
protected:
	void SetUp() override
	{
		standin_allow_browser_module(true);
		void *lib = vyn_get_module_lib(vyn_get_module("vyn-browser"));
		auto create = reinterpret_cast<BrowserPanelCreateFunc>(os_dlsym(lib, "vyn_browser_create_qcef"));
		ASSERT_NE(create, nullptr);
		panel.reset(create());
		ASSERT_NE(panel, nullptr);
		server.respond("/colour", Html(kColourPage));
		server.respond("/echo", Html(""));
		server.respond("/cookies", Html(kCookiePage));
		server.respond("/set", Html(kCookiePage, {"Set-Cookie: flavour=mint; Max-Age=86400; Path=/"}));
	}
	void TearDown() override
	{
		panel.reset();
		standin_allow_browser_module(false);
		DeleteLater();
	}
	// Profiles go on the next turn of the event loop.
	static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

	std::unique_ptr<BrowserWidget> Open(const std::string &path, BrowserCookieStore *store = nullptr)
	{
		std::unique_ptr<BrowserWidget> widget(panel->CreateWidget(nullptr, server.url(path), store));
		if (widget) {
			widget->resize(320, 240);
			widget->show();
		}
		return widget;
	}

	size_t Hits(const std::string &path) const
	{
		size_t hits = 0;
		for (const auto &request : server.requests())
			hits += request.path == path;
		return hits;
	}
	// Reloads the cookie page and gives the cookies it was sent.
	std::string Reload(BrowserWidget *widget)
	{
		const size_t before = Hits("/cookies");
		widget->ReloadPage();
		EXPECT_EVENTUALLY(Hits("/cookies") > before, 30000);
		return server.lastRequest("/cookies").header("Cookie");
	}

	HttpTestServer server;
	std::unique_ptr<BrowserPanel> panel;
};

TEST_F(WebPagesTest, PageShowsItsTitleAndColourAndSeesTheStartupScript)
{
	auto widget = Open("/colour");
	ASSERT_TRUE(widget);
	QSignalSpy titles(widget.get(), &BrowserWidget::titleChanged);
	QSignalSpy urls(widget.get(), &BrowserWidget::urlChanged);
	// Set after creation, as the front end does: the first page still gets it.
	widget->SetStartupScript("window.vynGreeting = 'hello';");

	ASSERT_EVENTUALLY(!titles.isEmpty() && titles.last().at(0).toString() == "Colour Page", 30000);
	EXPECT_EQ(urls.last().at(0).toString().toStdString(), server.url("/colour"));
	ASSERT_EVENTUALLY(Near(Centre(widget.get()), QColor(0x33, 0x66, 0xcc)), 30000)
	    << Centre(widget.get()).name().toStdString();
	ASSERT_EVENTUALLY(server.lastRequest("/echo").target == "/echo?value=hello", 30000)
	    << server.lastRequest("/echo").target;

	widget->RunScript("document.title = 'Ran';");
	ASSERT_EVENTUALLY(titles.last().at(0).toString() == "Ran", 30000);

	const size_t before = server.requestCount();
	widget->ReloadPage();
	ASSERT_EVENTUALLY(titles.last().at(0).toString() == "Colour Page", 30000);
	EXPECT_GT(server.requestCount(), before);

	widget->SetUrl(server.url("/cookies"));
	ASSERT_EVENTUALLY(urls.last().at(0).toString().toStdString() == server.url("/cookies"), 30000);

	// After closing, the page is gone and further calls do nothing.
	widget->CloseBrowser();
	widget->RunScript("document.title = 'late';");
	widget->ReloadPage();
}

TEST_F(WebPagesTest, CookiesAreFoundAndGoWhenDeleted)
{
	std::unique_ptr<BrowserCookieStore> store(panel->CreateCookieStore("vyn_profile_cookies/TEST", false));
	ASSERT_TRUE(store);
	auto widget = Open("/set", store.get());
	QSignalSpy titles(widget.get(), &BrowserWidget::titleChanged);
	ASSERT_EVENTUALLY(!titles.isEmpty() && titles.last().at(0).toString() == "/set:flavour=mint", 30000);

	std::atomic<int> answer{-1};
	std::atomic<bool> otherThread{false};
	const QThread *ui = QThread::currentThread();
	store->CheckForCookie(server.url("/"), "flavour", [&](bool found) {
		otherThread = QThread::currentThread() != ui;
		answer = found ? 1 : 0;
	});
	ASSERT_EVENTUALLY(answer != -1, 30000);
	EXPECT_EQ(answer, 1);
	EXPECT_TRUE(otherThread);

	// Another name or another host leaves it; the host and its name delete it.
	widget->SetUrl(server.url("/cookies"));
	ASSERT_EVENTUALLY(titles.last().at(0).toString() == "/cookies:flavour=mint", 30000);
	EXPECT_TRUE(store->DeleteCookies("127.0.0.1", "sugar"));
	EXPECT_TRUE(store->DeleteCookies("https://example.com", ""));
	EXPECT_EQ(Reload(widget.get()), "flavour=mint");
	EXPECT_TRUE(store->DeleteCookies(server.url("/"), "flavour"));
	EXPECT_EQ(Reload(widget.get()), "");
	answer = -1;
	store->CheckForCookie(server.url("/"), "flavour", [&](bool found) { answer = found ? 1 : 0; });
	ASSERT_EVENTUALLY(answer != -1, 30000);
	EXPECT_EQ(answer, 0);
}

// The web engine writes its cookie database on a schedule of its own, about every half minute:
// this one runs in the wall-clock lane.
TEST_F(WebPagesTest, CookiesSurviveARestartOfTheStoreAndGoWhenDeleted)
{
	std::unique_ptr<BrowserCookieStore> store(panel->CreateCookieStore("vyn_profile_cookies/TEST", false));
	ASSERT_TRUE(store);
	char *folder = panel->GetCookieStorePath("vyn_profile_cookies/TEST");
	const QString database = QString::fromUtf8(folder) + "/Cookies";
	bfree(folder);
	QDateTime beforeSet;
	{
		// A page that reads the cookies opens the database; the cookie is set after that.
		auto widget = Open("/cookies", store.get());
		QSignalSpy titles(widget.get(), &BrowserWidget::titleChanged);
		ASSERT_EVENTUALLY(!titles.isEmpty() && titles.last().at(0).toString() == "/cookies:", 30000);
		beforeSet = QFileInfo(database).lastModified();
		widget->SetUrl(server.url("/set"));
		ASSERT_EVENTUALLY(titles.last().at(0).toString() == "/set:flavour=mint", 30000);
	}
	// A profile that goes drops what it has not written yet: the store closes once the cookie set
	// last is written.
	ASSERT_EVENTUALLY(QFileInfo(database).lastModified() > beforeSet, 150000) << database.toStdString();
	store->FlushStore();
	store.reset();

	// A new store on the same folder: the page is sent the cookie.
	store.reset(panel->CreateCookieStore("vyn_profile_cookies/TEST", false));
	auto widget = Open("/cookies", store.get());
	QSignalSpy titles(widget.get(), &BrowserWidget::titleChanged);
	ASSERT_EVENTUALLY(!titles.isEmpty() && titles.last().at(0).toString() == "/cookies:flavour=mint", 30000);
	EXPECT_EQ(server.lastRequest("/cookies").header("Cookie"), "flavour=mint");

	EXPECT_TRUE(store->DeleteCookies("", ""));
	EXPECT_EQ(Reload(widget.get()), "");
	ASSERT_EVENTUALLY(titles.last().at(0).toString() == "/cookies:", 30000);
}

} // namespace
