#pragma once

#include "vyn-frontend-api.h"

#include <vyn-source.h>

/* Outputs come with the engine's output layer; until it offers them, an output is handed on as
 * it is. */
extern "C" vyn_output_t *vyn_output_get_ref(vyn_output_t *output) __attribute__((weak));

namespace frontend_engine {

inline vyn_source_t *SourceRef(vyn_source_t *source)
{
	return vyn_source_get_ref(source);
}

inline void SourceRelease(vyn_source_t *source)
{
	vyn_source_release(source);
}

inline const char *SourceName(vyn_source_t *source)
{
	const char *name = vyn_source_get_name(source);
	return name ? name : "";
}

inline vyn_output_t *OutputRef(vyn_output_t *output)
{
	return output && vyn_output_get_ref ? vyn_output_get_ref(output) : output;
}

} // namespace frontend_engine
