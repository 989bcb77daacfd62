/*
 * Sends real requests through SendHttpRequest and RemoteTextThread to a test server owned by each
 * test. A test registers a canned reply for a path, sends its request, and then checks both ends:
 * the body, error and status handed back, and what lastRequest says reached the server. Replies
 * have to be registered before the request goes out. The unit in which time limits are counted is
 * shared by all requests, so the fixture puts it back after each test.
 */
#include "harness/http-test-server.hpp"
#include "harness/log-capture.hpp"
#include "shell/http-request.hpp"
#include "shell/remote-text-thread.hpp"

#include <QByteArray>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class HttpRequestTest : public ::testing::Test {
protected:
	void SetUp() override { InitHttpGlobal(); }
	// Back to real seconds. A shortened unit left in place would make requests of later tests run
	// out of time.
	void TearDown() override { SetHttpTimeoutUnit(1000ms); }

	HttpTestServer server;
};

HttpTestServer::Response Reply(int status, std::string body, std::vector<std::string> headers = {},
			       std::chrono::milliseconds delay = 0ms)
{
	HttpTestServer::Response response;
	response.status = status;
	response.body = std::move(body);
	response.headers = std::move(headers);
	response.delay = delay;
	return response;
}

} // namespace

TEST_F(HttpRequestTest, GetReturnsTheDecodedBodyAndSendsTheStandardHeaders)
{
	// The body comes compressed; the request offers every encoding, so it arrives decoded.
	const QByteArray zlib = qCompress(QByteArray("hello from the server"), 9).mid(4);
	server.respond("/text", Reply(200, zlib.toStdString(), {"Content-Encoding: deflate"}));

	std::string body, error;
	int64_t code = 0;
	ASSERT_TRUE(SendHttpRequest(server.url("/text?x=1").c_str(), body, error, &code));
	EXPECT_EQ(body, "hello from the server");
	EXPECT_EQ(code, 200);

	const auto request = server.lastRequest("/text");
	EXPECT_EQ(request.method, "GET");
	EXPECT_EQ(request.target, "/text?x=1");
	// HttpUserAgentLine returns the whole header line, so the name is put back before the received
	// value for the comparison.
	EXPECT_EQ("User-Agent: " + request.header("User-Agent"), HttpUserAgentLine());
	EXPECT_EQ(HttpUserAgentLine().rfind("User-Agent: vyn-basic ", 0), 0u);
	EXPECT_NE(request.header("Accept-Encoding").find("deflate"), std::string::npos);
	EXPECT_FALSE(request.hasHeader("Content-Type"));
}

TEST_F(HttpRequestTest, RequestTypeAndPostDataChooseMethodAndBody)
{
	struct Case {
		const char *requestType;
		const char *postData;
		const char *method;
		const char *body;
	};
	// Post data without a type makes the request a POST, while a given type wins, as PUT shows. A
	// POST without data sends "{}" rather than nothing; GET and DELETE without data send no body.
	const Case cases[] = {
	    {"", nullptr, "GET", ""},
	    {"GET", nullptr, "GET", ""},
	    {"POST", nullptr, "POST", "{}"},
	    {"POST", "a=1&b=2", "POST", "a=1&b=2"},
	    {"PUT", "{\"k\":1}", "PUT", "{\"k\":1}"},
	    {"", "plain", "POST", "plain"},
	    {"DELETE", nullptr, "DELETE", ""},
	};
	server.respond("/api", Reply(200, "ok"));
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.requestType) + " " + (c.postData ? c.postData : "(none)"));
		std::string body, error;
		ASSERT_TRUE(SendHttpRequest(server.url("/api").c_str(), body, error, nullptr, "application/json",
					    c.requestType, c.postData));
		const auto request = server.lastRequest("/api");
		EXPECT_EQ(request.method, c.method);
		EXPECT_EQ(request.body, c.body);
		EXPECT_EQ(request.header("Content-Type"), "application/json");
	}
}

TEST_F(HttpRequestTest, ExtraHeadersFollowContentTypeInOrder)
{
	server.respond("/h", Reply(200, ""));
	std::string body, error;
	ASSERT_TRUE(SendHttpRequest(server.url("/h").c_str(), body, error, nullptr, "text/plain", "GET", nullptr,
				    {"Authorization: Bearer t0ken", "X-First: 1", "X-Second: 2"}));
	std::vector<std::string> names;
	// Headers the client adds by itself are filtered out, so only the order of the given ones is
	// compared.
	for (const auto &[name, value] : server.lastRequest("/h").headers)
		if (name == "Content-Type" || name.rfind("X-", 0) == 0 || name == "Authorization")
			names.push_back(name + ": " + value);
	EXPECT_EQ(names, (std::vector<std::string>{"Content-Type: text/plain", "Authorization: Bearer t0ken",
						   "X-First: 1", "X-Second: 2"}));
}

TEST_F(HttpRequestTest, PostDataSizeSendsExactlyThatManyBytes)
{
	server.respond("/upload", Reply(200, ""));
	// Eight bytes with two zeros among them. Measuring the text by its terminator would send just
	// "ab".
	const char data[] = "ab\0cd\0ef";
	std::string body, error;
	ASSERT_TRUE(SendHttpRequest(server.url("/upload").c_str(), body, error, nullptr, "application/octet-stream",
				    "POST", data, {}, nullptr, 0, true, 8));
	EXPECT_EQ(server.lastRequest("/upload").body, std::string(data, 8));

	// The size also works as a cut: two of the six characters are sent.
	ASSERT_TRUE(SendHttpRequest(server.url("/upload").c_str(), body, error, nullptr, "text/plain", "PUT", "abcdef",
				    {}, nullptr, 0, true, 2));
	EXPECT_EQ(server.lastRequest("/upload").body, "ab");
}

TEST_F(HttpRequestTest, FailOnErrorTurnsErrorStatusesIntoFailures)
{
	server.respond("/missing", Reply(404, "not here"));
	// The status is reported either way. The flag decides whether a 404 is a failure with an error
	// text or a success whose body can be read.
	for (bool failOnError : {true, false}) {
		SCOPED_TRACE(failOnError);
		std::string body, error;
		int64_t code = 0;
		const bool ok = SendHttpRequest(server.url("/missing").c_str(), body, error, &code, nullptr, "",
						nullptr, {}, nullptr, 0, failOnError);
		EXPECT_EQ(code, 404);
		EXPECT_EQ(ok, !failOnError);
		if (failOnError) {
			EXPECT_NE(error.find("404"), std::string::npos) << error;
		} else {
			EXPECT_EQ(body, "not here");
			EXPECT_TRUE(error.empty());
		}
	}
}

TEST_F(HttpRequestTest, UnreachableServerFailsWithTextAndNoStatus)
{
	const std::string url = server.url("/gone");
	server.stop();
	std::string body, error;
	// Starts at -1, so the 0 expected below shows that the call itself wrote the value.
	int64_t code = -1;
	EXPECT_FALSE(SendHttpRequest(url.c_str(), body, error, &code));
	EXPECT_FALSE(error.empty());
	EXPECT_EQ(code, 0);
}

TEST_F(HttpRequestTest, SignatureHeaderIsCapturedOnlyInItsTwoSpellings)
{
	struct Case {
		int status;
		std::string headerLine;
		std::string expected;
	};
	// The start value "unchanged" tells a signature left alone from one that was cleared. In the
	// last row the header is spelled right, but the 500 makes the request fail, so nothing is
	// handed over.
	const Case cases[] = {
	    {200, "X-Signature: c2lnbmVk", "c2lnbmVk"},  {200, "x-signature: bG93ZXI=", "bG93ZXI="},
	    {200, "X-SIGNATURE: Y2Fwcw==", "unchanged"}, {200, "X-Other: 1", "unchanged"},
	    {500, "X-Signature: ZmFpbGVk", "unchanged"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.headerLine);
		// X-Later comes after the signature and must not overwrite what was captured.
		server.respond("/signed", Reply(c.status, "{}", {c.headerLine, "X-Later: 2"}));
		std::string body, error, signature = "unchanged";
		SendHttpRequest(server.url("/signed").c_str(), body, error, nullptr, nullptr, "", nullptr, {},
				&signature, 0, true);
		EXPECT_EQ(signature, c.expected);
	}
}

TEST_F(HttpRequestTest, EveryRequestHasATimeOut)
{
	// One "second" lasts 10 ms here: a given limit of 5 ends after 50 ms, the default limit for
	// a request that names none after 600 ms, both long before the server would answer.
	SetHttpTimeoutUnit(10ms);
	server.respond("/slow", Reply(200, "late", {}, 20s));
	for (int timeout : {5, 0}) {
		SCOPED_TRACE(timeout);
		QElapsedTimer timer;
		timer.start();
		std::string body, error;
		int64_t code = -1;
		EXPECT_FALSE(SendHttpRequest(server.url("/slow").c_str(), body, error, &code, nullptr, "", nullptr, {},
					     nullptr, timeout));
		// Without its first letter the text matches "Timed out" as well as "timed out".
		EXPECT_NE(error.find("imed out"), std::string::npos) << error;
		EXPECT_EQ(code, 0);
		EXPECT_LT(timer.elapsed(), 5000);
		// The lower bounds leave 10 ms of slack: 40 for the limit of 5 units, and 60 * 10 - 10 =
		// 590 for the default.
		EXPECT_GE(timer.elapsed(), timeout ? 40 : HttpDefaultTimeoutSeconds(0) * 10 - 10);
	}
	EXPECT_EQ(HttpDefaultTimeoutSeconds(0), 60);
	EXPECT_EQ(HttpDefaultTimeoutSeconds(250000), 62);
}

TEST_F(HttpRequestTest, RemoteTextThreadReportsBodyOrError)
{
	// The letter outside ASCII shows that the thread decodes the body as UTF-8.
	server.respond("/about.json", Reply(200, "{\"names\":[\"Zoë\"]}"));
	server.respond("/broken", Reply(500, "oops"));
	server.respond("/upload", Reply(200, "https://logs.example/abc"));

	struct Case {
		std::string path;
		std::string contentType;
		std::string postData;
		bool ok;
		QString text;
	};
	const Case cases[] = {
	    {"/about.json", "application/json", "", true, QString::fromUtf8("{\"names\":[\"Zoë\"]}")},
	    {"/upload", "text/plain", "log text", true, "https://logs.example/abc"},
	    {"/broken", "", "", false, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		LogCapture log;
		RemoteTextThread thread(server.url(c.path), c.contentType, c.postData);
		// Attached before the thread starts, so even a very quick answer is recorded.
		QSignalSpy spy(&thread, &RemoteTextThread::Result);
		thread.start();
		ASSERT_TRUE(spy.wait(10000));
		// The signal comes from inside the running thread. A QThread must have finished before it
		// is destroyed at the end of the round.
		thread.wait();
		const QString text = spy.at(0).at(0).toString();
		const QString error = spy.at(0).at(1).toString();
		EXPECT_EQ(text, c.text);
		EXPECT_EQ(error.isEmpty(), c.ok);

		const auto request = server.lastRequest(c.path);
		// Empty post data has to count as none, otherwise fetching a text would turn into a POST.
		EXPECT_EQ(request.method, c.postData.empty() ? "GET" : "POST");
		EXPECT_EQ(request.body, c.postData);
		EXPECT_EQ(request.header("Content-Type"), c.contentType);
		// A failure is logged with the same error text that the signal carries; a success logs
		// nothing.
		if (!c.ok)
			EXPECT_TRUE(
			    log.contains("RemoteTextThread: HTTP request failed. " + error.toStdString(), LOG_WARNING));
		else
			EXPECT_EQ(log.count("RemoteTextThread"), 0u);
	}
}
