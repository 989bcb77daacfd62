/*
 * Ends the profiling session: the measurements are frozen in a snapshot, logged, and saved under a
 * name taken from the current log file. Both functions clear their guard, so a second call does
 * nothing.
 */
#include "shell/profiler-data.hpp"

#include "shell/log-file.hpp"

#include <util/base.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <string>

void FinishProfiler(ProfilerGuard &guard)
{
	if (!guard.armed)
		return;
	guard.armed = false;

	profiler_stop();
	// Taken after the stop, so the two printouts and the saved file show the same figures.
	profiler_snapshot_t *snapshot = profile_snapshot_create();
	profiler_print(snapshot);
	profiler_print_time_between_calls(snapshot);

	const std::string logName = CurrentLogFileName();
	// Only the last extension is replaced: "a.b.txt" gives "a.b.csv.gz".
	const size_t dot = logName.rfind('.');
	if (dot != std::string::npos) {
		const std::string relative = "vyn-studio/profiler_data/" + logName.substr(0, dot) + ".csv.gz";
		char *path = os_get_config_path_ptr(relative.c_str());
		if (!profiler_snapshot_dump_csv_gz(snapshot, path))
			blog(LOG_WARNING, "Could not save profiler data to '%s'", path ? path : relative.c_str());
		bfree(path);
	}

	profiler_free();
	profile_snapshot_free(snapshot);
}

void ReleaseProfilerNameStore(ProfilerNameStoreGuard &guard)
{
	if (!guard.store)
		return;
	profiler_name_store_free(guard.store);
	guard.store = nullptr;
}
