// Window capture: one client window's own contents through XComposite, so that a covered
// window still shows; it follows the window's size, and finds the window again by title and
// class once it was closed.
#include "capture-internal.hpp"
#include "capture-x11.hpp"

#include "util/base.h"

#include <xcb/composite.h>

#include <algorithm>
#include <cstdlib>

namespace capture {

namespace {

using Clock = std::chrono::steady_clock;

struct WindowSettings {
	xcb_window_t window = 0;
	std::string title, windowClass;
	int priority = 1; // 0 both must match; 1 title, else class; 2 class, else title
	bool cursor = true;
};

// A window found for the settings; fallback when it is only the second choice of the priority.
struct Found {
	xcb_window_t id = 0;
	std::string title;
	bool fallback = false;
};

// The best window for a lost one: the chosen match first, then the fallback of the priority.
Found match(const std::vector<x11::ClientWindow> &windows, const WindowSettings &s)
{
	auto find = [&](auto pred, bool fallback) -> Found {
		auto it = std::find_if(windows.begin(), windows.end(), pred);
		return it == windows.end() ? Found{} : Found{it->id, it->title, fallback};
	};
	auto titled = [&](const x11::ClientWindow &w) { return !s.title.empty() && w.title == s.title; };
	auto classed = [&](const x11::ClientWindow &w) {
		return !s.windowClass.empty() && w.windowClass == s.windowClass;
	};
	if (Found both = find([&](const x11::ClientWindow &w) { return titled(w) && classed(w); }, false); both.id)
		return both;
	if (s.priority == 1) {
		if (Found w = find(titled, false); w.id)
			return w;
		return find(classed, true);
	}
	if (s.priority == 2) {
		if (Found w = find(classed, false); w.id)
			return w;
		return find(titled, true);
	}
	return {};
}

class WindowCapture final : public Capture {
public:
	using Capture::Capture;
	~WindowCapture() override { stop(); }

	void update(vyn_data_t *data) override
	{
		WindowSettings s;
		s.window = xcb_window_t(vyn_data_get_int(data, "window"));
		s.priority = int(vyn_data_get_int(data, "priority"));
		s.cursor = vyn_data_get_bool(data, "show_cursor");
		// Kept in the settings, so that the window is found again after a restart too.
		if (s.window && x11WindowIdentity(s.window, s.title, s.windowClass)) {
			vyn_data_set_string(data, "window_title", s.title.c_str());
			vyn_data_set_string(data, "window_class", s.windowClass.c_str());
		} else {
			s.title = vyn_data_get_string(data, "window_title");
			s.windowClass = vyn_data_get_string(data, "window_class");
		}
		{
			std::lock_guard lock(mutex);
			settings = s;
			generation++;
		}
		wake();
	}

private:
	enum class State { Unknown, Running, NoServer, Gone };

	void enter(State next, const WindowSettings &s)
	{
		if (next == state)
			return;
		if (next == State::NoServer)
			blog(LOG_WARNING, "[window capture] cannot reach the X server '%s': the source shows nothing",
			     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
		else if (next == State::Gone && (s.window || !s.title.empty()))
			blog(LOG_INFO,
			     "[window capture] window '%s' is not open: the source shows nothing until it opens",
			     s.title.c_str());
		state = next;
	}

	// Says which window is captured whenever that changes; the first start of the chosen one
	// goes without a line.
	void running(const WindowSettings &s)
	{
		if (state == State::Running && logged == current)
			return;
		if (attachedByFallback && s.priority == 2)
			blog(LOG_INFO,
			     "[window capture] no window of class '%s' is open: capturing '%s' of the same title",
			     s.windowClass.c_str(), currentTitle.c_str());
		else if (attachedByFallback)
			blog(LOG_INFO, "[window capture] window '%s' is not open: capturing '%s' of the same class",
			     s.title.c_str(), currentTitle.c_str());
		else if ((state != State::Unknown || logged) && currentTitle == s.title)
			blog(LOG_INFO, "[window capture] capturing window '%s' again", currentTitle.c_str());
		else if (state != State::Unknown || logged)
			blog(LOG_INFO, "[window capture] capturing window '%s' of class '%s'", currentTitle.c_str(),
			     s.windowClass.c_str());
		logged = current;
		state = State::Running;
	}

	void detach()
	{
		if (current && conn && conn->ok()) {
			if (pixmap)
				xcb_free_pixmap(conn->get(), pixmap);
			xcb_composite_unredirect_window(conn->get(), current, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
			const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
			xcb_change_window_attributes(conn->get(), current, XCB_CW_EVENT_MASK, &none);
			xcb_flush(conn->get());
		}
		current = 0;
		pixmap = 0;
	}

	bool viewable(xcb_window_t window)
	{
		x11::Connection &c = *conn;
		auto *attrs =
		    xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), window), nullptr);
		const bool ok = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
		std::free(attrs);
		return ok;
	}

	// Names the window's off-screen pixmap at its current size; false when it is not there.
	bool namePixmap()
	{
		xcb_connection_t *c = conn->get();
		if (pixmap)
			xcb_free_pixmap(c, pixmap);
		pixmap = 0;
		auto *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, current), nullptr);
		if (!geometry)
			return false;
		width = geometry->width;
		height = geometry->height;
		border = geometry->border_width;
		std::free(geometry);
		pixmap = xcb_generate_id(c);
		if (xcb_generic_error_t *error =
			xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, current, pixmap))) {
			std::free(error);
			pixmap = 0;
			return false;
		}
		return true;
	}

	bool attach(xcb_window_t window)
	{
		detach();
		xcb_connection_t *c = conn->get();
		current = window;
		xcb_composite_redirect_window(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
		const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
		xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
		if (!namePixmap()) {
			detach();
			return false;
		}
		return true;
	}

	// Applies what the server says happened to the window; false once it is closed or hidden.
	bool followEvents()
	{
		bool resized = false, lost = false;
		while (xcb_generic_event_t *event = xcb_poll_for_event(conn->get())) {
			switch (event->response_type & ~0x80) {
			case XCB_CONFIGURE_NOTIFY: {
				auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
				if (e->window == current && (e->width != width || e->height != height))
					resized = true;
				break;
			}
			case XCB_DESTROY_NOTIFY:
				lost |= reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == current;
				break;
			case XCB_UNMAP_NOTIFY:
				lost |= reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window == current;
				break;
			default:
				break;
			}
			std::free(event);
		}
		if (lost)
			return false;
		return !resized || namePixmap();
	}

	// The chosen window while it is open, else the best match of the priority.
	Found findWindow(const WindowSettings &s)
	{
		if (s.window && viewable(s.window))
			return {s.window, s.title, false};
		const std::vector<x11::ClientWindow> windows = x11::clientWindows(*conn);
		Found found = match(windows, s);
		return found.id && viewable(found.id) ? found : Found{};
	}

	void run() override
	{
		uint64_t seenGeneration = ~0ull;
		Clock::time_point next = Clock::now();
		while (!stopping()) {
			WindowSettings s;
			uint64_t gen;
			{
				std::lock_guard lock(mutex);
				s = settings;
				gen = generation;
			}
			if (!conn || !conn->ok()) {
				current = pixmap = 0;
				image.reset();
				conn = std::make_unique<x11::Connection>();
				if (!conn->ok() || !conn->hasComposite()) {
					enter(State::NoServer, s);
					picture.clear();
					pause(1000);
					continue;
				}
				image = std::make_unique<x11::SharedImage>(*conn);
			}
			if (gen != seenGeneration) {
				detach();
				seenGeneration = gen;
			}
			if (current && !followEvents())
				detach();
			// Standing in for the chosen window: back to it as soon as it is there again.
			if (current && attachedByFallback && Clock::now() >= nextLook) {
				nextLook = Clock::now() + std::chrono::milliseconds(500);
				const Found better = findWindow(s);
				if (better.id && !better.fallback && better.id != current)
					detach();
			}
			if (!current) {
				const Found found = findWindow(s);
				if (!found.id || !attach(found.id)) {
					enter(State::Gone, s);
					picture.clear();
					pause(500);
					continue;
				}
				currentTitle = found.title;
				attachedByFallback = found.fallback;
				nextLook = Clock::now() + std::chrono::milliseconds(500);
			}

			uint32_t stride = 0;
			const uint8_t *pixels = image->grab(pixmap, border, border, width, height, stride);
			if (pixels) {
				running(s);
				QImage &target = picture.beginWrite(width, height);
				Picture::copyOpaque(target, pixels, stride);
				if (s.cursor)
					drawCursorOver(target);
				picture.endWrite();
			} else {
				detach();
			}

			const auto interval = std::chrono::nanoseconds(wanted() ? frameInterval() : 500000000ull);
			next += interval;
			if (next < Clock::now())
				next = Clock::now() + interval;
			pauseUntil(next);
		}
		detach();
		image.reset();
		conn.reset();
	}

	void drawCursorOver(QImage &target)
	{
		xcb_connection_t *c = conn->get();
		auto *pos = xcb_translate_coordinates_reply(
		    c, xcb_translate_coordinates(c, current, conn->root(), 0, 0), nullptr);
		if (!pos)
			return;
		x11::drawCursor(*conn, target, pos->dst_x, pos->dst_y);
		std::free(pos);
	}

	WindowSettings settings;
	State state = State::Unknown;
	// Used by the capture thread only.
	std::unique_ptr<x11::Connection> conn;
	std::unique_ptr<x11::SharedImage> image;
	xcb_window_t current = 0;
	std::string currentTitle;
	bool attachedByFallback = false;
	Clock::time_point nextLook;
	xcb_window_t logged = 0; // the window the log last named
	xcb_pixmap_t pixmap = 0;
	uint32_t width = 0, height = 0, border = 0;
};

} // namespace

std::unique_ptr<Capture> makeWindowCapture(vyn_source_t *source)
{
	return std::make_unique<WindowCapture>(source);
}

} // namespace capture
