#pragma once

#include "vyn-frontend-api.h"

/* The few engine calls this library needs on sources and outputs. They are bound weakly so the
 * library links against an engine that does not offer its scene layer yet; without them sources
 * are handed on as they are and names read as empty. */
extern "C" {
vyn_source_t *vyn_source_get_ref(vyn_source_t *source) __attribute__((weak));
void vyn_source_release(vyn_source_t *source) __attribute__((weak));
const char *vyn_source_get_name(const vyn_source_t *source) __attribute__((weak));
vyn_output_t *vyn_output_get_ref(vyn_output_t *output) __attribute__((weak));
}

namespace frontend_engine {

inline vyn_source_t *SourceRef(vyn_source_t *source)
{
	return source && vyn_source_get_ref ? vyn_source_get_ref(source) : source;
}

inline void SourceRelease(vyn_source_t *source)
{
	if (source && vyn_source_release)
		vyn_source_release(source);
}

inline const char *SourceName(vyn_source_t *source)
{
	const char *name = source && vyn_source_get_name ? vyn_source_get_name(source) : nullptr;
	return name ? name : "";
}

inline vyn_output_t *OutputRef(vyn_output_t *output)
{
	return output && vyn_output_get_ref ? vyn_output_get_ref(output) : output;
}

} // namespace frontend_engine
