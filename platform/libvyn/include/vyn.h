#pragma once

/* Umbrella header of the engine's C interface. */
#include "util/c99defs.h"
#include "util/bmem.h"
#include "util/strref.h"
#include "util/dstr.h"
#include "util/base.h"
#include "vyn-data.h"
#include "callback/calldata.h"
#include "callback/signal.h"
#include "callback/proc.h"
#include "vyn-properties.h"
#include "util/lexer.h"
#include "util/cf-lexer.h"
#include "util/text-lookup.h"
#include "util/profiler.h"
#include "util/platform.h"
#include "util/config-file.h"
