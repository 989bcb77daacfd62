#pragma once

#include "shell/slider-ignore-scroll.hpp"

struct vyn_fader;

// A mixer strip's volume slider, holding the strip's engine fader.
class VolumeSlider : public SliderIgnoreScroll {
	Q_OBJECT

public:
	VolumeSlider(struct vyn_fader *fader, QWidget *parent = nullptr);
	VolumeSlider(struct vyn_fader *fader, Qt::Orientation orientation, QWidget *parent = nullptr);

	struct vyn_fader *fad;
};
