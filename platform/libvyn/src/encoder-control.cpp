// Test hook: encoders as slow as on a machine that encodes fewer pixels a second.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "standin/runtime-control.h"

namespace {

[[maybe_unused]] const bool registered = (standin::addResetHook([] { standin::setEncoderPixelRate(0); }), true);

} // namespace

extern "C" void standin_slow_encoders(uint64_t pixels_per_second)
{
	standin::setEncoderPixelRate(pixels_per_second);
}
