#pragma once

// Showing a display's frames in its native window.

#include "standin/display-control.h"
#include "vyn-display.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace standin::graphics {

struct Presentation;

std::shared_ptr<Presentation> createPresentation(void *view);
// Takes the newly drawn frame (swapping it with the previous one) and asks the UI thread to
// show it; frames drawn faster than they are shown replace each other.
void presentFrame(const std::shared_ptr<Presentation> &presentation, QImage &frame);
// No frame reaches the window any more; the window's backing store goes on the UI thread.
void closePresentation(const std::shared_ptr<Presentation> &presentation);
QImage lastFrame(const std::shared_ptr<Presentation> &presentation);
uint32_t presentedCount(const std::shared_ptr<Presentation> &presentation);

// The next vyn_display_create fails.
void failNextDisplayCreate();
// The live displays (up to capacity of them copied); their number.
size_t displayList(vyn_display_t **displays, size_t capacity);
// What the system asked of a live display; false for one gone.
bool displayInfo(const vyn_display_t *display, standin_display_info *info);
// One frame of a live display at cx by cy, or of every display at its own size, on the
// graphics thread; both return once drawn.
void renderDisplayOnGraphicsThread(vyn_display_t *display, uint32_t cx, uint32_t cy);
void renderAllDisplaysOnGraphicsThread();
// The frame last shown in its window, as copyImage gives it; false for a display gone.
bool copyDisplayFrame(vyn_display_t *display, uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy);
// Frames shown, and draw callbacks; 0 for a display gone.
uint32_t displayPresented(vyn_display_t *display);
size_t displayDrawCallbackCount(vyn_display_t *display);

} // namespace standin::graphics
