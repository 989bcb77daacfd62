/*
 * Points the program's Google and YouTube addresses at a local HTTP server and lets tests script
 * its replies and read back what it received. A test sets replies with Script or Answer, runs the
 * code under test, then looks at the requests by path, optionally counting from a mark. Hosts are
 * global state: SetUp saves them before replacing them, and TearDown stops the server before
 * putting them back. The constants at the end are the paths that both replies and lookups are
 * keyed by.
 */
#pragma once

#include "harness/english-locale.hpp"
#include "harness/http-test-server.hpp"
#include "services/account-fixture.hpp"
#include "services/client-credentials.hpp"
#include "services/service-addresses.hpp"
#include "services/youtube-api-wrappers.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// Dummy client credentials; key 0 leaves a text as it is.
inline const char *const kYouTubeClientId = "client-id.apps";
inline const char *const kYouTubeSecret = "not-a-real-secret";

// A main window with the English locale and every Google and YouTube host on a local server that
// answers each path from a script, the last answer repeated.
struct YouTubeTest : AccountTest {
	void SetUp() override
	{
		AccountTest::SetUp();
		locale = std::make_unique<EnglishLocale>(root.home());
		ASSERT_TRUE(locale->loaded());
		for (ServiceHost host : {ServiceHost::GoogleAccounts, ServiceHost::GoogleApi, ServiceHost::GoogleOAuth,
					 ServiceHost::YouTubeApi, ServiceHost::YouTubeWeb}) {
			saved.emplace_back(host, GetServiceHost(host));
			SetServiceHost(host, server.url(""));
		}
		SetClientCredential(ClientCredential::YouTubeClientId, kYouTubeClientId, 0);
		SetClientCredential(ClientCredential::YouTubeSecret, kYouTubeSecret, 0);
	}
	void TearDown() override
	{
		server.stop();
		for (const auto &[host, url] : saved)
			SetServiceHost(host, url);
		SetClientCredential(ClientCredential::YouTubeClientId, "", 0);
		SetClientCredential(ClientCredential::YouTubeSecret, "", 0);
		locale.reset();
		AccountTest::TearDown();
	}

	// The answers must not be empty, since the handler reads the front one on each request. With A
	// and B, the first request gets A and removes it; the second and later ones get B, which stays
	// because it is the last.
	void Script(const std::string &path, std::deque<HttpTestServer::Response> answers)
	{
		// The handler shares ownership of the queue, which thus outlives this call; the mutex
		// guards it when requests are handled on another thread.
		auto queue = std::make_shared<std::pair<std::mutex, std::deque<HttpTestServer::Response>>>();
		queue->second = std::move(answers);
		server.respond(path, [queue](const HttpTestServer::Request &) {
			std::lock_guard lock(queue->first);
			HttpTestServer::Response answer = queue->second.front();
			if (queue->second.size() > 1)
				queue->second.pop_front();
			return answer;
		});
	}
	void Answer(const std::string &path, const std::string &body, int status = 200)
	{
		Script(path, {{status, {"Content-Type: application/json"}, body}});
	}

	// Later lookups see only the requests received from now on.
	void Mark() { mark = server.requestCount(); }
	std::vector<HttpTestServer::Request> Requests() const
	{
		const std::vector<HttpTestServer::Request> all = server.requests();
		// Clamping the mark keeps the range valid: with 5 requests and a mark of 2 the last 3 are
		// returned, and a mark beyond the end gives an empty list.
		return {all.begin() + std::ptrdiff_t(std::min(mark, all.size())), all.end()};
	}
	std::vector<HttpTestServer::Request> RequestsTo(const std::string &path) const
	{
		std::vector<HttpTestServer::Request> found;
		for (const HttpTestServer::Request &request : Requests()) {
			// The whole path must match, so a lookup of kBroadcasts leaves out requests to
			// kTransition, which begins with it. A query string is part of the target, not of the
			// path.
			if (request.path == path)
				found.push_back(request);
		}
		return found;
	}

	HttpTestServer server;
	size_t mark = 0;
	std::unique_ptr<EnglishLocale> locale;
	std::vector<std::pair<ServiceHost, std::string>> saved;
};

inline const std::string kChannels = "/youtube/v3/channels";
inline const std::string kBroadcasts = "/youtube/v3/liveBroadcasts";
inline const std::string kTransition = "/youtube/v3/liveBroadcasts/transition";
inline const std::string kStreams = "/youtube/v3/liveStreams";
inline const std::string kCategories = "/youtube/v3/videoCategories";
inline const std::string kThumbnail = "/upload/youtube/v3/thumbnails/set";
inline const std::string kChat = "/youtube/v3/liveChat/messages";
inline const std::string kRefresh = "/token";
inline const std::string kExchange = "/oauth2/v4/token";
