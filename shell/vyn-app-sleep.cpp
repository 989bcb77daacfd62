/*
 * Switches the sleep inhibitor on at the first Begin and off at the last End: two Begins need two
 * Ends.
 */
#include "shell/vyn-app.hpp"

#include <util/platform.h>

SleepBlock::SleepBlock(const char *reason) : inhibitor(os_inhibit_sleep_create(reason)) {}

SleepBlock::~SleepBlock()
{
	if (!inhibitor)
		return;
	os_inhibit_sleep_set_active(inhibitor, false);
	os_inhibit_sleep_destroy(inhibitor);
}

void SleepBlock::Begin()
{
	if (!inhibitor)
		return;
	if (count++ == 0)
		os_inhibit_sleep_set_active(inhibitor, true);
}

void SleepBlock::End()
{
	// A surplus End is ignored, so the count stays at 0.
	if (!inhibitor || count <= 0)
		return;
	if (--count == 0)
		os_inhibit_sleep_set_active(inhibitor, false);
}

void VYNApp::BeginSleepBlock()
{
	sleepBlocker.Begin();
}

void VYNApp::EndSleepBlock()
{
	sleepBlocker.End();
}
