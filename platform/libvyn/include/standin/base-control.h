#pragma once

/* Test controls of the engine stand-in's base: memory, log, profiler, OS helpers and file
 * writes. Used only by tests; the system never calls them. */

#include "../util/c99defs.h"

#include <stddef.h>
#include <stdint.h>
#include <time.h>

VYN_EXTERN_C_BEGIN

/* standin_reset (data-control.h) also resets these: injected values cleared, clocks real,
 * log capture ended and emptied, observations dropped. standin_fail_writes_under covers the
 * configuration files' saves, quick writes and profiler dumps too. */

/* Root of os_get_config_path (null: back to the environment). A whole-process run reads it
 * from the environment variable VYN_STANDIN_CONFIG_ROOT. */
EXPORT void standin_set_config_root(const char *path);
/* Root of the bundle's data files (null: back to $VYN_BUNDLE_PATH). */
EXPORT void standin_set_bundle_root(const char *path);
/* The bundle root that is in force; null when none is known. Lent text. */
EXPORT const char *standin_get_bundle_root(void);

/* Monotonic clock of os_gettime_ns. Setting or advancing switches to the test clock. */
EXPORT void standin_clock_set_ns(uint64_t t);
EXPORT void standin_clock_advance_ns(uint64_t dt);
EXPORT void standin_clock_use_real(bool real);
/* Wall clock of os_generate_formatted_filename; utc_offset in seconds east of UTC. */
EXPORT void standin_set_wall_time(time_t t, int utc_offset);
/* While on, os_sleep_ms returns at once and records each pause it was asked for; turning it on
 * forgets the pauses recorded before. */
EXPORT void standin_sleep_skip(bool skip);
/* The number of pauses recorded, and the one at index (0 when there is none). */
EXPORT size_t standin_sleep_count(void);
EXPORT uint32_t standin_sleep_at(size_t index);

/* Captures formatted blog lines of level <= min_level, whatever handler is installed.
 * begin empties the capture; end stops it and keeps the lines until the next begin. */
struct standin_log_line {
	int level;
	const char *text;
};

EXPORT void standin_log_capture_begin(int min_level);
/* Lines so far; the array stays valid until the next call of standin_log_lines,
 * standin_log_capture_begin or standin_reset. */
EXPORT size_t standin_log_lines(const struct standin_log_line **lines);
/* A captured line equal to text (level 0: any level). */
EXPORT bool standin_log_find(int level, const char *text);
EXPORT void standin_log_capture_end(void);

/* os_get_free_disk_space for paths at or below the prefix (longest prefix wins). */
EXPORT void standin_set_free_disk_space(const char *path_prefix, int64_t bytes);
/* OS values; a negative percent or a zero size / count goes back to the real value, except
 * standin_set_sys_total_size, which takes 0 as a value (then -1 clears). */
EXPORT void standin_set_cpu_usage(double percent);
EXPORT void standin_set_resident_size(uint64_t bytes);
EXPORT void standin_set_sys_total_size(int64_t bytes);
EXPORT void standin_set_cores(int physical, int logical);

struct standin_inhibit_call {
	const char *reason;
	bool active;
};

/* Every os_inhibit_sleep_set_active call so far; valid until the next call or reset. */
EXPORT size_t standin_sleep_inhibit_calls(const struct standin_inhibit_call **calls);

struct standin_profiler_event {
	bool start; /* false: end */
	const char *name;
};

/* Every profile_start and profile_end so far; valid until the next call or reset. */
EXPORT size_t standin_profiler_events(const struct standin_profiler_event **events);
/* Every section was closed, in the reverse order of its opening, on its thread. */
EXPORT bool standin_profiler_balanced(void);

/* Added to bnum_allocs. */
EXPORT void standin_set_alloc_offset(long n);

EXPORT void standin_seed_uuids(uint64_t seed);
/* rand_float returns these values in turn, then random values again. */
EXPORT void standin_set_rand_float_sequence(const float *values, size_t count);

VYN_EXTERN_C_END
