/*
 * Lists the channel's broadcasts on a thread of its own and converts times between the service's
 * UTC text and the user's clock. run takes the two groups in turn, ListGroup fetches their pages
 * and emits new_item as it goes, and run closes with ready or failed, or with no signal after
 * Stop. Two atomic flags carry the stop request: one is polled between requests, the other is
 * handed to the HTTP routine.
 */
#include "services/youtube-broadcast-worker.hpp"

#include "services/youtube-api-wrappers.hpp"
#include "shell/http-request.hpp"

#include <QLocale>
#include <QTimeZone>

using json = nlohmann::json;

namespace {

// Follows the keys down nested objects and gives null as soon as one is missing or its parent is
// no object, so a reply of an unexpected shape does not throw. The result points into the passed
// json and lives no longer than it.
const json *Find(const json &object, std::initializer_list<const char *> path)
{
	const json *at = &object;
	for (const char *key : path) {
		if (!at->is_object())
			return nullptr;
		auto it = at->find(key);
		if (it == at->end())
			return nullptr;
		at = &*it;
	}
	return at;
}

QString Text(const json &object, std::initializer_list<const char *> path)
{
	const json *value = Find(object, path);
	return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

bool Flag(const json &object, std::initializer_list<const char *> path)
{
	const json *value = Find(object, path);
	return value && value->is_boolean() && value->get<bool>();
}

} // namespace

QString LocalBroadcastTime(const QString &serviceTime)
{
	// Without the Z, Qt would read the text as local time and the conversion below would change
	// nothing.
	if (!serviceTime.endsWith('Z'))
		return QString();
	const QDateTime utc = QDateTime::fromString(serviceTime, Qt::ISODateWithMs);
	if (!utc.isValid())
		return QString();
	// The local zone's rules for that very moment, so a time across a daylight-saving change
	// shows right.
	const QDateTime local = utc.toLocalTime();
	const QLocale locale;
	return QString("%1  %2").arg(locale.toString(local.date(), QLocale::LongFormat),
				     locale.toString(local.time(), QLocale::ShortFormat));
}

QString ServiceBroadcastTime(const QDateTime &time)
{
	// The Z in the pattern is mere quoted text, so toUTC has to come first: 19:00 at UTC+1 becomes
	// 18:00:00Z.
	return time.toUTC().toString("yyyy-MM-dd'T'hh:mm:ss'Z'");
}

WorkerThread::WorkerThread(YoutubeApiWrappers *api) : api(api) {}

void WorkerThread::Stop()
{
	// Cleared before the abort flag is set, so that ListGroup, seeing a request fail through the
	// abort, already finds keepRunning false and reports Stopped.
	keepRunning = false;
	abortRequests = true;
}

void WorkerThread::run()
{
	if (!keepRunning || !api)
		return;

	SetHttpAbortFlag(&abortRequests);
	GroupEnd end = GroupEnd::Done;
	for (const char *group : {"active", "upcoming"}) {
		end = ListGroup(group);
		if (end != GroupEnd::Done)
			break;
	}
	SetHttpAbortFlag(nullptr);

	if (end == GroupEnd::Done)
		emit ready();
	else if (end == GroupEnd::Failed)
		emit failed(api->LastErrorMessage(), api->LastErrorReason());
}

WorkerThread::GroupEnd WorkerThread::ListGroup(const QString &group)
{
	QString pageToken;
	for (;;) {
		if (!keepRunning)
			return GroupEnd::Stopped;
		json page;
		if (!api->GetBroadcastsList(page, pageToken, group))
			// A request cut short by Stop is no failure to report.
			return keepRunning ? GroupEnd::Failed : GroupEnd::Stopped;
		if (!keepRunning)
			return GroupEnd::Stopped;

		const json *items = Find(page, {"items"});
		const bool empty = !items || !items->is_array() || items->empty();
		if (!empty) {
			for (const json &item : *items) {
				const QString status = Text(item, {"status", "lifeCycleStatus"});
				if (status == "live" || status == "testing") {
					// Offered only while its stream is there and not sending.
					if (!keepRunning)
						return GroupEnd::Stopped;
					json stream;
					const QString streamId = Text(item, {"contentDetails", "boundStreamId"});
					if (!api->FindStream(streamId, stream)) {
						if (!keepRunning)
							return GroupEnd::Stopped;
						continue;
					}
					const json *streams = Find(stream, {"items"});
					if (streams && streams->is_array() && !streams->empty() &&
					    Text(streams->front(), {"status", "streamStatus"}) == "active")
						continue;
				}

				// A live broadcast counts as auto-starting whatever its own setting says.
				const bool astart =
				    status == "live" || Flag(item, {"contentDetails", "enableAutoStart"});
				const bool astop = Flag(item, {"contentDetails", "enableAutoStop"});
				emit new_item(Text(item, {"snippet", "title"}),
					      LocalBroadcastTime(Text(item, {"snippet", "scheduledStartTime"})),
					      Text(item, {"id"}), status, astart, astop);
			}
		}

		pageToken = Text(page, {"nextPageToken"});
		// An empty page ends the group even when it names a next one.
		if (pageToken.isEmpty() || empty)
			return GroupEnd::Done;
	}
}
