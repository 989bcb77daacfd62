// Test control of the streaming services: a catalogue of the test's own.
#include "runtime-internal.hpp"

#include "standin/runtime-control.h"

extern "C" bool standin_service_catalogue_load(const char *json)
{
	return standin::loadServiceCatalogue(json);
}
