#include "wizard/auto-config-test-rules.hpp"

#include <standin-control.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AutoConfigRules;
using Service = AutoConfig::Service;

namespace {

std::vector<ServerCandidate> Named(int count)
{
	std::vector<ServerCandidate> list;
	for (int i = 1; i <= count; i++)
		list.push_back({std::to_string(i), "rtmp://127.0.0.1/" + std::to_string(i)});
	return list;
}

// Joins the names without a separator, so "134" means entries 1, 3 and 4 only while the lists stay
// below ten servers.
std::string Names(const std::vector<ServerCandidate> &list)
{
	std::string names;
	for (const ServerCandidate &c : list)
		names += c.name;
	return names;
}

} // namespace

TEST(AutoConfigRules, TestKeysFollowTheService)
{
	// Trailing blanks and line ends go before a suffix is added, or the suffix would follow the
	// whitespace. YouTube and Dacast keys come back untouched, trailing space included.
	// Restream.io runs under Service::Other, so its name alone sets it apart from Dacast.
	const struct {
		Service service;
		const char *name;
		const char *key;
		const char *expected;
	} cases[] = {
	    {Service::Twitch, "Twitch", "live_123 \t\r\n", "live_123?bandwidthtest"},
	    {Service::Other, "Restream.io", "re_1\n", "re_1?test=true"},
	    {Service::Other, "Restream.io - RTMP", "re_1 ", "re_1?test=true"},
	    {Service::Other, "Restream.io - FTL", "re_1\r\n", "re_1?test"},
	    {Service::YouTube, "YouTube - RTMP", "yt key \n", "yt key \n"},
	    {Service::Other, "Dacast", "k\n", "k\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(TestKey(c.service, c.name, c.key), c.expected);
	}
}

TEST(AutoConfigRules, CandidateListsAreTrimmedPerService)
{
	// With twitchAuto and five servers the second and fifth go, leaving "134"; with three there is
	// no fourth, leaving "13". YouTube keeps the first two, Restream.io and Nimo TV the first,
	// Dacast all.
	const struct {
		Service service;
		const char *name;
		bool twitchAuto;
		int count;
		const char *kept;
	} cases[] = {
	    {Service::Twitch, "Twitch", true, 5, "134"},
	    {Service::Twitch, "Twitch", true, 3, "13"},
	    {Service::Twitch, "Twitch", false, 5, "12345"},
	    {Service::Twitch, "Twitch", true, 2, "12"}, // under three: all of them
	    {Service::YouTube, "YouTube - RTMPS", false, 4, "12"},
	    {Service::Other, "Restream.io - RTMP", false, 4, "1"},
	    {Service::Other, "Nimo TV", false, 3, "1"},
	    {Service::Other, "Dacast", false, 4, "1234"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.name << " " << c.count);
		auto list = Named(c.count);
		TrimCandidates(list, c.service, c.name, c.twitchAuto);
		EXPECT_EQ(Names(list), c.kept);
	}
}

TEST(AutoConfigRules, MeasuredAndUsableBitrates)
{
	// 3 MB in 8 s is 3000 kbit/s.
	EXPECT_EQ(MeasuredBitrate(1000, 1000 + 3000000, 8000000000ULL), 3000);
	EXPECT_EQ(MeasuredBitrate(5, 5, 0), 0) << "no time passed counts as 1 ns";
	// The byte count wraps at 32 bits like the engine's counter difference.
	EXPECT_EQ(MeasuredBitrate(0xFFFFFF00ULL, 0x100000100ULL, 1000000000ULL), 512 * 8 / 1000);
	// Taking 2^32 from the end count leaves its low 32 bits as they were, so both calls must
	// agree.
	EXPECT_EQ(MeasuredBitrate(0, 4000000000ULL, 10000000000ULL),
		  MeasuredBitrate(0, 4000000000ULL - (1ULL << 32), 10000000000ULL));

	// The full starting bitrate needs a measured rate of at least 75% of it and dropped unset:
	// 3750 of 5000 is enough, 3749 is not. Otherwise the result is 70% of the measured rate, cut
	// to a whole number: 3749 gives 2624.3 and so 2624.
	const struct {
		int measured;
		bool dropped;
		int starting;
		int expected;
	} cases[] = {
	    {3000, false, 5000, 2100}, {4000, false, 5000, 5000}, {3750, false, 5000, 5000},
	    {3749, false, 5000, 2624}, {6000, true, 5000, 4200},
	};
	for (const auto &c : cases)
		EXPECT_EQ(CandidateBitrate(c.measured, c.dropped, c.starting), c.expected) << c.measured;
}

TEST(AutoConfigRules, ServerChoiceWeighsBitrateBeforeConnectTime)
{
	// A gap of 300 still counts as close, so the shorter connect time wins; at 400 the higher
	// bitrate wins. In the row with 300 against 0 the gap is close too, and -1 would beat 50 as a
	// time, so only the finished flag keeps the unmeasured server out.
	const struct {
		std::vector<ServerCandidate> list;
		const char *winner; // null: none
	} cases[] = {
	    {{{"a", "", 4000, 80, true}, {"b", "", 4300, 20, true}}, "b"},
	    {{{"a", "", 4000, 20, true}, {"b", "", 4300, 80, true}}, "a"},
	    {{{"a", "", 4000, 20, true}, {"b", "", 4400, 80, true}}, "b"},
	    {{{"a", "", 4400, 80, true}, {"b", "", 4000, 10, true}}, "a"},
	    // One that never finished its measurement takes no part, even against low bitrates.
	    {{{"a", "", 300, 50, true}, {"b", "", 0, -1, false}}, "a"},
	    {{{"a", "", 0, -1, false}, {"b", "", 0, -1, false}}, nullptr},
	    {{}, nullptr},
	};
	for (const auto &c : cases) {
		const ServerCandidate *best = ChooseServer(c.list);
		if (!c.winner) {
			EXPECT_EQ(best, nullptr);
			continue;
		}
		ASSERT_NE(best, nullptr) << c.winner;
		EXPECT_EQ(best->name, c.winner);
	}
}

TEST(AutoConfigRules, OutputTypeChoice)
{
	standin_reset();
	// Offers only XYZ and lacks the service flag, so it can win just as the preferred type or as
	// the last resort.
	struct standin_output_type plain = {
	    "plain_out", VYN_OUTPUT_AV | VYN_OUTPUT_ENCODED, "XYZ", nullptr, nullptr, nullptr, nullptr, nullptr};
	standin_register_output_type(&plain);
	const struct {
		const char *preferred;
		const char *protocol;
		const char *expected;
	} cases[] = {
	    {"ffmpeg_hls_muxer", "RTMP", "ffmpeg_hls_muxer"}, // preferred with the service flag
	    {nullptr, "RTMPS", "rtmp_output"},
	    {nullptr, "SRT", "ffmpeg_mpegts_muxer"},
	    {"plain_out", "RTMP", "rtmp_output"}, // the protocol's type has the flag, the preferred lacks it
	    {"plain_out", "FTL", "plain_out"},    // the preferred one even without the flag
	    {nullptr, "XYZ", "plain_out"},        // the first that offers the protocol
	    {nullptr, "NOPE", ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.preferred ? c.preferred : "-") << " " << c.protocol);
		EXPECT_EQ(ChooseOutputType(c.preferred, c.protocol), c.expected);
	}
	standin_reset();
}

TEST(AutoConfigRules, WorkingSizeAndLadderWidths)
{
	// 2560x1600 shrinks to 1820x1138, which keeps the 16:10 shape and has 2,071,160 pixels, just
	// under the 2,073,600 of 1920x1080. 1920x1200 has 2,304,000, yet stays as it is.
	const struct {
		int cx, cy, workCX, workCY;
	} sizes[] = {
	    {2560, 1600, 1820, 1138},
	    {3840, 2160, 1920, 1080},
	    {1920, 1080, 1920, 1080},
	    {1920, 1200, 1920, 1200},
	};
	for (const auto &s : sizes) {
		int cx = 0, cy = 0;
		WorkingSize(s.cx, s.cy, cx, cy);
		EXPECT_EQ(cx, s.workCX) << s.cx << "x" << s.cy;
		EXPECT_EQ(cy, s.workCY) << s.cx << "x" << s.cy;
	}
	EXPECT_EQ(LadderWidth(1920, 1080, 480), 853);
	EXPECT_EQ(LadderWidth(1820, 1138, 720), 1151);
}

TEST(AutoConfigRules, PixelRateLimitsByCores)
{
	// The software limit depends on both counts: four physical cores get 62209000 with four
	// logical ones and 124417000 with eight. The hardware limit takes the physical count alone.
	const struct {
		int physical, logical;
		uint64_t software, hardware;
	} cases[] = {
	    {6, 6, 138241000, 138241000}, {2, 9, 138241000, 27649000}, {4, 8, 124417000, 138241000},
	    {4, 4, 62209000, 138241000},  {2, 4, 15553000, 27649000},  {3, 3, 15553000, 27649000},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(SoftwarePixelLimit(c.physical, c.logical), c.software) << c.physical << "/" << c.logical;
		EXPECT_EQ(HardwarePixelLimit(c.physical), c.hardware) << c.physical;
	}
	// 1080p60 passes the six-core limit; for four and four cores 1080p30 is the first that does.
	EXPECT_LE(1920.0 * 1080 * 60, double(SoftwarePixelLimit(6, 6)));
	EXPECT_GT(1920.0 * 1080 * 60, double(SoftwarePixelLimit(4, 4)));
	EXPECT_LE(1920.0 * 1080 * 30, double(SoftwarePixelLimit(4, 4)));
}

TEST(AutoConfigRules, BitrateFormulas)
{
	const struct {
		int cx, cy;
		double fps;
		int minimum;
	} minimums[] = {
	    {1920, 1080, 60, 5800},
	    {1920, 1080, 30, 3961},
	    {1280, 720, 60, 2911},
	    {1280, 720, 30, 1988},
	};
	for (const auto &m : minimums)
		EXPECT_EQ(MinimumBitrate(m.cx, m.cy, m.fps), m.minimum) << m.cx << "x" << m.cy << "@" << m.fps;
	// 29.97 counts as 29.
	EXPECT_EQ(MinimumBitrate(1280, 720, 30000.0 / 1001), MinimumBitrate(1280, 720, 29));

	EXPECT_EQ(ChosenBitrate({1280, 720, 30, 1}, true), 3000);
	// 3420 is 3000 plus 14%.
	EXPECT_EQ(ChosenBitrate({1280, 720, 30, 1}, false), 3420);
	EXPECT_EQ(ChosenBitrate({1280, 720, 30000, 1001}, true), ChosenBitrate({1280, 720, 29, 1}, true));
}

TEST(AutoConfigRules, LaddersAndTheHighRatePreference)
{
	// A rate of 0/0 means none is fixed: the ladder is twice as long, 14 steps against 7, and
	// starts with 60 and then 30. The single forced step must be the last one.
	const auto free = Ladder(0, 0);
	ASSERT_EQ(free.size(), 14u);
	EXPECT_EQ(free.front().height, 2160);
	EXPECT_EQ(free.front().fpsNum, 60);
	EXPECT_EQ(free[1].fpsNum, 30);
	EXPECT_TRUE(free.back().forced);
	EXPECT_EQ(free.back().height, 240);
	EXPECT_EQ(std::count_if(free.begin(), free.end(), [](const LadderStep &s) { return s.forced; }), 1);
	const auto fixed = Ladder(30000, 1001);
	ASSERT_EQ(fixed.size(), 7u);
	EXPECT_EQ(fixed[0].fpsNum, 0) << "the specific rate is taken when the step runs";
	EXPECT_TRUE(fixed.back().forced);

	// A 60 fps entry moves to the front only with prefer set, no specific rate and enough height:
	// 720 will do, 480 will not. In the other rows the first accepted entry stays first.
	const struct {
		std::vector<ResolutionCandidate> accepted;
		int specific;
		bool prefer;
		int firstCY, firstFps;
	} cases[] = {
	    {{{1920, 1080, 30, 1}, {1280, 720, 60, 1}}, 0, true, 720, 60},
	    {{{1920, 1080, 30, 1}, {1280, 720, 60, 1}}, 0, false, 1080, 30},
	    {{{1920, 1080, 30, 1}, {1280, 720, 60, 1}}, 60, true, 1080, 30},
	    {{{1280, 720, 30, 1}, {853, 480, 60, 1}}, 0, true, 720, 30}, // 480p is under the size floor
	    {{{1280, 720, 30, 1}}, 0, true, 720, 30},
	};
	for (const auto &c : cases) {
		auto list = c.accepted;
		PreferHighFPS(list, c.specific, c.prefer);
		EXPECT_EQ(list.front().cy, c.firstCY);
		EXPECT_EQ(list.front().fpsNum, c.firstFps);
	}
}

TEST(AutoConfigRules, FrameRateTexts)
{
	EXPECT_EQ(FpsText(30000, 1001), "29.97");
	EXPECT_EQ(FpsText(60, 1), "60");
	EXPECT_EQ(FpsText(30, 1), "30");
}
