#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/url-catcher.hpp"
#include "services/youtube-fixture.hpp"

#include <util/config-file.h>

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

const char *const kCode = "4/0AX-code&more";
const char *const kAccess = "ya29.access-token";
const char *const kRefreshToken = "1//refresh-token";

// Plays the user's browser: when the sign-in hands the system browser its address, it sends the
// redirect with the page's state and a code to the loopback port, from the UI thread.
class FakeBrowser : public QObject {
public:
	explicit FakeBrowser(UrlCatcher &catcher)
	{
		connect(&catcher, &UrlCatcher::caught, this, &FakeBrowser::Visit, Qt::QueuedConnection);
	}

	QList<QUrl> visited;
	bool wrongState = false;

private:
	void Visit(const QUrl &url)
	{
		visited.append(url);
		const QUrlQuery query(url);
		const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
		const QString state = wrongState ? QString(32, 'x') : query.queryItemValue("state");
		auto *socket = new QTcpSocket(this);
		const QByteArray request = "GET /?state=" + state.toUtf8() + "&code=" + QUrl::toPercentEncoding(kCode) +
					   "&scope=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
		connect(socket, &QTcpSocket::connected, socket, [socket, request] { socket->write(request); });
		socket->connectToHost("127.0.0.1", quint16(redirect.port()));
	}
};

struct YouTubeLoginTest : YouTubeTest {
	void SetUp() override
	{
		YouTubeTest::SetUp();
		Answer(kExchange, std::string(R"({"access_token":")") + kAccess + R"(","refresh_token":")" +
				      kRefreshToken + R"(","expires_in":3600})");
		Answer(kChannels,
		       R"({"pageInfo":{"totalResults":1},"items":[{"id":"UC1","snippet":{"title":"My Channel"}}]})");
		// No test may hang on the waiting box.
		QTimer::singleShot(20000, qApp, [] {
			if (QWidget *modal = QApplication::activeModalWidget())
				modal->close();
		});
	}

	// The waiting box closes by itself once the browser's redirect comes.
	std::shared_ptr<Auth> SignIn(const char *service = "YouTube - RTMPS")
	{
		ModalAnswerer waiting;
		waiting.pass("YouTube User Authorization");
		return OAuth::Login(main.get(), service);
	}
	const char *ChannelName() const { return config_get_string(main->Config(), "YouTube", "ChannelName"); }

	UrlCatcher catcher;
	FakeBrowser browser{catcher};
};

} // namespace

TEST_F(YouTubeLoginTest, TheBrowserSignInExchangesTheCodeAndStoresTheChannel)
{
	LogCapture log;
	std::shared_ptr<Auth> account = SignIn();
	auto *youtube = dynamic_cast<YoutubeApiWrappers *>(account.get());
	ASSERT_NE(youtube, nullptr);
	EXPECT_EQ(youtube->service(), "YouTube - RTMPS");
	EXPECT_EQ(youtube->AccessToken(), kAccess);
	EXPECT_STREQ(ChannelName(), "My Channel");

	ASSERT_EQ(catcher.opened.size(), 1);
	const QUrl page = catcher.opened[0];
	EXPECT_EQ(page.toString(QUrl::RemoveQuery).toStdString(), server.url("/o/oauth2/v2/auth"));
	QStringList keys;
	for (const auto &item : QUrlQuery(page).queryItems())
		keys << item.first;
	EXPECT_EQ(keys, (QStringList{"response_type", "client_id", "redirect_uri", "state", "scope"}));
	const QUrlQuery query(page);
	EXPECT_EQ(query.queryItemValue("response_type"), "code");
	EXPECT_EQ(query.queryItemValue("client_id"), kYouTubeClientId);
	EXPECT_EQ(query.queryItemValue("scope").toStdString(), server.url("/auth/youtube"));
	const QString redirect = query.queryItemValue("redirect_uri");
	EXPECT_TRUE(QRegularExpression("^http://127\\.0\\.0\\.1:[0-9]+$").match(redirect).hasMatch())
	    << redirect.toStdString();
	EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{32}$").match(query.queryItemValue("state")).hasMatch());

	const HttpTestServer::Request exchange = server.lastRequest(kExchange);
	EXPECT_NE(exchange.body.find(std::string("client_secret=") + kYouTubeSecret), std::string::npos);
	EXPECT_NE(exchange.body.find("redirect_uri=" + redirect.toStdString()), std::string::npos) << exchange.body;
	EXPECT_NE(exchange.body.find("code=4/0AX-code%26more"), std::string::npos) << exchange.body;
	EXPECT_EQ(server.lastRequest(kChannels).header("Authorization"), std::string("Bearer ") + kAccess);

	// A second sign-in draws a new state.
	ASSERT_NE(SignIn(), nullptr);
	ASSERT_EQ(catcher.opened.size(), 2);
	EXPECT_NE(QUrlQuery(catcher.opened[1]).queryItemValue("state"), query.queryItemValue("state"));

	// The HLS service shares the tokens of the section.
	main->account = account;
	Auth::Save();
	main->account.reset();
	config_set_string(main->Config(), "Auth", "Type", "YouTube - HLS");
	auto hls = std::dynamic_pointer_cast<YoutubeApiWrappers>(Auth::Create("YouTube - HLS"));
	ASSERT_NE(hls, nullptr);
	EXPECT_EQ(hls->service(), "YouTube - HLS");
	Auth::Load();
	auto loaded = std::dynamic_pointer_cast<YoutubeApiWrappers>(main->account);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->service(), "YouTube - HLS");
	EXPECT_EQ(loaded->AccessToken(), kAccess);
	EXPECT_EQ(loaded->RefreshToken(), kRefreshToken);
	EXPECT_EQ(store.Get("Evening", "YouTube", "RefreshToken").value_or(""), kRefreshToken);
	main->account.reset();

	for (const std::string &line : log.texts()) {
		for (const std::string &secret : {std::string(kAccess), std::string(kRefreshToken),
						  std::string("0AX-code"), std::string(kYouTubeSecret)})
			EXPECT_EQ(line.find(secret), std::string::npos) << line;
	}
}

TEST_F(YouTubeLoginTest, AFailedChannelLookupStillGivesTheAccountWithoutAName)
{
	config_set_string(main->Config(), "YouTube", "ChannelName", "Old Channel");
	Answer(kChannels, R"({"pageInfo":{"totalResults":0},"items":[]})");
	std::shared_ptr<Auth> account = SignIn();
	ASSERT_NE(account, nullptr);
	EXPECT_EQ(ChannelName(), nullptr);
	EXPECT_FALSE(TempRoot::readFile(profileFile("basic.ini")).contains("Old Channel")) << "saved as well";
}

TEST_F(YouTubeLoginTest, CancelAWrongStateOrAnotherServiceGiveNoAccount)
{
	{
		ModalAnswerer answerer;
		answerer.press(QMessageBox::Cancel);
		browser.wrongState = false;
		// The browser never answers: only the user's Cancel ends the wait.
		QObject::disconnect(&catcher, nullptr, &browser, nullptr);
		EXPECT_EQ(SignIn(), nullptr);
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].title, "YouTube User Authorization");
		EXPECT_TRUE(answerer.seen()[0].text.contains("Google OAuth Service"));
	}
	FakeBrowser impostor(catcher);
	impostor.wrongState = true;
	EXPECT_EQ(SignIn(), nullptr);
	EXPECT_EQ(impostor.visited.size(), 1);

	EXPECT_EQ(YoutubeAuth::Login(main.get(), "YouTube - RTMPS extra"), nullptr);
	EXPECT_TRUE(RequestsTo(kExchange).empty()) << "no code was exchanged";
}

TEST_F(YouTubeLoginTest, QueryValuesOfTheAuthorisationAddressAreEncoded)
{
	SetClientCredential(ClientCredential::YouTubeClientId, "id&x=1+2#3 %", 0);
	ASSERT_NE(SignIn(), nullptr);
	ASSERT_EQ(catcher.opened.size(), 1);
	const QByteArray encoded = catcher.opened[0].toEncoded();
	EXPECT_TRUE(encoded.contains("&client_id=id%26x%3D1%2B2%233%20%25&redirect_uri=http://127.0.0.1:"))
	    << encoded.constData();
	EXPECT_EQ(QUrlQuery(catcher.opened[0]).queryItemValue("client_id", QUrl::FullyDecoded), "id&x=1+2#3 %");
}
