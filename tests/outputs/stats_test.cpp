#include "outputs/vyn-basic-stats.hpp"

#include <standin-control.h>

#include <gtest/gtest.h>

TEST(StatsBaseline, WindowsCountFromTheEnginesFiguresWhenTheBaselineWasTaken)
{
	standin_set_video_stats(60.0, 1000000, 500, 4, 480, 3, VIDEO_FORMAT_NONE);
	VYNBasicStats::InitializeValues();
	const VYNBasicStats::Baseline engine = VYNBasicStats::EngineBaseline();
	EXPECT_EQ(engine.totalRendered, 500u);
	EXPECT_EQ(engine.lagged, 4u);

	VYNBasicStats stats(nullptr, false);
	EXPECT_EQ(stats.WindowBaseline().totalRendered, 500u) << "a new window starts from the engine's baseline";

	standin_set_video_stats(60.0, 1000000, 900, 9, 880, 5, VIDEO_FORMAT_NONE);
	stats.Reset();
	EXPECT_EQ(stats.WindowBaseline().totalRendered, 900u);
	EXPECT_EQ(stats.WindowBaseline().lagged, 9u);
	EXPECT_EQ(VYNBasicStats::EngineBaseline().totalRendered, 500u) << "a reset moves only its own window";
	EXPECT_EQ(stats.StreamTotalBaseline(), 0) << "no stream output";
	standin_reset();
}
