#pragma once

/* Remux jobs: a recording copied into another container without re-encoding. */
#include "util/c99defs.h"

VYN_EXTERN_C_BEGIN

typedef struct media_remux_job media_remux_job_t;
/* percent runs from 0 to 100; returning false cancels the job. */
typedef bool (*media_remux_progress_callback)(void *data, float percent);

/* Opens the input and plans the output (muxer chosen by the output file's extension); false when
 * the input cannot be read, has no streams or the output kind is unknown. The output file is
 * only created by media_remux_job_process. */
EXPORT bool media_remux_job_create(media_remux_job_t **job, const char *in_filename, const char *out_filename);
/* Synchronous on the calling thread; true for a complete file. A cancelled job leaves the
 * partial output in place and returns false. */
EXPORT bool media_remux_job_process(media_remux_job_t *job, media_remux_progress_callback callback, void *data);
EXPORT void media_remux_job_destroy(media_remux_job_t *job);

VYN_EXTERN_C_END
