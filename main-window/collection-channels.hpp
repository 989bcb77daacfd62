#pragma once

#include <cstdint>

typedef struct vyn_source vyn_source_t;

// The six global audio channels of a collection: the engine output channel and the locale key
// whose text is the channel's key in the collection file.
struct CollectionChannel {
	uint32_t channel;
	const char *key;
};

inline constexpr CollectionChannel CollectionChannels[] = {
    {1, "DesktopAudioDevice1"}, {2, "DesktopAudioDevice2"}, {3, "AuxAudioDevice1"},
    {4, "AuxAudioDevice2"},     {5, "AuxAudioDevice3"},     {6, "AuxAudioDevice4"},
};

// The load's log lines of one global audio device.
void LogGlobalAudioDevice(vyn_source_t *source);
