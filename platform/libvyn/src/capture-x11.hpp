#pragma once

// The X server side of screen and window capture: connections, screens, client windows,
// shared-memory images and the cursor.

#include <xcb/xcb.h>
#include <xcb/shm.h>

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace capture::x11 {

// One connection to the server named by $DISPLAY; closed with the object.
class Connection {
public:
	Connection();
	~Connection();
	Connection(const Connection &) = delete;
	Connection &operator=(const Connection &) = delete;

	bool ok() const;
	xcb_connection_t *get() const { return conn; }
	xcb_screen_t *screen() const { return scr; }
	xcb_window_t root() const { return scr ? scr->root : 0; }
	bool hasShm() const { return shm; }
	bool hasXfixes() const { return xfixes; }
	bool hasComposite() const { return composite; }
	xcb_atom_t atom(const char *name);

private:
	xcb_connection_t *conn = nullptr;
	xcb_screen_t *scr = nullptr;
	bool shm = false, xfixes = false, composite = false;
};

struct Screen {
	std::string id; // the monitor's name: stable while the server runs
	int x = 0, y = 0, width = 0, height = 0;
	bool primary = false;
};
// The server's monitors (RandR), primary first; the whole root when RandR lists none.
std::vector<Screen> screens(Connection &c);
std::string screenLabel(const Screen &s);

struct ClientWindow {
	xcb_window_t id = 0;
	std::string title;
	std::string windowClass;
};
// The window manager's client list, else the named, mapped top-level windows.
std::vector<ClientWindow> clientWindows(Connection &c);
std::string windowTitle(Connection &c, xcb_window_t window);
std::string windowClass(Connection &c, xcb_window_t window);

// A shared-memory segment the server writes images into, kept between frames.
class SharedImage {
public:
	explicit SharedImage(Connection &c) : conn(c) {}
	~SharedImage();
	SharedImage(const SharedImage &) = delete;
	SharedImage &operator=(const SharedImage &) = delete;

	// Reads the rectangle of drawable as 32-bit pixels; null when the server refused. The data
	// stays valid until the next call.
	const uint8_t *grab(xcb_drawable_t drawable, int x, int y, uint32_t cx, uint32_t cy, uint32_t &stride);

private:
	bool ensure(size_t bytes);
	void release();

	Connection &conn;
	xcb_shm_seg_t seg = 0;
	int shmid = -1;
	uint8_t *data = nullptr;
	size_t capacity = 0;
	std::vector<uint8_t> fallback; // without MIT-SHM
};

// Blends the pointer's image into image, whose top-left pixel is at (originX, originY) on the root.
void drawCursor(Connection &c, QImage &image, int originX, int originY);

} // namespace capture::x11
