#pragma once

#include "wizard/auto-config.hpp"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The arithmetic of the wizard's tests, apart from the threads and the engine that run them.
namespace AutoConfigRules {

// One server the bandwidth test tries, in the order of the service's list.
struct ServerCandidate {
	std::string name;
	std::string address;
	int bitrate = 0;
	int connectTimeMs = -1;
	bool measured = false; // the measurement ran to its end
};

// One accepted step of the resolution ladder.
struct ResolutionCandidate {
	int cx = 0;
	int cy = 0;
	int fpsNum = 0;
	int fpsDen = 0;
};

// One step of the ladder; a zero frame rate stands for the user's specific one.
struct LadderStep {
	int height = 0;
	int fpsNum = 0;
	int fpsDen = 0;
	bool forced = false;
};

// The key the bandwidth test streams with: the service's test form of the user's key.
std::string TestKey(AutoConfig::Service service, const std::string &serviceName, const std::string &key);

// Keeps the candidates the service wants tested.
void TrimCandidates(std::vector<ServerCandidate> &candidates, AutoConfig::Service service,
		    const std::string &serviceName, bool twitchAuto);

// What the sent bytes over the elapsed time make in kbit/s; bytes wraps as a 32-bit count.
int MeasuredBitrate(uint64_t bytesBefore, uint64_t bytesAfter, uint64_t elapsedNs);

// The usable bitrate of a measured candidate.
int CandidateBitrate(int measured, bool droppedFrames, int startingBitrate);

// The best measured candidate, or null when none was measured.
const ServerCandidate *ChooseServer(const std::vector<ServerCandidate> &candidates);

// The stream output type for a service: preferred type, then by protocol, then any that offers
// the protocol; empty when there is none.
std::string ChooseOutputType(const char *preferred, const char *protocol);

// The size the encoder tests work at: the canvas, brought down to about 1080p when larger.
void WorkingSize(int baseCX, int baseCY, int &cx, int &cy);

uint64_t SoftwarePixelLimit(int physicalCores, int logicalCores);
uint64_t HardwarePixelLimit(int physicalCores);

// The width at a ladder height for the working size.
int LadderWidth(int workingCX, int workingCY, int height);

// What a size and rate need at the least, in kbit/s.
int MinimumBitrate(int cx, int cy, double fps);

// The bitrate the software test settles on for a chosen size and rate.
int ChosenBitrate(const ResolutionCandidate &chosen, bool x264);

// The steps to try, largest first; the last one is forced.
std::vector<LadderStep> Ladder(int specificFPSNum, int specificFPSDen);

// With a preference for high rates, 60 fps at a smaller size beats 30 fps at a larger one.
void PreferHighFPS(std::vector<ResolutionCandidate> &candidates, int specificFPSNum, bool preferHighFPS);

// A frame rate as the results show it.
QString FpsText(int num, int den);

} // namespace AutoConfigRules
