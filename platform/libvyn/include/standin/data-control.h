#pragma once

/* Test controls of data objects, signals and procedures; the system never calls them. */
#include "../util/c99defs.h"
#include "../callback/signal.h"
#include "thread-choice.h"

VYN_EXTERN_C_BEGIN

/* Fresh state for the next test: every area's reset runs (here: global signal connections
 * dropped, write failures cleared, pending asynchronous events finished). */
EXPORT void standin_reset(void);

/* Safe saves (and the other writes that honour it) below the prefix fail; files stay untouched. */
EXPORT void standin_fail_writes_under(const char *path_prefix);
EXPORT void standin_clear_write_failures(void);
EXPORT bool standin_write_fails(const char *path);

/* Raises a signal on the chosen thread (enum standin_thread, optionally | STANDIN_ASYNC). An
 * asynchronous emission works on a copy of cd. */
EXPORT void standin_emit(signal_handler_t *sh, const char *name, calldata_t *cd, int thread);
/* Waits until every asynchronous event raised so far has been delivered. */
EXPORT void standin_wait_async(void);

VYN_EXTERN_C_END
