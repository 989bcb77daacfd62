#pragma once

#include "shell/vyn-qt-display.hpp"
#include "shell/vyn-refs.hpp"

#include <graphics/graphics.h>
#include <vyn-math.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

typedef struct config_data config_t;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class VYNBasic;

// Which grab handle of a selected item: side bits combine into corners.
enum class HandleCode : int32_t {
	None = 0,
	Left = 1,
	Right = 2,
	Top = 4,
	Bottom = 8,
	TopLeft = 5,
	TopRight = 6,
	BottomLeft = 9,
	BottomRight = 10,
	Rotate = 16,
};

inline bool HasHandleBit(HandleCode code, HandleCode bit)
{
	return (int32_t(code) & int32_t(bit)) != 0;
}

// The main window's preview: the canvas, fitted to the widget or at a zoom the user chose, and an
// editor for the items of the current scene.
class VYNBasicPreview : public VYNQTDisplay {
	Q_OBJECT

public:
	explicit VYNBasicPreview(QWidget *parent, Qt::WindowFlags flags = Qt::WindowFlags());
	~VYNBasicPreview() override;

	// The main window's preview, or null without a main window.
	static VYNBasicPreview *Get();

	// Clamped to -20..20; each step is a twentieth of a decade. The scroll offset keeps its place.
	void SetScalingLevel(int32_t level);
	void SetScalingAmount(float amount);
	void ResetScrollingOffset();
	// A canvas smaller than the widget cannot be scrolled; a larger one only up to its edges.
	void ClampScrollingOffsets();

	int32_t GetScalingLevel() const { return zoomLevel; }
	float GetScalingAmount() const { return zoomFactor; }
	vec2 GetScrollingOffset() const { return scrollOffset; }

	// The hovered-item list, as the source list's rows and the drawing share it. The lists hold
	// references, so an item removed meanwhile is never reached through a dangling pointer.
	void SetHoveredItem(vyn_sceneitem_t *item);
	void ClearHoveredItems();
	// Drops every held item (the scene collection is going).
	void ClearItemLists();
	bool IsHovered(vyn_sceneitem_t *item);

	// Scene point of a widget point, as a release or a hover computes it.
	vec2 ScenePointAt(const QPointF &pos) const;

	// Hit tests and selection on the current scene.
	VYNSceneItem PickItemAt(const vec2 &point, bool preferBelow);
	bool IsSelectedItemAt(const vec2 &point);
	void CaptureHandleAt(const vec2 &widgetPoint, bool ignoreGroup);
	void ClickSelect(const vec2 &point);
	void SelectOnlyAt(const vec2 &point);
	void ToggleSelectionAt(const vec2 &point);
	void UpdateBoxSelection(const vec2 &a, const vec2 &b);
	void ApplyHandleCursor(HandleCode code);
	static bool SegmentsCross(const vec2 &p1, const vec2 &p2, const vec2 &p3, const vec2 &p4);
	static vec2 ItemDisplaySize(vyn_sceneitem_t *item);

	// Drag editing.
	void MoveSelection(const vec2 &point);
	void SnapMoveOffset(vec2 &offset);
	// The offset that snaps the box tl..br to the canvas edges and centre lines.
	vec2 ScreenSnapOffset(const vec2 &tl, const vec2 &br);
	void ResizeByHandle(const vec2 &point);
	void KeepAspect(vec2 &tl, vec2 &br, vec2 &size, const vec2 &base);
	void SnapResizeEdges(vec2 &tl, vec2 &br);
	void CropByHandle(const vec2 &point);
	void RotateByHandle(const vec2 &point);

	// Steps of the preview's draw callback, on the graphics thread.
	void DrawOverflow(VYNBasic *main);
	void DrawSceneEditing(VYNBasic *main);
	void DrawSpacingHelpers(VYNBasic *main);

	vyn_sceneitem_crop cropAtPress = {};
	vec2 positionAtPress = {};
	vec2 croppedSourceSize = {};
	VYNSceneItem handleGroup;
	VYNSceneItem handleItem;
	HandleCode activeHandle = HandleCode::None;
	float rotationAtPress = 0.0f;
	vec2 rotationPivot = {};
	vec2 pivotToPosition = {};
	vec2 handleItemSize = {};
	matrix4 sceneToItem = {};
	matrix4 itemToScene = {};
	matrix4 groupInverse = {};
	gs_texture_t *overflowTexture = nullptr;
	gs_vertbuffer_t *selectionFill = nullptr;
	gs_vertbuffer_t *rotationDisc = nullptr;
	vec2 pressPoint = {};
	vec2 lastPoint = {};
	vec2 movedSoFar = {};
	vec2 scrollAnchor = {};
	vec2 scrollOffset = {};
	bool buttonDown = false;
	bool dragged = false;
	bool pressedOnSelected = false;
	bool cropMode = false;
	bool editingLocked = false;
	bool panMode = false;
	bool fixedZoom = false;
	bool boxSelecting = false;
	bool overflowHidden = false;
	bool overflowSelectionHidden = false;
	bool overflowAlwaysVisible = false;
	int32_t zoomLevel = 0;
	float zoomFactor = 1.0f;
	float groupRotation = 0.0f;
	// Guarded by selectionMutex: the drawing reads them on the graphics thread.
	std::vector<VYNSceneItem> hoverList;
	std::vector<VYNSceneItem> pressSelection;
	std::mutex selectionMutex;
	VYNData transformsAtPress;
	bool changedSincePress = false;
	std::array<VYNSource, 4> spacingLabels;
	std::array<int32_t, 4> spacingPixels = {};

protected:
	void mousePressEvent(QMouseEvent *event) override;
	void mouseReleaseEvent(QMouseEvent *event) override;
	void mouseMoveEvent(QMouseEvent *event) override;
	void wheelEvent(QWheelEvent *event) override;
	void keyPressEvent(QKeyEvent *event) override;
	void keyReleaseEvent(QKeyEvent *event) override;
	void leaveEvent(QEvent *event) override;

private:
	// The global configuration, for the snapping settings read at each use.
	static config_t *Settings();
	// Replaces a guarded list; the old references are released outside the lock, since a last
	// release may destroy a source.
	void ReplaceList(std::vector<VYNSceneItem> &list, std::vector<VYNSceneItem> items);
	void RecordTransformUndo();
	void EndDrag();
	void PanStep(const QPointF &pos);
};
