/*
 * Fakes the YouTube API, the chat dock's browser page and the modal boxes, so tests can drive the
 * real broadcast dialog and watch both ends of it. Requests from the signed-in account reach
 * handlers that answer from the fixture's own state, and the dialog's ok signal is recorded for
 * comparison. Tests fill that state first, open a dialog through the fixture, click, and then
 * compare the requests sent, the signals received and the page the chat dock ended on. SetUp
 * changes process-wide settings, which TearDown puts back.
 */
#pragma once

#include "harness/modal-answerer.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "services/youtube-broadcast-dialog.hpp"
#include "services/youtube-chat-dock.hpp"
#include "shell/clickable-label.hpp"
#include "services/youtube-fixture.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-translator.hpp"
#include "shell/web-addresses.hpp"

#include <standin/base-control.h>
#include <standin/fake-browser-panel.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

#include <map>
#include <memory>
#include <string>
#include <vector>

// A signed-in YouTube account with its chat dock, against a fake API that keeps a small state:
// what a new broadcast and stream get, the channel's broadcasts and streams by id, and which
// step fails.
struct BroadcastDialogTest : YouTubeTest {
	using json = nlohmann::json;

	void SetUp() override
	{
		YouTubeTest::SetUp();
		QCoreApplication::installTranslator(&translator);
		browserPanelInterface = &panel;
		previousSite = WebSiteUrl();
		SetWebSiteUrl("https://site.example");
		standin_sleep_skip(true);

		youtube = std::make_shared<YoutubeApiWrappers>(youtubeServices[1]);
		youtube->SetTokens("T1", "R1");
		main->SetAccount(youtube);
		youtube->LoadUI();
		chat = youtube->ChatDock();
		// Stops here when LoadUI made no dock, because the next line dereferences it to reach the
		// page record.
		ASSERT_FALSE(chat.isNull());
		record = static_cast<FakeBrowserWidget *>(chat->Widget())->GetRecord();

		// No test form picks a category, yet the video update is expected to carry "20", so that
		// entry has to stay in this answer.
		Answer(kCategories, R"({"items":[{"id":"1","snippet":{"title":"Film","assignable":true}},)"
				    R"({"id":"20","snippet":{"title":"Gaming","assignable":true}},)"
				    R"({"id":"22","snippet":{"title":"People","assignable":true}}]})");
		// One path serves three calls: a POST creates, a GET with broadcastStatus lists a group,
		// and any other GET looks up one broadcast by id.
		server.respond(kBroadcasts, [this](const HttpTestServer::Request &request) {
			const QUrlQuery query = Query(request);
			if (request.method == "POST")
				return Fail("insert") ? Error() : Json({{"id", "B-new"}});
			if (query.hasQueryItem("broadcastStatus")) {
				if (Fail("list"))
					return Error();
				json items = json::array();
				// Only the upcoming group carries the listed broadcasts; any other group gets an
				// empty page, so nothing is offered twice.
				if (query.queryItemValue("broadcastStatus") == "upcoming")
					items = listed;
				return Json({{"items", items}}, listDelay);
			}
			const std::string id = query.queryItemValue("id").toStdString();
			json items = json::array();
			// Checks before indexing, since operator[] on the map would add a null entry for an
			// unknown id.
			if (broadcasts.count(id))
				items.push_back(broadcasts[id]);
			return Json({{"items", items}});
		});
		// Answers with id "B" on purpose unlike "B-new": a result that took its broadcast id from
		// the bind answer would show. The chat id "CHAT-new" comes from this step alone.
		server.respond(kBroadcasts + "/bind", [this](const HttpTestServer::Request &) {
			return Fail("bind") ? Error() : Json({{"id", "B"}, {"snippet", {{"liveChatId", "CHAT-new"}}}});
		});
		server.respond(kStreams, [this](const HttpTestServer::Request &request) {
			if (request.method == "POST")
				return Fail("stream")
					   ? Error()
					   : Json({{"id", "S-new"},
						   {"cdn", {{"ingestionInfo", {{"streamName", "KEY-new"}}}}}});
			const std::string id = Query(request).queryItemValue("id").toStdString();
			json items = json::array();
			if (streams.count(id))
				items.push_back(streams[id]);
			return Json({{"items", items}});
		});
		server.respond(kVideos, Json({{"id", "B-new"}}));
		server.respond(kThumbnail, Json({}));
	}
	void TearDown() override
	{
		standin_sleep_skip(false);
		// The window lets go of the account before the fixture drops its own reference, and the
		// panel pointer is cleared before the panel member is destroyed.
		main->SetAccount(nullptr);
		youtube.reset();
		SetWebSiteUrl(previousSite);
		DestroyPanelCookieManager();
		browserPanelInterface = nullptr;
		QCoreApplication::removeTranslator(&translator);
		YouTubeTest::TearDown();
	}

	static QUrlQuery Query(const HttpTestServer::Request &request)
	{
		return QUrlQuery(QUrl(QString::fromStdString(request.target)).query());
	}
	static HttpTestServer::Response Json(const json &body, std::chrono::milliseconds delay = {})
	{
		return {200, {"Content-Type: application/json"}, body.dump(), delay};
	}
	HttpTestServer::Response Error() const
	{
		return {
		    403,
		    {"Content-Type: application/json"},
		    json{{"error", {{"message", errorMessage}, {"errors", {{{"reason", "notAKnownReason"}}}}}}}.dump()};
	}
	bool Fail(const std::string &step)
	{
		// The lock covers only the failing step. The lists and maps have none, so fill them before
		// a request can read them.
		std::lock_guard lock(stateMutex);
		return failing == step;
	}
	void SetFailing(const std::string &step)
	{
		std::lock_guard lock(stateMutex);
		failing = step;
	}

	// The signal handler writes to this fixture, so the dialog must not outlive it. Results add up
	// over several dialogs until a test clears them.
	std::unique_ptr<VYNYoutubeActions> Open(bool alreadySet = false)
	{
		auto dialog = std::make_unique<VYNYoutubeActions>(main.get(), youtube.get(), alreadySet);
		QObject::connect(
		    dialog.get(), &VYNYoutubeActions::ok, dialog.get(),
		    [this](const QString &b, const QString &s, const QString &k, bool as, bool ao, bool now) {
			    oks.push_back({b, s, k, as, ao, now});
		    });
		return dialog;
	}
	template <typename T> static T *Find(QWidget *dialog, const char *name) { return dialog->findChild<T *>(name); }

	// The requests of the actions, without the list thread's pages.
	std::vector<std::string> Steps() const
	{
		std::vector<std::string> steps;
		for (const HttpTestServer::Request &request : Requests()) {
			if (request.target.find("broadcastStatus=") == std::string::npos)
				steps.push_back(request.method + " " + request.path);
		}
		return steps;
	}
	// The last page navigated to, or the one the widget was created with if it never navigated.
	std::string ChatPage() const { return record->urls.empty() ? record->initialUrl : record->urls.back(); }

	// Filled by position in the order of the signal's arguments; the three ids share a type, so a
	// swapped pair would still compile.
	struct Ok {
		QString broadcast, stream, key;
		bool autostart, autostop, startNow;
		bool operator==(const Ok &) const = default;
	};

	inline static const std::string kVideos = "/youtube/v3/videos";

	VYNTranslator translator;
	FakeBrowserPanel panel;
	QString previousSite;
	std::shared_ptr<YoutubeApiWrappers> youtube;
	QPointer<YoutubeChatDock> chat;
	std::shared_ptr<FakeBrowserWidget::Record> record;
	ModalAnswerer answerer;

	std::mutex stateMutex;
	std::string failing;
	// Holds markup so that tests can see it arrive escaped in the error box.
	std::string errorMessage = "<b>Quota</b> exceeded";
	json listed = json::array();
	std::chrono::milliseconds listDelay{0};
	std::map<std::string, json> broadcasts;
	std::map<std::string, json> streams;
	std::vector<Ok> oks;
};
