/*
 * Drives the thread that lists a channel's broadcasts, and the conversion of their start times,
 * against a server scripted page by page. The worker asks for one group after the other, follows
 * page tokens, looks up bound streams and sends one signal per broadcast worth offering, then a
 * single signal for success or failure. Those signals are queued to the test's thread, so a test
 * starts the worker, waits for it to end and processes events before it looks at the counts. Time
 * checks run in a made-up zone with daylight saving, so they do not depend on the machine.
 */
#include "services/youtube-broadcast-worker.hpp"
#include "services/youtube-fixture.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using json = nlohmann::json;

namespace {

struct Item {
	QString title, when, id, status;
	bool astart, astop;
};

// Sets TZ for the process while it lives: two hours ahead of UTC in winter, three in summer
// (from the last Sunday of March to the last Sunday of October).
struct EasternZone {
	EasternZone()
	{
		// The text is copied before TZ is changed, since the returned pointer may not survive
		// that. The flag tells an unset variable from an empty one, so the destructor can restore
		// either.
		const char *old = std::getenv("TZ");
		hadOld = old != nullptr;
		if (old)
			previous = old;
		// The sign in this format runs backwards: -2 means two hours ahead of UTC. With no offset
		// of its own, the summer name stands one hour further ahead.
		setenv("TZ", "XST-2XDT,M3.5.0/2,M10.5.0/3", 1);
		tzset();
	}
	~EasternZone()
	{
		if (hadOld)
			setenv("TZ", previous.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}
	bool hadOld = false;
	std::string previous;
};

json Broadcast(const std::string &id, const std::string &status, const std::string &stream, bool autoStart,
	       bool autoStop, const std::string &start = "")
{
	json item = {{"id", id},
		     {"snippet", {{"title", "Show " + id}}},
		     {"status", {{"lifeCycleStatus", status}}},
		     {"contentDetails",
		      {{"boundStreamId", stream}, {"enableAutoStart", autoStart}, {"enableAutoStop", autoStop}}}};
	// Without a start time the field is left out altogether instead of being sent empty.
	if (!start.empty())
		item["snippet"]["scheduledStartTime"] = start;
	return item;
}

struct BroadcastWorkerTest : YouTubeTest {
	void SetUp() override
	{
		YouTubeTest::SetUp();
		api = std::make_shared<YoutubeApiWrappers>(youtubeServices[1]);
		api->SetTokens("T", "R");
		// Pages by group and page token; streams by id.
		server.respond(kBroadcasts, [this](const HttpTestServer::Request &request) {
			const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query());
			// A first page has no token, so its key ends in the slash: "active/" and then
			// "active/P2".
			const std::string key = query.queryItemValue("broadcastStatus").toStdString() + "/" +
						query.queryItemValue("pageToken").toStdString();
			auto page = pages.find(key);
			HttpTestServer::Response response{200, {"Content-Type: application/json"}, "{}", pageDelay};
			// A page the test did not script is a server error, which doubles as the way to make a
			// page fail.
			if (page == pages.end())
				response.status = 500;
			else
				response.body = page->second.dump();
			return response;
		});
		server.respond(kStreams, [this](const HttpTestServer::Request &request) {
			const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query());
			const std::string id = query.queryItemValue("id").toStdString();
			json items = json::array();
			// An unknown id gives an empty list, as for a stream that no longer exists.
			if (streams.count(id))
				items.push_back({{"id", id}, {"status", {{"streamStatus", streams[id]}}}});
			return HttpTestServer::Response{200, {}, json{{"items", items}}.dump()};
		});
	}
	void TearDown() override
	{
		// The worker holds a plain pointer to the API object, so it goes first.
		worker.reset();
		api.reset();
		YouTubeTest::TearDown();
	}

	void Start()
	{
		worker = std::make_unique<WorkerThread>(api.get());
		// The receiver belongs to the test's thread, so signals sent from the worker are queued
		// and the lists and counters are touched by one thread only.
		QObject::connect(worker.get(), &WorkerThread::new_item, &receiver,
				 [this](const QString &title, const QString &when, const QString &id,
					const QString &status, bool astart, bool astop) {
					 items.push_back({title, when, id, status, astart, astop});
				 });
		QObject::connect(worker.get(), &WorkerThread::ready, &receiver, [this] { readies++; });
		QObject::connect(worker.get(), &WorkerThread::failed, &receiver, [this] { failures++; });
		worker->start();
	}
	void Finish()
	{
		ASSERT_TRUE(worker->wait(10000));
		// Delivers the queued signals; until this runs, the lists and counters are still empty.
		QCoreApplication::processEvents();
	}
	std::vector<std::string> PageRequests() const
	{
		std::vector<std::string> found;
		for (const HttpTestServer::Request &request : RequestsTo(kBroadcasts)) {
			const QUrlQuery query(QUrl(QString::fromStdString(request.target)).query());
			found.push_back(query.queryItemValue("broadcastStatus").toStdString() + "/" +
					query.queryItemValue("pageToken").toStdString());
		}
		return found;
	}

	std::shared_ptr<YoutubeApiWrappers> api;
	std::unique_ptr<WorkerThread> worker;
	QObject receiver;
	std::map<std::string, json> pages;
	std::map<std::string, std::string> streams;
	std::chrono::milliseconds pageDelay{0};
	std::vector<Item> items;
	int readies = 0;
	int failures = 0;
};

} // namespace

TEST_F(BroadcastWorkerTest, PagesActiveThenUpcomingAndOffersOnlyFreeBroadcasts)
{
	// Set before the worker starts, as the start times are turned into text while it runs.
	EasternZone zone;
	streams = {{"S-idle", "ready"}, {"S-sending", "active"}};
	// L1 is offered because its stream is only ready, and T1 is dropped because its stream is
	// already receiving. L2 is dropped because its stream is not found, while T2 is offered and
	// keeps auto start off.
	pages["active/"] = {
	    {"items",
	     {Broadcast("L1", "live", "S-idle", false, true), Broadcast("T1", "testing", "S-sending", true, true)}},
	    {"nextPageToken", "P2"}};
	pages["active/P2"] = {
	    {"items",
	     {Broadcast("L2", "live", "S-missing", true, true), Broadcast("T2", "testing", "S-idle", false, false)}}};
	// With no bound stream there is nothing in use, so U1 is offered.
	pages["upcoming/"] = {{"items", {Broadcast("U1", "ready", "", true, false, "2026-01-15T18:00:00Z")}},
			      {"nextPageToken", "U2"}};
	// An empty page ends its group whatever token it carries.
	pages["upcoming/U2"] = {{"items", json::array()}, {"nextPageToken", "U3"}};

	Start();
	Finish();

	// U3 is never asked for, and the upcoming group starts only after the last active page.
	EXPECT_EQ(PageRequests(), (std::vector<std::string>{"active/", "active/P2", "upcoming/", "upcoming/U2"}));
	ASSERT_EQ(items.size(), 3u);
	EXPECT_EQ(items[0].id, "L1");
	EXPECT_EQ(items[0].status, "live");
	EXPECT_TRUE(items[0].astart) << "a live broadcast is taken up with auto start";
	EXPECT_TRUE(items[0].astop);
	EXPECT_EQ(items[1].id, "T2");
	EXPECT_FALSE(items[1].astart);
	EXPECT_EQ(items[2].id, "U1");
	EXPECT_EQ(items[2].title, "Show U1");
	EXPECT_TRUE(items[2].astart);
	EXPECT_FALSE(items[2].astop);
	const QLocale locale;
	// 18:00 UTC in January is 20:00 in this zone, two hours ahead.
	EXPECT_EQ(items[2].when, locale.toString(QDate(2026, 1, 15), QLocale::LongFormat) + "  " +
				     locale.toString(QTime(20, 0), QLocale::ShortFormat));
	EXPECT_EQ(readies, 1);
	EXPECT_EQ(failures, 0);
}

TEST_F(BroadcastWorkerTest, AFailedPageReportsFailureAfterTheEarlierItems)
{
	// The first page is good and names a second one, so one item is already out when the failure
	// comes.
	pages["active/"] = {{"items", {Broadcast("U0", "ready", "", false, false)}}, {"nextPageToken", "P2"}};
	Start(); // "active/P2" is not scripted: the server answers 500
	Finish();
	ASSERT_EQ(items.size(), 1u);
	EXPECT_EQ(items[0].when, "") << "no start time gives no text";
	EXPECT_EQ(failures, 1);
	EXPECT_EQ(readies, 0);
}

TEST_F(BroadcastWorkerTest, StoppingDuringARequestCutsItShortAndEndsQuietly)
{
	pages["active/"] = {{"items", json::array()}};
	// Longer than the ten seconds Finish allows, so a request that was not cut short would fail
	// the test.
	pageDelay = std::chrono::milliseconds(20000);
	Start();
	QElapsedTimer waited;
	waited.start();
	// Waits until the server has the request, so that Stop meets one under way and not a thread
	// that has yet to ask.
	while (server.requestCount() == 0 && waited.elapsed() < 5000)
		QThread::msleep(5);
	ASSERT_EQ(server.requestCount(), 1u);

	QElapsedTimer stopping;
	stopping.start();
	worker->Stop();
	Finish();
	EXPECT_LT(stopping.elapsed(), 5000) << "the request under way was cut short";
	// No further page was asked for after the stop, and neither closing signal was sent.
	EXPECT_EQ(server.requestCount(), 1u);
	EXPECT_EQ(readies, 0);
	EXPECT_EQ(failures, 0);
	EXPECT_TRUE(items.empty());
}

TEST(BroadcastTimes, ServiceTimesInLocalTimeAcrossDaylightSaving)
{
	EasternZone zone;
	const QLocale locale;
	auto shown = [&locale](QDate date, QTime time) {
		return locale.toString(date, QLocale::LongFormat) + "  " + locale.toString(time, QLocale::ShortFormat);
	};
	// July is three hours ahead, so 18:00 shows as 21:00 and 22:30 as 1:30 on the 16th. The
	// fraction of a second makes no difference, and text that is not a full UTC time gives an
	// empty result.
	struct Case {
		const char *service;
		QString local;
	} cases[] = {
	    {"2026-01-15T18:00:00Z", shown(QDate(2026, 1, 15), QTime(20, 0))},
	    {"2026-07-15T18:00:00Z", shown(QDate(2026, 7, 15), QTime(21, 0))},
	    {"2026-07-15T18:00:00.250Z", shown(QDate(2026, 7, 15), QTime(21, 0))},
	    // Past midnight local time: the date moves on too.
	    {"2026-07-15T22:30:00Z", shown(QDate(2026, 7, 16), QTime(1, 30))},
	    {"", ""},
	    {"next Tuesday", ""},
	    {"2026-07-15T18:00:00", ""}, // not a UTC time
	};
	for (const Case &c : cases)
		EXPECT_EQ(LocalBroadcastTime(c.service), c.local) << c.service;

	// Sent back in UTC with the zone's rule of that day, not of today.
	EXPECT_EQ(ServiceBroadcastTime(QDateTime(QDate(2026, 1, 15), QTime(20, 0))), "2026-01-15T18:00:00Z");
	// Summer takes off three hours and January two, so the same 20:00 becomes 17:00 here; the
	// seconds are kept.
	EXPECT_EQ(ServiceBroadcastTime(QDateTime(QDate(2026, 7, 15), QTime(20, 0, 5))), "2026-07-15T17:00:05Z");
}
