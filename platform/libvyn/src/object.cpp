/*
 * Implements reference counting for the object model and the thread on which objects are
 * destroyed. The counts live in a control block separate from the object: strong references keep
 * the object alive, weak ones keep just the block, so a weak holder can still ask after the object
 * is gone. Dropping the last strong reference calls the object's lastReleased. Work given to
 * queueDestroy runs one item at a time, in order, on a worker started by the first push. Pausing
 * holds that work back, and waiting for the queue gives up while it is held.
 */
#include "scene-internal.hpp"

#include "util/bmem.h"
#include "util/platform.h"

#include <condition_variable>
#include <deque>
#include <thread>

using namespace scenegraph;

// The object takes over one weak count that the block must already hold; the destructor gives it
// back.
vyn_object::vyn_object(ObjectKind objectKind, vyn_weak_object *block) : kind(objectKind), control(block)
{
	control->object = this;
}

vyn_object::~vyn_object()
{
	// fetch_sub returns the value before the subtraction, so 1 means that no weak holder is left
	// and the block goes with the object.
	if (control->weak.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete control;
}

namespace {

// Deferred destruction: one thread frees objects and releases their children, in order.
class DestroyQueue {
public:
	// Lifts a pause and lets the worker finish everything still queued before joining it, so
	// objects waiting at exit are freed too.
	~DestroyQueue()
	{
		{
			std::lock_guard lock(mutex);
			stopping = true;
			paused = false;
		}
		wake.notify_all();
		if (worker.joinable())
			worker.join();
	}

	void push(std::function<void()> work)
	{
		{
			std::lock_guard lock(mutex);
			queue.push_back(std::move(work));
			// Checked under the mutex, so two threads pushing at once cannot start two workers.
			if (!worker.joinable())
				worker = std::thread([this] { run(); });
		}
		wake.notify_all();
	}

	// True means that it waited, false that there was nothing to wait for. A pause set during the
	// wait ends it as well, with work possibly still queued.
	bool waitIdle()
	{
		std::unique_lock lock(mutex);
		// The worker waiting for its own queue to drain would never wake up.
		if (std::this_thread::get_id() == worker.get_id())
			return false;
		// A held queue cannot drain: report nothing to wait for, so callers that loop on
		// the answer do not spin.
		if (paused || (queue.empty() && !busy))
			return false;
		idle.wait(lock, [this] { return paused || (queue.empty() && !busy); });
		return true;
	}

	void setPaused(bool value)
	{
		{
			std::lock_guard lock(mutex);
			paused = value;
		}
		// The worker may have work to resume, and callers of waitIdle must notice that the queue
		// is now held.
		wake.notify_all();
		idle.notify_all();
	}

	size_t length()
	{
		std::lock_guard lock(mutex);
		// The running item has left the queue but still counts: two queued and one running make 3.
		return queue.size() + (busy ? 1 : 0);
	}

private:
	void run()
	{
		std::unique_lock lock(mutex);
		for (;;) {
			wake.wait(lock, [this] { return stopping || (!paused && !queue.empty()); });
			// Stopping alone does not end the loop; the queue is emptied first.
			if (queue.empty() && stopping)
				return;
			if (paused && !stopping)
				continue;
			auto work = std::move(queue.front());
			queue.pop_front();
			busy = true;
			// Unlocked while the work runs, since releasing children may push more work, which
			// takes this mutex.
			lock.unlock();
			work();
			lock.lock();
			busy = false;
			if (queue.empty())
				idle.notify_all();
		}
	}

	std::mutex mutex;
	std::condition_variable wake;
	std::condition_variable idle;
	std::deque<std::function<void()>> queue;
	std::thread worker;
	bool busy = false;
	bool paused = false;
	bool stopping = false;
};

DestroyQueue &destroyQueue()
{
	static DestroyQueue queue;
	return queue;
}

} // namespace

namespace scenegraph {

std::recursive_mutex &graphLock()
{
	// Never destroyed, like the source list: the destroy thread may take it during exit.
	static auto *lock = new std::recursive_mutex;
	return *lock;
}

bool tryGetRef(vyn_weak_object *control)
{
	if (!control)
		return false;
	auto &strong = control->strong;
	long count = strong.load(std::memory_order_acquire);
	// A count of zero is final: the object is being destroyed and must not be revived. If another
	// thread changes the count first, the exchange reloads it and the test is repeated.
	while (count > 0)
		if (strong.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
			return true;
	return false;
}

bool tryGetRef(vyn_object *object)
{
	return object && tryGetRef(object->control);
}

// For callers that already hold a strong reference; unlike tryGetRef it does not check that the
// object is still alive.
void addRef(vyn_object *object)
{
	if (object)
		object->control->strong.fetch_add(1, std::memory_order_relaxed);
}

void release(vyn_object *object)
{
	if (object && object->control->strong.fetch_sub(1, std::memory_order_acq_rel) == 1)
		object->lastReleased();
}

void queueDestroy(std::function<void()> work)
{
	destroyQueue().push(std::move(work));
}

std::string newUuid()
{
	char *text = os_generate_uuid();
	std::string uuid = text ? text : "";
	bfree(text);
	return uuid;
}

// Runs the collected releases in the order they were added. Declared before a lock guard, an After
// is destroyed later than the guard, so the releases happen with the lock dropped.
After::~After()
{
	for (auto &work : pending)
		work();
}

void After::release(vyn_source_t *source)
{
	if (source)
		pending.push_back([source] { vyn_source_release(source); });
}

void After::release(vyn_sceneitem_t *item)
{
	if (item)
		pending.push_back([item] { vyn_sceneitem_release(item); });
}

} // namespace scenegraph

extern "C" {

vyn_source_t *vyn_source_get_ref(vyn_source_t *source)
{
	return tryGetRef(source) ? source : nullptr;
}

void vyn_source_addref(vyn_source_t *source)
{
	addRef(source);
}

void vyn_source_release(vyn_source_t *source)
{
	release(source);
}

vyn_weak_source_t *vyn_source_get_weak_source(vyn_source_t *source)
{
	if (!source)
		return nullptr;
	// The new weak reference belongs to the caller, who gives it back with
	// vyn_weak_source_release.
	source->control->weak.fetch_add(1, std::memory_order_relaxed);
	return static_cast<vyn_weak_source_t *>(source->control);
}

void vyn_weak_source_addref(vyn_weak_source_t *weak)
{
	vyn_weak_object_addref(weak);
}

void vyn_weak_source_release(vyn_weak_source_t *weak)
{
	vyn_weak_object_release(weak);
}

vyn_source_t *vyn_weak_source_get_source(vyn_weak_source_t *weak)
{
	// Only the control block is read until a strong reference is won: the object may be gone.
	if (!tryGetRef(weak))
		return nullptr;
	return static_cast<vyn_source_t *>(weak->object);
}

bool vyn_weak_source_expired(vyn_weak_source_t *weak)
{
	// No strong reference is taken: only the control block's count is read.
	return !weak || weak->strong.load(std::memory_order_acquire) <= 0;
}

bool vyn_weak_source_references_source(vyn_weak_source_t *weak, vyn_source_t *source)
{
	return weak && source && weak->object == source;
}

vyn_weak_object_t *vyn_object_get_weak_object(vyn_object_t *object)
{
	if (!object)
		return nullptr;
	object->control->weak.fetch_add(1, std::memory_order_relaxed);
	return object->control;
}

void vyn_weak_object_addref(vyn_weak_object_t *weak)
{
	if (weak)
		weak->weak.fetch_add(1, std::memory_order_relaxed);
}

void vyn_weak_object_release(vyn_weak_object_t *weak)
{
	if (weak && weak->weak.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete weak;
}

vyn_object_t *vyn_weak_object_get_object(vyn_weak_object_t *weak)
{
	if (!tryGetRef(weak))
		return nullptr;
	return weak->object;
}

vyn_object_t *vyn_object_get_ref(vyn_object_t *object)
{
	return tryGetRef(object) ? object : nullptr;
}

void vyn_object_release(vyn_object_t *object)
{
	release(object);
}

const char *vyn_obj_get_id(void *object)
{
	return object ? static_cast<vyn_object *>(object)->typeId.c_str() : nullptr;
}

bool vyn_obj_invalid(void *object)
{
	return object && static_cast<vyn_object *>(object)->invalid;
}

bool vyn_obj_is_private(void *object)
{
	return object && static_cast<vyn_object *>(object)->isPrivate;
}

// Callers may repeat this until it returns false, which covers work that queues further work.
bool vyn_wait_for_destroy_queue(void)
{
	return destroyQueue().waitIdle();
}
}

void scenegraph::pauseDestroyQueue(bool paused)
{
	destroyQueue().setPaused(paused);
}

size_t scenegraph::destroyQueueLength()
{
	return destroyQueue().length();
}
