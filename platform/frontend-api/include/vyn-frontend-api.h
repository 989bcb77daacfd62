#pragma once

/* Front-end API that plug-ins call; every call is answered by the registered callbacks object. */
#include <util/c99defs.h>
