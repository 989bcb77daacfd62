// Frames: every view and output of one frame shares its pictures. The program is rendered once
// per frame into a pooled buffer; outputs hold that buffer while they encode it.
#include "graphics-internal.hpp"
#include "standin-internal.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace standin::graphics {

namespace {

// Frames open and their serial: graphics lock.
uint64_t serial = 0;
int openFrames = 0;

// The program of the frame of programSerial.
std::shared_ptr<QImage> program;
uint64_t programSerial = 0;
bool programRendering = false;
// A picture over the whole program not written into it yet.
std::shared_ptr<DeferredPicture> programPending;
// What the program was drawn from (first) and the one before, kept to reuse their words.
ChangeKey programKeys[2];
uint64_t generationOfProgram = 0;
uint64_t programRenders = 0;

// Buffers of frames no one holds any more, ready for the next frame of their size. It lives until
// the process ends, so that frames let go of during exit still find it.
struct Pool {
	std::mutex mutex;
	std::vector<QImage *> free;
};
Pool &pool()
{
	static Pool *const instance = new Pool;
	return *instance;
}

std::mutex sinksMutex; // held while sinks are called, so that a removed one is never called after
std::map<uint64_t, FrameSink> sinks;
uint64_t nextSinkId = 1;
std::atomic<bool> anySinks{false};

void resetFrames()
{
	Guard guard(lock());
	program.reset();
	programPending.reset();
	programSerial = 0;
	programKeys[0].clear();
	programKeys[1].clear();
	programRenders = 0;
	std::lock_guard poolLock(pool().mutex);
	for (QImage *image : pool().free)
		delete image;
	pool().free.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetFrames), true);

} // namespace

FrameScope::FrameScope() : guard(lock())
{
	// A render worker draws inside the graphics thread's frame.
	if (!onRenderWorker() && openFrames++ == 0)
		serial++;
}

FrameScope::~FrameScope()
{
	if (!onRenderWorker())
		openFrames--;
}

uint64_t frameSerial()
{
	Guard guard(lock());
	return serial;
}

std::shared_ptr<QImage> acquireFrame(int width, int height)
{
	QImage *image = nullptr;
	{
		std::lock_guard poolLock(pool().mutex);
		std::vector<QImage *> &free = pool().free;
		for (auto it = free.begin(); it != free.end(); ++it) {
			if ((*it)->width() == width && (*it)->height() == height) {
				image = *it;
				free.erase(it);
				break;
			}
		}
		// Buffers of another size stay only while there are few of them.
		while (!image && free.size() > 4) {
			delete free.front();
			free.erase(free.begin());
		}
	}
	if (!image)
		image = new QImage(width, height, QImage::Format_RGB32);
	return std::shared_ptr<QImage>(image, [](QImage *done) {
		// A few spares cover the frames in flight; more, left from an output that lagged,
		// would only hold memory.
		{
			std::lock_guard poolLock(pool().mutex);
			if (pool().free.size() < 6) {
				pool().free.push_back(done);
				return;
			}
		}
		delete done;
	});
}

SharedFrame programFrame(uint64_t *generation, std::shared_ptr<DeferredPicture> *deferred)
{
	FrameScope frame;
	if (!(program && programSerial == serial)) {
		uint32_t cx, cy;
		canvasSize(cx, cy);
		if (!cx || !cy || programRendering)
			return nullptr;
		// A program whose inputs all stayed is the last one again; views and outputs get it
		// as this frame's.
		std::swap(programKeys[0], programKeys[1]);
		ChangeKey &key = programKeys[0];
		key.clear();
		programKey(key);
		if (!program || !key.same(programKeys[1]) || program->width() != int(cx) ||
		    program->height() != int(cy)) {
			// The program shown inside itself (a projector of it in a scene) draws nothing
			// there.
			programRendering = true;
			// The last program is drawn over when no output holds it any more.
			std::shared_ptr<QImage> image;
			if (program && program.use_count() == 1 && program->width() == int(cx) &&
			    program->height() == int(cy))
				image = std::move(program);
			else
				image = acquireFrame(int(cx), int(cy));
			programPending.reset();
			const std::optional<QColor> viewFill = takePendingFill();
			pushTarget(image.get());
			allowDeferredTarget();
			renderProgram();
			programPending = takeDeferredTarget();
			popTarget();
			restorePendingFill(viewFill);
			programRendering = false;
			program = std::move(image);
			generationOfProgram = newPictureGeneration();
			programRenders++;
		}
		programSerial = serial;
	}
	if (generation)
		*generation = generationOfProgram;
	if (programPending && !programPending->pending())
		programPending.reset();
	if (deferred)
		*deferred = programPending;
	else if (programPending)
		programPending->fillTarget();
	return program;
}

uint64_t programRenderCount()
{
	Guard guard(lock());
	return programRenders;
}

uint64_t newPictureGeneration()
{
	static std::atomic<uint64_t> last{0};
	return ++last;
}

uint64_t addFrameSink(FrameSink sink)
{
	uint64_t id;
	{
		std::lock_guard sinksLock(sinksMutex);
		id = nextSinkId++;
		sinks.emplace(id, std::move(sink));
		anySinks = true;
	}
	// Outputs take their frames from the clock.
	ensurePump();
	return id;
}

void removeFrameSink(uint64_t id)
{
	std::lock_guard sinksLock(sinksMutex);
	sinks.erase(id);
	anySinks = !sinks.empty();
}

namespace {

// Frames handed to sinks and not let go of yet, counted while the clocks run on a manual time.
std::atomic<bool> countingFrames{false};
std::mutex inFlightMutex;
std::condition_variable inFlightDone;
int inFlight = 0;

struct CountedFrame {
	explicit CountedFrame(SharedFrame frame) : image(std::move(frame))
	{
		std::lock_guard lock(inFlightMutex);
		inFlight++;
	}
	~CountedFrame()
	{
		std::lock_guard lock(inFlightMutex);
		if (--inFlight == 0)
			inFlightDone.notify_all();
	}
	SharedFrame image;
};

} // namespace

void countFramesInFlight(bool on)
{
	countingFrames = on;
}

bool waitFramesTaken(std::chrono::milliseconds bound)
{
	std::unique_lock lock(inFlightMutex);
	return inFlightDone.wait_for(lock, bound, [] { return inFlight == 0; });
}

void deliverFrame(uint64_t timeNs)
{
	if (!anySinks)
		return;
	SharedFrame image = programFrame();
	if (!image)
		return;
	if (countingFrames) {
		auto counted = std::make_shared<CountedFrame>(image);
		image = SharedFrame(counted, counted->image.get());
	}
	const OutputFrame frame{image, timeNs};
	std::lock_guard sinksLock(sinksMutex);
	for (auto &[id, sink] : sinks)
		sink(frame);
}

} // namespace standin::graphics
