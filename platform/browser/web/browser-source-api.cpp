/*
 * Gives a browser source's page a script object for reading and steering the studio, limited by a
 * permission level. PageScript builds the JavaScript side on top of Qt's web channel; calls from
 * the page arrive through that channel at the methods of BrowserSourceApi, which check the level
 * before they ask the frontend. In the other direction the frontend calls OnEvent, which looks the
 * event up in a table, drops it if the level is too low and otherwise emits studioEvent, which the
 * script turns into a DOM event on the window.
 */
#include "browser-source-api.hpp"

#include <util/base.h>
#include <util/bmem.h>
#include <vyn-frontend-api.h>
#include <vyn-source.h>

#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace {

// Gives back the reference that comes with a current scene or transition. A temporary SourceRef
// lives until the end of its full expression, so names and sizes are copied out before the
// release. unique_ptr does not call the deleter for null, so having no scene releases nothing.
struct SourceRelease {
	void operator()(vyn_source_t *source) const { vyn_source_release(source); }
};
using SourceRef = std::unique_ptr<vyn_source_t, SourceRelease>;

// Frees what the frontend put in the list on every way out, including the early returns in
// setCurrentScene and setCurrentTransition. Sources taken from the list are to be used while it is
// in scope.
struct SourceList {
	vyn_frontend_source_list list{};
	~SourceList() { vyn_frontend_source_list_free(&list); }
};

QString NameOf(vyn_source_t *source)
{
	// Null gives an empty string, which is what a page reads when there is no current transition.
	return source ? QString::fromUtf8(vyn_source_get_name(source)) : QString();
}

QVariant Names(const SourceList &sources)
{
	QStringList names;
	for (size_t i = 0; i < sources.list.num; i++)
		names.append(NameOf(sources.list.array[i]));
	return names;
}

QVariant SceneDetail(vyn_source_t *scene)
{
	// No scene gives an invalid variant, not a map with an empty name and zero sizes.
	if (!scene)
		return QVariant();
	return QVariantMap{{QStringLiteral("name"), NameOf(scene)},
			   {QStringLiteral("width"), vyn_source_get_width(scene)},
			   {QStringLiteral("height"), vyn_source_get_height(scene)}};
}

// What the page's object offers from each level on; the functions of one level are those of all
// below it too.
struct PageFunction {
	const char *name;
	PageControlLevel level;
};
// Decides only which names the script offers. The methods, getControlLevel aside, state their
// level again in their Allows call, so a level changed here must be changed there too. Each name
// must also be that of an invokable method, since the script calls api[name]. A page at Basic, for
// example, gets eight functions: two from ReadStatus, five from ReadUser and saveReplayBuffer.
constexpr PageFunction kFunctions[] = {
    {"getControlLevel", PageControlLevel::ReadStatus},    {"getStatus", PageControlLevel::ReadStatus},
    {"getCurrentScene", PageControlLevel::ReadUser},      {"getScenes", PageControlLevel::ReadUser},
    {"getCurrentTransition", PageControlLevel::ReadUser}, {"getTransitions", PageControlLevel::ReadUser},
    {"getSceneCollection", PageControlLevel::ReadUser},   {"saveReplayBuffer", PageControlLevel::Basic},
    {"startReplayBuffer", PageControlLevel::Advanced},    {"stopReplayBuffer", PageControlLevel::Advanced},
    {"startVirtualcam", PageControlLevel::Advanced},      {"stopVirtualcam", PageControlLevel::Advanced},
    {"setCurrentScene", PageControlLevel::Advanced},      {"setCurrentTransition", PageControlLevel::Advanced},
    {"startStreaming", PageControlLevel::Full},           {"stopStreaming", PageControlLevel::Full},
    {"startRecording", PageControlLevel::Full},           {"stopRecording", PageControlLevel::Full},
    {"pauseRecording", PageControlLevel::Full},           {"unpauseRecording", PageControlLevel::Full},
};

struct PageEvent {
	vyn_frontend_event event;
	const char *name;
	PageControlLevel level;
};
// Frontend events that are not listed here do not reach a page. The names are those a page listens
// for on its window, so changing one breaks pages that use it. Events about outputs and the
// studio's exit need ReadStatus; those about scenes, transitions and the scene collection need
// ReadUser.
constexpr PageEvent kEvents[] = {
    {VYN_FRONTEND_EVENT_STREAMING_STARTED, "vynStreamingStarted", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_STREAMING_STOPPED, "vynStreamingStopped", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_RECORDING_STARTED, "vynRecordingStarted", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_RECORDING_STOPPED, "vynRecordingStopped", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_RECORDING_PAUSED, "vynRecordingPaused", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_RECORDING_UNPAUSED, "vynRecordingUnpaused", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_REPLAY_BUFFER_STARTED, "vynReplaybufferStarted", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED, "vynReplaybufferStopped", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_REPLAY_BUFFER_SAVED, "vynReplaybufferSaved", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_VIRTUALCAM_STARTED, "vynVirtualcamStarted", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_VIRTUALCAM_STOPPED, "vynVirtualcamStopped", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_EXIT, "vynExit", PageControlLevel::ReadStatus},
    {VYN_FRONTEND_EVENT_SCENE_CHANGED, "vynSceneChanged", PageControlLevel::ReadUser},
    {VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED, "vynSceneListChanged", PageControlLevel::ReadUser},
    {VYN_FRONTEND_EVENT_TRANSITION_CHANGED, "vynTransitionChanged", PageControlLevel::ReadUser},
    {VYN_FRONTEND_EVENT_TRANSITION_LIST_CHANGED, "vynTransitionListChanged", PageControlLevel::ReadUser},
    {VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED, "vynSceneCollectionChanged", PageControlLevel::ReadUser},
};

// Runs in the page before its own scripts. Calls made before the channel is up wait for it;
// a function the level does not offer is not there at all.
const char *const kWrapper = R"JS(
var pending = [], api = null, studio = {};
function call(name, args) {
	var last = args.length ? args[args.length - 1] : undefined;
	var done = typeof last === 'function' ? args.pop() : null;
	var run = function () { api[name].apply(api, args.concat(done ? [done] : [])); };
	if (api) run(); else pending.push(run);
}
%1.forEach(function (name) {
	studio[name] = function () { call(name, Array.prototype.slice.call(arguments)); };
});
Object.defineProperty(window, 'vynstudio', {value: Object.freeze(studio)});
new QWebChannel(qt.webChannelTransport, function (channel) {
	api = channel.objects.vynstudio;
	api.studioEvent.connect(function (name, detail) {
		window.dispatchEvent(new CustomEvent(name, {detail: detail}));
	});
	pending.forEach(function (run) { run(); });
	pending = [];
});
)JS";

} // namespace

PageControlLevel PageControlLevelFrom(long long value)
{
	// Numbers outside the enum are pulled to its nearest end: -1 becomes None (0) and 9 becomes
	// Full (5). The clamp works on the long long, before the conversion, so a huge number cannot
	// wrap round to some other level.
	return PageControlLevel(std::clamp<long long>(value, 0, int(PageControlLevel::Full)));
}

BrowserSourceApi::BrowserSourceApi(PageControlLevel level_, QObject *parent) : QObject(parent), level(level_)
{
	// At None there is no event to pass on, so nothing is registered. The destructor tests the
	// same condition, which relies on the level staying as it was set here.
	if (level >= PageControlLevel::ReadStatus)
		vyn_frontend_add_event_callback(&BrowserSourceApi::OnEvent, this);
}

BrowserSourceApi::~BrowserSourceApi()
{
	// Removal names the same function and pointer as the registration. Left in place, the frontend
	// would go on calling OnEvent with a deleted object.
	if (level >= PageControlLevel::ReadStatus)
		vyn_frontend_remove_event_callback(&BrowserSourceApi::OnEvent, this);
}

// Joins Qt's channel script and the wrapper inside one function. The two-argument arg call fills
// both places in a single pass, so text such as %1 or %2 within the channel script is not mistaken
// for a place to fill.
QString BrowserSourceApi::PageScript(PageControlLevel level)
{
	if (level == PageControlLevel::None)
		return QString();
	// Qt's own script, read from the resources, defines the QWebChannel that the wrapper
	// constructs. Without it the wrapper could not connect, so the page then gets an empty script.
	QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
	if (!channel.open(QIODevice::ReadOnly)) {
		blog(LOG_WARNING,
		     "[browser] The page channel script is missing; browser source pages get no studio object");
		return QString();
	}
	QStringList names;
	// Collects quoted names for a JavaScript array. At ReadStatus the wrapper's %1 becomes
	// ['getControlLevel','getStatus'], and names above the level are left out.
	for (const PageFunction &function : kFunctions)
		if (level >= function.level)
			names.append(QStringLiteral("'%1'").arg(QString::fromLatin1(function.name)));
	// Wrapped in a function, so that the channel's own names stay out of the page's globals.
	return QStringLiteral("(function () {\n%1\n%2})();")
	    .arg(QString::fromUtf8(channel.readAll()),
		 QString::fromLatin1(kWrapper).arg(QStringLiteral("[%1]").arg(names.join(u','))));
}

bool BrowserSourceApi::Allows(PageControlLevel needed, const char *what) const
{
	if (level >= needed)
		return true;
	// The text in what completes this sentence, so callers pass a verb phrase such as "start
	// streaming".
	blog(LOG_INFO, "[browser] A browser source's page asked to %s; its page permissions do not allow that", what);
	return false;
}

void BrowserSourceApi::OnEvent(vyn_frontend_event event, void *data)
{
	auto *self = static_cast<BrowserSourceApi *>(data);
	const auto it = std::find_if(std::begin(kEvents), std::end(kEvents),
				     [event](const PageEvent &known) { return known.event == event; });
	// Unlisted events and those above the page's level end here, before the frontend is asked for
	// any detail.
	if (it == std::end(kEvents) || self->level < it->level)
		return;
	// Only scene and transition changes fill this in: a map with name, width and height for a
	// scene, a plain name for a transition. Other events go out with an invalid variant, and a
	// page has to ask for the new state itself.
	QVariant detail;
	if (it->event == VYN_FRONTEND_EVENT_SCENE_CHANGED)
		detail = SceneDetail(SourceRef(vyn_frontend_get_current_scene()).get());
	else if (it->event == VYN_FRONTEND_EVENT_TRANSITION_CHANGED)
		detail = NameOf(SourceRef(vyn_frontend_get_current_transition()).get());
	emit self->studioEvent(QString::fromLatin1(it->name), detail);
}

int BrowserSourceApi::getControlLevel()
{
	// Answered without a level check, as the enum's number: 3 for Basic, for example.
	return int(level);
}

QVariant BrowserSourceApi::getStatus()
{
	// A refused read is logged and gives an invalid variant, which sets it apart from a map whose
	// states are all false.
	if (!Allows(PageControlLevel::ReadStatus, "read the studio's status"))
		return QVariant();
	return QVariantMap{{QStringLiteral("streaming"), vyn_frontend_streaming_active()},
			   {QStringLiteral("recording"), vyn_frontend_recording_active()},
			   {QStringLiteral("recordingPaused"), vyn_frontend_recording_paused()},
			   {QStringLiteral("replaybuffer"), vyn_frontend_replay_buffer_active()},
			   {QStringLiteral("virtualcam"), vyn_frontend_virtualcam_active()}};
}

QVariant BrowserSourceApi::getCurrentScene()
{
	if (!Allows(PageControlLevel::ReadUser, "read the current scene"))
		return QVariant();
	return SceneDetail(SourceRef(vyn_frontend_get_current_scene()).get());
}

QVariant BrowserSourceApi::getScenes()
{
	if (!Allows(PageControlLevel::ReadUser, "read the scenes"))
		return QVariant();
	SourceList scenes;
	vyn_frontend_get_scenes(&scenes.list);
	return Names(scenes);
}

QVariant BrowserSourceApi::getCurrentTransition()
{
	if (!Allows(PageControlLevel::ReadUser, "read the current transition"))
		return QVariant();
	// Gives a plain name, unlike getCurrentScene, which gives a map.
	return NameOf(SourceRef(vyn_frontend_get_current_transition()).get());
}

QVariant BrowserSourceApi::getTransitions()
{
	if (!Allows(PageControlLevel::ReadUser, "read the transitions"))
		return QVariant();
	SourceList transitions;
	vyn_frontend_get_transitions(&transitions.list);
	return Names(transitions);
}

QVariant BrowserSourceApi::getSceneCollection()
{
	if (!Allows(PageControlLevel::ReadUser, "read the scene collection"))
		return QVariant();
	// The returned string belongs to the caller, so it is copied into the QString before bfree.
	char *name = vyn_frontend_get_current_scene_collection();
	const QString collection = QString::fromUtf8(name);
	bfree(name);
	return collection;
}

void BrowserSourceApi::saveReplayBuffer()
{
	// Saving needs only Basic, while starting or stopping the buffer needs Advanced.
	if (Allows(PageControlLevel::Basic, "save the replay buffer"))
		vyn_frontend_replay_buffer_save();
}

void BrowserSourceApi::startReplayBuffer()
{
	if (Allows(PageControlLevel::Advanced, "start the replay buffer"))
		vyn_frontend_replay_buffer_start();
}

void BrowserSourceApi::stopReplayBuffer()
{
	if (Allows(PageControlLevel::Advanced, "stop the replay buffer"))
		vyn_frontend_replay_buffer_stop();
}

void BrowserSourceApi::startVirtualcam()
{
	if (Allows(PageControlLevel::Advanced, "start the virtual camera"))
		vyn_frontend_start_virtualcam();
}

void BrowserSourceApi::stopVirtualcam()
{
	if (Allows(PageControlLevel::Advanced, "stop the virtual camera"))
		vyn_frontend_stop_virtualcam();
}

void BrowserSourceApi::setCurrentScene(const QString &name)
{
	if (!Allows(PageControlLevel::Advanced, "change the scene"))
		return;
	SourceList scenes;
	vyn_frontend_get_scenes(&scenes.list);
	// Names are compared exactly, including case, and the first match wins. A name that is not
	// found changes nothing. The scene is set while the list still exists, since returning frees
	// it.
	for (size_t i = 0; i < scenes.list.num; i++)
		if (NameOf(scenes.list.array[i]) == name) {
			vyn_frontend_set_current_scene(scenes.list.array[i]);
			return;
		}
}

void BrowserSourceApi::setCurrentTransition(const QString &name)
{
	if (!Allows(PageControlLevel::Advanced, "change the transition"))
		return;
	SourceList transitions;
	vyn_frontend_get_transitions(&transitions.list);
	// Only transitions in the frontend's list can be chosen, by the same exact match as for
	// scenes.
	for (size_t i = 0; i < transitions.list.num; i++)
		if (NameOf(transitions.list.array[i]) == name) {
			vyn_frontend_set_current_transition(transitions.list.array[i]);
			return;
		}
}

void BrowserSourceApi::startStreaming()
{
	// Gives the page no result; it learns of the start from vynStreamingStarted or by asking
	// getStatus.
	if (Allows(PageControlLevel::Full, "start streaming"))
		vyn_frontend_streaming_start();
}

void BrowserSourceApi::stopStreaming()
{
	if (Allows(PageControlLevel::Full, "stop streaming"))
		vyn_frontend_streaming_stop();
}

void BrowserSourceApi::startRecording()
{
	if (Allows(PageControlLevel::Full, "start recording"))
		vyn_frontend_recording_start();
}

void BrowserSourceApi::stopRecording()
{
	if (Allows(PageControlLevel::Full, "stop recording"))
		vyn_frontend_recording_stop();
}

void BrowserSourceApi::pauseRecording()
{
	// Pausing and resuming share one frontend call, told apart by its argument: true pauses, false
	// resumes.
	if (Allows(PageControlLevel::Full, "pause recording"))
		vyn_frontend_recording_pause(true);
}

void BrowserSourceApi::unpauseRecording()
{
	if (Allows(PageControlLevel::Full, "resume recording"))
		vyn_frontend_recording_pause(false);
}
