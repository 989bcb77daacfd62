#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn.h>

#include <array>

// Held by a test while it reconfigures the engine's video: the output channels show generated
// video instead of the scene, and the video settings and channels come back when it goes.
class TestVideoMode {
public:
	TestVideoMode();
	~TestVideoMode();
	TestVideoMode(const TestVideoMode &) = delete;
	TestVideoMode &operator=(const TestVideoMode &) = delete;

	// The video settings in force when the test began.
	const vyn_video_info &Saved() const { return ovi; }

private:
	vyn_video_info ovi{};
	std::array<VYNSource, 6> channels;
};
