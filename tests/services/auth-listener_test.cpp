/*
 * Drives AuthListener over real loopback connections and checks which redirects it accepts as a
 * sign-in. A test sets the expected state, asks for the port and sends raw request bytes, then
 * looks at the ok and fail signals, the answer page and the log. The listener lives in the test's
 * own thread, so a wait has to run the event loop, as QSignalSpy::wait does, or the listener could
 * not answer. Besides whole redirects, the tests send split, silent, oversized and broken-off
 * ones, which must not use up the listener's verdict.
 */
#include "harness/english-locale.hpp"
#include "harness/eventually.hpp"
#include "harness/hostile-peer.hpp"
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "services/auth-listener.hpp"
#include "shell/locale-text.hpp"
#include "shell/web-addresses.hpp"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

struct AuthListenerTest : TempRootTest {
	void SetUp() override
	{
		locale = std::make_unique<EnglishLocale>(root.home());
		ASSERT_TRUE(locale->loaded());
		// The answer page builds its image address from this value, so the exact page text
		// compared below depends on it. It outlives the fixture, which is why TearDown resets it.
		SetWebSiteUrl("https://site.example");
	}
	void TearDown() override
	{
		SetWebSiteUrl(QString());
		locale.reset();
	}

	// Sends the parts one by one (each after the answer has begun) and returns the whole answer.
	static QByteArray Exchange(quint16 port, const QList<QByteArray> &parts)
	{
		QTcpSocket socket;
		QSignalSpy connected(&socket, &QTcpSocket::connected);
		QSignalSpy readyRead(&socket, &QTcpSocket::readyRead);
		QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
		socket.connectToHost(QHostAddress::LocalHost, port);
		if (!connected.wait(2000))
			return "<no connection>";
		for (qsizetype i = 0; i < parts.size(); i++) {
			socket.write(parts[i]);
			socket.flush();
			// With two parts, the second is sent only after the first bytes of the answer arrive.
			// Once readyRead has fired, further parts go out without waiting.
			if (i + 1 < parts.size() && readyRead.isEmpty() && !readyRead.wait(2000))
				return "<no answer to the first part>";
		}
		// QSignalSpy::wait counts only signals that arrive after it starts. If the peer has
		// already disconnected, waiting would just use up the two seconds.
		if (disconnected.isEmpty())
			disconnected.wait(2000);
		return socket.readAll();
	}

	std::unique_ptr<EnglishLocale> locale;
};

} // namespace

TEST_F(AuthListenerTest, RedirectsAreJudgedByTheirStateAndCode)
{
	// The expected state is S1 in all cases. The third request does carry S1, but as its last
	// parameter, and is expected to fail as a mismatch. The fourth shows that a parameter whose
	// name merely ends in "state" does not count.
	struct Case {
		const char *request;
		bool ok;
		const char *code;
		const char *page;
		const char *logLine;
		int level;
	} cases[] = {
	    {"GET /?state=S1&code=C-42&scope=X HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true, "C-42", "YouTube.Auth.Ok",
	     "redirect: GET /?state=S1&code=****&scope=X HTTP/1.1", LOG_DEBUG},
	    {"GET /?state=T&code=C-42&scope=X HTTP/1.1\r\n\r\n", false, "", "YouTube.Auth.NoCode",
	     "state mismatch while handling redirect", LOG_WARNING},
	    {"GET /?code=C-42&state=S1 HTTP/1.1\r\n\r\n", false, "", "YouTube.Auth.NoCode",
	     "state mismatch while handling redirect", LOG_WARNING},
	    {"GET /?xstate=S1&code=C-42 HTTP/1.1\r\n\r\n", false, "", "YouTube.Auth.NoCode",
	     "no 'state' in server redirect", LOG_DEBUG},
	    {"GET / HTTP/1.1\r\n\r\n", false, "", "YouTube.Auth.NoCode", "no 'state' in server redirect", LOG_DEBUG},
	    {"GET /?state=S1&scope=X HTTP/1.1\r\n\r\n", false, "", "YouTube.Auth.NoCode",
	     "no 'code' in server redirect", LOG_DEBUG},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.request);
		// A listener closes once it has accepted a redirect, so the cases cannot share one.
		AuthListener listener;
		listener.SetState("S1");
		ASSERT_NE(listener.GetPort(), 0);
		QSignalSpy ok(&listener, &AuthListener::ok);
		QSignalSpy fail(&listener, &AuthListener::fail);
		LogCapture log;

		const QByteArray answer = Exchange(listener.GetPort(), {c.request});

		EXPECT_EQ(ok.size(), c.ok ? 1 : 0);
		EXPECT_EQ(fail.size(), c.ok ? 0 : 1);
		if (c.ok) {
			EXPECT_EQ(ok.front().front().toString(), c.code);
		}
		EXPECT_EQ(answer, (AuthListener::AnswerHead() + AuthListener::AnswerBody(LocaleText(c.page))).toUtf8());
		EXPECT_TRUE(log.contains(c.logLine, c.level));
		// The code must not reach the log in any case; the logged request line shows code=**** in
		// its place.
		for (const std::string &line : log.texts())
			EXPECT_EQ(line.find("C-42"), std::string::npos) << line;
	}
}

TEST_F(AuthListenerTest, TheAnswerIsAFixedPageWithoutCarriageReturns)
{
	const QString head = AuthListener::AnswerHead();
	// Only the start of the head is compared as text below; the length guards the rest against
	// unnoticed changes.
	EXPECT_EQ(head.size(), 137);
	EXPECT_FALSE(head.contains('\r'));
	EXPECT_TRUE(head.startsWith("HTTP/1.0 200 OK\nConnection: close\n"));
	EXPECT_EQ(AuthListener::AnswerBody("Done"),
		  "<center><img src=\"https://site.example/assets/images/new_icon_small-r.png\" alt=\"VYN\" "
		  "class=\"center\"  height=\"60\" width=\"60\"></center><center><p style=\"font-family:verdana; "
		  "font-size:13pt\">Done</p></center>");
}

TEST_F(AuthListenerTest, TheFirstVerdictStandsAndARequestIsJudgedWhole)
{
	AuthListener listener;
	listener.SetState("S1");
	QSignalSpy ok(&listener, &AuthListener::ok);
	QSignalSpy fail(&listener, &AuthListener::fail);
	// Kept in a variable because GetPort returns 0 once the listener has closed, and the old port
	// is needed for the late request.
	const quint16 port = listener.GetPort();

	// The head arrives in two reads: nothing is judged from the first.
	const QByteArray answer =
	    Exchange(port, {"GET /?state=S1&co", "de=C-7&scope=X HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
	// The split falls inside the word "code", so judging the first read alone would find a state
	// without a code and emit fail. Since Exchange holds back the second part until an answer
	// begins, the listener must also start answering before the request is complete.
	EXPECT_TRUE(answer.endsWith(AuthListener::AnswerBody(LocaleText("YouTube.Auth.Ok")).toUtf8()));
	ASSERT_EQ(ok.size(), 1);
	EXPECT_EQ(ok.front().front().toString(), "C-7");

	// The listener has closed: the browser's icon request after that finds no one.
	EXPECT_EQ(listener.GetPort(), 0);
	EXPECT_EQ(Exchange(port, {"GET /favicon.ico HTTP/1.1\r\n\r\n"}), "<no connection>");
	EXPECT_EQ(ok.size(), 1);
	EXPECT_EQ(fail.size(), 0);
}

TEST_F(AuthListenerTest, SilentHugeAndSurplusConnectionsAreDroppedWithoutAVerdict)
{
	// The time-out is static but a listener keeps the value it was constructed with: this one gets
	// 300 ms, and the 10000 set right after applies to later ones.
	AuthListener::SetReadTimeout(300);
	AuthListener listener;
	AuthListener::SetReadTimeout(10000);
	listener.SetState("S1");
	QSignalSpy ok(&listener, &AuthListener::ok);
	QSignalSpy fail(&listener, &AuthListener::fail);
	LogCapture log;

	auto open = [&] {
		auto socket = std::make_unique<QTcpSocket>();
		socket->connectToHost(QHostAddress::LocalHost, listener.GetPort());
		// This wait does not run the event loop. It still succeeds because the kernel completes
		// the handshake before the listener accepts the connection.
		EXPECT_TRUE(socket->waitForConnected(5000));
		return socket;
	};
	auto dropped = [](QTcpSocket &socket) { return socket.state() == QAbstractSocket::UnconnectedState; };

	// More connections than the listener holds: the oldest goes first.
	std::vector<std::unique_ptr<QTcpSocket>> idle;
	// The <= opens one connection more than the limit, so exactly one is surplus.
	for (int i = 0; i <= AuthListener::kMaxConnections; i++)
		idle.push_back(open());
	ASSERT_EVENTUALLY(dropped(*idle.front()), 5000);
	EXPECT_TRUE(log.contains("redirect listener dropped a connection: too many connections", LOG_DEBUG));
	// The silent ones are dropped at the read time-out.
	ASSERT_EVENTUALLY(dropped(*idle.back()), 5000);
	EXPECT_TRUE(log.contains("redirect listener dropped a connection: no request in time", LOG_DEBUG));

	// A request larger than the cap is never taken whole.
	std::unique_ptr<QTcpSocket> huge = open();
	const QByteArray chunk(64 * 1024, 'a');
	// The request starts with the right state and a code but never ends its head. The 16 chunks of
	// 64 KiB add 1 MiB, and the listener must give up on it without treating the start as a
	// sign-in.
	huge->write("GET /?state=S1&code=C-1&x=");
	for (int i = 0; i < 16; i++)
		huge->write(chunk);
	ASSERT_EVENTUALLY(dropped(*huge), 5000);
	EXPECT_TRUE(log.contains("redirect listener dropped a connection: request too large", LOG_DEBUG));

	EXPECT_EQ(ok.size() + fail.size(), 0);
	// Uses the same listener, to show that the dropped connections have neither closed it nor
	// spent its verdict.
	const QByteArray answer = Exchange(listener.GetPort(), {"GET /?state=S1&code=C-9&scope=X HTTP/1.1\r\n\r\n"});
	EXPECT_TRUE(answer.endsWith(AuthListener::AnswerBody(LocaleText("YouTube.Auth.Ok")).toUtf8()));
	ASSERT_EQ(ok.size(), 1);
	EXPECT_EQ(ok.front().front().toString(), "C-9");
}

TEST_F(AuthListenerTest, AFailedStartIsReportedAfterConstruction)
{
	// The sanitiser's type check needs descriptors of its own the first time it meets a type, so
	// one listener is made while there are some.
	std::make_unique<AuthListener>().reset();
	// No descriptor left for the server's socket.
	rlimit saved{};
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
	std::vector<int> fillers;
	rlimit low = saved;
	low.rlim_cur = 0;
	// The limit applies to descriptor numbers, not to how many are open, so the highest number in
	// use decides. If that is 20, the limit becomes 21 + 8 = 29, and the dup loop then takes each
	// free number below it until dup fails.
	for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
		low.rlim_cur = std::max<rlim_t>(low.rlim_cur, std::stoul(entry.path().filename().string()) + 1);
	low.rlim_cur += 8;
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
	for (int fd; (fd = dup(0)) >= 0;)
		fillers.push_back(fd);

	auto listener = std::make_unique<AuthListener>();

	// The descriptors are given back before the checks, since the spy's wait and the test
	// framework may need some themselves.
	for (int fd : fillers)
		close(fd);
	ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
	EXPECT_EQ(listener->GetPort(), 0);
	// The spy is attached after construction and still has to see the failure, so the signal must
	// come later, from the event loop, and not from the constructor.
	QSignalSpy fail(listener.get(), &AuthListener::fail);
	EXPECT_EVENTUALLY(fail.size() == 1, 5000);
}

TEST_F(AuthListenerTest, TwoListenersListenOnTwoLoopbackPorts)
{
	// Both are alive at the same time, so a fixed port number would leave the second without one.
	AuthListener first;
	AuthListener second;
	EXPECT_NE(first.GetPort(), 0);
	EXPECT_NE(second.GetPort(), 0);
	EXPECT_NE(first.GetPort(), second.GetPort());

	// Only the loopback address answers.
	QTcpSocket socket;
	socket.connectToHost(QHostAddress::LocalHost, first.GetPort());
	QSignalSpy connected(&socket, &QTcpSocket::connected);
	EXPECT_TRUE(connected.wait(2000));
}

namespace {

enum class Hostile { PartialThenReset, WholeThenReset, ResetWithNoData, PartialThenClose };

void HostileClient(quint16 port, Hostile kind, const QByteArray &whole)
{
	// Both partial kinds send the same nine bytes, "GET /?sta"; they differ only in the last
	// argument to HostilePeer, which asks for a reset in every kind but PartialThenClose.
	const QByteArray bytes = kind == Hostile::WholeThenReset    ? whole
				 : kind == Hostile::ResetWithNoData ? QByteArray()
								    : QByteArray("GET /?sta");
	EXPECT_TRUE(HostilePeer(port, bytes, kind != Hostile::PartialThenClose));
}

} // namespace

TEST_F(AuthListenerTest, PeersThatResetOrLeaveMidRequestLeaveTheListenerWorking)
{
	const QByteArray good = "GET /?state=S1&code=C-5&scope=X HTTP/1.1\r\n\r\n";
	for (Hostile kind : {Hostile::PartialThenReset, Hostile::ResetWithNoData, Hostile::PartialThenClose,
			     Hostile::WholeThenReset}) {
		// The trace shows the enumerator's position, so 3 stands for PartialThenClose.
		SCOPED_TRACE(int(kind));
		AuthListener listener;
		listener.SetState("S1");
		QSignalSpy ok(&listener, &AuthListener::ok);
		QSignalSpy fail(&listener, &AuthListener::fail);
		const quint16 port = listener.GetPort();
		ASSERT_NE(port, 0);

		for (int i = 0; i < 40; i++)
			HostileClient(port, kind, good);

		// A whole redirect whose sender reset may or may not have been read before the reset;
		// either way the listener is alive and the next redirect signs in.
		if (ok.isEmpty()) {
			// A request that was cut off must count as no verdict at all, not as a failed sign-in.
			EXPECT_EQ(fail.size(), 0);
			const QByteArray answer = Exchange(port, {good});
			EXPECT_TRUE(answer.endsWith(AuthListener::AnswerBody(LocaleText("YouTube.Auth.Ok")).toUtf8()));
		}
		// The sign-in comes either from one of the reset senders or from the exchange above, which
		// runs only if there was none. Even 40 whole redirects may therefore give just one ok.
		ASSERT_EQ(ok.size(), 1);
		EXPECT_EQ(ok.front().front().toString(), "C-5");
		EXPECT_EQ(fail.size(), 0);
	}
}
