#pragma once

#include "main-window/preview-view.hpp"

// The preview placement of a main window without the window: a test sets the geometry it wants
// the editor to see. While it lives, PreviewView::Get() returns it.
class FakePreviewView : public PreviewView {
public:
	FakePreviewView() : previous(SetFinder(&Current)) { current = this; }
	~FakePreviewView()
	{
		current = nullptr;
		SetFinder(previous);
	}
	FakePreviewView(const FakePreviewView &) = delete;
	FakePreviewView &operator=(const FakePreviewView &) = delete;

	VYNBasicPreview *Preview() const override { return preview; }
	PreviewGeometry CurrentPreviewGeometry() const override { return geometry; }
	gs_vertbuffer_t *UnitBoxStrip() const override { return nullptr; }

	VYNBasicPreview *preview = nullptr;
	PreviewGeometry geometry;

private:
	static PreviewView *Current() { return current; }

	static inline FakePreviewView *current = nullptr;
	Finder previous;
};
