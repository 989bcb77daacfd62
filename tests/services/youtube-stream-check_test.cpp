/*
 * Takes the main window through the start of a YouTube stream against a local HTTP server and
 * checks the background thread that polls the live stream's status. CheckedStream stands in as the
 * output handler, so the tests can see whether the check stops the stream and whether by force,
 * while scripted responses decide what the lookups find. A test begins the stream through
 * StartStream, or sets the handler's flag itself and calls StreamingStart. The check thread and
 * the tests share the handler, so TearDown waits for the thread to end before the handler is
 * replaced.
 */
#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "outputs/basic-output-handler.hpp"
#include "services/youtube-fixture.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <standin/base-control.h>
#include <util/config-file.h>
#include <vyn-service.h>

#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

using json = nlohmann::json;

// A stream that runs from its start until it is stopped; the check reads it from its own thread.
struct CheckedStream : BasicOutputHandler {
	using BasicOutputHandler::BasicOutputHandler;
	bool PrepareStreaming(vyn_service_t *) override { return true; }
	// The assignment is also the return value, so a start succeeds and marks the stream active in
	// one step.
	bool StartStreaming(vyn_service_t *) override { return streaming = true; }
	bool StartRecording() override { return false; }
	void StopStreaming(bool force) override
	{
		stops++;
		forced = force;
		streaming = false;
	}
	void StopRecording(bool) override {}
	bool StreamingActive() const override { return streaming; }
	bool RecordingActive() const override { return false; }
	void Update() override {}
	void ConnectEncoders() override {}

	std::atomic<bool> streaming{false};
	int stops = 0;
	bool forced = false;
};

HttpTestServer::Response LiveStream(const char *status)
{
	// The additional braces around the item make "items" an array with one object:
	// {"items":[{"id":"S-1","status":{"streamStatus":"ready"}}]}. Without them the JSON library
	// would turn the id and status pairs into an object directly under "items".
	const json body = {{"items", {{{"id", "S-1"}, {"status", {{"streamStatus", status}}}}}}};
	return {200, {"Content-Type: application/json"}, body.dump()};
}

// A signed-in YouTube account whose broadcast was set up to be started by hand, its live stream
// "S-1" on the local server; pauses between the checks are skipped and counted.
struct StreamCheckTest : YouTubeTest {
	void SetUp() override
	{
		YouTubeTest::SetUp();
		config_set_bool(global, "General", "WarnedAboutYouTubeAutoStart", true);
		standin_sleep_skip(true);
		auto handler = std::make_unique<CheckedStream>(main.get());
		// The raw pointer is taken before the move, because afterwards the unique_ptr no longer
		// holds the handler.
		outputs = handler.get();
		main->ReplaceOutputHandler(std::move(handler));

		youtube = std::make_shared<YoutubeApiWrappers>(youtubeServices[1]);
		youtube->SetTokens("T1", "R1");
		main->SetAccount(youtube);
		UseStreamId("S-1");
		main->SetBroadcastDialogRunner([] { return VYNBasic::BroadcastChoice{true, false, true, false}; });
		// Comes last, so that the account, the service and the dialog runner are already in place
		// when it runs.
		main->SetupBroadcast();
	}
	void TearDown() override
	{
		// The check reads the handler: it has to be over before the handler goes.
		EXPECT_EVENTUALLY(!main->YoutubeStreamCheckThread(), 20000);
		main->ReplaceOutputHandler(nullptr);
		standin_sleep_skip(false);
		youtube.reset();
		YouTubeTest::TearDown();
	}

	// Installs a whole new service instead of editing the current one, so a test can call it again
	// after SetUp to change the id.
	void UseStreamId(const char *id)
	{
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "service", "YouTube - RTMPS");
		vyn_data_set_string(settings, "key", "KEY-1");
		vyn_data_set_string(settings, "stream_id", id);
		VYNService service = Adopt(vyn_service_create("rtmp_common", "default_service", settings, nullptr));
		main->SetService(service);
	}
	// The start as the user makes it, then the engine's report that the stream runs.
	void StartStream()
	{
		main->StartStreaming();
		// A failure here leaves only this helper: StreamingStart is skipped, but the calling test
		// goes on.
		ASSERT_TRUE(outputs->streaming);
		main->StreamingStart();
	}
	QPushButton *Broadcast() const { return main->ui->broadcastButton; }

	// Borrowed: the main window owns the handler from SetUp on, and the pointer must not be used
	// once TearDown has replaced it.
	CheckedStream *outputs = nullptr;
	std::shared_ptr<YoutubeApiWrappers> youtube;
};

} // namespace

TEST_F(StreamCheckTest, BroadcastButtonIsEnabledOnceTheLiveStreamIsActive)
{
	// Each "ready" is followed by a pause and "active" ends the check, which gives the three
	// requests and two sleeps expected below.
	Script(kStreams, {LiveStream("ready"), LiveStream("ready"), LiveStream("active")});
	StartStream();
	QThread *check = main->YoutubeStreamCheckThread();
	ASSERT_NE(check, nullptr);
	EXPECT_EQ(check->objectName(), "YouTubeStreamCheckThread");
	EXPECT_EQ(Broadcast()->text(), LocaleText("Basic.Main.StartBroadcast"));
	EXPECT_EQ(Broadcast()->property("broadcastState").toString(), "ready");

	// A second report of the start while the check runs starts no other.
	main->StreamingStart();
	EXPECT_EQ(main->YoutubeStreamCheckThread(), check);

	ASSERT_EVENTUALLY(Broadcast()->isEnabled(), 10000);
	// The request and sleep counts are final only after the thread has ended, so this wait has to
	// come before they are read.
	ASSERT_EVENTUALLY(!main->YoutubeStreamCheckThread(), 10000);
	const std::vector<HttpTestServer::Request> looks = RequestsTo(kStreams);
	ASSERT_EQ(looks.size(), 3u);
	for (const HttpTestServer::Request &look : looks)
		EXPECT_NE(look.target.find("id=S-1"), std::string::npos) << look.target;
	ASSERT_EQ(standin_sleep_count(), 2u);
	EXPECT_EQ(standin_sleep_at(0), 1000u);
	EXPECT_EQ(outputs->stops, 0);
	EXPECT_TRUE(outputs->streaming);
}

TEST_F(StreamCheckTest, ALiveStreamThatNeverBecomesActiveIsForceStoppedAfterFourteenLooks)
{
	// The status stays "ready" for all the looks, so the check ends by giving up.
	Script(kStreams, {LiveStream("ready")});
	StartStream();
	ASSERT_EVENTUALLY(outputs->stops == 1, 20000);
	EXPECT_TRUE(outputs->forced);
	ASSERT_EVENTUALLY(!main->YoutubeStreamCheckThread(), 10000);
	EXPECT_EQ(RequestsTo(kStreams).size(), 14u);
	// The last look is followed by a pause too, so the sleeps equal the looks, unlike in the test
	// above where "active" ends the check without one.
	EXPECT_EQ(standin_sleep_count(), 14u);
	EXPECT_FALSE(Broadcast()->isEnabled());
}

TEST_F(StreamCheckTest, AFailedLookupShowsTheStartErrorAndStopsTheStream)
{
	Answer(kStreams, R"({"error":{"message":"backend down"}})", 500);
	ModalAnswerer answerer;
	// Queued before the start, so that the answer is ready when the error box opens.
	answerer.press(QMessageBox::Ok);
	StartStream();
	// Waits for both effects together, as the box and the stop need not come at the same moment.
	ASSERT_EVENTUALLY(answerer.seen().size() == 1 && outputs->stops == 1, 20000);
	EXPECT_EQ(answerer.seen()[0].title, LocaleText("Output.StartStreamFailed"));
	EXPECT_EQ(answerer.seen()[0].text, LocaleText("Output.StartFailedGeneric"));
	// An ordinary stop, in contrast to the forced one after fourteen fruitless looks.
	EXPECT_FALSE(outputs->forced);
	EXPECT_EQ(main->ui->streamButton->text(), LocaleText("Basic.Main.StartStreaming"));
	EXPECT_TRUE(main->ui->streamButton->isEnabled());
	// A single request shows that the failed lookup is not repeated.
	EXPECT_EQ(RequestsTo(kStreams).size(), 1u);
}

TEST_F(StreamCheckTest, AnAccountWithoutTheYouTubeApiForceStopsTheStreamWithAnError)
{
	main->SetAccount(nullptr);
	// A broadcast that starts with its stream gets no check, as the last test shows, so this has
	// to be false for the check to run at all.
	main->SetBroadcastStartsWithStream(false);
	// Set directly, bypassing StartStreaming, so that only the engine's report is exercised.
	outputs->streaming = true;
	LogCapture log;
	main->StreamingStart();
	ASSERT_EVENTUALLY(outputs->stops == 1, 10000);
	EXPECT_TRUE(outputs->forced);
	EXPECT_TRUE(log.contains("YoutubeStreamCheck: Uh, hey, we got here", LOG_ERROR));
	size_t rules = 0;
	for (const LogCapture::Line &line : log.lines())
		rules += line.level == LOG_ERROR && line.text == "==========================================";
	EXPECT_EQ(rules, 2u);
	EXPECT_TRUE(RequestsTo(kStreams).empty());
}

TEST_F(StreamCheckTest, NoCheckRunsForABroadcastThatGoesLiveWithTheStreamOrWithoutAStreamId)
{
	struct Case {
		bool startsWithStream;
		const char *streamId;
	};
	// Each case breaks one of the two conditions for a check and keeps the other, which shows that
	// either is enough to prevent it.
	for (const Case &c : {Case{true, "S-1"}, Case{false, ""}}) {
		SCOPED_TRACE(c.streamId);
		main->SetBroadcastStartsWithStream(c.startsWithStream);
		UseStreamId(c.streamId);
		outputs->streaming = true;
		main->StreamingStart();
		// The first test reads the thread right after StreamingStart too, so null here means that
		// none was started, not that one is still to come.
		EXPECT_EQ(main->YoutubeStreamCheckThread(), nullptr);
	}
	EXPECT_TRUE(RequestsTo(kStreams).empty());
}
