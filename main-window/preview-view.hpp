#pragma once

#include "main-window/hub-accessor.hpp"

#include <cstdint>

class VYNBasicPreview;
typedef struct gs_vertex_buffer gs_vertbuffer_t;

// Where the preview's canvas sits, as the UI thread last placed it and the last frame drew it.
struct PreviewGeometry {
	// Device pixels per canvas pixel; 0 before the first resize.
	float pixelScale = 0.0f;
	// The canvas's top-left in device pixels of the preview widget.
	int32_t offsetX = 0;
	int32_t offsetY = 0;
	// The canvas size in device pixels.
	int32_t canvasWidth = 0;
	int32_t canvasHeight = 0;
	// Device pixels per widget pixel.
	float devicePixelRatio = 1.0f;
};

// The main window's preview as its editor and overlays use it.
class PreviewView : public HubAccessor<PreviewView> {
public:
	virtual VYNBasicPreview *Preview() const = 0;
	// Read on the UI and the graphics thread.
	virtual PreviewGeometry CurrentPreviewGeometry() const = 0;
	// The preview's unit square strip, built once the graphics context exists.
	virtual gs_vertbuffer_t *UnitBoxStrip() const = 0;

protected:
	~PreviewView() = default;
};
