// Render workers: threads that draw sources' pictures in parallel for the graphics thread, each
// in a drawing context of its own, while the graphics thread holds the graphics lock for them.
#include "gs-internal.hpp"
#include "standin-internal.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

namespace standin::graphics {

namespace {

thread_local Context *workerContext = nullptr;

class Workers {
public:
	~Workers() { stop(); }

	void run(size_t count, const std::function<void(size_t)> &job)
	{
		if (count == 0)
			return;
		startOnce();
		if (threads.empty() || count == 1) {
			for (size_t i = 0; i < count; i++)
				job(i);
			return;
		}
		{
			std::lock_guard guard(mutex);
			current = &job;
			total = count;
			next = 0;
			done = 0;
			generation++;
		}
		wake.notify_all();
		// The graphics thread takes its share with its own context.
		work(job, count);
		std::unique_lock guard(mutex);
		// No worker may still hold this job when the next one is set up.
		finished.wait(guard, [this] { return done == total && active == 0; });
		current = nullptr;
	}

	void stop()
	{
		{
			std::lock_guard guard(mutex);
			stopping = true;
		}
		wake.notify_all();
		for (std::thread &t : threads)
			t.join();
		threads.clear();
		std::lock_guard guard(mutex);
		stopping = false;
		started = false;
	}

private:
	void startOnce()
	{
		if (started)
			return;
		started = true;
		const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
		const unsigned count = std::min(cores, 16u) - 1;
		for (unsigned i = 0; i < count; i++)
			threads.emplace_back([this] { loop(); });
	}

	void work(const std::function<void(size_t)> &job, size_t count)
	{
		for (;;) {
			const size_t index = next.fetch_add(1);
			if (index >= count)
				return;
			job(index);
			std::lock_guard guard(mutex);
			++done;
		}
	}

	void loop()
	{
		Context context;
		context.matrices.push_back({});
		matrix4_identity(&context.matrices.back());
		workerContext = &context;
		uint64_t seen = 0;
		std::unique_lock guard(mutex);
		for (;;) {
			wake.wait(guard, [&] { return stopping || (current && generation != seen); });
			if (stopping)
				break;
			seen = generation;
			const std::function<void(size_t)> *job = current;
			const size_t count = total;
			active++;
			guard.unlock();
			work(*job, count);
			guard.lock();
			if (--active == 0 || done == total)
				finished.notify_all();
		}
		workerContext = nullptr;
	}

	std::vector<std::thread> threads; // graphics thread
	bool started = false;
	std::mutex mutex;
	std::condition_variable wake, finished;
	const std::function<void(size_t)> *current = nullptr;
	size_t total = 0;
	std::atomic<size_t> next{0};
	size_t done = 0;
	int active = 0; // workers inside the current job
	uint64_t generation = 0;
	bool stopping = false;
};

Workers &workers()
{
	static Workers pool;
	return pool;
}

void stopWorkers()
{
	workers().stop();
}

[[maybe_unused]] const bool registered = (standin::addShutdownHook(stopWorkers), true);

} // namespace

Guard::Guard(std::recursive_mutex &mutex) : held(workerContext ? nullptr : &mutex)
{
	if (held)
		held->lock();
}

Guard::~Guard()
{
	if (held)
		held->unlock();
}

bool onRenderWorker()
{
	return workerContext != nullptr;
}

Context *renderWorkerContext()
{
	return workerContext;
}

void renderInParallel(size_t count, const std::function<void(size_t)> &job)
{
	workers().run(count, job);
}

} // namespace standin::graphics
