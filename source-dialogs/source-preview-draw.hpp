#pragma once

#include <vyn.h>

#include <cstdint>

// Draws the source fitted into a display of cx by cy, centred, keeping its aspect; with linear
// the source is drawn in linear sRGB. For the source dialogs' draw callbacks.
void DrawSourceFitted(vyn_source_t *source, uint32_t cx, uint32_t cy, bool linear);
