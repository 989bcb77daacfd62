#pragma once

/* Test controls of the engine stand-in, one header per area. */
#include "standin/data-control.h"
#include "standin/base-control.h"
#include "standin/display-control.h"
#include "standin/hotkey-control.h"
#include "standin/runtime-control.h"
#include "standin/scene-control.h"
#include "standin/graphics-control.h"
#include "standin/audio-control.h"
