// Display capture: one RandR monitor of the X server, grabbed through MIT-SHM at the frame rate.
#include "capture-internal.hpp"
#include "capture-x11.hpp"

#include "util/base.h"

#include <algorithm>
#include <cstdlib>

namespace capture {

namespace {

using Clock = std::chrono::steady_clock;

struct DisplaySettings {
	std::string display; // empty: the primary one
	bool cursor = true;
	int cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
};

int nonNegative(vyn_data_t *settings, const char *name)
{
	// Clamping happens in 64 bits before the narrowing to int, so -5 becomes 0 and 20000 becomes
	// 16384. The limit also keeps the crop sums in run() far from int overflow.
	return int(std::clamp<long long>(vyn_data_get_int(settings, name), 0, 16384));
}

class DisplayCapture final : public Capture {
public:
	using Capture::Capture;
	// The capture thread uses settings and state, which are destroyed before the base class part,
	// so the stop has to happen here.
	~DisplayCapture() override { stop(); }

	void update(vyn_data_t *data) override
	{
		DisplaySettings s;
		s.display = vyn_data_get_string(data, "display_uuid");
		// A new capture takes the primary display, and says so in its settings and lists.
		if (s.display.empty()) {
			const List displays = x11Displays();
			if (!displays.empty()) {
				s.display = displays.front().value;
				vyn_data_set_string(data, "display_uuid", s.display.c_str());
			}
		}
		s.cursor = vyn_data_get_bool(data, "show_cursor");
		s.cropLeft = nonNegative(data, "crop_left");
		s.cropTop = nonNegative(data, "crop_top");
		s.cropRight = nonNegative(data, "crop_right");
		s.cropBottom = nonNegative(data, "crop_bottom");
		{
			// Settings and generation change under one lock, so run() copies a pair that belongs
			// together.
			std::lock_guard lock(mutex);
			settings = s;
			generation++;
		}
		wake();
	}

private:
	enum class State { Unknown, Running, NoServer, Gone };

	// One line per change of state, so that a missing display does not flood the log.
	void enter(State next, const std::string &display)
	{
		if (next == state)
			return;
		const char *name = display.empty() ? "(primary)" : display.c_str();
		if (next == State::NoServer)
			blog(LOG_WARNING, "[display capture] cannot reach the X server '%s': the source shows nothing",
			     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
		else if (next == State::Gone)
			blog(LOG_WARNING,
			     "[display capture] display '%s' is gone: the source shows nothing until it is back", name);
		else if (state == State::Gone || state == State::NoServer)
			blog(LOG_INFO, "[display capture] display '%s' is back", name);
		state = next;
	}

	void run() override
	{
		std::unique_ptr<x11::Connection> conn;
		// Declared after conn so that it is destroyed first: the image keeps a reference to the
		// connection and uses it to detach its segment.
		std::unique_ptr<x11::SharedImage> image;
		std::vector<x11::Screen> screens;
		Clock::time_point listed{};
		uint64_t listedGeneration = ~0ull;
		Clock::time_point next = Clock::now();

		while (!stopping()) {
			DisplaySettings s;
			uint64_t gen;
			{
				std::lock_guard lock(mutex);
				s = settings;
				gen = generation;
			}
			if (!conn || !conn->ok()) {
				// The old image refers to the old connection, so it must go before conn is
				// replaced.
				image.reset();
				conn = std::make_unique<x11::Connection>();
				if (!conn->ok()) {
					enter(State::NoServer, s.display);
					picture.clear();
					pause(1000);
					continue;
				}
				image = std::make_unique<x11::SharedImage>(*conn);
				listed = {};
			}
			const Clock::time_point now = Clock::now();
			// Listing monitors takes several round trips to the server, so the list is reused
			// between frames and renewed after a second or as soon as the settings change.
			if (now - listed > std::chrono::seconds(1) || gen != listedGeneration) {
				screens = x11::screens(*conn);
				listed = now;
				listedGeneration = gen;
			}
			// An empty id matches the first entry, which is the primary monitor where there is
			// one, because screens() sorts it to the front.
			auto found = std::find_if(screens.begin(), screens.end(), [&](const x11::Screen &screen) {
				return s.display.empty() || screen.id == s.display;
			});
			if (found == screens.end()) {
				// A connection that broke during the listing also gives an empty list, so ok()
				// tells a dead server from a missing monitor.
				enter(conn->ok() ? State::Gone : State::NoServer, s.display);
				// Its place in the scene stays for when the screen is back.
				picture.clear(true);
				pause(500);
				continue;
			}
			enter(State::Running, s.display);

			// At least one pixel of the monitor is kept. With a width of 1920 and a left crop of
			// 3000, x moves by 1919 and cx becomes 1.
			const int x = found->x + std::min(s.cropLeft, found->width - 1);
			const int y = found->y + std::min(s.cropTop, found->height - 1);
			const int cx = std::max(1, found->width - s.cropLeft - s.cropRight);
			const int cy = std::max(1, found->height - s.cropTop - s.cropBottom);
			uint32_t stride = 0;
			const uint8_t *pixels = image->grab(conn->root(), x, y, uint32_t(cx), uint32_t(cy), stride);
			if (pixels) {
				QImage &target = picture.beginWrite(uint32_t(cx), uint32_t(cy));
				Picture::copyOpaque(target, pixels, stride);
				if (s.cursor)
					x11::drawCursor(*conn, target, x, y);
				picture.endWrite();
			} else {
				// The display changed under the grab: look again at once.
				listed = {};
			}

			const auto interval = std::chrono::nanoseconds(wanted() ? frameInterval() : 500000000ull);
			// Each deadline builds on the previous one, so small wake-up delays do not add up. A
			// loop that has fallen behind starts again from now instead of rushing through the
			// missed frames.
			next += interval;
			if (next < Clock::now())
				next = Clock::now() + interval;
			pauseUntil(next);
		}
	}

	DisplaySettings settings;
	State state = State::Unknown;
};

} // namespace

std::unique_ptr<Capture> makeDisplayCapture(vyn_source_t *source)
{
	return std::make_unique<DisplayCapture>(source);
}

} // namespace capture
