#include "main-window/vyn-basic.hpp"

// Stub bodies; replaced by the preview drawing.

void VYNBasic::DrawMainPreview(void *, uint32_t, uint32_t) {}

void VYNBasic::ResizePreview(uint32_t, uint32_t) {}
