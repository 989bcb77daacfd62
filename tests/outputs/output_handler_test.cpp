/*
 * Checks when an output handler counts as active and that an idle remux dialog can be closed. The
 * handler is made without a main window, and its flags are set directly instead of by running
 * outputs.
 */
#include "outputs/advanced-output.hpp"
#include "outputs/simple-output.hpp"
#include "outputs/vyn-remux.hpp"

#include <gtest/gtest.h>

#include <memory>

TEST(OutputHandler, AnySignalledOutputCountsAsActive)
{
	// The advanced mode needs a profile; its tests check the same.
	for (auto create : {CreateSimpleOutputHandler}) {
		std::unique_ptr<BasicOutputHandler> handler(create(nullptr));
		EXPECT_FALSE(handler->Active());
		EXPECT_EQ(handler->replayOutput, nullptr);
		EXPECT_EQ(handler->virtualCamOutput, nullptr);

		// Pointers to members let one loop go through the flags. Each is lowered before the next
		// is raised, so Active() has to notice every one of them alone.
		std::atomic<bool> BasicOutputHandler::*flags[] = {
		    &BasicOutputHandler::streamingActive,   &BasicOutputHandler::recordingActive,
		    &BasicOutputHandler::streamDelayActive, &BasicOutputHandler::replayBufferActive,
		    &BasicOutputHandler::virtualCamActive,
		};
		for (std::atomic<bool> BasicOutputHandler::*flag : flags) {
			(*handler).*flag = true;
			EXPECT_TRUE(handler->Active());
			(*handler).*flag = false;
		}
		EXPECT_FALSE(handler->Active());
		// Without the virtual camera the stop is a no-op.
		handler->StopVirtualCam();
		EXPECT_FALSE(handler->VirtualCamActive());
	}
}

TEST(RemuxDialog, ClosesWhenNothingIsRunning)
{
	VYNRemux remux("/tmp", nullptr, false);
	remux.show();
	EXPECT_FALSE(remux.Running());
	EXPECT_TRUE(remux.close());
}
