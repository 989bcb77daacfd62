/*
 * Runs the YouTube API client against a scripted HTTP server and checks both sides of each call:
 * the address, method, headers and body that go out, and the result, last error, log lines and
 * tokens that come of it. A test first sets the replies for a path with Script (one reply after
 * another) or Answer, then calls the client, then reads back the recorded requests. Loops that
 * count requests start each case with Mark, so that a case counts its own. The client keeps its
 * tokens and last error from call to call within a test, so the order of table rows can matter.
 */
#include "harness/log-capture.hpp"
#include "services/youtube-fixture.hpp"

#include <util/base.h>

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using json = nlohmann::json;

namespace {

// Holds one client per test, made after the base fixture is set up and dropped before the base is
// torn down. Keep that nesting when adding members that use the server.
struct YouTubeApiTest : YouTubeTest {
	void SetUp() override
	{
		YouTubeTest::SetUp();
		api = std::make_shared<YoutubeApiWrappers>(youtubeServices[1]);
		// The refresh token is full of characters that a form body must encode, so a refresh that
		// sends it raw is noticed.
		api->SetTokens("T-old", "R/1+&=");
	}
	void TearDown() override
	{
		api.reset();
		YouTubeTest::TearDown();
	}

	// Builds the error body the service sends. An empty reason leaves out the errors array
	// altogether: Error("", "Plain") gives {"error":{"message":"Plain"}}, which exercises the
	// client's handling of a reply with no reason in it.
	static std::string Error(const std::string &reason, const std::string &message)
	{
		json error = {{"message", message}};
		if (!reason.empty())
			error["errors"] = json::array({{{"reason", reason}}});
		return json{{"error", error}}.dump();
	}
	// Builds a list reply with exactly one broadcast. The title, privacy, DVR flag and the delay
	// of 5 play no part in choosing a transition; they are there so that a later PUT can be
	// checked for handing them back.
	static std::string Broadcast(const std::string &lifeCycle, bool monitor)
	{
		return json{
		    {"items",
		     json::array(
			 {{{"id", "B1"},
			   {"snippet", {{"title", "Show"}, {"scheduledStartTime", "2026-01-01"}}},
			   {"status", {{"lifeCycleStatus", lifeCycle}, {"privacyStatus", "public"}}},
			   {"contentDetails",
			    {{"enableDvr", true},
			     {"monitorStream", {{"enableMonitorStream", monitor}, {"broadcastStreamDelayMs", 5}}}}}}})}}
		    .dump();
	}

	std::shared_ptr<YoutubeApiWrappers> api;
};

} // namespace

// Every row begins with a 401 on the old token and expects exactly one refresh. In the second row
// the refresh works but the retry gets 401 again: two channel requests, a false result, and the
// new token is kept.
TEST_F(YouTubeApiTest, ARejectedTokenIsRefreshedOnceAndTheRequestRetriedOnce)
{
	struct Case {
		const char *name;
		int secondStatus; // of the retried request
		int refreshStatus;
		bool result;
		size_t channelRequests;
		std::string tokenAfter;
	} cases[] = {
	    {"refreshed, retry works", 200, 200, true, 2, "T-new"},
	    {"second 401 is not refreshed again", 401, 200, false, 2, "T-new"},
	    {"refresh refused", 200, 400, false, 1, "T-old"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Mark();
		// The first row leaves T-new in the client, so each row has to put the old pair back.
		api->SetTokens("T-old", "R/1+&=");
		const std::string channel = R"({"items":[{"id":"UC1","snippet":{"title":"My Channel"}}]})";
		// The second reply is reached only if the refresh succeeds. In the "refresh refused" row
		// it would be a 200, so the false result there must come from the refresh and not from a
		// failed retry.
		Script(kChannels,
		       {{401, {}, Error("authError", "Invalid Credentials")}, {c.secondStatus, {}, channel}});
		Answer(kRefresh,
		       c.refreshStatus == 200 ? R"({"access_token":"T-new"})" : R"({"error":"invalid_grant"})",
		       c.refreshStatus);

		ChannelDescription found;
		EXPECT_EQ(api->GetChannelDescription(found), c.result);
		const auto requests = RequestsTo(kChannels);
		// This has to be an ASSERT, because the next line indexes the list and would read past its
		// end if no request came in.
		ASSERT_EQ(requests.size(), c.channelRequests);
		EXPECT_EQ(requests[0].header("Authorization"), "Bearer T-old");
		if (requests.size() > 1) {
			EXPECT_EQ(requests[1].header("Authorization"), "Bearer T-new");
		}
		const auto refreshes = RequestsTo(kRefresh);
		ASSERT_EQ(refreshes.size(), 1u);
		EXPECT_EQ(refreshes[0].method, "POST");
		EXPECT_EQ(refreshes[0].header("Content-Type"), "application/x-www-form-urlencoded");
		// The token R/1+&= must arrive as R%2F1%2B%26%3D: a raw & would end the field and a raw +
		// would be read as a space.
		EXPECT_EQ(refreshes[0].body, std::string("client_id=") + kYouTubeClientId +
						 "&client_secret=" + kYouTubeSecret +
						 "&refresh_token=R%2F1%2B%26%3D&grant_type=refresh_token");
		EXPECT_EQ(api->AccessToken(), c.tokenAfter);
		if (c.result) {
			EXPECT_EQ(found.title, "My Channel");
		}
	}
}

// An empty access token makes an ordinary call fail before anything is sent. The client doesn't
// refresh by itself here, although it holds R1; the caller has to ask for it.
TEST_F(YouTubeApiTest, WithoutAnAccessTokenOnlyTheRefreshGoesOutAndWithoutABearer)
{
	api->SetTokens("", "R1");
	Answer(kChannels, R"({"items":[{"id":"UC1"}]})");
	Answer(kRefresh, R"({"access_token":"T-new"})");

	json reply;
	EXPECT_FALSE(api->FindStream("S1", reply));
	EXPECT_EQ(Requests().size(), 0u);

	EXPECT_TRUE(api->RefreshAccessToken());
	ASSERT_EQ(RequestsTo(kRefresh).size(), 1u);
	// The refresh proves itself with the fields in its body, so it must not carry a bearer header,
	// least of all one with an empty token.
	EXPECT_FALSE(RequestsTo(kRefresh)[0].hasHeader("Authorization"));
	EXPECT_EQ(api->AccessToken(), "T-new");

	api->SetTokens("T", "");
	EXPECT_FALSE(api->RefreshAccessToken()) << "nothing to refresh with";
	// The count is still the 1 from the earlier refresh, so the second attempt failed without
	// sending a request.
	EXPECT_EQ(RequestsTo(kRefresh).size(), 1u);
}

// An error object in the body makes the call fail whatever the status is, as the row with a 200
// shows. The status only has to turn up in the log.
TEST_F(YouTubeApiTest, ErrorRepliesFillReasonAndMessageAndLogAtErrorLevel)
{
	struct Case {
		const char *name;
		std::string body;
		int status;
		QString reason;
		QString message;
		bool translated;
		QString translation;
	} cases[] = {
	    {"translated reason", Error("liveChatDisabled", "Chat is off"), 403, "liveChatDisabled", "Chat is off",
	     true, "Live chat is disabled on this stream."},
	    {"reason without a translation", Error("somethingNew", "Odd"), 400, "somethingNew", "Odd", false, ""},
	    {"no errors array", Error("", "Plain"), 500, "", "Plain", false, ""},
	    {"error with a 200", Error("quotaExceeded", "Quota"), 200, "quotaExceeded", "Quota", false, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Mark();
		Answer(kStreams, c.body, c.status);
		// A fresh capture for each row keeps a line logged by an earlier row from satisfying the
		// checks.
		LogCapture log;
		json reply;
		EXPECT_FALSE(api->FindStream("S1", reply));
		EXPECT_EQ(api->LastErrorReason(), c.reason);
		EXPECT_EQ(api->LastErrorMessage(), c.message);
		EXPECT_TRUE(log.contains("YouTube API error:\n\tHTTP status: " + std::to_string(c.status), LOG_ERROR));
		EXPECT_TRUE(log.contains("/youtube/v3/liveStreams?part=id,snippet,cdn,status&maxResults=1&id=S1"));
		// The preset text shows that GetTranslatedError writes to its argument only when it
		// returns true; without a translation the caller's own text survives.
		QString text = "unchanged";
		EXPECT_EQ(api->GetTranslatedError(text), c.translated);
		EXPECT_EQ(text, c.translated ? c.translation : QString("unchanged"));
	}

	// A failure without an error reply leaves the last error alone and logs a warning.
	server.stop();
	LogCapture log;
	json reply;
	EXPECT_FALSE(api->SendChatMessage("chat", "hi"));
	// "Quota" comes from the last row of the table above, so this check breaks if the rows are
	// reordered.
	EXPECT_EQ(api->LastErrorMessage(), "Quota");
	EXPECT_TRUE(log.contains("YouTube API request failed: ", LOG_WARNING));
}

// mine=true and broadcastStatus are alternatives: the first is sent only when no status is asked
// for. The page token, if there is one, follows either of them.
TEST_F(YouTubeApiTest, BroadcastListAddressesFollowStatusAndPageToken)
{
	struct Case {
		QString token;
		QString status;
		std::string query;
	} cases[] = {
	    {"", "", "&mine=true"},
	    {"", "upcoming", "&broadcastStatus=upcoming"},
	    {"P2", "", "&mine=true&pageToken=P2"},
	    {"P2", "active", "&broadcastStatus=active&pageToken=P2"},
	    // Values that would end or change the query are encoded, others go out as they are.
	    {"a&b=c+d#e%f g", "", "&mine=true&pageToken=a%26b%3Dc%2Bd%23e%25f%20g"},
	    {"Zm9v-_.~/:", "", "&mine=true&pageToken=Zm9v-_.~/:"},
	};
	// For the list call an empty items array is a success, unlike for FindBroadcast and
	// FindStream.
	Answer(kBroadcasts, R"({"items":[]})");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.query);
		json reply;
		EXPECT_TRUE(api->GetBroadcastsList(reply, c.token, c.status));
		EXPECT_EQ(server.lastRequest(kBroadcasts).target,
			  kBroadcasts + "?part=snippet,contentDetails,status&broadcastType=all&maxResults=50" +
			      c.query);
		EXPECT_EQ(server.lastRequest(kBroadcasts).method, "GET");
	}
}

// Two items are refused just like none, although the request asks for at most one, so the caller
// never gets an arbitrary pick.
TEST_F(YouTubeApiTest, FindBroadcastAndFindStreamWantExactlyOneItem)
{
	const std::string one = R"({"id":"X"})";
	struct Case {
		std::string items;
		bool found;
	} cases[] = {{"[]", false}, {"[" + one + "]", true}, {"[" + one + "," + one + "]", false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.items);
		Answer(kBroadcasts, R"({"items":)" + c.items + "}");
		Answer(kStreams, R"({"items":)" + c.items + "}");
		json reply;
		EXPECT_EQ(api->FindBroadcast("B 1", reply), c.found);
		// The row that finds an item runs after one that failed, so the empty message shows that a
		// successful call clears the error left before it.
		EXPECT_EQ(api->LastErrorMessage(), c.found ? "" : "Selected broadcast not found.");
		EXPECT_EQ(server.lastRequest(kBroadcasts).target,
			  kBroadcasts +
			      "?part=id,snippet,contentDetails,status&broadcastType=all&maxResults=1&id=B%201");
		EXPECT_EQ(api->FindStream("S1", reply), c.found);
		EXPECT_EQ(api->LastErrorMessage(), c.found ? "" : "No active broadcast found.");
		// These two messages are set by the client itself and not taken from an error reply, so no
		// reason goes with them.
		EXPECT_TRUE(api->LastErrorReason().isEmpty());
	}
}

// The state found by the lookup decides the rest. live and liveStarting succeed with no
// transition, testStarting fails with a message, and ready and testing ask for a transition to
// live. A 403 with redundantTransition still counts as success, while invalidTransition does not.
TEST_F(YouTubeApiTest, StartBroadcastFollowsTheLifeCycle)
{
	struct Case {
		const char *lifeCycle;
		bool monitor;
		std::string transitionReply; // empty: no transition expected
		int transitionStatus;
		bool result;
		// Expected only for a ready broadcast with the monitor on; the rows live and testing have
		// the monitor on too, and it is left alone there.
		bool monitorSwitchedOff;
	} cases[] = {
	    {"live", true, "", 0, true, false},
	    {"liveStarting", false, "", 0, true, false},
	    {"testStarting", false, "", 0, false, false},
	    {"ready", true, "{}", 200, true, true},
	    {"ready", false, "{}", 200, true, false},
	    {"testing", true, "{}", 200, true, false},
	    {"testing", false, Error("redundantTransition", "Already"), 403, true, false},
	    {"ready", false, Error("invalidTransition", "No"), 403, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.lifeCycle) + (c.monitor ? " monitored" : ""));
		Mark();
		// The first reply serves the lookup, the second the PUT that turns the monitor off, if one
		// is sent.
		Script(kBroadcasts,
		       {{200, {}, Broadcast(c.lifeCycle, c.monitor)}, {200, {}, Broadcast(c.lifeCycle, false)}});
		Answer(kTransition, c.transitionReply.empty() ? "{}" : c.transitionReply, c.transitionStatus);

		EXPECT_EQ(api->StartBroadcast("B1"), c.result);
		const auto transitions = RequestsTo(kTransition);
		ASSERT_EQ(transitions.size(), c.transitionReply.empty() ? 0u : 1u);
		if (!transitions.empty()) {
			EXPECT_EQ(transitions[0].target, kTransition + "?id=B1&broadcastStatus=live&part=status");
			EXPECT_EQ(transitions[0].method, "POST");
			EXPECT_EQ(transitions[0].body, "{}");
		}
		// The lookup and the update share one path, so index 0 is the lookup and index 1, where
		// expected, is the PUT.
		const auto puts = RequestsTo(kBroadcasts);
		ASSERT_EQ(puts.size(), c.monitorSwitchedOff ? 2u : 1u);
		if (c.monitorSwitchedOff) {
			EXPECT_EQ(puts[1].method, "PUT");
			// The PUT must carry the fields it doesn't mean to change as well, hence the checks on
			// delay, DVR, title and privacy next to the one changed flag.
			const json body = json::parse(puts[1].body);
			EXPECT_EQ(body["id"], "B1");
			EXPECT_EQ(body["contentDetails"]["monitorStream"]["enableMonitorStream"], false);
			EXPECT_EQ(body["contentDetails"]["monitorStream"]["broadcastStreamDelayMs"], 5);
			EXPECT_EQ(body["contentDetails"]["enableDvr"], true);
			EXPECT_EQ(body["snippet"]["title"], "Show");
			EXPECT_EQ(body["status"]["privacyStatus"], "public");
		}
		if (std::string(c.lifeCycle) == "testStarting") {
			EXPECT_TRUE(api->LastErrorMessage().startsWith("Broadcast is transitioning to the test stage"));
			EXPECT_TRUE(api->LastErrorReason().isEmpty());
		}
	}

	// The stop looks nothing up and tolerates the same reason.
	Mark();
	Answer(kTransition, Error("redundantTransition", "Done"), 403);
	api->SetBroadcastId("B 9");
	EXPECT_TRUE(api->StopLatestBroadcast());
	// The only request is the transition itself, made with the stored id, whose space goes out as
	// %20.
	EXPECT_EQ(Requests().size(), 1u);
	EXPECT_EQ(server.lastRequest(kTransition).target,
		  kTransition + "?id=B%209&broadcastStatus=complete&part=status");
}

// A refused language is retried once with en_US; an error with another reason is not. The "other
// error" row has a good second reply waiting, so a needless retry would show up as a success with
// two requests.
TEST_F(YouTubeApiTest, CategoriesAreTheAssignableOnesAfterOneRetryInEnglish)
{
	const std::string categories =
	    R"({"items":[{"id":"1","snippet":{"title":"Film","assignable":true}},)"
	    R"({"id":"2","snippet":{"title":"Old","assignable":false}},{"id":"20","snippet":{"title":"Gaming","assignable":true}}]})";
	struct Case {
		const char *name;
		std::deque<HttpTestServer::Response> answers;
		bool result;
		size_t requests;
		QStringList titles; // empty: the earlier list is kept
	} cases[] = {
	    {"first answer", {{200, {}, categories}}, true, 1, {"Film", "Gaming"}},
	    {"language refused",
	     {{400, {}, Error("unsupportedLanguageCode", "x")}, {200, {}, categories}},
	     true,
	     2,
	     {"Film", "Gaming"}},
	    {"invalid language twice", {{400, {}, Error("invalidLanguage", "x")}}, false, 2, {}},
	    {"other error", {{400, {}, Error("forbidden", "x")}, {200, {}, categories}}, false, 1, {}},
	    {"nothing assignable",
	     {{200, {}, R"({"items":[{"id":"2","snippet":{"assignable":false}}]})"}},
	     false,
	     1,
	     {}},
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.name);
		Mark();
		Script(kCategories, c.answers);
		// The list starts with an entry of its own, to tell a call that leaves it alone from one
		// that empties it. An error reply keeps "Earlier"; a good reply with nothing assignable
		// also returns false but leaves the list empty.
		QList<CategoryDescription> list = {{"99", "Earlier"}};
		EXPECT_EQ(api->GetVideoCategoriesList(list), c.result);
		const auto requests = RequestsTo(kCategories);
		ASSERT_EQ(requests.size(), c.requests);
		// rfind from position 0 is a test for a prefix. It stops at hl= because the language of
		// the first request isn't fixed here, only that of the retry.
		EXPECT_EQ(requests.back().target.rfind(kCategories + "?part=snippet&regionCode=US&hl=", 0), 0u);
		if (c.requests == 2) {
			EXPECT_EQ(requests[1].target, kCategories + "?part=snippet&regionCode=US&hl=en_US");
		}
		QStringList titles;
		for (const CategoryDescription &category : list)
			titles << category.title;
		if (c.result) {
			EXPECT_EQ(titles, c.titles);
		} else if (std::string(c.name) == "nothing assignable") {
			EXPECT_TRUE(list.isEmpty()) << "the list is emptied before it is filled";
		} else {
			EXPECT_EQ(titles, QStringList{"Earlier"});
		}
	}
}

TEST_F(YouTubeApiTest, ThumbnailsAreCheckedSniffedAndGivenTimeForTheirSize)
{
	Answer(kThumbnail, "{}");
	EXPECT_FALSE(api->SetVideoThumbnail("V1", root.userPath("missing.png")));
	EXPECT_EQ(api->LastErrorMessage(), "Selected file does not exist.");

	// A folder passes the check for existence and fails only when opened, which reaches the second
	// message.
	const QString folder = root.userPath("folder");
	ASSERT_TRUE(QDir().mkpath(folder));
	EXPECT_FALSE(api->SetVideoThumbnail("V1", folder));
	EXPECT_EQ(api->LastErrorMessage(), "Failed to open selected file.");
	// Both bad paths must be refused before anything is sent.
	EXPECT_EQ(Requests().size(), 0u);

	// A PNG signature under a misleading name.
	QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
	// The explicit length of 16 keeps the zeros inside the literal, which a plain C string would
	// cut off at the first one. With these 100 the body is 116 bytes long.
	png.append(QByteArray(100, '\0'));
	const QString path = root.userPath("picture.jpg");
	QFile file(path);
	ASSERT_TRUE(file.open(QFile::WriteOnly));
	file.write(png);
	file.close();
	EXPECT_TRUE(api->SetVideoThumbnail("V 1", path));
	const auto upload = server.lastRequest(kThumbnail);
	EXPECT_EQ(upload.target, kThumbnail + "?videoId=V%201");
	EXPECT_EQ(upload.method, "POST");
	EXPECT_EQ(upload.header("Content-Type"), "image/png");
	EXPECT_EQ(upload.body, png.toStdString()) << "the bytes after the first zero go too";

	// A million bytes get 8 seconds on top of the 60 that an empty body gets, which works out at
	// one second per 125,000 bytes.
	EXPECT_EQ(YoutubeApiWrappers::TimeoutSeconds(1'000'000), 68);
	EXPECT_EQ(YoutubeApiWrappers::TimeoutSeconds(0), 60);
}

TEST_F(YouTubeApiTest, BodiesCarryTheFieldsTheServiceReads)
{
	Answer(kBroadcasts, R"({"id":"B1"})");
	Answer(kStreams, R"({"id":"S1","cdn":{"ingestionInfo":{"streamName":"key-1"}}})");
	Answer("/youtube/v3/liveBroadcasts/bind", "{}", 404);
	Answer(kChat, "{}");

	BroadcastDescription broadcast;
	// The accented letter checks that the title survives the way through QString and JSON as
	// UTF-8.
	broadcast.title = "Évening";
	broadcast.privacy = "unlisted";
	broadcast.madeForKids = true;
	broadcast.dvr = true;
	broadcast.latency = "low";
	EXPECT_TRUE(api->InsertBroadcast(broadcast));
	EXPECT_EQ(broadcast.id, "B1");
	const json body = json::parse(server.lastRequest(kBroadcasts).body);
	EXPECT_EQ(body["snippet"]["title"], "Évening");
	EXPECT_EQ(body["status"]["selfDeclaredMadeForKids"], true);
	EXPECT_EQ(body["contentDetails"]["enableDvr"], true);
	EXPECT_EQ(body["contentDetails"]["latencyPreference"], "low");
	// The description never mentions the monitor, yet it must go out switched off. StartBroadcast
	// then has no need of its extra PUT.
	EXPECT_EQ(body["contentDetails"]["monitorStream"]["enableMonitorStream"], false);

	StreamDescription stream;
	stream.title = "Main";
	EXPECT_TRUE(api->InsertStream(stream));
	EXPECT_EQ(stream.name, "key-1");

	// A failed bind still remembers the broadcast.
	json reply;
	EXPECT_FALSE(api->BindStream("B7", "S1", reply));
	EXPECT_EQ(api->GetBroadcastId(), "B7");

	EXPECT_TRUE(api->SendChatMessage("chat-1", "hi & bye"));
	// Comparing parsed values keeps the check independent of key order and spacing.
	EXPECT_EQ(json::parse(server.lastRequest(kChat).body),
		  json::parse(R"({"snippet":{"liveChatId":"chat-1","type":"textMessageEvent",)"
			      R"("textMessageDetails":{"messageText":"hi & bye"}}})"));
}

TEST_F(YouTubeApiTest, AListThreadAndAnActionThreadEachReadTheirOwnErrorAndAWholeToken)
{
	// The list always fails with one error, the action always with another; each thread reads
	// its own, and a refresh on one thread must not tear the token.
	Answer(kBroadcasts, Error("listReason", "list message"), 400);
	Answer(kStreams, Error("actionReason", "action message"), 400);
	Answer(kRefresh, R"({"access_token":"T-fresh"})");
	// Counts every mismatch, in the error texts as well as in the token. It is atomic because both
	// threads add to it.
	std::atomic<int> torn{0};
	auto run = [&](bool list) {
		for (int i = 0; i < 40; ++i) {
			json reply;
			if (list)
				api->GetBroadcastsList(reply, "", "");
			else
				api->FindStream("S1", reply);
			if (api->LastErrorReason() != (list ? "listReason" : "actionReason"))
				torn++;
			if (api->LastErrorMessage() != (list ? "list message" : "action message"))
				torn++;
			// Rounds 0, 10, 20 and 30 refresh, so each thread swaps the token four times while the
			// other is reading and sending it.
			if (i % 10 == 0)
				api->RefreshAccessToken();
			const std::string token = api->AccessToken();
			if (token != "T-old" && token != "T-fresh")
				torn++;
		}
	};
	std::thread listThread(run, true);
	std::thread actionThread(run, false);
	listThread.join();
	actionThread.join();
	EXPECT_EQ(torn.load(), 0);
	// Read only after both joins, when no more requests can come in. Refreshes are left out
	// because they carry no bearer.
	for (const HttpTestServer::Request &request : server.requests()) {
		if (request.path != kRefresh) {
			EXPECT_TRUE(request.header("Authorization") == "Bearer T-old" ||
				    request.header("Authorization") == "Bearer T-fresh");
		}
	}

	// A request that succeeds on another thread leaves this thread's error alone.
	Answer(kBroadcasts, R"({"items":[]})");
	json reply;
	EXPECT_FALSE(api->FindStream("S1", reply));
	// The new thread starts without an error of its own and succeeds, so it must see an empty
	// message while the failure just caused stays with the thread that made the call.
	std::thread([this] {
		json list;
		EXPECT_TRUE(api->GetBroadcastsList(list, "", ""));
		EXPECT_TRUE(api->LastErrorMessage().isEmpty());
	}).join();
	EXPECT_EQ(api->LastErrorMessage(), "action message");
	EXPECT_EQ(api->LastErrorReason(), "actionReason");
}
