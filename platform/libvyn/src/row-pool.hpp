#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace standin {

// Threads of its own that share the bands of a picture's rows with the caller. The caller works
// on its own batch too, so a band that splits its rows again on the same pool never waits for
// threads that are all busy.
class RowPool {
public:
	explicit RowPool(int threads);
	~RowPool();
	RowPool(const RowPool &) = delete;
	RowPool &operator=(const RowPool &) = delete;

	int threads() const { return size; }
	// Calls work(0) … work(bands - 1), at most threads() + 1 at once; returns when all are done.
	void run(int bands, const std::function<void(int)> &work);

private:
	struct Batch {
		const std::function<void(int)> *work;
		int next;
		int bands;
		int left;
	};

	void loop();
	// Takes the next band of the batch at the front; the lock is held.
	int take(Batch &batch);

	const int size;
	std::mutex mutex;
	std::condition_variable wake, finished;
	std::deque<Batch *> batches;
	std::vector<std::thread> workers;
	bool stopping = false;
};

// Splits count items into runs of at least minRun items (at most one a core, and never more
// than count / minRun) and calls work(run, first, end) for each on the pool shared by the
// data functions (writing and saving large collections); returns when all runs are done.
void parallelItems(size_t count, size_t minRun, const std::function<void(size_t, size_t, size_t)> &work);

} // namespace standin
