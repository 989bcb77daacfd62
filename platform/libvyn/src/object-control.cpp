// Test controls of the object model: the destroy thread paused, and the work queued on it.
#include "scene-internal.hpp"

#include "standin/scene-control.h"

extern "C" {

void standin_destroy_queue_pause(bool paused)
{
	scenegraph::pauseDestroyQueue(paused);
}

size_t standin_destroy_queue_length(void)
{
	return scenegraph::destroyQueueLength();
}
}
