#pragma once

#include "calldata.h"

VYN_EXTERN_C_BEGIN

typedef struct proc_handler proc_handler_t;
typedef void (*proc_handler_proc_t)(void *data, calldata_t *cd);

EXPORT proc_handler_t *proc_handler_create(void);
EXPORT void proc_handler_destroy(proc_handler_t *ph);
/* Declaration e.g. "void twitch_ingests_refresh(int seconds)"; a known name is replaced. */
EXPORT void proc_handler_add(proc_handler_t *ph, const char *declaration, proc_handler_proc_t func, void *data);
/* False when the procedure does not exist (cd untouched). */
EXPORT bool proc_handler_call(proc_handler_t *ph, const char *name, calldata_t *cd);

EXPORT proc_handler_t *vyn_get_proc_handler(void);

VYN_EXTERN_C_END
