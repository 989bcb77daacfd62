#pragma once

#include "shell/vyn-refs.hpp"

#include <graphics/graphics.h>

#include <array>
#include <cstdint>
#include <vector>

// The picture of a multiview projector: the preview and program as two big cells and the scenes
// as small ones, with name labels, highlights of the scenes on program and in preview, and
// safe-area guides over the preview. Rebuild and SceneAt run on the UI thread, Draw on the
// graphics thread; the host never draws while it rebuilds.
class Multiview {
public:
	Multiview();
	~Multiview();
	Multiview(const Multiview &) = delete;
	Multiview &operator=(const Multiview &) = delete;

	void Rebuild(uint8_t layout, bool drawLabels, bool drawSafeAreas);
	// cx by cy: the display's size in pixels.
	void Draw(uint32_t cx, uint32_t cy);
	// The scene under a point of the active window, or none.
	VYNSource SceneAt(int x, int y);
	// The listed position under a point of a window of w by h pixels, or -1.
	int SceneIndexAt(int x, int y, int w, int h) const;

	static VYNSource CreateMultiviewLabel(const char *text, uint32_t share);

	size_t MaxScenes() const { return maxScenes; }
	size_t ListedScenes() const { return listedScenes; }
	VYNSource ListedScene(size_t i) const;
	vyn_source_t *Label(size_t i) const { return i < labels.size() ? labels[i].Get() : nullptr; }
	// Top-left of listed position i, in canvas units.
	vec2 CellOrigin(size_t i) const;
	// Where a label of labelCX canvas units starts inside a cell of width cx.
	float LabelOffset(float labelCX, float cx) const;

	static constexpr uint32_t BackgroundColor = 0xFFD0D0D0;
	static constexpr uint32_t ProgramColor = 0xFFD00000;
	static constexpr uint32_t StudioPreviewColor = 0xFF00D000;
	static constexpr uint32_t InnerColor = 0xFF000000;
	static constexpr uint32_t LabelColor = 0xD91F1F1F;

private:
	void ClearScenes();
	void PaintArea(float x, float y, float cx, float cy, uint32_t color);
	void DrawLabel(vyn_source_t *label, float x, float y, float extraHeight);
	void StartRegion(float bx, float by, float cx, float cy);
	void DrawBigCell(vyn_source_t *source, size_t labelIndex, bool guides, const vec2 &pos, const vec2 &labelPos);

	bool drawLabels = false;
	bool drawSafeAreas = false;
	uint8_t layout = 0;
	size_t maxScenes = 0;
	size_t listedScenes = 0;
	// Action-safe, graphics-safe, 4:3, left, top and right centre ticks.
	std::array<gs_vertbuffer_t *, 6> guides = {};
	std::vector<VYNWeakSource> scenes;
	// 0 the preview label, 1 the program label, i + 2 that of listed scene i.
	std::vector<VYNSource> labels;

	float thickness = 4.0f;
	float innerMargin = 8.0f;
	float bigCX = 0.0f, bigCY = 0.0f;
	float sceneCX = 0.0f, sceneCY = 0.0f;
	float bigInnerCX = 0.0f, bigInnerCY = 0.0f;
	float sceneInnerCX = 0.0f, sceneInnerCY = 0.0f;
	float bigScaleX = 0.0f, bigScaleY = 0.0f;
	float sceneScaleX = 0.0f, sceneScaleY = 0.0f;
	float canvasCX = 0.0f, canvasCY = 0.0f, canvasRatio = 0.0f;
	// The fitted canvas of the frame being drawn.
	int fitX = 0, fitY = 0;
	float fitScale = 0.0f;
};
