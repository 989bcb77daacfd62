// Test hooks of the file readers.
#include "file-readers.hpp"
#include "standin/graphics-control.h"

extern "C" {

uint64_t standin_file_reads_started(void)
{
	return standin::readsStarted();
}

bool standin_wait_file_reads(int timeout_ms)
{
	return standin::waitForReads(timeout_ms);
}
}
