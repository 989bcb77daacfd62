#include <standin-control.h>
#include <vyn.h>
#include <vyn-properties.h>

#include <gtest/gtest.h>

#include <QDir>

#include <string>

namespace {

struct CaptureTypes : ::testing::Test {
	void SetUp() override { standin_reset(); }
	void TearDown() override { standin_reset(); }
};

} // namespace

TEST_F(CaptureTypes, WithoutCamerasTheDeviceListSaysSoAndOffersNothingToPick)
{
	if (!QDir("/dev").entryList({"video*"}, QDir::System).isEmpty())
		GTEST_SKIP() << "this machine has video devices";
	vyn_properties_t *props = vyn_get_source_properties("av_capture_input_v2");
	vyn_property_t *list = vyn_properties_get(props, "device");
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(vyn_property_list_item_count(list), 1u);
	EXPECT_STREQ(vyn_property_list_item_name(list, 0), "No devices found");
	EXPECT_TRUE(vyn_property_list_item_disabled(list, 0));
	EXPECT_EQ(vyn_properties_get(props, "resolution"), nullptr) << "no format lists without a device";
	vyn_properties_destroy(props);
}

TEST_F(CaptureTypes, GameCaptureIsNotOfferedHereButSavedOnesStillLoad)
{
	EXPECT_TRUE(vyn_get_source_output_flags("game_capture") & VYN_SOURCE_CAP_DISABLED);
	for (const char *id : {"display_capture", "window_capture", "coreaudio_input_capture",
			       "coreaudio_output_capture", "av_capture_input_v2"})
		EXPECT_FALSE(vyn_get_source_output_flags(id) & VYN_SOURCE_CAP_DISABLED) << id;
	vyn_source_t *game = vyn_source_create("game_capture", "Game", nullptr, nullptr);
	ASSERT_NE(game, nullptr);
	EXPECT_STREQ(vyn_source_get_id(game), "game_capture");
	vyn_source_release(game);
}

TEST_F(CaptureTypes, TestListsStandInForTheRealDevices)
{
	const standin_list_item displays[] = {{"Left", "left-uuid"}, {"Right", "right-uuid"}};
	standin_set_displays(displays, 2);
	vyn_properties_t *props = vyn_get_source_properties("display_capture");
	vyn_property_t *list = vyn_properties_get(props, "display_uuid");
	ASSERT_EQ(vyn_property_list_item_count(list), 2u);
	EXPECT_STREQ(vyn_property_list_item_string(list, 1), "right-uuid");
	vyn_properties_destroy(props);
}
