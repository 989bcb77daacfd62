#pragma once

// Showing a display's frames in its native window.

#include <QImage>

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

} // namespace standin::graphics
