// Test controls of the mixer: a tone in place of a source's sound, a callback on a track's
// mixed blocks, and the block size.
#include "audio-internal.hpp"
#include "standin-internal.hpp"

#include "standin/audio-control.h"

#include <mutex>
#include <unordered_map>
#include <utility>

using namespace standin::audio;

namespace {

// A test's callback on one track.
class TestListener : public TrackListener {
public:
	void audioBlock(uint64_t, const float *const *const *tracks, uint32_t frames, const MixFormat &format) override
	{
		std::lock_guard lock(mutex);
		for (auto &[track, cb] : callbacks)
			if (cb.first)
				cb.first(cb.second, track, tracks[track], frames, uint32_t(format.channels));
	}
	void set(size_t track, standin_track_cb cb, void *data)
	{
		std::lock_guard lock(mutex);
		if (cb)
			callbacks[track] = {cb, data};
		else
			callbacks.erase(track);
	}
	void clear()
	{
		std::lock_guard lock(mutex);
		callbacks.clear();
	}

private:
	std::mutex mutex;
	std::unordered_map<size_t, std::pair<standin_track_cb, void *>> callbacks;
};

TestListener testListener;
bool testListening = false;

void resetListener()
{
	removeTrackListener(&testListener);
	testListening = false;
	testListener.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetListener), true);

} // namespace

extern "C" {

void standin_source_set_tone(vyn_source_t *source, double hz, float dbfs)
{
	setTone(source, hz, dbfs);
}

void standin_listen_track(size_t track, standin_track_cb cb, void *data)
{
	if (track >= trackCount)
		return;
	testListener.set(track, cb, data);
	if (!testListening && cb) {
		testListening = true;
		addTrackListener(&testListener);
	}
}

uint32_t standin_audio_block_frames(void)
{
	return blockFrames;
}
}
