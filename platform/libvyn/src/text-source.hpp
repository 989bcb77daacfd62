#pragma once

// Text sources: lines laid out in the chosen font, sized to their whole ink and outline.

#include "vyn-data.h"
#include "vyn-source.h"

#include <cstdint>

namespace standin::graphics {

// Widest outline, in pixels out of each glyph.
constexpr long long maxOutlineSize = 100;

// Lays the text out anew on the readers; until that is done the previous layout shows.
void textUpdated(void *typeData, vyn_source_t *source, vyn_data_t *settings);
// Tells the layout shown now from any other; 0 while there is none.
uint64_t textKey(vyn_data_t *settings);
// Nothing for no text, or while the first layout is made.
void textSize(void *typeData, vyn_data_t *settings, uint32_t *cx, uint32_t *cy);
// Draws the text over (0, 0)-(cx, cy); under the graphics lock.
void renderText(vyn_source_t *source, vyn_data_t *settings, uint32_t cx, uint32_t cy);

} // namespace standin::graphics
