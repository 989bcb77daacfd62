#pragma once

/* Test controls of the front-end API library. */
#include <util/c99defs.h>

VYN_EXTERN_C_BEGIN

/* Whether a callbacks object is registered. */
EXPORT bool standin_frontend_registered(void);

VYN_EXTERN_C_END
