/*
 * Links the engine's browser source callbacks to web pages that live on the UI thread. A
 * mutex-guarded map gives a source its entry, which pairs a page with the frame it shares with the
 * graphics thread. Input, settings and refresh calls look the entry up and queue work for the
 * page, while drawing reads the frame directly and queues only a wake-up. The creation hook has to
 * run first, since calls for an unknown source are dropped.
 */
#include "browser-sources.hpp"
#include "browser-source-input.hpp"
#include "browser-source-page.hpp"
#include "web-engine-start.hpp"

#include <callback/signal.h>
#include <graphics/graphics.h>
#include <vyn-data.h>
#include <vyn-source.h>

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Entry {
	std::shared_ptr<BrowserSourceFrame> frame = std::make_shared<BrowserSourceFrame>();
	// Null until the first work queued by OnUi runs, so a source may be drawn before it has a
	// page.
	std::unique_ptr<BrowserSourcePage> page; // UI thread
};

std::mutex entriesMutex;
// Kept past the end of the process's statics: pages may only go on the UI thread.
auto &entries = *new std::unordered_map<vyn_source_t *, std::shared_ptr<Entry>>();

// The shared reference keeps the entry usable after the lock is released, even if the source is
// destroyed meanwhile.
std::shared_ptr<Entry> Find(vyn_source_t *source)
{
	std::lock_guard lock(entriesMutex);
	auto it = entries.find(source);
	return it == entries.end() ? nullptr : it->second;
}

// Pages live on the UI thread; the engine calls from any thread.
template <typename F> void OnUi(std::shared_ptr<Entry> entry, F &&work)
{
	if (!entry || !qApp)
		return;
	// Queued even when called on the UI thread, so the work runs later and must own copies of what
	// it needs. The captured entry stays alive until then.
	QMetaObject::invokeMethod(
	    qApp,
	    [entry = std::move(entry), work = std::forward<F>(work)]() mutable {
		    if (!entry->page) {
			    PrepareWebEngine();
			    entry->page = std::make_unique<BrowserSourcePage>(entry->frame);
		    }
		    work(*entry->page);
	    },
	    Qt::QueuedConnection);
}

BrowserSourceSettings Read(vyn_data_t *settings)
{
	BrowserSourceSettings read;
	if (vyn_data_get_bool(settings, "is_local_file"))
		read.url = QUrl::fromLocalFile(
		    QFileInfo(QString::fromUtf8(vyn_data_get_string(settings, "local_file"))).absoluteFilePath());
	else
		read.url = QUrl::fromUserInput(QString::fromUtf8(vyn_data_get_string(settings, "url")));
	// A width of 0 becomes 1 and 10000 becomes 8192.
	read.width = std::clamp(int(vyn_data_get_int(settings, "width")), 1, 8192);
	read.height = std::clamp(int(vyn_data_get_int(settings, "height")), 1, 8192);
	read.css = QString::fromUtf8(vyn_data_get_string(settings, "css"));
	read.shutdownWhenHidden = vyn_data_get_bool(settings, "shutdown");
	read.refreshWhenActive = vyn_data_get_bool(settings, "restart_when_active");
	read.controlLevel = PageControlLevelFrom(vyn_data_get_int(settings, "webpage_control_level"));
	return read;
}

vyn_source_t *SourceOf(calldata_t *cd)
{
	return static_cast<vyn_source_t *>(calldata_get_data(cd, "source"));
}

void Destroyed(void *, calldata_t *cd)
{
	std::shared_ptr<Entry> entry;
	{
		std::lock_guard lock(entriesMutex);
		auto it = entries.find(SourceOf(cd));
		if (it == entries.end())
			return;
		// Taken out of the map first, so no later call finds the entry; a Render already holding
		// it is stopped by the gone flag below.
		entry = std::move(it->second);
		entries.erase(it);
	}
	gs_texture_t *texture = nullptr;
	{
		std::lock_guard lock(entry->frame->mutex);
		entry->frame->gone = true;
		std::swap(texture, entry->frame->texture);
	}
	gs_texture_destroy(texture);
	// The page goes on the UI thread with the last reference.
	if (qApp)
		QMetaObject::invokeMethod(
		    qApp, [entry = std::move(entry)]() mutable { entry.reset(); }, Qt::QueuedConnection);
}

void Activated(void *, calldata_t *cd)
{
	OnUi(Find(SourceOf(cd)), [](BrowserSourcePage &page) { page.Activated(); });
}

void Created(vyn_source_t *source)
{
	{
		std::lock_guard lock(entriesMutex);
		entries[source] = std::make_shared<Entry>();
	}
	signal_handler_t *handler = vyn_source_get_signal_handler(source);
	signal_handler_connect(handler, "destroy", Destroyed, nullptr);
	signal_handler_connect(handler, "activate", Activated, nullptr);
}

void Update(vyn_source_t *source, vyn_data_t *settings)
{
	// The settings are read before queueing, so the data object is not touched once this call
	// returns.
	OnUi(Find(source), [read = Read(settings)](BrowserSourcePage &page) { page.Apply(read); });
}

void Refresh(vyn_source_t *source)
{
	OnUi(Find(source), [](BrowserSourcePage &page) { page.Reload(); });
}

// Graphics thread: the page's latest picture goes into the source's texture.
void Render(vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	const std::shared_ptr<Entry> entry = Find(source);
	if (!entry)
		return;
	BrowserSourceFrame &frame = *entry->frame;
	frame.drawn = true;
	// Only the draw that turns wakeAsked from false to true queues a wake-up: 60 draws before the
	// UI thread responds still post one. Wake clears the flag, so a later shutdown can be undone
	// too.
	if (!frame.pageOpen && !frame.wakeAsked.exchange(true))
		OnUi(entry, [](BrowserSourcePage &page) { page.Wake(); });
	std::lock_guard lock(frame.mutex);
	if (frame.gone)
		return;
	if (frame.fresh) {
		frame.fresh = false;
		const QImage &image = frame.image;
		// A null image means the page was closed, so its last picture must stop showing. A size
		// change, say 800x600 to 1280x720, needs a new texture as well.
		if (frame.texture &&
		    (image.isNull() || gs_texture_get_width(frame.texture) != uint32_t(image.width()) ||
		     gs_texture_get_height(frame.texture) != uint32_t(image.height()))) {
			gs_texture_destroy(frame.texture);
			frame.texture = nullptr;
		}
		if (!image.isNull()) {
			if (!frame.texture)
				frame.texture = gs_texture_create(uint32_t(image.width()), uint32_t(image.height()),
								  GS_BGRA, 1, nullptr, GS_DYNAMIC);
			// Uploaded under the lock, as Capture swaps this image out from the UI thread.
			gs_texture_set_image(frame.texture, image.constBits(), uint32_t(image.bytesPerLine()), false);
		}
	}
	if (frame.texture)
		gs_draw_sprite(frame.texture, 0, cx, cy);
}

template <typename Event> void Send(BrowserSourcePage &page, const std::unique_ptr<Event> &event)
{
	// A shut-down page has no target, so the event is dropped. sendEvent delivers before it
	// returns, so the caller keeps ownership.
	if (QWidget *target = page.InputTarget())
		QApplication::sendEvent(target, event.get());
}

void MouseClick(vyn_source_t *source, const vyn_mouse_event *event, int32_t type, bool up, uint32_t clicks)
{
	// The event is copied because the work may run after the engine's pointer has gone.
	OnUi(Find(source), [e = *event, type, up, clicks](BrowserSourcePage &page) {
		Send(page, PageMouseClick(e, type, up, clicks));
	});
}

void MouseMove(vyn_source_t *source, const vyn_mouse_event *event, bool leave)
{
	OnUi(Find(source), [e = *event, leave](BrowserSourcePage &page) {
		if (leave)
			Send(page, std::make_unique<QEvent>(QEvent::Leave));
		else
			Send(page, PageMouseMove(e));
	});
}

void MouseWheel(vyn_source_t *source, const vyn_mouse_event *event, int dx, int dy)
{
	OnUi(Find(source), [e = *event, dx, dy](BrowserSourcePage &page) { Send(page, PageMouseWheel(e, dx, dy)); });
}

void Focus(vyn_source_t *source, bool focus)
{
	OnUi(Find(source), [focus](BrowserSourcePage &page) {
		Send(page,
		     std::make_unique<QFocusEvent>(focus ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason));
	});
}

void KeyClick(vyn_source_t *source, const vyn_key_event *event, bool up)
{
	OnUi(Find(source), [text = QString::fromUtf8(event->text ? event->text : ""), modifiers = event->modifiers,
			    nativeModifiers = event->native_modifiers, scancode = event->native_scancode,
			    vkey = event->native_vkey, up](BrowserSourcePage &page) {
		Send(page, PageKey(text, modifiers, nativeModifiers, scancode, vkey, up));
	});
}

// Filled by position, so the order must match the struct's fields.
const standin_browser_source_hooks hooks = {
    Created, Update, Refresh, Render, MouseClick, MouseMove, MouseWheel, Focus, KeyClick,
};

} // namespace

const standin_browser_source_hooks *vyn_browser_web_source_hooks()
{
	return &hooks;
}
