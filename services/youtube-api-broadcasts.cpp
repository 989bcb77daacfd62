/*
 * Turns broadcast, stream, category, thumbnail and chat operations into YouTube Data API requests.
 * A method builds an address with Api, adds a JSON body where one is needed, hands both to
 * SendRequest and reads the reply through Member and Text, so absent or mistyped members become
 * null or an empty string instead of throwing. The calls block, report failure as false and leave
 * details in the calling thread's last error. InsertBroadcast, InsertStream and BindStream prepare
 * a broadcast; BindStream also stores the id that StartLatestBroadcast and StopLatestBroadcast
 * use.
 */
#include "services/youtube-api-wrappers.hpp"

#include "services/service-addresses.hpp"
#include "shell/locale-text.hpp"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>

namespace {

using json = nlohmann::json;

const char jsonType[] = "application/json";

std::string Api(const std::string &pathAndQuery)
{
	return ServiceAddress(ServiceHost::YouTubeApi, pathAndQuery.c_str());
}

std::string Query(const QString &value)
{
	return YouTubeQueryValue(value.toStdString());
}

// Returns a reference into value, or to one shared null when value is not an object or lacks the
// name. Lookups can therefore be nested without checks: for {"id":"x"}, asking for snippet and
// then title gives null. The argument must outlive the result.
const json &Member(const json &value, const char *name)
{
	static const json none;
	if (!value.is_object())
		return none;
	const auto it = value.find(name);
	return it == value.end() ? none : *it;
}

QString Text(const json &value)
{
	return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

bool ExactlyOneItem(const json &reply)
{
	const json &items = Member(reply, "items");
	return items.is_array() && items.size() == 1;
}

// Copies the member when the source has it, so the body says nothing the broadcast did not.
void CopyMember(json &to, const json &from, const char *name)
{
	const json &value = Member(from, name);
	if (!value.is_null())
		to[name] = value;
}

} // namespace

bool YoutubeApiWrappers::GetChannelDescription(ChannelDescription &channel)
{
	ClearLastError();
	json reply;
	const std::string url = Api("/youtube/v3/channels?part=snippet,contentDetails,statistics&mine=true");
	if (!SendRequest(url.c_str(), jsonType, std::string(), nullptr, reply))
		return false;

	// Zero results means the account has no channel, which gets its own message. A missing total
	// falls through to the items test, which fails without a message.
	const json &total = Member(Member(reply, "pageInfo"), "totalResults");
	if (total.is_number() && total.get<double>() == 0) {
		SetLastError(LocaleText("YouTube.Auth.NoChannels"), QString());
		return false;
	}
	const json &items = Member(reply, "items");
	if (!items.is_array() || items.empty())
		return false;
	channel.id = Text(Member(items[0], "id"));
	channel.title = Text(Member(Member(items[0], "snippet"), "title"));
	return !channel.id.isEmpty();
}

// Fills in broadcast.id and leaves the other fields as the caller set them. A reply without an id
// counts as failure. The category is not sent here; it travels with UpdateVideoSnippet.
bool YoutubeApiWrappers::InsertBroadcast(BroadcastDescription &broadcast)
{
	ClearLastError();
	// nlohmann makes an object from a list of pairs, so monitorStream needs the double braces
	// around its single pair. With single braces it would become the array ["enableMonitorStream",
	// false].
	const json body = {
	    {"snippet",
	     {{"title", broadcast.title.toStdString()},
	      {"description", broadcast.description.toStdString()},
	      {"scheduledStartTime", broadcast.scheduledStartTime.toStdString()}}},
	    {"status",
	     {{"privacyStatus", broadcast.privacy.toStdString()}, {"selfDeclaredMadeForKids", broadcast.madeForKids}}},
	    {"contentDetails",
	     {{"latencyPreference", broadcast.latency.toStdString()},
	      {"enableAutoStart", broadcast.autoStart},
	      {"enableAutoStop", broadcast.autoStop},
	      {"enableDvr", broadcast.dvr},
	      {"projection", broadcast.projection.toStdString()},
	      {"monitorStream", {{"enableMonitorStream", false}}}}},
	};
	json reply;
	const std::string url = Api("/youtube/v3/liveBroadcasts?part=snippet,status,contentDetails");
	if (!SendRequest(url.c_str(), jsonType, std::string(), body.dump().c_str(), reply))
		return false;
	broadcast.id = Text(Member(reply, "id"));
	return !broadcast.id.isEmpty();
}

bool YoutubeApiWrappers::InsertStream(StreamDescription &stream)
{
	ClearLastError();
	const json body = {
	    {"snippet", {{"title", stream.title.toStdString()}}},
	    {"cdn", {{"frameRate", "variable"}, {"ingestionType", "rtmp"}, {"resolution", "variable"}}},
	    {"contentDetails", {{"isReusable", false}}},
	};
	json reply;
	const std::string url = Api("/youtube/v3/liveStreams?part=snippet,cdn,status,contentDetails");
	if (!SendRequest(url.c_str(), jsonType, std::string(), body.dump().c_str(), reply))
		return false;
	stream.id = Text(Member(reply, "id"));
	stream.name = Text(Member(Member(Member(reply, "cdn"), "ingestionInfo"), "streamName"));
	return !stream.id.isEmpty();
}

bool YoutubeApiWrappers::BindStream(const QString &broadcast, const QString &streamId, json &reply)
{
	ClearLastError();
	// The id is stored before the request, so it stays the latest broadcast even if the binding
	// fails.
	SetBroadcastId(broadcast);
	const std::string url = Api("/youtube/v3/liveBroadcasts/bind?id=" + Query(broadcast) +
				    "&streamId=" + Query(streamId) + "&part=id,snippet,contentDetails,status");
	return SendRequest(url.c_str(), jsonType, std::string(), "{}", reply);
}

bool YoutubeApiWrappers::GetBroadcastsList(json &reply, const QString &pageToken, const QString &status)
{
	ClearLastError();
	std::string url =
	    Api("/youtube/v3/liveBroadcasts?part=snippet,contentDetails,status&broadcastType=all&maxResults=50");
	// The list is filtered either by owner or by status, since the API accepts one such filter. A
	// pageToken continues a list longer than the 50 entries a reply may hold.
	url += status.isEmpty() ? "&mine=true" : "&broadcastStatus=" + Query(status);
	if (!pageToken.isEmpty())
		url += "&pageToken=" + Query(pageToken);
	return SendRequest(url.c_str(), jsonType, std::string(), nullptr, reply);
}

bool YoutubeApiWrappers::GetVideoCategoriesList(QList<CategoryDescription> &categories)
{
	ClearLastError();
	auto request = [this](const QString &language, json &reply) {
		const std::string url =
		    Api("/youtube/v3/videoCategories?part=snippet&regionCode=US&hl=" + Query(language));
		return SendRequest(url.c_str(), jsonType, std::string(), nullptr, reply);
	};

	json reply;
	// Titles are asked for in the system language, and again in en_US if the API refuses that
	// language; other failures end the method. The reply is reset in between so that the first
	// error cannot linger in it.
	if (!request(QLocale::system().name(), reply)) {
		const QString reason = LastErrorReason();
		if (reason != "unsupportedLanguageCode" && reason != "invalidLanguage")
			return false;
		reply = json();
		if (!request("en_US", reply))
			return false;
	}

	// The caller's list is untouched until a request has succeeded. Categories that cannot be
	// assigned to a video are dropped, and an empty result is a failure.
	categories.clear();
	const json &items = Member(reply, "items");
	if (items.is_array()) {
		for (const json &item : items) {
			const json &snippet = Member(item, "snippet");
			const json &assignable = Member(snippet, "assignable");
			if (assignable.is_boolean() && assignable.get<bool>())
				categories.append({Text(Member(item, "id")), Text(Member(snippet, "title"))});
		}
	}
	return !categories.isEmpty();
}

bool YoutubeApiWrappers::UpdateVideoSnippet(const QString &videoId, const QString &title, const QString &description,
					    const QString &categoryId)
{
	ClearLastError();
	const json body = {
	    {"id", videoId.toStdString()},
	    {"snippet",
	     {{"title", title.toStdString()},
	      {"description", description.toStdString()},
	      {"categoryId", categoryId.toStdString()}}},
	};
	json reply;
	const std::string url = Api("/youtube/v3/videos?part=snippet");
	return SendRequest(url.c_str(), jsonType, "PUT", body.dump().c_str(), reply);
}

bool YoutubeApiWrappers::SetVideoThumbnail(const QString &videoId, const QString &path)
{
	ClearLastError();
	if (!QFileInfo::exists(path)) {
		SetLastError(LocaleText("YouTube.Actions.Error.FileMissing"), QString());
		return false;
	}
	QFile file(path);
	if (!file.open(QFile::ReadOnly)) {
		SetLastError(LocaleText("YouTube.Actions.Error.FileOpeningFailed"), QString());
		return false;
	}
	const QByteArray data = file.readAll();
	// The type comes from the bytes, so a PNG named .jpg is still sent as image/png.
	const std::string mime = QMimeDatabase().mimeTypeForData(data).name().toStdString();

	json reply;
	const std::string url = Api("/upload/youtube/v3/thumbnails/set?videoId=" + Query(videoId));
	// Image data can contain zero bytes, so its length is passed along. The same length extends
	// the time-out through TimeoutSeconds.
	return SendRequest(url.c_str(), mime.c_str(), "POST", data.constData(), reply, int(data.size()));
}

bool YoutubeApiWrappers::FindBroadcast(const QString &id, json &reply)
{
	ClearLastError();
	const std::string url = Api("/youtube/v3/liveBroadcasts?part=id,snippet,contentDetails,status"
				    "&broadcastType=all&maxResults=1&id=" +
				    Query(id));
	if (!SendRequest(url.c_str(), jsonType, std::string(), nullptr, reply))
		return false;
	if (!ExactlyOneItem(reply)) {
		SetLastError(LocaleText("YouTube.Actions.Error.BroadcastNotFound"), QString());
		return false;
	}
	return true;
}

// Expects the reply of FindBroadcast in broadcast and puts the reply of the update there. A PUT
// replaces the parts it names, so the current values are copied into the body and the monitor
// stream is switched off among them.
bool YoutubeApiWrappers::DisableMonitorStream(const QString &id, json &broadcast)
{
	ClearLastError();
	const json &items = Member(broadcast, "items");
	// found is a copy, so snippet, status and details do not point into broadcast, which receives
	// the new reply at the end.
	const json found = items.is_array() && !items.empty() ? items[0] : json::object();
	const json &snippet = Member(found, "snippet");
	const json &status = Member(found, "status");
	const json &details = Member(found, "contentDetails");

	json body = {{"id", id.toStdString()}};
	json &bodySnippet = body["snippet"] = json::object();
	for (const char *name : {"title", "description", "scheduledStartTime", "scheduledEndTime"})
		CopyMember(bodySnippet, snippet, name);
	json &bodyStatus = body["status"] = json::object();
	for (const char *name : {"privacyStatus", "madeForKids", "selfDeclaredMadeForKids"})
		CopyMember(bodyStatus, status, name);
	json &bodyDetails = body["contentDetails"] = json::object();
	bodyDetails["monitorStream"] = {{"enableMonitorStream", false}};
	CopyMember(bodyDetails["monitorStream"], Member(details, "monitorStream"), "broadcastStreamDelayMs");
	for (const char *name : {"enableAutoStart", "enableAutoStop", "enableClosedCaptions", "enableDvr",
				 "enableContentEncryption", "enableEmbed", "recordFromStart", "startWithSlate"})
		CopyMember(bodyDetails, details, name);

	const std::string url = Api("/youtube/v3/liveBroadcasts?part=id,snippet,contentDetails,status");
	return SendRequest(url.c_str(), jsonType, "PUT", body.dump().c_str(), broadcast);
}

// Callers clear the last error first: a request that fails without an error object stores nothing,
// and a redundantTransition left from an earlier call would turn that failure into success. status
// enters the query as it stands, so it has to be a plain word.
bool YoutubeApiWrappers::Transition(const QString &id, const char *status)
{
	json reply;
	const std::string url = Api("/youtube/v3/liveBroadcasts/transition?id=" + Query(id) +
				    "&broadcastStatus=" + status + "&part=status");
	if (SendRequest(url.c_str(), jsonType, std::string(), "{}", reply))
		return true;
	// The broadcast is already where it was asked to go.
	return LastErrorReason() == "redundantTransition";
}

// Decides by the life cycle: live and liveStarting succeed without a further request, testStarting
// is refused with a message, and other states go on to Transition.
bool YoutubeApiWrappers::StartBroadcast(const QString &id)
{
	ClearLastError();
	json broadcast;
	if (!FindBroadcast(id, broadcast))
		return false;

	// FindBroadcast has made sure that there is exactly one item; indexing an empty const array
	// would be undefined.
	const json &item = Member(broadcast, "items")[0];
	const QString lifeCycle = Text(Member(Member(item, "status"), "lifeCycleStatus"));
	if (lifeCycle == "live" || lifeCycle == "liveStarting")
		return true;
	if (lifeCycle == "testStarting") {
		SetLastError(LocaleText("YouTube.Actions.Error.BroadcastTestStarting"), QString());
		return false;
	}

	const json &monitor = Member(Member(Member(item, "contentDetails"), "monitorStream"), "enableMonitorStream");
	// With the monitor stream on, YouTube expects a testing phase before live. Turning it off
	// allows the direct step; a broadcast already in testing needs no change.
	if (monitor.is_boolean() && monitor.get<bool>() && lifeCycle != "testing") {
		// This call overwrites broadcast, so item and monitor must not be read after it. lifeCycle
		// is a copy.
		if (!DisableMonitorStream(id, broadcast))
			return false;
	}
	return Transition(id, "live");
}

bool YoutubeApiWrappers::StopBroadcast(const QString &id)
{
	ClearLastError();
	return Transition(id, "complete");
}

// Uses the id last stored by SetBroadcastId or BindStream. GetBroadcastId returns a copy, so the
// lock is free again before the requests start.
bool YoutubeApiWrappers::StartLatestBroadcast()
{
	return StartBroadcast(GetBroadcastId());
}

bool YoutubeApiWrappers::StopLatestBroadcast()
{
	return StopBroadcast(GetBroadcastId());
}

void YoutubeApiWrappers::SetBroadcastId(const QString &id)
{
	std::lock_guard lock(memberMutex);
	broadcastId = id;
}

QString YoutubeApiWrappers::GetBroadcastId() const
{
	std::lock_guard lock(memberMutex);
	return broadcastId;
}

bool YoutubeApiWrappers::FindStream(const QString &id, json &reply)
{
	ClearLastError();
	const std::string url = Api("/youtube/v3/liveStreams?part=id,snippet,cdn,status&maxResults=1&id=" + Query(id));
	if (!SendRequest(url.c_str(), jsonType, std::string(), nullptr, reply))
		return false;
	// As in FindBroadcast, success guarantees the caller exactly one entry in items.
	if (!ExactlyOneItem(reply)) {
		SetLastError("No active broadcast found.", QString());
		return false;
	}
	return true;
}

bool YoutubeApiWrappers::SendChatMessage(const std::string &chatId, const QString &message)
{
	const json body = {
	    {"snippet",
	     {{"liveChatId", chatId},
	      {"type", "textMessageEvent"},
	      {"textMessageDetails", {{"messageText", message.toStdString()}}}}},
	};
	json reply;
	const std::string url = Api("/youtube/v3/liveChat/messages?part=snippet");
	return SendRequest(url.c_str(), jsonType, std::string(), body.dump().c_str(), reply);
}
