#pragma once

// Shared by the audio filter files.
#include "audio-internal.hpp"

#include "standin/scene-control.h"
#include "vyn-properties.h"

#include <memory>

namespace standin::audio {

float dbToMul(double db);

template <class T> std::unique_ptr<FilterState> make()
{
	return std::make_unique<T>();
}

// A filter source type of the given id whose audio runs through factory's states.
void registerFilter(const char *id, const char *displayName, FilterFactory factory, void (*defaults)(vyn_data_t *),
		    vyn_properties_t *(*properties)(void *, vyn_data_t *));

// Noise gate, compressor, limiter, expander, noise suppression (audio-dynamics.cpp).
void registerDynamicsFilters();

} // namespace standin::audio
