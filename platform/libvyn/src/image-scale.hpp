#pragma once

#include <QImage>

namespace standin::graphics {

// Scales src into dst, at most the size of src each way, smoothed (bilinear at pixel centres).
// Both RGB32 or both premultiplied ARGB32; false, with dst untouched, for other formats or sizes.
bool scaleDown(const QImage &src, QImage &dst);

} // namespace standin::graphics
