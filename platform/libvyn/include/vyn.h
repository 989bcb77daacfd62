#pragma once

/* Umbrella header of the engine's C interface. */
#include "util/c99defs.h"
#include "util/bmem.h"
#include "util/base.h"
