// Test controls of the engine's clocks: the mixer's manual time, and both clocks (and the media
// sources' time with them) on one time.
#include "audio-internal.hpp"
#include "graphics-internal.hpp"
#include "media-frames.hpp"
#include "standin-internal.hpp"

#include "standin/audio-control.h"
#include "standin/graphics-control.h"
#include "standin/thread-choice.h"

#include <algorithm>

extern "C" {

void standin_audio_clock_manual(bool on)
{
	standin::audio::setManualMixClock(on, standin::steadyNs());
}

void standin_audio_clock_advance(uint64_t ns)
{
	standin::audio::advanceManualMixClock(ns);
}

void standin_clocks_manual(bool on)
{
	const uint64_t at = standin::steadyNs();
	scenegraph::setManualMediaClock(on, at);
	standin::graphics::setManualFrameClock(on, at);
	standin::audio::setManualMixClock(on, at);
	standin::graphics::countFramesInFlight(on);
}

void standin_clocks_advance(uint64_t ns)
{
	const uint64_t step = uint64_t(standin::audio::blockFrames) * 1000000000ull / standin::audio::mixFormat().rate;
	for (uint64_t done = 0; done < ns;) {
		const uint64_t now = std::min(step, ns - done);
		// Media time first: the frames and blocks due by then show and sound where it is.
		scenegraph::advanceManualMediaClock(now);
		standin::graphics::advanceManualFrameClock(now);
		// The frames posted are drawn, and taken by the encoders, before the time moves on: the
		// time moves faster than the wall clock, and no frame is lost to that.
		standin::runOn(STANDIN_GRAPHICS, [] {});
		standin::graphics::waitFramesTaken(std::chrono::seconds(2));
		// Likewise the file readers have the sound of the blocks due before these are mixed.
		standin::audio::settleMediaReaders(2000);
		standin::audio::advanceManualMixClock(now);
		done += now;
	}
}
}
