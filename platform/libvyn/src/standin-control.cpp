// Reset hooks, write-failure injection and the threads test controls raise events on.
#include "standin-internal.hpp"
#include "standin/data-control.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::mutex hooksMutex;
// A function-local static, because hooks are added from static initialisers of other files, which
// may run before this file's own globals are built.
std::vector<void (*)()> &hooks()
{
	static std::vector<void (*)()> list;
	return list;
}

std::mutex failMutex;
std::vector<std::string> failPrefixes;

// Makes paths comparable as text: absolute, with dots resolved and forward slashes, so
// "/tmp/a/../b" becomes "/tmp/b". Symbolic links are not followed. If the absolute path cannot be
// found, the path is used as given.
std::string normalised(const char *path)
{
	std::error_code ec;
	fs::path abs = fs::absolute(path, ec);
	return (ec ? fs::path(path) : abs).lexically_normal().generic_string();
}

// Matches whole path components only: "/tmp/a" covers "/tmp/a" and "/tmp/a/b" but not "/tmp/ab".
bool underPrefix(const std::string &path, const std::string &prefix)
{
	if (path.compare(0, prefix.size(), prefix) != 0)
		return false;
	return path.size() == prefix.size() || prefix.ends_with('/') || path[prefix.size()] == '/';
}

// One long-lived thread per named engine thread; tasks run in order.
class NamedThread {
public:
	// Tasks already queued still run, since the loop ends only once the queue is empty.
	~NamedThread()
	{
		{
			std::lock_guard lock(mutex);
			stopping = true;
		}
		cv.notify_all();
		if (thread.joinable())
			thread.join();
	}

	void post(std::function<void()> fn)
	{
		std::lock_guard lock(mutex);
		// The thread starts with the first task, so unused ones cost nothing.
		if (!thread.joinable())
			thread = std::thread([this] { loop(); });
		tasks.push_back(std::move(fn));
		++pending;
		cv.notify_all();
	}

	void waitIdle()
	{
		std::unique_lock lock(mutex);
		idle.wait(lock, [this] { return pending == 0; });
	}

private:
	void loop()
	{
		std::unique_lock lock(mutex);
		for (;;) {
			cv.wait(lock, [this] { return stopping || !tasks.empty(); });
			if (tasks.empty())
				return;
			auto fn = std::move(tasks.front());
			tasks.pop_front();
			// Tasks run unlocked, so that they can post further ones to this same thread.
			lock.unlock();
			fn();
			lock.lock();
			--pending;
			idle.notify_all();
		}
	}

	std::mutex mutex;
	std::condition_variable cv, idle;
	std::deque<std::function<void()>> tasks;
	// Counts queued and running tasks; the queue alone looks empty while the last task still runs.
	size_t pending = 0;
	bool stopping = false;
	std::thread thread;
};

struct Threads {
	NamedThread named[5]; // graphics, audio, output, hotkey, destroy
	std::mutex workersMutex;
	std::vector<std::thread> workers;

	void joinWorkers()
	{
		std::vector<std::thread> done;
		{
			std::lock_guard lock(workersMutex);
			// Taken out under the lock but joined without it, as a running worker may need the
			// lock to add another worker.
			done.swap(workers);
		}
		for (auto &t : done)
			t.join();
	}
	~Threads() { joinWorkers(); }
};

Threads &threads()
{
	static Threads t;
	return t;
}

void resetWriteFailures()
{
	standin_clear_write_failures();
}

// Its initialiser registers the hook at program start.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetWriteFailures), true);

} // namespace

namespace standin {

void addResetHook(void (*hook)())
{
	std::lock_guard lock(hooksMutex);
	hooks().push_back(hook);
}

// Must not be called from a named thread's task, which would wait for itself.
void waitAsync()
{
	for (auto &named : threads().named)
		named.waitIdle();
	threads().joinWorkers();
}

// A synchronous call for the named thread it is made on never returns, because the new task waits
// behind the current one.
void runOn(int thread, std::function<void()> fn)
{
	const bool async = thread & STANDIN_ASYNC;
	const int kind = thread & ~STANDIN_ASYNC;
	if (kind >= STANDIN_GRAPHICS && kind <= STANDIN_DESTROY) {
		NamedThread &named = threads().named[kind - STANDIN_GRAPHICS];
		if (!async) {
			std::mutex m;
			std::condition_variable cv;
			bool done = false;
			named.post([&] {
				fn();
				// Notifying under the lock keeps the waiting caller from returning, and destroying
				// m and cv, before the notification is done.
				std::lock_guard lock(m);
				done = true;
				cv.notify_all();
			});
			std::unique_lock lock(m);
			cv.wait(lock, [&] { return done; });
		} else {
			named.post(std::move(fn));
		}
	} else if (kind == STANDIN_WORKER) {
		std::thread worker(std::move(fn));
		if (!async) {
			worker.join();
		} else {
			std::lock_guard lock(threads().workersMutex);
			threads().workers.push_back(std::move(worker));
		}
	} else if (async) {
		// The caller's own thread cannot run it later: a worker stands in.
		runOn(STANDIN_WORKER | STANDIN_ASYNC, std::move(fn));
	} else {
		fn();
	}
}

} // namespace standin

extern "C" {

void standin_reset(void)
{
	// Lets running tasks finish first, so that they do not disturb state the hooks have just
	// reset.
	standin_wait_async();
	std::vector<void (*)()> list;
	{
		std::lock_guard lock(hooksMutex);
		// Hooks run from a copy, outside the lock, so one may call addResetHook.
		list = hooks();
	}
	for (auto hook : list)
		hook();
}

void standin_wait_async(void)
{
	standin::waitAsync();
}

void standin_fail_writes_under(const char *path_prefix)
{
	if (!path_prefix || !*path_prefix)
		return;
	std::lock_guard lock(failMutex);
	failPrefixes.push_back(normalised(path_prefix));
}

void standin_clear_write_failures(void)
{
	std::lock_guard lock(failMutex);
	failPrefixes.clear();
}

bool standin_write_fails(const char *path)
{
	if (!path)
		return false;
	std::string p = normalised(path);
	std::lock_guard lock(failMutex);
	for (const auto &prefix : failPrefixes)
		if (underPrefix(p, prefix))
			return true;
	return false;
}

} // extern "C"
