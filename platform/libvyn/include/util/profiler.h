#pragma once

#include "c99defs.h"

VYN_EXTERN_C_BEGIN

typedef struct profiler_name_store profiler_name_store_t;
typedef struct profiler_snapshot profiler_snapshot_t;

EXPORT profiler_name_store_t *profiler_name_store_create(void);
EXPORT void profiler_name_store_free(profiler_name_store_t *store);

EXPORT void profiler_start(void);
EXPORT void profiler_stop(void);
EXPORT void profiler_free(void);

EXPORT void profile_register_root(const char *name, uint64_t expected_time_between_calls);
EXPORT void profile_start(const char *name);
EXPORT void profile_end(const char *name);

EXPORT profiler_snapshot_t *profile_snapshot_create(void);
EXPORT void profile_snapshot_free(profiler_snapshot_t *snap);

/* Write the sections of the snapshot through blog. */
EXPORT void profiler_print(profiler_snapshot_t *snap);
EXPORT void profiler_print_time_between_calls(profiler_snapshot_t *snap);
/* Writes the snapshot as gzip-compressed CSV; false when the file cannot be written. */
EXPORT bool profiler_snapshot_dump_csv_gz(const profiler_snapshot_t *snap, const char *path);

VYN_EXTERN_C_END
