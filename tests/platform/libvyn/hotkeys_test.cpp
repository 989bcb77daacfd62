/*
 * Checks that virtual key codes and engine key numbers map onto each other, and that injected
 * hotkey events are kept in order until a reset.
 */
#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

TEST(StandinHotkeys, VirtualKeyTableRoundTrips)
{
	EXPECT_EQ(vyn_key_from_virtual_key(0x39), VYN_KEY_CAPSLOCK);
	EXPECT_EQ(vyn_key_from_virtual_key(0x00), VYN_KEY_A);
	EXPECT_EQ(vyn_key_from_virtual_key(0x24), VYN_KEY_RETURN);
	EXPECT_EQ(vyn_key_from_virtual_key(0x35), VYN_KEY_ESCAPE);
	EXPECT_EQ(vyn_key_from_virtual_key(0x7FFF), VYN_KEY_NONE);
	EXPECT_EQ(standin_virtual_key_for(VYN_KEY_MOUSE3), -1);

	// Keys without a virtual key give a negative code and are skipped, as there is nothing to map
	// back.
	for (int key = VYN_KEY_NONE + 1; key < VYN_KEY_MOUSE1; key++) {
		const int vk = standin_virtual_key_for(vyn_key_t(key));
		if (vk >= 0) {
			EXPECT_EQ(vyn_key_from_virtual_key(vk), key) << vk;
		}
	}
	// Both sums put VYN_KEY_MOUSE1 at 0x1B1, which fixes the numbers of the mouse buttons after
	// it.
	EXPECT_EQ(VYN_KEY_MOUSE1 + 2, 0x1B3);
	EXPECT_EQ(VYN_KEY_MOUSE1 + 26, 0x1CB);
}

TEST(StandinHotkeys, InjectedEventsAreRecordedUntilReset)
{
	standin_reset();
	vyn_hotkey_inject_event({VYN_MOD_SHIFT, VYN_KEY_A}, true);
	vyn_hotkey_inject_event({0, VYN_KEY_MOUSE1 + 2}, false);

	standin_injected_event events[2] = {};
	ASSERT_EQ(standin_injected_events(events, 2), 2u);
	EXPECT_EQ(events[0].combination.modifiers, uint32_t(VYN_MOD_SHIFT));
	EXPECT_EQ(events[0].combination.key, uint32_t(VYN_KEY_A));
	EXPECT_TRUE(events[0].pressed);
	EXPECT_EQ(events[1].combination.key, 0x1B3u);
	EXPECT_FALSE(events[1].pressed);

	standin_reset();
	EXPECT_EQ(standin_injected_events(nullptr, 0), 0u);
}
