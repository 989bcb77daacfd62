/*
 * Wraps the C heap with a count of live blocks and supplies random floats that a given sequence
 * can replace. New blocks come from bmalloc, which counts up, and bfree counts down. resetMemory
 * clears the offset and the sequence but not the count, as blocks may still be live.
 */
#include "util/bmem.h"

#include "standin-internal.hpp"
#include "standin/base-control.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace {
std::atomic<long> allocCount{0};
std::atomic<long> allocOffset{0};

std::mutex randMutex;
std::vector<float> randSequence;
size_t randNext = 0;
std::mt19937 &randEngine()
{
	static std::mt19937 engine{std::random_device{}()};
	return engine;
}
} // namespace

namespace standin {
void resetMemory()
{
	allocOffset = 0;
	std::lock_guard lock(randMutex);
	randSequence.clear();
	randNext = 0;
}
} // namespace standin

extern "C" {

void *bmalloc(size_t size)
{
	// malloc(0) may return null, which would look like a failure and abort.
	void *ptr = std::malloc(size ? size : 1);
	if (!ptr)
		std::abort();
	allocCount.fetch_add(1, std::memory_order_relaxed);
	return ptr;
}

void *bzalloc(size_t size)
{
	void *ptr = bmalloc(size);
	std::memset(ptr, 0, size ? size : 1);
	return ptr;
}

void *brealloc(void *ptr, size_t size)
{
	if (!ptr)
		return bmalloc(size);
	// A resized block is still one block, so the count stays.
	void *moved = std::realloc(ptr, size ? size : 1);
	if (!moved)
		std::abort();
	return moved;
}

void bfree(void *ptr)
{
	if (!ptr)
		return;
	allocCount.fetch_sub(1, std::memory_order_relaxed);
	std::free(ptr);
}

char *bstrdup_n(const char *text, size_t n)
{
	if (!text)
		return nullptr;
	char *copy = static_cast<char *>(bmalloc(n + 1));
	// Copies exactly n bytes without stopping at a terminator, so text must have that many.
	std::memcpy(copy, text, n);
	copy[n] = 0;
	return copy;
}

char *bstrdup(const char *text)
{
	return text ? bstrdup_n(text, std::strlen(text)) : nullptr;
}

long bnum_allocs(void)
{
	return allocCount.load(std::memory_order_relaxed) + allocOffset.load(std::memory_order_relaxed);
}

float rand_float(int positive_only)
{
	std::lock_guard lock(randMutex);
	// Sequence values are returned as given, whatever positive_only says; random ones follow once
	// they run out.
	if (randNext < randSequence.size())
		return randSequence[randNext++];
	std::uniform_real_distribution<float> dist(positive_only ? 0.0f : -1.0f, 1.0f);
	return dist(randEngine());
}

void standin_set_alloc_offset(long n)
{
	allocOffset = n;
}

void standin_set_rand_float_sequence(const float *values, size_t count)
{
	std::lock_guard lock(randMutex);
	// Null values clear the sequence whatever count is.
	randSequence.assign(values, values ? values + count : values);
	randNext = 0;
}
}
