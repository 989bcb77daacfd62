#pragma once

// Capture sources of this platform: screens and windows of the X server, devices of the sound
// server and V4L2 cameras. Each source owns one capture object with a thread of its own.

#include "vyn-data.h"
#include "vyn-source.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace capture {

// One (name, value) entry of a device, display or window list.
struct ListEntry {
	std::string name;
	std::string value;
};
using List = std::vector<ListEntry>;

// The newest picture of a capture, written by its thread and drawn by the renderer. The image
// is kept between frames and only made anew when the size changes.
class Picture {
public:
	// The kept image at cx by cy, for writing in place under the lock; endWrite shows it.
	QImage &beginWrite(uint32_t cx, uint32_t cy);
	// Copies rows of 32-bit pixels (0xXXRRGGBB, alpha ignored) into an image begun above.
	static void copyOpaque(QImage &target, const uint8_t *data, uint32_t stride);
	void endWrite();
	// No picture from now on: nothing is drawn, and the size is 0 x 0 unless kept.
	void clear(bool keepSize = false);
	// Draws the picture over (0, 0)-(cx, cy), nothing when there is none; graphics lock held.
	void draw(float cx, float cy);
	void size(uint32_t &cx, uint32_t &cy) const;

private:
	mutable std::mutex mutex;
	QImage image;
	bool valid = false;
	uint32_t width = 0, height = 0;
};

// What every capture shares: a thread that runs until stop, woken early by a settings change.
class Capture {
public:
	explicit Capture(vyn_source_t *source);
	virtual ~Capture();
	Capture(const Capture &) = delete;
	Capture &operator=(const Capture &) = delete;

	// Reads the settings it needs (UI thread or any caller of vyn_source_update).
	virtual void update(vyn_data_t *settings) = 0;
	// Starts the thread once.
	void start();
	// Ends the thread and waits for it.
	void stop();

	Picture picture;
	// Size the source reports: the picture's, 0 x 0 without one.
	virtual void size(uint32_t &cx, uint32_t &cy);

protected:
	virtual void run() = 0;
	// Waits until then or until woken; false once stopping.
	bool pauseUntil(std::chrono::steady_clock::time_point then);
	bool pause(int ms) { return pauseUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)); }
	// Wakes the thread (after a settings change).
	void wake();
	bool stopping() const { return stopRequested; }
	// Whether anything shows or uses the source now; hidden captures grab nothing.
	bool wanted() const;
	// The frame interval of the video settings, in nanoseconds.
	static uint64_t frameInterval();

	vyn_source_t *const source; // weak: the capture ends before the source goes
	std::mutex mutex;           // guards the settings copies of the subclasses
	uint64_t generation = 0;    // bumped by every update, under mutex

private:
	std::condition_variable cv;
	bool woken = false;
	std::atomic<bool> stopRequested{false};
	std::thread thread;
};

// X11 (capture-x11*.cpp). Lists are empty without a server.
List x11Displays();
List x11Windows();
std::unique_ptr<Capture> makeDisplayCapture(vyn_source_t *source);
std::unique_ptr<Capture> makeWindowCapture(vyn_source_t *source);
// The title and class of a window, for finding it again once it is closed; false when gone.
bool x11WindowIdentity(uint32_t window, std::string &title, std::string &windowClass);

// Sound server (capture-pulse.cpp). "Default" first, then the server's devices.
List pulseDevices(bool monitors);
std::unique_ptr<Capture> makeAudioCapture(vyn_source_t *source, bool output);

// V4L2 (capture-v4l2.cpp).
List v4l2Devices();
std::unique_ptr<Capture> makeVideoDeviceCapture(vyn_source_t *source);
void addVideoDeviceProperties(vyn_properties_t *props, vyn_data_t *settings);

// Registration (capture-types.cpp).
void registerTypes();

} // namespace capture
