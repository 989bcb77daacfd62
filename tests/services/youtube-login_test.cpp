#include "harness/eventually.hpp"
#include "harness/hostile-peer.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/url-catcher.hpp"
#include "services/auth-listener.hpp"
#include "services/youtube-fixture.hpp"

#include <util/config-file.h>

#include <QApplication>
#include <QPointer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
	// Runs with the listener's port before the redirect is sent.
	std::function<void(quint16)> beforeRedirect;

private:
	void Visit(const QUrl &url)
	{
		visited.append(url);
		const QUrlQuery query(url);
		const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
		if (beforeRedirect)
			beforeRedirect(quint16(redirect.port()));
		const QString state = wrongState ? QString(32, 'x') : query.queryItemValue("state");
		auto *socket = new QTcpSocket(this);
		const QByteArray request = "GET /?state=" + state.toUtf8() + "&code=" + QUrl::toPercentEncoding(kCode) +
					   "&scope=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
		connect(socket, &QTcpSocket::connected, socket, [socket, request] { socket->write(request); });
		socket->connectToHost("127.0.0.1", quint16(redirect.port()));
	}
};

// Another local process that, once started, opens a number of connections to a port and holds them
// without a word, then sends one huge request on one more; it reports over a pipe what it got
// done and waits to be killed.
class Flooder {
public:
	struct Report {
		int connected;
		long long hugeBytesSent;
	};

	Flooder(quint16 port, int idle, long long hugeBytes)
	{
		// Everything the child needs is ready before the fork: it only makes system calls.
		const std::vector<char> chunk(1 << 20, 'a');
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_port = htons(port);
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		int fds[2];
		if (pipe(fds) != 0)
			return;
		pid = fork();
		if (pid != 0) {
			close(fds[1]);
			reportFd = fds[0];
			return;
		}
		close(fds[0]);
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		rlimit limit{};
		getrlimit(RLIMIT_NOFILE, &limit);
		limit.rlim_cur = limit.rlim_max;
		setrlimit(RLIMIT_NOFILE, &limit);
		Report report{0, 0};
		// Paced so that the listener's accept queue never overflows: an overflow costs a second of
		// the kernel's retry, not a connection.
		const timespec pace{0, 500'000};
		for (int i = 0; i < idle; i++) {
			nanosleep(&pace, nullptr);
			const int fd = socket(AF_INET, SOCK_STREAM, 0);
			if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
				report.connected++;
		}
		const int fd = socket(AF_INET, SOCK_STREAM, 0);
		if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
			static const char head[] = "GET /?state=";
			send(fd, head, sizeof head - 1, MSG_NOSIGNAL);
			while (report.hugeBytesSent < hugeBytes) {
				const ssize_t sent = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
				if (sent <= 0)
					break;
				report.hugeBytesSent += sent;
			}
		}
		(void)!write(fds[1], &report, sizeof report);
		for (;;)
			pause();
	}
	~Flooder()
	{
		if (pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
		if (reportFd >= 0)
			close(reportFd);
	}

	int ReportFd() const { return reportFd; }

	// The report once the child has sent it.
	std::optional<Report> Done()
	{
		pollfd ready{reportFd, POLLIN, 0};
		Report report{};
		if (reportFd < 0 || poll(&ready, 1, 0) != 1 || read(reportFd, &report, sizeof report) != sizeof report)
			return std::nullopt;
		return report;
	}

private:
	pid_t pid = -1;
	int reportFd = -1;
};

long OpenDescriptors()
{
	long count = 0;
	for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
		count++;
	return count;
}

long ResidentMegabytes()
{
	long pages = 0, resident = 0;
	FILE *statm = fopen("/proc/self/statm", "r");
	if (statm) {
		if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
			resident = 0;
		fclose(statm);
	}
	return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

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
	main->SetAccount(account);
	Auth::Save();
	main->SetAccount(nullptr);
	config_set_string(main->Config(), "Auth", "Type", "YouTube - HLS");
	auto hls = std::dynamic_pointer_cast<YoutubeApiWrappers>(Auth::Create("YouTube - HLS"));
	ASSERT_NE(hls, nullptr);
	EXPECT_EQ(hls->service(), "YouTube - HLS");
	Auth::Load();
	auto loaded = std::dynamic_pointer_cast<YoutubeApiWrappers>(main->Account());
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->service(), "YouTube - HLS");
	EXPECT_EQ(loaded->AccessToken(), kAccess);
	EXPECT_EQ(loaded->RefreshToken(), kRefreshToken);
	EXPECT_EQ(store.Get("Evening", "YouTube", "RefreshToken").value_or(""), kRefreshToken);
	main->SetAccount(nullptr);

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

TEST_F(YouTubeLoginTest, AFloodOfIdleConnectionsAndAHugeRequestStarvesNeitherTheProgramNorTheSignIn)
{
	constexpr int kIdle = 2000;
	constexpr long long kHuge = 100LL << 20;
	long descriptorsBefore = 0, descriptorsMost = 0, residentBefore = 0, residentAfter = 0;
	std::optional<Flooder::Report> report;
	int saved = -1;
	std::unique_ptr<Flooder> flooder;
	browser.beforeRedirect = [&](quint16 port) {
		// The program runs with the usual limit of descriptors, which the flood alone would exceed.
		rlimit limit{};
		getrlimit(RLIMIT_NOFILE, &limit);
		const rlimit usual{std::min<rlim_t>(limit.rlim_cur, 1024), limit.rlim_max};
		setrlimit(RLIMIT_NOFILE, &usual);
		descriptorsBefore = OpenDescriptors();
		residentBefore = ResidentMegabytes();
		flooder = std::make_unique<Flooder>(port, kIdle, kHuge);
		// The sign-in's event loop runs meanwhile, as under the waiting box, and never sleeps, so the
		// listener takes connections as fast as they come.
		QEventLoop loop;
		QSocketNotifier reported(flooder->ReportFd(), QSocketNotifier::Read);
		QObject::connect(&reported, &QSocketNotifier::activated, &loop, [&] {
			report = flooder->Done();
			loop.quit();
		});
		QTimer sample;
		QObject::connect(&sample, &QTimer::timeout, &loop,
				 [&] { descriptorsMost = std::max(descriptorsMost, OpenDescriptors()); });
		sample.start(5);
		QTimer::singleShot(15000, &loop, &QEventLoop::quit);
		loop.exec();
		descriptorsMost = std::max(descriptorsMost, OpenDescriptors());
		residentAfter = ResidentMegabytes();
		saved = config_save_safe(main->Config(), "tmp", nullptr);
		setrlimit(RLIMIT_NOFILE, &limit);
		// The flood's connections are still held when the browser comes back.
	};

	std::shared_ptr<Auth> account = SignIn();

	ASSERT_TRUE(report.has_value());
	EXPECT_EQ(report->connected, kIdle);
	EXPECT_LT(report->hugeBytesSent, kHuge) << "the huge request was taken whole";
	EXPECT_LT(descriptorsMost - descriptorsBefore, 2 * AuthListener::kMaxConnections);
	EXPECT_LT(residentAfter - residentBefore, 40) << "megabytes";
	EXPECT_EQ(saved, CONFIG_SUCCESS);
	ASSERT_NE(account, nullptr);
	EXPECT_EQ(dynamic_cast<YoutubeApiWrappers *>(account.get())->AccessToken(), kAccess);
}

TEST_F(YouTubeLoginTest, PeersThatResetMidRequestLeaveTheSignInBoxRunningAndTheRedirectSignsIn)
{
	int clients = 0;
	browser.beforeRedirect = [&](quint16 port) {
		// A partial request, a request line without the end of its head and nothing at all, each
		// ended by a reset, and a partial request ended by a plain close: 40 of each, more than
		// the listener holds at once.
		const QByteArray partial("GET /?sta"), requestLine("GET /?state=x&code=y HTTP/1.1\r\n");
		for (int i = 0; i < 40; i++)
			clients += HostilePeer(port, partial, true) + HostilePeer(port, requestLine, true) +
				   HostilePeer(port, {}, true) + HostilePeer(port, partial, false);
	};

	std::shared_ptr<Auth> account = SignIn();

	EXPECT_EQ(clients, 160);
	ASSERT_NE(account, nullptr);
	EXPECT_EQ(dynamic_cast<YoutubeApiWrappers *>(account.get())->AccessToken(), kAccess);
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
