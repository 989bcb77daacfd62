#pragma once

// Text sources: lines laid out in the chosen font, sized to their whole ink and outline.

#include "vyn-data.h"
#include "vyn-source.h"

#include <cstdint>

namespace standin::graphics {

// Widest outline, in pixels out of each glyph.
constexpr long long maxOutlineSize = 100;

// Nothing for no text.
void textSize(void *typeData, vyn_data_t *settings, uint32_t *cx, uint32_t *cy);
// Draws the text over (0, 0)-(cx, cy); under the graphics lock.
void renderText(vyn_source_t *source, vyn_data_t *settings, uint32_t cx, uint32_t cy);

} // namespace standin::graphics
