/*
 * Reads how many strong references a source has, zero for null.
 */
#include "scene-internal.hpp"

extern "C" long standin_source_ref_count(vyn_source_t *source)
{
	return source ? source->control->strong.load(std::memory_order_acquire) : 0;
}
