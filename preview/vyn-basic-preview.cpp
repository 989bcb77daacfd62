/*
 * Turns a zoom level into a scale factor, a power of one fixed step, and rescales the scroll
 * offset by the same ratio so the view keeps its place. With a fixed zoom, holding Space enters
 * pan mode, in which the wheel steps the level; the wheel and the pan steps both emit
 * DisplayResized after storing their values. The setters emit nothing and do not clamp the offset,
 * which is left to their callers. Hovered and pressed items sit in lists of references that are
 * swapped under one mutex.
 */
#include "preview/vyn-basic-preview.hpp"

#include "main-window/preview-view.hpp"

#include <vyn-render.h>
#include <vyn.h>

#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Zoom and scrolling, and the item lists the drawing shares (the editor's mouse handling and hit
// tests are in basic-preview-mouse.cpp, basic-preview-hit.cpp and basic-preview-edit.cpp).

namespace {

// The twentieth root of 10.
constexpr float ZoomStep = 1.1220185f;

} // namespace

VYNBasicPreview::VYNBasicPreview(QWidget *parent, Qt::WindowFlags flags) : VYNQTDisplay(parent, flags)
{
	matrix4_identity(&sceneToItem);
	matrix4_identity(&itemToScene);
	matrix4_identity(&groupInverse);
	// Without tracking, Qt sends move events only while a button is held, and hovering would go
	// unnoticed.
	setAttribute(Qt::WA_MouseTracking);
	setMouseTracking(true);
}

VYNBasicPreview::~VYNBasicPreview()
{
	// The graphics context is entered only if at least one of the objects was created.
	if (overflowTexture || selectionFill || rotationDisc) {
		vyn_enter_graphics();
		gs_texture_destroy(overflowTexture);
		gs_vertexbuffer_destroy(selectionFill);
		gs_vertexbuffer_destroy(rotationDisc);
		vyn_leave_graphics();
	}
}

VYNBasicPreview *VYNBasicPreview::Get()
{
	PreviewView *view = PreviewView::Get();
	return view ? view->Preview() : nullptr;
}

void VYNBasicPreview::SetScalingLevel(int32_t level)
{
	level = std::clamp(level, -20, 20);
	// Level 20 gives a factor of about 10 and level -20 about 0.1. Going from level 0 to 20 turns
	// an offset of 30 into about 300.
	float factor = std::pow(ZoomStep, float(level));
	float ratio = factor / zoomFactor;
	scrollOffset.x *= ratio;
	scrollOffset.y *= ratio;
	zoomFactor = factor;
	zoomLevel = level;
}

void VYNBasicPreview::SetScalingAmount(float amount)
{
	// The amount must not be zero, since the next zoom change divides by it. zoomLevel stays as it
	// was, so a later wheel step counts from the old level.
	float ratio = amount / zoomFactor;
	scrollOffset.x *= ratio;
	scrollOffset.y *= ratio;
	zoomFactor = amount;
}

void VYNBasicPreview::ResetScrollingOffset()
{
	scrollOffset = {0.0f, 0.0f};
}

void VYNBasicPreview::ClampScrollingOffsets()
{
	// Without video there is no canvas to scroll over.
	vyn_video_info ovi = {};
	if (!vyn_get_video_info(&ovi))
		ovi.base_width = ovi.base_height = 0;

	// The offset is in physical pixels, so the widget's logical size is scaled before the two are
	// compared.
	const qreal ratio = devicePixelRatioF();
	const float widgetCX = float(std::lround(width() * ratio));
	const float widgetCY = float(std::lround(height() * ratio));
	// Half of what sticks out, as the canvas is centred: 1920 at zoom 1 in a widget 1280 wide
	// allows -320 to 320. A canvas that fits gives 0.
	const float limitX = std::max(0.0f, (float(ovi.base_width) * zoomFactor - widgetCX) / 2.0f);
	const float limitY = std::max(0.0f, (float(ovi.base_height) * zoomFactor - widgetCY) / 2.0f);
	scrollOffset.x = std::clamp(scrollOffset.x, -limitX, limitX);
	scrollOffset.y = std::clamp(scrollOffset.y, -limitY, limitY);
}

void VYNBasicPreview::keyPressEvent(QKeyEvent *event)
{
	if (fixedZoom && !event->isAutoRepeat() && event->key() == Qt::Key_Space) {
		setCursor(Qt::OpenHandCursor);
		panMode = true;
	}
	VYNQTDisplay::keyPressEvent(event);
}

void VYNBasicPreview::keyReleaseEvent(QKeyEvent *event)
{
	// Does not ask for fixedZoom, so pan mode also ends if the zoom was unfixed while Space was
	// down.
	if (!event->isAutoRepeat() && event->key() == Qt::Key_Space) {
		panMode = false;
		setCursor(Qt::ArrowCursor);
	}
	VYNQTDisplay::keyReleaseEvent(event);
}

void VYNBasicPreview::wheelEvent(QWheelEvent *event)
{
	const int delta = event->angleDelta().y();
	// Clamping before the step keeps the level in -20..20: at 20 a turn up gives 19 + 1, at -20 a
	// turn down gives -19 - 1.
	if (panMode && fixedZoom && delta != 0) {
		// One step per event, whatever the wheel's speed.
		int32_t level =
		    delta > 0 ? std::max(std::min(zoomLevel, 19), -21) + 1 : std::max(std::min(zoomLevel, 21), -19) - 1;
		const float factor = std::pow(ZoomStep, float(level));
		zoomLevel = level;
		const float ratio = factor / zoomFactor;
		scrollOffset.x *= ratio;
		scrollOffset.y *= ratio;
		zoomFactor = factor;
		emit DisplayResized();
	}
	VYNQTDisplay::wheelEvent(event);
}

void VYNBasicPreview::PanStep(const QPointF &pos)
{
	PreviewView *view = PreviewView::Get();
	const double ratio = view ? view->CurrentPreviewGeometry().devicePixelRatio : devicePixelRatioF();
	scrollOffset.x = float(scrollOffset.x + (pos.x() - scrollAnchor.x) * ratio);
	scrollOffset.y = float(scrollOffset.y + (pos.y() - scrollAnchor.y) * ratio);
	// Moving the anchor makes the next call add only the new movement: at ratio 2, going from 100
	// to 105 adds 10.
	scrollAnchor = {float(pos.x()), float(pos.y())};
	emit DisplayResized();
}

void VYNBasicPreview::ReplaceList(std::vector<VYNSceneItem> &list, std::vector<VYNSceneItem> items)
{
	{
		std::lock_guard lock(selectionMutex);
		list.swap(items);
	}
	// items now holds the old entries; they go here, outside the lock.
}

void VYNBasicPreview::SetHoveredItem(vyn_sceneitem_t *item)
{
	std::vector<VYNSceneItem> items;
	if (item)
		items.emplace_back(item);
	ReplaceList(hoverList, std::move(items));
}

void VYNBasicPreview::ClearHoveredItems()
{
	ReplaceList(hoverList, {});
}

void VYNBasicPreview::ClearItemLists()
{
	ReplaceList(hoverList, {});
	ReplaceList(pressSelection, {});
	handleItem = nullptr;
	handleGroup = nullptr;
	transformsAtPress = nullptr;
}

bool VYNBasicPreview::IsHovered(vyn_sceneitem_t *item)
{
	// The mutex is not recursive, so a caller must not hold it already.
	std::lock_guard lock(selectionMutex);
	return std::find(hoverList.begin(), hoverList.end(), item) != hoverList.end();
}
