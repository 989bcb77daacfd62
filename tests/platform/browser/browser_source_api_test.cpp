/*
 * Runs a real page in a browser source at each control level from 0 to 5 and checks what it can
 * learn from the studio and make it do. The page reports by posting to a local HTTP server, while
 * a fake studio records the calls that reach it; the test compares both with the sets expected for
 * the level. The page tries the studio twice, through its offered object and then over the raw
 * channel, so hiding a function from the object is not enough to pass. Tear-down has to wait for
 * the page to be gone before it withdraws the studio.
 */
#include "harness/eventually.hpp"
#include "harness/http-test-server.hpp"
#include "harness/temp-root.hpp"

#include <standin-control.h>
#include <standin/fake-studio-api.hpp>
#include <standin/runtime-control.h>
#include <vyn-data.h>
#include <vyn-properties.h>
#include <vyn-scene.h>
#include <vyn-source.h>
#include <vyn.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <ostream>
#include <set>
#include <string>

namespace {

/* Asks the studio through its object and posts what it was told to /answers; then calls every
 * method straight over the channel, past the object, and posts /bypassed once all are answered;
 * the studio's events go to /event, one after the other so that they arrive in order. */
const char *const kAskingPage = R"HTML(<html><body><script>
const post = (path, value) => fetch(path, {method: 'POST', body: JSON.stringify(value)});
let events = Promise.resolve();
for (const name of ['vynSceneChanged', 'vynStreamingStarted'])
	addEventListener(name, e => events = events.then(() => post('/event', {name: e.type, detail: e.detail})));
const ask = name => new Promise(done => window.vynstudio[name](done));
async function run() {
	const studio = window.vynstudio;
	const answers = {offered: studio ? Object.keys(studio).sort() : []};
	for (const name of ['getControlLevel', 'getStatus', 'getCurrentScene', 'getScenes'])
		if (studio && studio[name])
			answers[name] = await ask(name);
	await post('/answers', answers);
	if (typeof qt === 'undefined' || !qt.webChannelTransport)
		return post('/bypassed', 'no channel');
	const transport = qt.webChannelTransport, theirs = transport.onmessage;
	let waiting = 0;
	transport.onmessage = message => {
		try { theirs(message); } catch (e) {}
		const data = JSON.parse(message.data);
		if (data.type !== 10 || data.id < 1000)
			return;
		if (data.id === 1000) {
			for (const [name, index] of data.data.vynstudio.methods) {
				if (!/^(start|stop|save|set|pause|unpause)[A-Z]/.test(name) || name.includes('('))
					continue;
				waiting++;
				transport.send(JSON.stringify({type: 6, object: 'vynstudio', method: index,
							       args: name.startsWith('set') ? ['Scene'] : [],
							       id: 1001 + waiting}));
			}
		} else if (--waiting === 0) {
			post('/bypassed', 'all answered');
		}
	};
	transport.send(JSON.stringify({type: 3, id: 1000}));
}
run();
</script></body></html>)HTML";

// The method sets are grouped by the level that first offers them: these two from level 1,
// kUserReads from level 2, kBasic from 3, kAdvanced from 4 and kFull from 5.
const std::set<std::string> kReads = {"getControlLevel", "getStatus"};
const std::set<std::string> kUserReads = {"getCurrentScene", "getSceneCollection", "getScenes", "getCurrentTransition",
					  "getTransitions"};

// One level with everything expected of it; both sets are compared exactly, so a surplus entry
// fails just as a missing one does.
struct LevelCase {
	int level;
	std::set<std::string> offered;     // functions of the page's object
	std::set<std::string> studioCalls; // actions the studio was asked to do, by either way
};

// Keeps the test's listed name short.
void PrintTo(const LevelCase &c, std::ostream *os)
{
	*os << "level " << c.level;
}

// Lets a level be written as the sum of its groups: level 3 offers 2 + 5 + 1 = 8 functions.
std::set<std::string> Union(std::initializer_list<std::set<std::string>> sets)
{
	std::set<std::string> all;
	for (const auto &set : sets)
		all.insert(set.begin(), set.end());
	return all;
}

const std::set<std::string> kBasic = {"saveReplayBuffer"};
const std::set<std::string> kAdvanced = {"startReplayBuffer", "stopReplayBuffer", "startVirtualcam",
					 "stopVirtualcam",    "setCurrentScene",  "setCurrentTransition"};
const std::set<std::string> kFull = {"startStreaming", "stopStreaming",  "startRecording",
				     "stopRecording",  "pauseRecording", "unpauseRecording"};
const std::set<std::string> kBasicCalls = {"vyn_frontend_replay_buffer_save"};
// Five names for the six methods of kAdvanced: setCurrentTransition has no studio call listed
// here, and Actions() would leave one out.
const std::set<std::string> kAdvancedCalls = {"vyn_frontend_replay_buffer_start", "vyn_frontend_replay_buffer_stop",
					      "vyn_frontend_start_virtualcam", "vyn_frontend_stop_virtualcam",
					      "vyn_frontend_set_current_scene"};
// Five names for six methods, as pauseRecording and unpauseRecording share the one pause entry.
const std::set<std::string> kFullCalls = {"vyn_frontend_streaming_start", "vyn_frontend_streaming_stop",
					  "vyn_frontend_recording_start", "vyn_frontend_recording_stop",
					  "vyn_frontend_recording_pause"};

// With no-store the browser cannot answer a repeated load from its cache, which the server would
// never see.
HttpTestServer::Response Html(const std::string &body)
{
	return {200, {"Content-Type: text/html", "Cache-Control: no-store"}, body, {}};
}

size_t RunningPages()
{
	// Views are recognised by their class name, which needs no web engine header; each match adds
	// 1.
	size_t pages = 0;
	for (QWidget *widget : QApplication::topLevelWidgets())
		pages += std::string(widget->metaObject()->className()) == "QWebEngineView";
	return pages;
}

// A body that is not a JSON object, or not there yet, gives an empty object, so lookups in it
// yield undefined values instead of failing.
QJsonObject Posted(const HttpTestServer &server, const std::string &path)
{
	return QJsonDocument::fromJson(QByteArray::fromStdString(server.lastRequest(path).body)).object();
}

class BrowserSourceApiTest : public TempRootTest, public ::testing::WithParamInterface<LevelCase> {
protected:
	void SetUp() override
	{
		standin_allow_browser_module(true);
		server.respond("/api", Html(kAskingPage));
		for (const char *path : {"/answers", "/bypassed", "/event"})
			server.respond(path, Html(""));
		scene = vyn_scene_create("Scene");
		studio.scenes = {vyn_scene_get_source(scene)};
		studio.currentScene = vyn_scene_get_source(scene);
		// Streaming is on while recording is not set, so the status answer must hold one true and
		// one false.
		studio.streamingActive = true;
		studio.Register();
	}
	void TearDown() override
	{
		vyn_source_release(page);
		// The view goes some time after the source is released. Until then the page could still
		// reach the studio, so the callbacks are withdrawn only after this wait.
		ASSERT_EVENTUALLY(RunningPages() == 0, 30000);
		vyn_frontend_set_callbacks_internal(nullptr);
		vyn_scene_release(scene);
		standin_reset();
		standin_allow_browser_module(false);
	}

	// The studio's actions among the calls it received.
	std::set<std::string> Actions() const
	{
		// Reads and other calls are dropped, and an action asked for twice counts once.
		std::set<std::string> actions;
		for (const auto &call : studio.Calls())
			if (Union({kBasicCalls, kAdvancedCalls, kFullCalls}).count(call.name))
				actions.insert(call.name);
		return actions;
	}

	HttpTestServer server;
	FakeStudioAPI studio;
	vyn_scene_t *scene = nullptr;
	// A member rather than a local, so that TearDown can release it when an ASSERT leaves the test
	// early.
	vyn_source_t *page = nullptr;
};

TEST_P(BrowserSourceApiTest, ThePageDoesWhatItsLevelAllowsAndNothingMore)
{
	const LevelCase &c = GetParam();
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "url", server.url("/api").c_str());
	vyn_data_set_int(settings, "webpage_control_level", c.level);
	page = vyn_source_create("browser_source", "Page", settings, nullptr);
	vyn_data_release(settings);

	// The posted object contains at least the offered list, so a body that is not empty means the
	// page has finished asking.
	ASSERT_EVENTUALLY(!server.lastRequest("/answers").body.empty(), 30000);
	const QJsonObject answers = Posted(server, "/answers");
	std::set<std::string> offered;
	for (const auto &name : answers.value("offered").toArray())
		offered.insert(name.toString().toStdString());
	EXPECT_EQ(offered, c.offered);
	if (c.level >= 1) {
		// The fallbacks are picked to fail: a missing level reads as -1, and a missing recording
		// flag below reads as true.
		EXPECT_EQ(answers.value("getControlLevel").toInt(-1), c.level);
		EXPECT_TRUE(answers.value("getStatus").toObject().value("streaming").toBool());
		EXPECT_FALSE(answers.value("getStatus").toObject().value("recording").toBool(true));
	}
	if (c.level >= 2) {
		EXPECT_EQ(answers.value("getCurrentScene").toObject().value("name").toString(), "Scene");
		EXPECT_EQ(answers.value("getScenes").toVariant().toStringList(), QStringList{"Scene"});
	}

	// Straight over the channel, the studio still does only what the level allows.
	const std::string bypassed = c.level ? "\"all answered\"" : "\"no channel\"";
	// The body is JSON text, hence the quotes in the expected value. The page numbers its own
	// channel requests from 1000, ignores replies with lower numbers, and posts this when its
	// count of outstanding calls is back at zero, so the studio's call list can be read after it.
	ASSERT_EVENTUALLY(server.lastRequest("/bypassed").body == bypassed, 30000)
	    << server.lastRequest("/bypassed").body;
	EXPECT_EQ(Actions(), c.studioCalls);

	// Events reach the page as far as the level lets it read: the scene's only from user
	// information on. Both go over one channel in order, so the second's arrival settles the first.
	studio.on_event(VYN_FRONTEND_EVENT_SCENE_CHANGED);
	studio.on_event(VYN_FRONTEND_EVENT_STREAMING_STARTED);
	// Without a channel the page has no way to hear of events, so waiting for one would only time
	// out.
	if (c.level == 0)
		return;
	ASSERT_EVENTUALLY(Posted(server, "/event").value("name").toString() == "vynStreamingStarted", 30000);
	// Counted over all requests, because lastRequest shows just the newest and the scene event
	// comes before the streaming one.
	size_t sceneEvents = 0;
	for (const auto &request : server.requests())
		if (request.path == "/event") {
			const QJsonObject event =
			    QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
			if (event.value("name").toString() == "vynSceneChanged") {
				sceneEvents++;
				EXPECT_EQ(event.value("detail").toObject().value("name").toString(), "Scene");
			}
		}
	EXPECT_EQ(sceneEvents, c.level >= 2 ? 1u : 0u);
}

// Each level keeps what the one below it has and adds a group. Level 2 adds reading only, so its
// set of studio calls is still empty.
INSTANTIATE_TEST_SUITE_P(Levels, BrowserSourceApiTest,
			 ::testing::Values(LevelCase{0, {}, {}}, LevelCase{1, kReads, {}},
					   LevelCase{2, Union({kReads, kUserReads}), {}},
					   LevelCase{3, Union({kReads, kUserReads, kBasic}), kBasicCalls},
					   LevelCase{4, Union({kReads, kUserReads, kBasic, kAdvanced}),
						     Union({kBasicCalls, kAdvancedCalls})},
					   LevelCase{5, Union({kReads, kUserReads, kBasic, kAdvanced, kFull}),
						     Union({kBasicCalls, kAdvancedCalls, kFullCalls})}),
			 [](const ::testing::TestParamInfo<LevelCase> &info) {
				 // Lists the cases as Level0 to Level5.
				 return "Level" + std::to_string(info.param.level);
			 });

TEST(BrowserSourceApiDefaults, ANewSourceMayReadTheStatusOnly)
{
	// Created with null settings, so the level read back is the source's own default.
	vyn_source_t *source = vyn_source_create("browser_source", "Page", nullptr, nullptr);
	vyn_data_t *settings = vyn_source_get_settings(source);
	EXPECT_EQ(vyn_data_get_int(settings, "webpage_control_level"), 1);
	vyn_data_release(settings);
	vyn_source_release(source);
	vyn_properties_t *props = vyn_get_source_properties("browser_source");
	vyn_property_t *level = vyn_properties_get(props, "webpage_control_level");
	ASSERT_NE(level, nullptr);
	// Six choices with the values 0 to 5, the same levels the parameterised test runs through.
	ASSERT_EQ(vyn_property_list_item_count(level), 6u);
	for (size_t i = 0; i < 6; i++)
		EXPECT_EQ(vyn_property_list_item_int(level, i), (long long)i);
	vyn_properties_destroy(props);
}

} // namespace
