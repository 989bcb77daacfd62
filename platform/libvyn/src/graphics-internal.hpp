#pragma once

// Shared inside the stand-in: the graphics context, its lock, drawing helpers for the source
// renderers and the frame pump's hooks.

#include "graphics/graphics.h"
#include "vyn-source.h"

#include <QColor>
#include <QImage>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace standin::graphics {

// The recursive graphics lock of vyn_enter_graphics; every gs_* call takes it too.
std::recursive_mutex &lock();
// Holds the graphics lock; on a render worker it takes nothing, as the graphics thread that
// handed out the work holds it.
class Guard {
public:
	explicit Guard(std::recursive_mutex &mutex);
	~Guard();
	Guard(const Guard &) = delete;
	Guard &operator=(const Guard &) = delete;

private:
	std::recursive_mutex *held;
};

// Runs job(0) .. job(count - 1) on the render workers and the calling graphics thread, and
// returns when all are done. A job draws with a context of its own (targets, matrices, blend);
// what it touches besides its own target must be safe from several threads.
void renderInParallel(size_t count, const std::function<void(size_t)> &job);
bool onRenderWorker();

// Binds image (premultiplied ARGB32) as the render target with a full viewport, an orthographic
// projection over its size and an identity matrix; popTarget restores what was bound before.
void pushTarget(QImage *image);
void popTarget();
bool hasTarget();

// Limits drawing to the local rectangle (0, 0)-(cx, cy) until popClip.
void pushClip(float cx, float cy);
void popClip();

// Drawing in local coordinates through the current matrix, projection, viewport and blending.
void fillRect(float cx, float cy, const QColor &color);
void drawImage(const QImage &image, float cx, float cy, uint32_t flip = 0);
// The same for a picture that stays as it is over many frames (an image file, a laid-out text):
// drawn scaled, its smoothed copy at that size is kept and only copied on later frames.
void drawKeptImage(const QImage &image, float cx, float cy);
// image.fill(color), in bands on several threads when image is large.
void fillImage(QImage &image, const QColor &color);
// Whether large targets may be painted in bands (on again at reset).
void drawInBands(bool on);
// A draw that covers its target whole, its pixels written only when read: a decoded video
// frame over the program stays as it is until something draws over it or reads it, and a view
// that shows the program smaller converts it straight at the view's size.
class DeferredPicture {
public:
	virtual ~DeferredPicture() = default;
	// Writes the picture into the target it covers, once.
	void fillTarget()
	{
		if (target && !filled)
			write(*target);
		filled = true;
	}
	bool pending() const { return target && !filled; }
	// Scaled down into image (RGB32, at most the target's size each way); false when it cannot.
	virtual bool scaleInto(QImage &image) = 0;
	// Covers target now, not written yet.
	void defer(QImage *into)
	{
		target = into;
		filled = false;
	}

protected:
	virtual void write(QImage &image) = 0;

private:
	QImage *target = nullptr;
	bool filled = false;
};

// The same for a frame's picture (the program, a scene's) that may stay over frames: its
// smoothed copy at each size drawn is kept for the owner until the generation moves on. A
// pending deferred picture of image is scaled from itself where image would be scaled, and
// written into image first where image is read.
void drawFrameImage(const QImage &image, const void *owner, uint64_t generation, float cx, float cy,
		    DeferredPicture *deferred = nullptr);
// A new generation number for a picture just drawn.
uint64_t newPictureGeneration();
// Whether a picture of cx by cy drawn now would cover the whole target one to one: no
// transform, clip or blend of its own.
bool coversTarget(float cx, float cy);
// The bound target when such a picture would cover it; null otherwise. Pixels written into it
// straight are what a draw of the picture would have left there.
QImage *coveredTarget(float cx, float cy);
// Says that every pixel of the bound target was just written opaque, straight: a fill of it
// still pending is not done.
void overwroteTarget();
// Leaves the bound target to picture where it would cover it and the target takes deferred
// pictures (the program does); false otherwise, with nothing changed.
bool deferTarget(float cx, float cy, const std::shared_ptr<DeferredPicture> &picture);
// The bound target takes deferred pictures until it is unbound.
void allowDeferredTarget();
// The fill of the whole bound target still pending, taken off it; and put back. A picture drawn
// into a target of its own meanwhile (the program, inside a view) leaves the view's fill to wait
// for the view's first draw.
std::optional<QColor> takePendingFill();
void restorePendingFill(const std::optional<QColor> &fill);
// The deferred picture left over the bound target, taken off it: unbinding it then leaves it
// unwritten.
std::shared_ptr<DeferredPicture> takeDeferredTarget();
// Device pixels per local unit under the current matrix, projection and viewport.
float deviceScale();

// What a picture is drawn from, word by word: two equal keys draw the same picture, unless
// something drawn is untracked (it may change on any frame).
struct ChangeKey {
	std::vector<uint64_t> words;
	bool untracked = false;

	void add(uint64_t word) { words.push_back(word); }
	void add(const void *p) { words.push_back(uint64_t(reinterpret_cast<uintptr_t>(p))); }
	void add(float value);
	void clear()
	{
		words.clear();
		untracked = false;
	}
	// Whether a picture drawn for other shows this one: both tracked and equal.
	bool same(const ChangeKey &other) const { return !untracked && !other.untracked && words == other.words; }
};
// The source's enabled video filters in their order, each changing the picture the one before
// made, starting from what the source drew at its own size.
class VideoFilterChain {
public:
	explicit VideoFilterChain(vyn_source_t *source);
	~VideoFilterChain();
	VideoFilterChain(const VideoFilterChain &) = delete;
	VideoFilterChain &operator=(const VideoFilterChain &) = delete;

	bool empty() const { return filters.empty(); }
	// Adds the filters and their settings' generations; a filter whose picture may change from
	// frame to frame by itself (a moving, delaying or file-reading one) makes the key untracked.
	void addKey(ChangeKey &key) const;
	// Runs the filters over what the source drew; the picture to show (input itself, changed, or
	// a filter's own buffer).
	const QImage &run(QImage &input);

private:
	std::vector<vyn_source_t *> filters;
};

// Adds everything the source's picture depends on: its settings' generation, its filters, and for
// scenes, groups and transitions what they show.
void addSourceKey(vyn_source_t *source, ChangeKey &key);
// The key of the program at canvas size.
void programKey(ChangeKey &key);

// The call recorder of the tests (off unless a test switches it on).
bool recording();
void record(const char *name, std::initializer_list<double> args = {}, const void *object = nullptr,
	    const char *text = nullptr, const std::vector<vec2> *vertices = nullptr);

// Copies a frame as straight RGBA rows of linesize bytes (data null: only the size).
bool copyImage(const QImage &frame, uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy);
// Runs fn on the graphics thread and waits; at once when called there.
void onGraphicsThread(const std::function<void()> &fn);
// Size of the program output.
void canvasSize(uint32_t &cx, uint32_t &cy);
// Draws the program output (opaque black under channel 0's source) at canvas size.
void renderProgram();

// One frame: what is drawn while it is open shows the same pictures in every view. The clock
// opens one per tick, a hand-driven render one per call; nested scopes share the outer one.
// Holds the graphics lock.
class FrameScope {
public:
	FrameScope();
	~FrameScope();
	FrameScope(const FrameScope &) = delete;
	FrameScope &operator=(const FrameScope &) = delete;

private:
	Guard guard;
};
uint64_t frameSerial();

// An opaque frame buffer from the pool (RGB32, contents undefined); it goes back to the pool
// when the last holder lets it go.
std::shared_ptr<QImage> acquireFrame(int width, int height);
using SharedFrame = std::shared_ptr<const QImage>;
// The program of the open frame at canvas size, rendered once per frame; null without a canvas.
// Its generation moves on whenever it is drawn again, not when an unchanged one is reused. With
// deferred, a picture that covers the program and is not written yet comes back there instead
// of being written into it.
SharedFrame programFrame(uint64_t *generation = nullptr, std::shared_ptr<DeferredPicture> *deferred = nullptr);
// Programs drawn since the last reset (reused ones not counted).
uint64_t programRenderCount();

// Outputs hear every program frame of the clock with its time on the video clock, on the
// graphics thread; once removeFrameSink returns, the sink is not called any more.
struct OutputFrame {
	SharedFrame image;
	uint64_t timeNs = 0;
};
using FrameSink = std::function<void(const OutputFrame &)>;
uint64_t addFrameSink(FrameSink sink);
void removeFrameSink(uint64_t id);
// Hands the open frame's program to every sink.
void deliverFrame(uint64_t timeNs);
// While on, the frames handed to sinks are counted until they let go of them; the wait gives
// false when some are still held after the bound.
void countFramesInFlight(bool on);
bool waitFramesTaken(std::chrono::milliseconds bound);
// One frame of every enabled display; on the graphics thread.
void renderAllDisplays();
// Starts the automatic frame pump when it is wanted and not running yet.
void ensurePump();
// The frame pump's clock on a manual time starting at atNs of the steady clock, or back on it.
void setManualFrameClock(bool on, uint64_t atNs);
// Moves the frame pump's manual clock on by ns; due frames are posted to the graphics thread.
void advanceManualFrameClock(uint64_t ns);
// The automatic frame pump: 0 off, 1 forced on, -1 back to the automatic choice.
void setPumpMode(int mode);
bool pumpRunning();
// One tick of the tick callbacks, and one main render at cx by cy, on the graphics thread; both
// return once done.
void tickOnGraphicsThread(float seconds);
void renderMainOnGraphicsThread(uint32_t cx, uint32_t cy);
// The last main render, as copyImage gives it.
bool copyMainFrame(uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy);
// Textures loaded from path fail (null or empty: none).
void failTexturesOf(const char *path);
// The next vyn_view_add fails; the views that exist (view.cpp).
void failNextViewAdd();
size_t viewCount();
// Display side of shutdown and reset: frames stop going to native windows.
void stopPresenting();

// Stops the automatic frame pump and lets every display go of its window; vyn_shutdown calls it.
void shutdown();

} // namespace standin::graphics
