/*
 * Both constructors store the fader pointer in fad and accept keyboard focus by tabbing as well as
 * by clicking.
 */
#include "widgets/volume-slider.hpp"

VolumeSlider::VolumeSlider(struct vyn_fader *fader, QWidget *parent) : SliderIgnoreScroll(parent), fad(fader)
{
	setFocusPolicy(Qt::StrongFocus);
}

VolumeSlider::VolumeSlider(struct vyn_fader *fader, Qt::Orientation orientation, QWidget *parent)
    : SliderIgnoreScroll(orientation, parent), fad(fader)
{
	setFocusPolicy(Qt::StrongFocus);
}
