#pragma once

/* Test controls of the browser module. Without a control "$VYN_STANDIN_BROWSER" decides: unset
 * or 0 is no module, any other number the module's version. */
#include <util/c99defs.h>

VYN_EXTERN_C_BEGIN

/* An absent module offers no panel and reports version 0. */
EXPORT void standin_browser_set_present(bool present);
EXPORT bool standin_browser_present(void);
/* The version the module reports while present (2 or 3 in the front end's checks). */
EXPORT void standin_browser_set_version(int version);
/* Back to the setting, dropping what the controls chose. */
EXPORT void standin_browser_reset(void);

VYN_EXTERN_C_END
