/*
 * Takes the Restream account through sign-in, fetching of the stream key, its docks, and saving
 * and loading with the profile. SetUp prepares the token reply, and each test that gets as far as
 * the key sets that reply itself before signing in. SignIn() plays the user's part in the dialog,
 * and the account it returns is owned by the test or handed to the main window.
 */
#include "services/browser-dock.hpp"
#include "services/restream-auth.hpp"
#include "services/service-account-fixture.hpp"

#include <util/config-file.h>

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct RestreamTest : ServiceAccountTest {
	void SetUp() override
	{
		ServiceAccountTest::SetUp();
		AnswerToken("restream");
	}
	// A later call replaces the earlier reply, which lets a test change the key between two
	// requests.
	void AnswerKey(int status, std::string body)
	{
		server.respond("/v2/user/streamKey", HttpTestServer::Response{status, {}, std::move(body), {}});
	}
};

} // namespace

TEST_F(RestreamTest, SignInExchangesTheCodeAndFetchesTheKeyWithBothHeaders)
{
	AnswerKey(200, R"({"streamKey":"re_456"})");
	ModalAnswerer answerer;
	std::shared_ptr<Auth> account = SignIn("Restream", answerer);
	ASSERT_TRUE(account);
	EXPECT_EQ(static_cast<RestreamAuth *>(account.get())->StreamKey(), "re_456");

	EXPECT_NE(server.lastRequest("/v1/restream/token").body.find("code=C0DE"), std::string::npos);
	const HttpTestServer::Request key = server.lastRequest("/v2/user/streamKey");
	// Collecting just these two headers in the order received checks their values, their sequence
	// and that neither is sent twice.
	std::vector<std::string> order;
	for (const auto &[name, value] : key.headers)
		if (name == "Client-ID" || name == "Authorization")
			order.push_back(name + ": " + value);
	EXPECT_EQ(order, (std::vector<std::string>{"Client-ID: restream-client", "Authorization: Bearer T1"}));

	ASSERT_FALSE(panel.PermittedPopups().empty());
	EXPECT_EQ(panel.PermittedPopups().back().url, "about:blank") << "the sign-in page may open a blank pop-up";
	// The one entry is the sign-in dialog itself.
	EXPECT_EQ(answerer.seen().size(), 1) << "no box after a good sign-in";
}

TEST_F(RestreamTest, AFailedKeyRequestShowsTheChannelFailureAndSignsNoOneIn)
{
	// The status counts before the body: with 401 the key in the reply is not used. An empty body
	// with 200 is reported as a failed request, not as a parse error.
	struct Case {
		int status;
		std::string body;
		const char *shown;
	} cases[] = {
	    {200, R"({"error":"x","error_description":"y"})",
	     "Failed to load channel information for Restream\n\nx: y"},
	    {401, R"({"streamKey":"never"})", "Failed to get stream key from remote: "},
	    {200, "<html>", "Failed to parse json: "},
	    {200, "", "Failed to get stream key from remote: "},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.body);
		AnswerKey(c.status, c.body);
		LogCapture log;
		ModalAnswerer answerer;
		EXPECT_FALSE(SignIn("Restream", answerer));
		// Entry 0 is the sign-in dialog and entry 1 the failure box. The size is asserted because
		// entry 1 is read next.
		ASSERT_EQ(answerer.seen().size(), 2);
		EXPECT_EQ(answerer.seen()[1].title, "Failed to load channel");
		EXPECT_NE(answerer.seen()[1].text.indexOf(c.shown), -1) << answerer.seen()[1].text.toStdString();
		EXPECT_EQ(log.count("GetChannelInfo: "), 1u);
		EXPECT_FALSE(log.contains("T1")) << "the token stays out of the log";
	}
}

TEST_F(RestreamTest, AReplyWithoutKeyOrErrorIsAnEmptyKey)
{
	AnswerKey(200, R"({"other":1})");
	ModalAnswerer answerer;
	std::shared_ptr<Auth> account = SignIn("Restream", answerer);
	// Valid JSON with neither a key nor an error is no failure, so the account is kept.
	ASSERT_TRUE(account);
	EXPECT_EQ(static_cast<RestreamAuth *>(account.get())->StreamKey(), "");
}

TEST_F(RestreamTest, DocksComeFloatingBesideTheWindowAndRestoreWithTheStoredAccount)
{
	AnswerKey(200, R"({"streamKey":"re_456"})");
	{
		ModalAnswerer answerer;
		main->SetAccount(SignIn("Restream", answerer));
	}
	ASSERT_TRUE(main->Account());
	main->Account()->LoadUI();
	main->Account()->LoadUI();
	EXPECT_EQ(main->findChildren<QDockWidget *>("restreamChat").size(), 1) << "a second load adds nothing";

	// The window stands at (100, 80), and the frame width is read because the platform may add
	// borders. The chat dock ends 30 pixels inside the right edge: for a frame 1000 wide, 1000 +
	// 100 - 420 - 30 = 650. The channel dock starts at 100 + 410 + 30 = 540, and all three sit 60
	// pixels below the window's top.
	const int frameWidth = main->frameSize().width();
	struct Expected {
		const char *name;
		const char *title;
		QSize size;
		QSize minimum;
		QPoint at;
		const char *page;
	} docks[] = {
	    {"restreamChat", "Chat", {420, 600}, {200, 300}, {frameWidth + 100 - 420 - 30, 140}, "/chat-application"},
	    {"restreamInfo", "Stream Information", {410, 600}, {200, 150}, {120, 140}, "/titles/embed"},
	    {"restreamChannel", "Restream Channels", {410, 600}, {410, 300}, {100 + 410 + 30, 140}, "/channel/embed"},
	};
	for (const Expected &e : docks) {
		SCOPED_TRACE(e.name);
		auto *dock = dynamic_cast<BrowserDock *>(Dock(e.name));
		ASSERT_TRUE(dock);
		EXPECT_EQ(dock->windowTitle(), e.title);
		EXPECT_EQ(dock->size(), e.size);
		EXPECT_EQ(dock->minimumSize(), e.minimum);
		EXPECT_TRUE(dock->isFloating());
		EXPECT_EQ(dock->pos(), e.at);
		EXPECT_FALSE(dock->isHidden()) << "a new sign-in shows its docks";
		auto *page = qobject_cast<FakeBrowserWidget *>(dock->Widget());
		ASSERT_TRUE(page);
		EXPECT_EQ(page->GetRecord()->initialUrl, "https://restream.io" + std::string(e.page));
		EXPECT_EQ(page->GetRecord()->cookieStore, PanelCookieManager());
	}

	// The user closes the info dock; the account is saved and loaded again with the profile.
	Dock("restreamInfo")->hide();
	// The layout must be saved while the docks still exist, since dropping the account deletes
	// them.
	Auth::Save();
	// Held in a QPointer to see the deletion itself; a lookup by name would only show that the
	// dock is no longer found.
	QPointer<QDockWidget> oldChat = Dock("restreamChat");
	main->SetAccount(nullptr);
	EXPECT_TRUE(oldChat.isNull()) << "the account's docks go with it";

	Auth::Load();
	ASSERT_TRUE(main->Account());
	ASSERT_TRUE(Dock("restreamInfo"));
	// A dock that was simply not shown yet would also count as hidden, so the check asks for an
	// explicit hide.
	EXPECT_TRUE(ExplicitlyHidden(Dock("restreamInfo"))) << "the stored layout is put back";
	EXPECT_FALSE(Dock("restreamChat")->isHidden());
	EXPECT_EQ(static_cast<RestreamAuth *>(main->Account().get())->StreamKey(), "re_456");
}

TEST_F(RestreamTest, WithoutAPanelAStoredAccountStillFetchesItsKey)
{
	AnswerKey(200, R"({"streamKey":"re_456"})");
	{
		ModalAnswerer answerer;
		main->SetAccount(SignIn("Restream", answerer));
	}
	Auth::Save();
	main->SetAccount(nullptr);
	EXPECT_FALSE(Dock("restreamChat")) << "docks were never made, nothing to remove";

	// Removed only after signing in, which needs a page, and after saving.
	browserPanelInterface = nullptr;
	// The reply changes between saving and loading, so "re_789" can only come from a new request
	// and not from the profile.
	AnswerKey(200, R"({"streamKey":"re_789"})");
	Auth::Load();
	ASSERT_TRUE(main->Account());
	EXPECT_EQ(static_cast<RestreamAuth *>(main->Account().get())->StreamKey(), "re_789");
	EXPECT_TRUE(main->findChildren<QDockWidget *>(QRegularExpression("^restream")).isEmpty());
	EXPECT_TRUE(config_has_user_value(main->Config(), "Restream", "DockState"))
	    << "the layout is saved even before the docks exist";
}

TEST_F(RestreamTest, CancellingTheSignInGivesNoAccount)
{
	ModalAnswerer answerer;
	// No redirect is emitted, so there is no code to exchange and the server must see no request
	// at all.
	answerer.pressText("Cancel");
	EXPECT_FALSE(OAuth::Login(main.get(), "Restream"));
	EXPECT_EQ(server.requestCount(), 0u);
}
