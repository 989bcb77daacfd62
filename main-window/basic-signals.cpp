/*
 * Connects engine signals to the window and builds the vertex buffers for the preview's outlines
 * and guides. The signal callbacks are static, get the window through their data pointer and hand
 * sources to its slots by name. The buffers are made in InitPrimitives and freed in
 * DestroyPrimitives, both inside the graphics context.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/vyn-app.hpp"

#include <callback/calldata.h>
#include <graphics/graphics.h>
#include <util/base.h>
#include <vyn-render.h>
#include <vyn-scene.h>
#include <vyn-source.h>

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace {

// The pointer is borrowed from the signal's call data; whoever needs it beyond the callback must
// take a reference.
vyn_source_t *CallSource(calldata_t *params)
{
	return static_cast<vyn_source_t *>(calldata_get_data(params, "source"));
}

bool HasAudio(vyn_source_t *source)
{
	return (vyn_source_get_output_flags(source) & VYN_SOURCE_AUDIO) != 0;
}

// Callbacks run on engine threads: they only carry a new reference to the UI thread.
void Invoke(void *data, const char *slot, vyn_source_t *source)
{
	// The reference travels inside the queued argument, so the source stays alive until the slot
	// has run.
	VYNSource ref = source;
	if (ref)
		QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), slot, Q_ARG(VYNSource, ref));
}

struct Point {
	float x, y;
};

// Needs the graphics context to be entered. The caller owns the returned buffer.
gs_vertbuffer_t *SaveStrip(std::initializer_list<Point> points)
{
	gs_render_start(true);
	for (const Point &point : points)
		gs_vertex2f(point.x, point.y);
	return gs_render_save();
}

} // namespace

void VYNBasic::SourceCreated(void *data, calldata_t *params)
{
	vyn_source_t *source = CallSource(params);
	if (!vyn_scene_from_source(source))
		return;

	VYNSource ref = source;
	if (!ref)
		return;
	// A scene is in the scene list before its creator goes on; blocking on the UI thread
	// itself would never return.
	const bool uiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
	// From another thread the call waits until AddScene has returned, so the UI thread must not be
	// waiting for that thread at the same time.
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "AddScene",
				  uiThread ? Qt::DirectConnection : Qt::BlockingQueuedConnection,
				  Q_ARG(VYNSource, ref));
}

void VYNBasic::SourceRemoved(void *data, calldata_t *params)
{
	vyn_source_t *source = CallSource(params);
	if (vyn_scene_from_source(source))
		Invoke(data, "RemoveScene", source);
}

// Works as a pair with SourceAudioActivated: a source is reported once it is both active and has
// audio, whichever comes second. Each callback checks the condition that its own signal does not
// cover.
void VYNBasic::SourceActivated(void *data, calldata_t *params)
{
	vyn_source_t *source = CallSource(params);
	if (HasAudio(source))
		Invoke(data, "ActivateAudioSource", source);
}

void VYNBasic::SourceDeactivated(void *data, calldata_t *params)
{
	vyn_source_t *source = CallSource(params);
	if (HasAudio(source))
		Invoke(data, "DeactivateAudioSource", source);
}

void VYNBasic::SourceAudioActivated(void *data, calldata_t *params)
{
	vyn_source_t *source = CallSource(params);
	if (vyn_source_active(source))
		Invoke(data, "ActivateAudioSource", source);
}

// Has no check for an active source, so the slot can get one that SourceDeactivated has already
// reported.
void VYNBasic::SourceAudioDeactivated(void *data, calldata_t *params)
{
	Invoke(data, "DeactivateAudioSource", CallSource(params));
}

void VYNBasic::SourceRenamed(void *data, calldata_t *params)
{
	vyn_source_t *source = CallSource(params);
	const char *newName = calldata_get_string(params, "new_name");
	const char *prevName = calldata_get_string(params, "prev_name");

	VYNSource ref = source;
	// The names are copied into QStrings because the slot may run after the call data is gone.
	if (ref)
		QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "RenameSources", Q_ARG(VYNSource, ref),
					  Q_ARG(QString, QString::fromUtf8(newName)),
					  Q_ARG(QString, QString::fromUtf8(prevName)));

	blog(LOG_INFO, "Source '%s' renamed to '%s'", prevName ? prevName : "", newName ? newName : "");
}

void VYNBasic::InitVYNCallbacks()
{
	ScopedProfile profile("VYNBasic::InitVYNCallbacks");

	signal_handler_t *handler = vyn_get_signal_handler();
	// Makes room for the seven connections below, so the vector does not regrow while they are
	// added.
	engineSignals.reserve(engineSignals.size() + 7);
	engineSignals.emplace_back(handler, "source_create", VYNBasic::SourceCreated, this);
	engineSignals.emplace_back(handler, "source_remove", VYNBasic::SourceRemoved, this);
	engineSignals.emplace_back(handler, "source_activate", VYNBasic::SourceActivated, this);
	engineSignals.emplace_back(handler, "source_deactivate", VYNBasic::SourceDeactivated, this);
	engineSignals.emplace_back(handler, "source_audio_activate", VYNBasic::SourceAudioActivated, this);
	engineSignals.emplace_back(handler, "source_audio_deactivate", VYNBasic::SourceAudioDeactivated, this);
	engineSignals.emplace_back(handler, "source_rename", VYNBasic::SourceRenamed, this);
}

void VYNBasic::InitPrimitives()
{
	ScopedProfile profile("VYNBasic::InitPrimitives");

	vyn_enter_graphics();

	// The points zigzag, so a triangle strip fills the square with two triangles that share the
	// diagonal from (0,1) to (1,0).
	unitBoxStrip = SaveStrip({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
	unitBoxLeftEdge = SaveStrip({{0, 0}, {0, 1}});
	unitBoxTopEdge = SaveStrip({{0, 0}, {1, 0}});
	unitBoxRightEdge = SaveStrip({{1, 0}, {1, 1}});
	unitBoxBottomEdge = SaveStrip({{0, 1}, {1, 1}});

	gs_render_start(true);
	// 21 points at steps of 18 degrees around the origin with radius 1: k = 5 gives 90 degrees,
	// about (0,1). Computing k = 20 as a full turn would leave a tiny rounding error in the sine.
	for (int k = 0; k <= 20; ++k) {
		// The last point is the first again, exactly, so the outline closes.
		const double angle = k == 20 ? 0.0 : k * 2.0 * std::numbers::pi / 20.0;
		gs_vertex2f(float(std::cos(angle)), float(std::sin(angle)));
	}
	unitCircleOutline = gs_render_save();

	// Coordinates are fractions of the frame: margins of 3.5% here and 5% for the next one. The
	// fifth point repeats the first to close the outline.
	actionSafeFrame =
	    SaveStrip({{0.035f, 0.035f}, {0.035f, 0.965f}, {0.965f, 0.965f}, {0.965f, 0.035f}, {0.035f, 0.035f}});
	graphicsSafeFrame = SaveStrip({{0.05f, 0.05f}, {0.05f, 0.95f}, {0.95f, 0.95f}, {0.95f, 0.05f}, {0.05f, 0.05f}});
	// The width is 0.8375 - 0.1625 = 0.675 and the height 0.9. On a 16:9 picture that is 10.8 to
	// 8.1, which is 4:3.
	fourByThreeSafeFrame =
	    SaveStrip({{0.1625f, 0.05f}, {0.8375f, 0.05f}, {0.8375f, 0.95f}, {0.1625f, 0.95f}, {0.1625f, 0.05f}});
	// Each tick starts at the middle of an edge and runs 10% of the frame inwards.
	leftCentreTick = SaveStrip({{0, 0.5f}, {0.1f, 0.5f}});
	topCentreTick = SaveStrip({{0.5f, 0}, {0.5f, 0.1f}});
	rightCentreTick = SaveStrip({{1, 0.5f}, {0.9f, 0.5f}});

	vyn_leave_graphics();
}

// Disconnects in reverse order of connecting. The callbacks hold a plain pointer to the window, so
// this has to happen before the window is destroyed.
void VYNBasic::DisconnectEngineSignals()
{
	for (auto it = engineSignals.rbegin(); it != engineSignals.rend(); ++it)
		it->Disconnect();
	engineSignals.clear();
}

// The pointers stay owned by the window and are invalid after DestroyPrimitives. A new buffer has
// to be added here, in InitPrimitives and in DestroyPrimitives.
std::vector<gs_vertbuffer_t *> VYNBasic::PreviewPrimitives() const
{
	return {unitBoxStrip,         unitBoxLeftEdge,   unitBoxTopEdge,  unitBoxRightEdge,
		unitBoxBottomEdge,    unitCircleOutline, actionSafeFrame, graphicsSafeFrame,
		fourByThreeSafeFrame, leftCentreTick,    topCentreTick,   rightCentreTick};
}

void VYNBasic::DestroyPrimitives()
{
	vyn_enter_graphics();
	// Each member is set to null as its buffer is handed over for destruction, so none keeps a
	// dangling pointer.
	for (gs_vertbuffer_t **buffer : {&unitBoxStrip, &unitBoxLeftEdge, &unitBoxTopEdge, &unitBoxRightEdge,
					 &unitBoxBottomEdge, &unitCircleOutline, &actionSafeFrame, &graphicsSafeFrame,
					 &fourByThreeSafeFrame, &leftCentreTick, &topCentreTick, &rightCentreTick})
		gs_vertexbuffer_destroy(std::exchange(*buffer, nullptr));
	vyn_leave_graphics();
}
