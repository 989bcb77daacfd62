/*
 * Fetches scripted paths with libcurl from two threads, to show that a delayed response neither
 * blocks other paths nor holds up stop(). The order matters: the slow request must have reached
 * the server before the quick ones are made and counted.
 */
#include "harness/http-test-server.hpp"

#include <QElapsedTimer>
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

size_t Append(char *data, size_t size, size_t count, void *body)
{
	// Returning any other count would make curl abort the transfer.
	static_cast<std::string *>(body)->append(data, size * count);
	return size * count;
}

// A plain GET; returns the status, 0 when the transfer failed.
long Get(const std::string &url, std::string *body = nullptr)
{
	std::string ignored;
	CURL *curl = curl_easy_init();
	curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, body ? body : &ignored);
	curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
	long status = 0;
	if (curl_easy_perform(curl) == CURLE_OK)
		curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
	curl_easy_cleanup(curl);
	return status;
}

} // namespace

TEST(HttpTestServerTest, ScriptedPathsAnswerWhileAnotherIsDelayedAndStopCutsTheDelay)
{
	HttpTestServer server;
	server.respond("/slow", HttpTestServer::Response{200, {}, "late", 20s});
	server.respond("/echo", [](const HttpTestServer::Request &request) {
		return HttpTestServer::Response{201, {"X-Seen: " + request.target}, request.method, 0ms};
	});

	long slowStatus = -1;
	std::thread slow([&] { slowStatus = Get(server.url("/slow")); });
	// The server records a request before its delay begins, so this loop ends while "/slow" is
	// still waiting.
	while (server.lastRequest("/slow").path.empty())
		std::this_thread::yield();

	std::string body;
	EXPECT_EQ(Get(server.url("/echo?q=1"), &body), 201);
	EXPECT_EQ(body, "GET");
	EXPECT_EQ(server.lastRequest("/echo").target, "/echo?q=1");
	EXPECT_EQ(Get(server.url("/nothing")), 404);
	// "/slow", "/echo" and the unscripted "/nothing", which is recorded although it gets 404.
	EXPECT_EQ(server.requestCount(), 3u);

	QElapsedTimer timer;
	timer.start();
	server.stop();
	slow.join();
	EXPECT_LT(timer.elapsed(), 5000);
	// The connection was closed without a response, so the transfer failed and Get() kept its 0.
	EXPECT_EQ(slowStatus, 0);
}
