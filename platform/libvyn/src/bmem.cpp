#include "util/bmem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<long> allocCount{0};
}

extern "C" {

void *bmalloc(size_t size)
{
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
	return allocCount.load(std::memory_order_relaxed);
}
}
