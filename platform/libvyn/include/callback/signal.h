#pragma once

#include "calldata.h"

VYN_EXTERN_C_BEGIN

typedef struct signal_handler signal_handler_t;
typedef void (*signal_callback_t)(void *data, calldata_t *cd);

EXPORT signal_handler_t *signal_handler_create(void);
EXPORT void signal_handler_destroy(signal_handler_t *sh);
/* Declares a signal, e.g. "void source_create(ptr source)"; false when malformed or known. */
EXPORT bool signal_handler_add(signal_handler_t *sh, const char *declaration);

EXPORT void signal_handler_connect(signal_handler_t *sh, const char *name, signal_callback_t callback, void *data);
/* The connection also keeps the handler allocated until it is disconnected. */
EXPORT void signal_handler_connect_ref(signal_handler_t *sh, const char *name, signal_callback_t callback, void *data);
/* Safe from inside any callback; from another thread it returns once a running call of the
 * connection has finished. */
EXPORT void signal_handler_disconnect(signal_handler_t *sh, const char *name, signal_callback_t callback, void *data);
EXPORT void signal_handler_signal(signal_handler_t *sh, const char *name, calldata_t *cd);

EXPORT signal_handler_t *vyn_get_signal_handler(void);

VYN_EXTERN_C_END
