/*
 * Spreads numbered bands of work over a set of threads and the thread that asks for them. A batch
 * lives on the stack of the run() call that queues it, and caller and threads draw band numbers
 * from it under one mutex, then run the work unlocked. run() returns once no band is left running,
 * so the batch and its function outlive their use.
 */
#include "row-pool.hpp"

#include <algorithm>
#include <cstdint>

namespace standin {

RowPool::RowPool(int threads) : size(std::max(threads, 0)) {}

RowPool::~RowPool()
{
	{
		std::lock_guard lock(mutex);
		stopping = true;
	}
	wake.notify_all();
	for (std::thread &t : workers)
		t.join();
}

// Handing out the last band also removes the batch from the queue, so loop() can take from the
// front without checking for bands left.
int RowPool::take(Batch &batch)
{
	const int band = batch.next++;
	if (batch.next == batch.bands)
		batches.erase(std::find(batches.begin(), batches.end(), &batch));
	return band;
}

void RowPool::run(int bands, const std::function<void(int)> &work)
{
	if (bands <= 1 || size == 0) {
		for (int i = 0; i < bands; i++)
			work(i);
		return;
	}
	// Band 0 stays with the caller: 4 bands start as next 1, left 3.
	Batch batch{&work, 1, bands, bands - 1};
	{
		std::lock_guard lock(mutex);
		if (workers.empty())
			for (int i = 0; i < size; i++)
				workers.emplace_back([this] { loop(); });
		batches.push_back(&batch);
	}
	wake.notify_all();
	work(0);
	std::unique_lock lock(mutex);
	while (batch.next < batch.bands) {
		const int band = take(batch);
		lock.unlock();
		work(band);
		lock.lock();
		--batch.left;
	}
	finished.wait(lock, [&] { return batch.left == 0; });
}

void RowPool::loop()
{
	std::unique_lock lock(mutex);
	for (;;) {
		wake.wait(lock, [this] { return stopping || !batches.empty(); });
		if (stopping)
			return;
		Batch &batch = *batches.front();
		const int band = take(batch);
		lock.unlock();
		(*batch.work)(band);
		lock.lock();
		if (--batch.left == 0)
			finished.notify_all();
	}
}

void parallelItems(size_t count, size_t minRun, const std::function<void(size_t, size_t, size_t)> &work)
{
	static const int cores = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
	static RowPool pool(cores - 1);
	const size_t runs = std::min(size_t(cores), count / std::max<size_t>(minRun, 1));
	if (runs <= 1) {
		work(0, 0, count);
		return;
	}
	// Multiplying before dividing spreads the remainder: 10 items in 3 runs give edges 0, 3, 6,
	// 10.
	auto edge = [count, runs](size_t i) { return size_t(uint64_t(count) * i / runs); };
	pool.run(int(runs), [&](int i) { work(size_t(i), edge(size_t(i)), edge(size_t(i) + 1)); });
}

} // namespace standin
