#pragma once

#include <functional>

// Shared pieces of the stand-in's own machinery (not part of the C interface).
namespace standin {

// Called by standin_reset(); areas register their reset from a static initialiser.
void addResetHook(void (*hook)());

// Runs fn on the thread named by an enum standin_thread value; waits for it unless
// STANDIN_ASYNC is set.
void runOn(int thread, std::function<void()> fn);

} // namespace standin
