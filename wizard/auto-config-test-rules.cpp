/*
 * Holds the number work and list choices behind the tests; it keeps no state between calls, and
 * only the output type lookup asks the engine. For servers, it shortens the candidate list, turns
 * byte counts into a bitrate and picks a winner by bitrate and connect time. For video, it shrinks
 * the canvas to a working size, lists the heights and rates to try, and derives widths and
 * bitrates from them.
 */
#include "wizard/auto-config-test-rules.hpp"

#include <vyn-output.h>

#include <cmath>
#include <cstring>

namespace AutoConfigRules {

namespace {

// Service-list names of the Restream entries, told apart by their lengths.
constexpr size_t restreamLength = 11;
constexpr size_t restreamRtmpLength = 18;
constexpr size_t restreamFtlLength = 17;
constexpr const char *restreamName = "Restream.io";

// A blank or line break pasted after the key would otherwise sit between it and the appended
// query.
std::string StripTrailing(std::string key)
{
	while (!key.empty() && (key.back() == ' ' || key.back() == '\t' || key.back() == '\n' || key.back() == '\r'))
		key.pop_back();
	return key;
}

// Null and empty names count as lacking the flag, so ChooseOutputType can pass its lookup result
// unchecked.
bool HasServiceFlag(const char *type)
{
	return type && *type && (vyn_get_output_flags(type) & VYN_OUTPUT_SERVICE) != 0;
}

// How much picture a size and rate make, before the scale of a bitrate formula.
double PictureWeight(double pixels, double fps)
{
	// The rate counts as fps to the power 0.55: doubling it adds about 46 percent, while doubling
	// the pixels adds about 80.
	return std::pow(pixels, 0.85) * std::sqrt(std::pow(fps, 1.1));
}

} // namespace

std::string TestKey(AutoConfig::Service service, const std::string &serviceName, const std::string &key)
{
	if (service == AutoConfig::Service::Twitch)
		return StripTrailing(key) + "?bandwidthtest";
	// A prefix test; the length then picks the query, and a Restream name of another length gets
	// its key back unchanged.
	if (serviceName.rfind(restreamName, 0) == 0) {
		if (serviceName.size() == restreamLength || serviceName.size() == restreamRtmpLength)
			return StripTrailing(key) + "?test=true";
		if (serviceName.size() == restreamFtlLength)
			return StripTrailing(key) + "?test";
	}
	return key;
}

void TrimCandidates(std::vector<ServerCandidate> &candidates, AutoConfig::Service service,
		    const std::string &serviceName, bool twitchAuto)
{
	if (candidates.size() < 3)
		return;
	if (serviceName.rfind(restreamName, 0) == 0 || serviceName == "Nimo TV") {
		candidates.resize(1);
	} else if (service == AutoConfig::Service::Twitch && twitchAuto) {
		// The "auto" entry stands for the others.
		candidates.erase(candidates.begin() + 1);
		// Five entries, 0 to 4, end as 0, 2 and 3; three entries end as 0 and 2.
		if (candidates.size() > 3)
			candidates.resize(3);
	} else if (service == AutoConfig::Service::YouTube) {
		candidates.resize(2);
	}
}

int MeasuredBitrate(uint64_t bytesBefore, uint64_t bytesAfter, uint64_t elapsedNs)
{
	// The cut to 32 bits survives a counter wrap: from 4294967040 to 256 gives 512 bytes.
	const auto bytes = int64_t(int32_t(uint32_t(bytesAfter - bytesBefore)));
	const auto elapsed = int64_t(elapsedNs ? elapsedNs : 1);
	// bytes × 8000000 / elapsed without overflow.
	const int64_t q = bytes / elapsed, r = bytes % elapsed;
	// 1250000 bytes in 4000000000 ns give q = 0 and r = 1250000, so 2500 kbit/s.
	return int(q * 8000000 + r * 8000000 / elapsed);
}

int CandidateBitrate(int measured, bool droppedFrames, int startingBitrate)
{
	// From a start of 2500 the threshold is 1875: a measured 1800 gives 1260, and 1900 without
	// drops gives the full 2500.
	if (droppedFrames || measured < startingBitrate * 75 / 100)
		return measured * 70 / 100;
	return startingBitrate;
}

const ServerCandidate *ChooseServer(const std::vector<ServerCandidate> &candidates)
{
	const ServerCandidate *best = nullptr;
	int bestBitrate = 0;
	int bestConnect = 2147483647;
	for (const ServerCandidate &c : candidates) {
		// An unmeasured one would win on its connect time of -1.
		if (!c.measured)
			continue;
		// Within 400 kbit/s the faster connect wins, even at a lower bitrate: 5800 at 30 ms
		// replaces 6000 at 80 ms. Later entries are then compared with 5800, so list order
		// matters.
		const int difference = std::abs(c.bitrate - bestBitrate);
		if ((difference >= 400 && c.bitrate > bestBitrate) ||
		    (difference < 400 && c.connectTimeMs < bestConnect) || !best) {
			best = &c;
			bestBitrate = c.bitrate;
			bestConnect = c.connectTimeMs;
		}
	}
	// Points into the caller's vector, so it holds only while that vector is unchanged.
	return best;
}

std::string ChooseOutputType(const char *preferred, const char *protocol)
{
	if (HasServiceFlag(preferred))
		return preferred;
	const std::string p = protocol ? protocol : "";
	const char *byProtocol = nullptr;
	if (p == "RTMP" || p == "RTMPS")
		byProtocol = "rtmp_output";
	else if (p == "HLS")
		byProtocol = "ffmpeg_hls_muxer";
	else if (p == "SRT" || p == "RIST")
		byProtocol = "ffmpeg_mpegts_muxer";
	if (HasServiceFlag(byProtocol))
		return byProtocol;
	// A preferred type that failed the flag test still goes ahead of searching by protocol.
	if (preferred && *preferred)
		return preferred;
	std::string first;
	if (!p.empty())
		vyn_enum_output_types_with_protocol(p.c_str(), &first, [](void *data, const char *id) {
			auto *found = static_cast<std::string *>(data);
			if (found->empty() && id)
				*found = id;
			return found->empty();
		});
	return first;
}

void WorkingSize(int baseCX, int baseCY, int &cx, int &cy)
{
	cx = baseCX;
	cy = baseCY;
	// The product is taken in 64 bits so that a huge canvas cannot overflow. Sizes up to the area
	// of 1920x1200 stay as they are; 2560x1600 becomes 1820x1138.
	if (baseCX <= 0 || baseCY <= 0 || int64_t(baseCX) * baseCY <= 2304000)
		return;
	const double aspect = double(baseCX) / double(baseCY);
	cy = int(std::sqrt(2073600.0 / aspect));
	cx = int(aspect * double(cy));
}

uint64_t SoftwarePixelLimit(int physicalCores, int logicalCores)
{
	// Order matters: four cores with eight threads miss this test and take the second, and four
	// without extra threads take the third.
	if (logicalCores > 8 || physicalCores >= 5)
		return 138241000;
	if (logicalCores >= 5 && physicalCores == 4)
		return 124417000;
	if (physicalCores == 4)
		return 62209000;
	return 15553000;
}

uint64_t HardwarePixelLimit(int physicalCores)
{
	return physicalCores > 3 ? 138241000 : 27649000;
}

int LadderWidth(int workingCX, int workingCY, int height)
{
	return workingCY > 0 ? int(double(workingCX) / double(workingCY) * double(height)) : 0;
}

int MinimumBitrate(int cx, int cy, double fps)
{
	// The larger divisor puts this at about two thirds of ChosenBitrate's x264 figure. A rate of
	// 29.97 counts as 29.
	return int(PictureWeight(double(cx) * double(cy), std::trunc(fps)) / 383.5053534095143);
}

int ChosenBitrate(const ResolutionCandidate &chosen, bool x264)
{
	const auto pixels = int64_t(chosen.cx) * chosen.cy;
	const int fps = chosen.fpsDen ? chosen.fpsNum / chosen.fpsDen : 0;
	// Rounds down to a multiple of 50: 1920x1080 at 30 gives about 5977, so 5950, and 6783 for
	// other encoders.
	int b = int(std::floor(PictureWeight(double(pixels), double(fps)) / 254.18887062887978 / 50) * 50);
	if (!x264)
		b = b * 114 / 100;
	return b;
}

std::vector<LadderStep> Ladder(int specificFPSNum, int specificFPSDen)
{
	static const int heights[] = {2160, 1440, 1080, 720, 480, 360, 240};
	std::vector<LadderStep> steps;
	// Both parts must be set; that gives seven steps, otherwise fourteen.
	const bool specific = specificFPSNum != 0 && specificFPSDen != 0;
	for (int h : heights) {
		if (specific) {
			steps.push_back({h, 0, 0, false});
		} else {
			steps.push_back({h, 60, 1, false});
			steps.push_back({h, 30, 1, false});
		}
	}
	steps.back().forced = true;
	return steps;
}

void PreferHighFPS(std::vector<ResolutionCandidate> &candidates, int specificFPSNum, bool preferHighFPS)
{
	if (specificFPSNum != 0 || !preferHighFPS || candidates.size() < 2)
		return;
	const ResolutionCandidate &first = candidates[0];
	const ResolutionCandidate &second = candidates[1];
	// 1280x720 at 60 displaces 1920x1080 at 30, but 852x480 at 60 has too few pixels.
	if (first.fpsNum == 30 && second.fpsNum == 60 && int64_t(second.cx) * second.cy >= 519400)
		candidates.erase(candidates.begin());
}

QString FpsText(int num, int den)
{
	// 30000/1001 shows as 29.97, and a zero denominator counts as rate 0.
	const double fps = den ? double(num) / double(den) : 0;
	return den > 1 ? QString::number(fps, 'f', 2) : QString::number(fps, 'g', 2);
}

} // namespace AutoConfigRules
