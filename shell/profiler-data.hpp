#pragma once

#include <util/profiler.h>

// The end of the engine's profiler, run by main once at program end, after the engine has shut
// down and while the log is still installed:
//   FinishProfiler(profilerGuard);
//   ReleaseProfilerNameStore(nameStoreGuard);

// Armed by main when it starts the profiler.
struct ProfilerGuard {
	bool armed = false;
};

// Holds the name store that main creates and hands to the engine.
struct ProfilerNameStoreGuard {
	profiler_name_store_t *store = nullptr;
};

// Once per armed guard: stops the profiler, logs its summary, saves this run's profiler data as
// "vyn-studio/profiler_data/<log file name>.csv.gz" and frees the profiler. Logs a warning when
// the file cannot be written; writes none when there is no log file name.
void FinishProfiler(ProfilerGuard &guard);

// Frees the name store once, when the guard holds one.
void ReleaseProfilerNameStore(ProfilerNameStoreGuard &guard);
