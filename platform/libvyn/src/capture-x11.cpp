/*
 * Talks to the X server for the capture sources: it lists monitors and client windows, reads
 * window texts, grabs pixels and draws the pointer. A Connection first finds its screen and the
 * available extensions, and the other functions then work through that object and choose a
 * fallback where an extension is missing. SharedImage keeps one segment between grabs and refers
 * to its Connection, so it must be destroyed first. The functions at the end each open a
 * short-lived connection of their own, independent of the one a capture thread holds.
 */
#include "capture-x11.hpp"
#include "capture-internal.hpp"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace capture::x11 {

namespace {

// XCB hands out replies allocated with malloc, so they need free() rather than delete.
template <typename T> struct FreeReply {
	void operator()(T *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

std::string propertyText(Connection &c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
	// Connection::atom() gives zero for a name the server does not know, and then no window can
	// carry that property.
	if (!property)
		return {};
	// The length of 1024 counts 32-bit units, so at most 4096 bytes arrive and a longer text is
	// cut. A missing property has format 0 and ends up as an empty string.
	Reply<xcb_get_property_reply_t> reply(
	    xcb_get_property_reply(c.get(), xcb_get_property(c.get(), 0, window, property, type, 0, 1024), nullptr));
	if (!reply || reply->format != 8)
		return {};
	const int length = xcb_get_property_value_length(reply.get());
	return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())), size_t(length));
}

std::vector<xcb_window_t> windowList(Connection &c, xcb_window_t window, xcb_atom_t property)
{
	std::vector<xcb_window_t> out;
	if (!property)
		return out;
	Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
	    c.get(), xcb_get_property(c.get(), 0, window, property, XCB_ATOM_WINDOW, 0, 4096), nullptr));
	if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW)
		return out;
	const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
	// The value length is in bytes and each id takes four: 12 bytes give three windows.
	out.assign(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
	return out;
}

bool viewable(Connection &c, xcb_window_t window, bool &overrideRedirect)
{
	Reply<xcb_get_window_attributes_reply_t> attrs(
	    xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), window), nullptr));
	if (!attrs)
		return false;
	// Written only when the server answered, so the caller has to initialise it.
	overrideRedirect = attrs->override_redirect;
	return attrs->map_state == XCB_MAP_STATE_VIEWABLE && attrs->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
}

} // namespace

Connection::Connection()
{
	int screenNumber = 0;
	conn = xcb_connect(nullptr, &screenNumber);
	// xcb_connect() returns an object even on failure. It is kept for the destructor to release,
	// while scr stays null and ok() reports false.
	if (xcb_connection_has_error(conn))
		return;
	xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
	// Steps to the screen number that came from the display name; if there are fewer screens, scr
	// becomes null and ok() fails.
	for (int i = 0; it.rem && i < screenNumber; i++)
		xcb_screen_next(&it);
	scr = it.rem ? it.data : nullptr;

	Reply<xcb_shm_query_version_reply_t> shmVersion(
	    xcb_shm_query_version_reply(conn, xcb_shm_query_version(conn), nullptr));
	shm = shmVersion != nullptr;
	// XFixes expects the client to announce its version before other requests, so this query is
	// needed for drawCursor() and not just a test of presence.
	Reply<xcb_xfixes_query_version_reply_t> fixesVersion(
	    xcb_xfixes_query_version_reply(conn, xcb_xfixes_query_version(conn, 4, 0), nullptr));
	xfixes = fixesVersion != nullptr;
	Reply<xcb_composite_query_version_reply_t> compositeVersion(
	    xcb_composite_query_version_reply(conn, xcb_composite_query_version(conn, 0, 2), nullptr));
	// Naming a window's pixmap needs Composite 0.2: versions 0.2 and 1.0 pass, 0.1 does not.
	composite = compositeVersion && (compositeVersion->major_version > 0 || compositeVersion->minor_version >= 2);
}

Connection::~Connection()
{
	if (conn)
		xcb_disconnect(conn);
}

bool Connection::ok() const
{
	return conn && !xcb_connection_has_error(conn) && scr;
}

xcb_atom_t Connection::atom(const char *name)
{
	// The 1 asks for existing atoms only, so looking up an unknown name yields none instead of
	// creating it on the server.
	Reply<xcb_intern_atom_reply_t> reply(
	    xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 1, uint16_t(std::strlen(name)), name), nullptr));
	return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<Screen> screens(Connection &c)
{
	std::vector<Screen> out;
	if (!c.ok())
		return out;
	Reply<xcb_randr_query_version_reply_t> version(
	    xcb_randr_query_version_reply(c.get(), xcb_randr_query_version(c.get(), 1, 5), nullptr));
	// Monitor objects came with RandR 1.5. An older server leaves the list empty and gets the
	// whole root as one screen below.
	if (version && (version->major_version > 1 || version->minor_version >= 5)) {
		Reply<xcb_randr_get_monitors_reply_t> monitors(
		    xcb_randr_get_monitors_reply(c.get(), xcb_randr_get_monitors(c.get(), c.root(), 1), nullptr));
		if (monitors) {
			for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
			     xcb_randr_monitor_info_next(&it)) {
				const xcb_randr_monitor_info_t *m = it.data;
				Screen s;
				Reply<xcb_get_atom_name_reply_t> name(
				    xcb_get_atom_name_reply(c.get(), xcb_get_atom_name(c.get(), m->name), nullptr));
				if (name)
					s.id.assign(xcb_get_atom_name_name(name.get()),
						    size_t(xcb_get_atom_name_name_length(name.get())));
				if (s.id.empty())
					s.id = "monitor-" + std::to_string(out.size());
				s.x = m->x;
				s.y = m->y;
				s.width = m->width;
				s.height = m->height;
				s.primary = m->primary;
				out.push_back(s);
			}
		}
	}
	if (out.empty()) {
		Screen s;
		s.id = "screen";
		s.width = c.screen()->width_in_pixels;
		s.height = c.screen()->height_in_pixels;
		s.primary = true;
		out.push_back(s);
	}
	// The stable version keeps the server's order among the other monitors. Callers rely on the
	// front entry as the default display.
	std::stable_partition(out.begin(), out.end(), [](const Screen &s) { return s.primary; });
	return out;
}

std::string screenLabel(const Screen &s)
{
	return s.id + ": " + std::to_string(s.width) + "x" + std::to_string(s.height) + " @ " + std::to_string(s.x) +
	       "," + std::to_string(s.y);
}

std::string windowTitle(Connection &c, xcb_window_t window)
{
	std::string title = propertyText(c, window, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"));
	if (title.empty())
		title = propertyText(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
	return title;
}

std::string windowClass(Connection &c, xcb_window_t window)
{
	// Instance name, then class name, each ended by a zero byte.
	const std::string both = propertyText(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
	// For "xterm\0XTerm\0" the split is at 5, the rest is "XTerm\0", and dropping its end byte
	// leaves "XTerm". An empty class name falls back to the instance name.
	const size_t split = both.find('\0');
	if (split == std::string::npos)
		return both;
	std::string cls = both.substr(split + 1);
	if (!cls.empty() && cls.back() == '\0')
		cls.pop_back();
	return cls.empty() ? both.substr(0, split) : cls;
}

std::vector<ClientWindow> clientWindows(Connection &c)
{
	std::vector<ClientWindow> out;
	if (!c.ok())
		return out;
	std::vector<xcb_window_t> ids = windowList(c, c.root(), c.atom("_NET_CLIENT_LIST"));
	if (ids.empty()) {
		// No window manager: the top-level windows themselves are the clients.
		Reply<xcb_query_tree_reply_t> tree(
		    xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), c.root()), nullptr));
		if (tree) {
			const xcb_window_t *children = xcb_query_tree_children(tree.get());
			for (int i = 0; i < xcb_query_tree_children_length(tree.get()); i++) {
				bool overrideRedirect = false;
				if (viewable(c, children[i], overrideRedirect) && !overrideRedirect)
					ids.push_back(children[i]);
			}
		}
	}
	for (xcb_window_t id : ids) {
		ClientWindow w{id, windowTitle(c, id), windowClass(c, id)};
		if (!w.title.empty() || !w.windowClass.empty())
			out.push_back(std::move(w));
	}
	return out;
}

SharedImage::~SharedImage()
{
	release();
}

void SharedImage::release()
{
	// The server can only be told to detach over a working connection; the local mapping is undone
	// in either case.
	if (seg && conn.ok())
		xcb_shm_detach(conn.get(), seg);
	if (data)
		shmdt(data);
	seg = 0;
	data = nullptr;
	capacity = 0;
}

bool SharedImage::ensure(size_t bytes)
{
	// The segment only ever grows: a smaller grab reuses it, and a larger one replaces it, which
	// invalidates pointers returned earlier.
	if (data && capacity >= bytes)
		return true;
	release();
	shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
	if (shmid < 0)
		return false;
	void *mapped = shmat(shmid, nullptr, 0);
	if (mapped == reinterpret_cast<void *>(-1)) {
		shmctl(shmid, IPC_RMID, nullptr);
		return false;
	}
	data = static_cast<uint8_t *>(mapped);
	seg = xcb_generate_id(conn.get());
	// The checked request waits for the server's answer, so the server has attached, or refused,
	// before the segment is marked for removal.
	xcb_generic_error_t *error =
	    xcb_request_check(conn.get(), xcb_shm_attach_checked(conn.get(), seg, uint32_t(shmid), 0));
	// Marked for removal now: it goes when both sides have let it go.
	shmctl(shmid, IPC_RMID, nullptr);
	if (error) {
		std::free(error);
		shmdt(data);
		data = nullptr;
		seg = 0;
		return false;
	}
	capacity = bytes;
	return true;
}

const uint8_t *SharedImage::grab(xcb_drawable_t drawable, int x, int y, uint32_t cx, uint32_t cy, uint32_t &stride)
{
	stride = cx * 4;
	if (!cx || !cy)
		return nullptr;
	// Without the extension, or when no segment can be set up, the grab goes on to the plain
	// request below, which sends the pixels over the connection.
	if (conn.hasShm() && ensure(size_t(stride) * cy)) {
		Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
		    conn.get(),
		    xcb_shm_get_image(conn.get(), drawable, int16_t(x), int16_t(y), uint16_t(cx), uint16_t(cy), ~0u,
				      XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0),
		    nullptr));
		// A refused request is not tried again the slow way; null tells the caller that the
		// drawable or rectangle no longer fits.
		return reply ? data : nullptr;
	}
	Reply<xcb_get_image_reply_t> reply(
	    xcb_get_image_reply(conn.get(),
				xcb_get_image(conn.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(x), int16_t(y),
					      uint16_t(cx), uint16_t(cy), ~0u),
				nullptr));
	// The size is checked before copying, as a reply with fewer than four bytes per pixel would be
	// read past its end.
	if (!reply || size_t(xcb_get_image_data_length(reply.get())) < size_t(stride) * cy)
		return nullptr;
	// The reply is freed on return, so the pixels are copied into a member that lives until the
	// next grab.
	fallback.assign(xcb_get_image_data(reply.get()), xcb_get_image_data(reply.get()) + size_t(stride) * cy);
	return fallback.data();
}

void drawCursor(Connection &c, QImage &image, int originX, int originY)
{
	if (!c.hasXfixes())
		return;
	Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
	    xcb_xfixes_get_cursor_image_reply(c.get(), xcb_xfixes_get_cursor_image(c.get()), nullptr));
	if (!cursor)
		return;
	const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
	// The hotspot is subtracted to get the corner of the cursor image. A pointer at 500 with
	// hotspot 4 and origin 480 gives column 16; a negative result is clipped in the loops.
	const int left = cursor->x - cursor->xhot - originX;
	const int top = cursor->y - cursor->yhot - originY;
	for (int cy = 0; cy < cursor->height; cy++) {
		const int y = top + cy;
		if (y < 0 || y >= image.height())
			continue;
		auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
		for (int cx = 0; cx < cursor->width; cx++) {
			const int x = left + cx;
			if (x < 0 || x >= image.width())
				continue;
			// Premultiplied source over an opaque destination.
			const uint32_t s = pixels[cy * cursor->width + cx];
			const uint32_t a = s >> 24;
			if (!a)
				continue;
			const uint32_t d = row[x];
			auto mix = [&](int shift) {
				// The source is already multiplied by its alpha, so only the destination is
				// scaled. With a = 128, sc = 100 and dc = 200 the result is 100 + 99 = 199. The
				// cap at 255 keeps a channel from spilling into the next.
				const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
				return std::min<uint32_t>(255, sc + dc * (255 - a) / 255) << shift;
			};
			row[x] = 0xFF000000u | mix(16) | mix(8) | mix(0);
		}
	}
}

} // namespace capture::x11

namespace capture {

List x11Displays()
{
	x11::Connection c;
	List list;
	// With no server screens() returns nothing, so the list is simply empty.
	for (const x11::Screen &s : x11::screens(c))
		list.push_back({x11::screenLabel(s), s.id});
	return list;
}

List x11Windows()
{
	x11::Connection c;
	List list;
	for (const x11::ClientWindow &w : x11::clientWindows(c)) {
		const std::string name = w.windowClass.empty() ? w.title : "[" + w.windowClass + "] " + w.title;
		// The id is stored as decimal text.
		list.push_back({name, std::to_string(w.id)});
	}
	return list;
}

bool x11WindowIdentity(uint32_t window, std::string &title, std::string &windowClass)
{
	x11::Connection c;
	if (!c.ok() || !window)
		return false;
	// The attributes serve only to check that the window exists. On false both strings are left
	// untouched, and the window capture then reads the saved title and class instead.
	x11::Reply<xcb_get_window_attributes_reply_t> attrs(
	    xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), window), nullptr));
	if (!attrs)
		return false;
	title = x11::windowTitle(c, window);
	windowClass = x11::windowClass(c, window);
	return true;
}

} // namespace capture
