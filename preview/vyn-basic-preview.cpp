#include "preview/vyn-basic-preview.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The twentieth root of 10.
constexpr float ZoomStep = 1.1220185f;

} // namespace

VYNBasicPreview::VYNBasicPreview(QWidget *parent, Qt::WindowFlags flags) : VYNQTDisplay(parent, flags)
{
	setMouseTracking(true);
}

void VYNBasicPreview::SetScalingLevel(int32_t level)
{
	level = std::clamp(level, -20, 20);
	float factor = std::pow(ZoomStep, float(level));
	float ratio = factor / zoomFactor;
	scrollOffset.x *= ratio;
	scrollOffset.y *= ratio;
	zoomFactor = factor;
	zoomLevel = level;
}

void VYNBasicPreview::SetScalingAmount(float amount)
{
	float ratio = amount / zoomFactor;
	scrollOffset.x *= ratio;
	scrollOffset.y *= ratio;
	zoomFactor = amount;
}

void VYNBasicPreview::ResetScrollingOffset()
{
	scrollOffset = {0.0f, 0.0f};
}
