// Test hooks of the media sources' file audio: its readers held, and the blocks the mix played
// as silence because a reader was late.
#include "audio-internal.hpp"
#include "standin-internal.hpp"

#include "standin/audio-control.h"

#include <atomic>

namespace {

std::atomic<bool> held{false};
std::atomic<uint64_t> late{0};

void resetHooks()
{
	held = false;
	late = 0;
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetHooks), true);

} // namespace

namespace standin::audio {

bool mediaReadersHeld()
{
	return held.load(std::memory_order_relaxed);
}

void countLateMediaBlock()
{
	late.fetch_add(1, std::memory_order_relaxed);
}

} // namespace standin::audio

void standin_hold_media_audio_readers(bool hold)
{
	held = hold;
}

uint64_t standin_media_audio_late_blocks(void)
{
	return late.load();
}
