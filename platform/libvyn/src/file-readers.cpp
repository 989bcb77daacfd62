#include "file-readers.hpp"
#include "standin-internal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace standin {

namespace {

struct Queued {
	std::shared_ptr<FileJob> job;
	std::function<void()> work;
};

// The readers' state outlives every static: a reader stuck in a read of a slow file system is
// left behind at exit, never waited for, and may still touch it.
struct Readers {
	std::mutex mutex;
	std::condition_variable wake, idle;
	std::deque<Queued> queue;
	std::vector<FileJob *> running;
	int threads = 0;
	int busy = 0;
	bool stopping = false;
	uint64_t started = 0;

	static int limit()
	{
		static const int n = int(std::clamp(std::thread::hardware_concurrency() / 4, 2u, 4u));
		return n;
	}

	void loop()
	{
		std::unique_lock lock(mutex);
		for (;;) {
			wake.wait(lock, [this] { return stopping || !queue.empty(); });
			if (stopping)
				break;
			Queued next = std::move(queue.front());
			queue.pop_front();
			if (next.job->cancelled.load())
				continue;
			busy++;
			running.push_back(next.job.get());
			lock.unlock();
			next.work();
			lock.lock();
			std::erase(running, next.job.get());
			next = {};
			busy--;
			if (queue.empty() && !busy)
				idle.notify_all();
		}
		threads--;
		idle.notify_all();
	}

	void post(std::shared_ptr<FileJob> job, std::function<void()> work)
	{
		std::lock_guard lock(mutex);
		stopping = false;
		started++;
		queue.push_back({std::move(job), std::move(work)});
		if (threads - busy < int(queue.size()) && threads < limit()) {
			threads++;
			std::thread([this] { loop(); }).detach();
		}
		wake.notify_one();
	}

	// Queued reads are dropped, running ones told to stop; a reader that does not stop within
	// the bound is left to end on its own.
	void cancelAll(std::unique_lock<std::mutex> &lock)
	{
		for (Queued &q : queue)
			q.job->cancelled = true;
		queue.clear();
		for (FileJob *job : running)
			job->cancelled = true;
		idle.wait_for(lock, std::chrono::seconds(1), [this] { return busy == 0; });
	}

	void stop()
	{
		std::unique_lock lock(mutex);
		cancelAll(lock);
		stopping = true;
		wake.notify_all();
		idle.wait_for(lock, std::chrono::seconds(1), [this] { return threads == 0; });
	}

	void reset()
	{
		std::unique_lock lock(mutex);
		cancelAll(lock);
	}
};

Readers &readers()
{
	static auto *r = new Readers;
	return *r;
}

void stopReaders()
{
	readers().stop();
}

void resetReaders()
{
	readers().reset();
}

// What the readers make belongs to the engine that asked: none of it outlives a reset.
[[maybe_unused]] const bool registered = (addShutdownHook(stopReaders), addResetHook(resetReaders), true);

const char *kindOf(mode_t mode)
{
	if (S_ISDIR(mode))
		return "it is a folder, not a file";
	if (S_ISFIFO(mode))
		return "it is a pipe, not a file";
	if (S_ISCHR(mode) || S_ISBLK(mode))
		return "it is a device, not a file";
	if (S_ISSOCK(mode))
		return "it is a socket, not a file";
	return "it is not a regular file";
}

} // namespace

void readInBackground(std::shared_ptr<FileJob> job, std::function<void()> work)
{
	readers().post(std::move(job), std::move(work));
}

bool waitForReads(int timeoutMs)
{
	Readers &r = readers();
	std::unique_lock lock(r.mutex);
	return r.idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
			       [&r] { return r.queue.empty() && r.busy == 0; });
}

uint64_t readsStarted()
{
	Readers &r = readers();
	std::lock_guard lock(r.mutex);
	return r.started;
}

ReadFile::ReadFile(const std::string &path, uint64_t maxBytes, const std::atomic<bool> *cancelled)
    : name(path), cancel(cancelled)
{
	// Looked at before it is opened: opening a FIFO would wait for a writer, a device may act on
	// being opened. Opened without waiting, and looked at again, in case it changed between.
	struct stat st {};
	if (::stat(path.c_str(), &st) != 0) {
		fail(std::strerror(errno), errno);
		return;
	}
	if (!S_ISREG(st.st_mode)) {
		fail(kindOf(st.st_mode), 0);
		return;
	}
	fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	if (fd < 0) {
		fail(std::strerror(errno), errno);
		return;
	}
	if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		fail(kindOf(st.st_mode), 0);
		return;
	}
	if (uint64_t(st.st_size) > maxBytes) {
		fail("it is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB, the most it may hold", 0);
		return;
	}
	bytes = uint64_t(st.st_size);
	stamp = std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + '|' +
		std::to_string(st.st_size) + '|' + std::to_string(st.st_ino);
}

ReadFile::~ReadFile()
{
	if (fd >= 0)
		::close(fd);
}

void ReadFile::fail(const std::string &text, int errorNumber)
{
	why = text;
	number = errorNumber;
	stamp.clear();
	if (fd >= 0)
		::close(fd);
	fd = -1;
}

bool ReadFile::cancelled() const
{
	return cancel && cancel->load(std::memory_order_relaxed);
}

int64_t ReadFile::read(char *data, size_t n)
{
	if (fd < 0)
		return -1;
	if (cancelled()) {
		fail("the read was cancelled", ECANCELED);
		return -1;
	}
	for (;;) {
		const ssize_t got = ::read(fd, data, n);
		if (got >= 0)
			return got;
		if (errno != EINTR) {
			fail(std::strerror(errno), errno);
			return -1;
		}
	}
}

bool ReadFile::readAll(QByteArray &out)
{
	if (fd < 0)
		return false;
	// The size was bounded when opened; a file that grows meanwhile is read no further than that.
	out.resize(qsizetype(bytes));
	size_t done = 0;
	while (done < bytes) {
		const int64_t got = read(out.data() + done, std::min<size_t>(bytes - done, 1 << 20));
		if (got < 0)
			return false;
		if (got == 0)
			break;
		done += size_t(got);
	}
	out.resize(qsizetype(done));
	return true;
}

} // namespace standin
