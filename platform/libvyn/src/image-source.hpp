#pragma once

// Image sources: the file's picture, each frame of an animated one in turn, at its own size.

#include "vyn-data.h"
#include "vyn-source.h"

#include <cstdint>

namespace standin::graphics {

// Size of the image's current frame; 0 x 0 without a readable file.
void imageSize(void *typeData, vyn_data_t *settings, uint32_t *cx, uint32_t *cy);
// Tells the picture the image shows now from any other: the file's version and, for an
// animation, its current frame; 0 without a readable file.
uint64_t imageKey(vyn_data_t *settings);
// Draws the current frame over (0, 0)-(cx, cy); under the graphics lock.
void renderImage(vyn_data_t *settings, float cx, float cy);

} // namespace standin::graphics
