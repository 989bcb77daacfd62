#pragma once

/* Thread on which a test control raises an event. The control waits until the event has been
 * delivered unless STANDIN_ASYNC is or-ed in. */
enum standin_thread {
	STANDIN_CALLER = 0,
	STANDIN_GRAPHICS = 1,
	STANDIN_AUDIO = 2,
	STANDIN_OUTPUT = 3,
	STANDIN_HOTKEY = 4,
	STANDIN_DESTROY = 5,
	STANDIN_WORKER = 6,
	STANDIN_ASYNC = 0x100,
};
