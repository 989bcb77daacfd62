#pragma once

#include "shell/vyn-qt-display.hpp"

#include <vyn-math.h>

// The main window's preview: the canvas, fitted to the widget or at a zoom the user chose.
class VYNBasicPreview : public VYNQTDisplay {
	Q_OBJECT

public:
	explicit VYNBasicPreview(QWidget *parent, Qt::WindowFlags flags = Qt::WindowFlags());

	// Clamped to -20..20; each step is a twentieth of a decade. The scroll offset keeps its place.
	void SetScalingLevel(int32_t level);
	void SetScalingAmount(float amount);
	void ResetScrollingOffset();

	int32_t GetScalingLevel() const { return zoomLevel; }
	float GetScalingAmount() const { return zoomFactor; }
	vec2 GetScrollingOffset() const { return scrollOffset; }

	bool editingLocked = false;
	bool fixedZoom = false;
	int32_t zoomLevel = 0;
	float zoomFactor = 1.0f;
	bool panMode = false;
	vec2 scrollAnchor = {0.0f, 0.0f};
	vec2 scrollOffset = {0.0f, 0.0f};

	bool overflowHidden = false;
	bool overflowSelectionHidden = false;
	bool overflowAlwaysVisible = false;
};
