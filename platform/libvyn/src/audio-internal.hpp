#pragma once

// The engine's audio path: sources hand in or are pulled for audio, the mixer runs fixed
// blocks on the audio thread and hands six tracks to whoever listens (outputs, tests), meters
// and monitoring hear each source on the way.
#include "vyn-source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct vyn_data;
struct vyn_volmeter;

namespace standin::audio {

// Channels of a speaker layout; two for an unknown one.
size_t speakerChannels(speaker_layout layout);

constexpr size_t trackCount = 6;
constexpr uint32_t blockFrames = 1024;
constexpr int maxChannels = 8;

struct MixFormat {
	uint32_t rate = 48000;
	int channels = 2;
};
// The format of the current audio reset (48 kHz stereo before one).
MixFormat mixFormat();

// Hears every mixed block. startNs is the steady time at which the block's first sample is
// due; tracks[t][c] is channel c of track t.
class TrackListener {
public:
	virtual ~TrackListener() = default;
	virtual void audioBlock(uint64_t startNs, const float *const *const *tracks, uint32_t frames,
				const MixFormat &format) = 0;
};
// Starts the mixer when needed. Removal waits for a block being handed out.
void addTrackListener(TrackListener *listener);
void removeTrackListener(TrackListener *listener);
// Starts the mixer (meters attached, monitoring).
void ensureMixing();
// The mix on a manual time starting at atNs of the steady clock, or back on it; advancing it
// returns once every block due by then is mixed.
void setManualMixClock(bool on, uint64_t atNs);
void advanceManualMixClock(uint64_t ns);

// A source's activation edge (under the graph lock's After queue).
void activeChanged(vyn_source_t *source, bool active);
// The source sounds a sine of hz at dbfs in place of its own sound; hz 0 gives it back.
void setTone(vyn_source_t *source, double hz, float dbfs);

// What the meters of a source hear in one block: dBFS per channel.
struct Levels {
	float magnitude[maxChannels];
	float peak[maxChannels];
	float inputPeak[maxChannels];
};
enum MeterKind { PostFader = 0, PreFader = 1, PreFaderPostFilter = 2 };
// Per block from the mixer for every meter (volmeter.cpp): sources not heard get silence.
void deliverLevels(vyn_source_t *source, const Levels *levels[3]);
void deliverSilence();
// Monitoring devices as a caller lists them (name, id), in place of the sound server's.
void scriptMonitoring(bool available, std::vector<std::pair<std::string, std::string>> devices);
// The device last asked for; the texts stay until the next request.
bool lastMonitoringDevice(const char **name, const char **id);
// Whether asking for a monitoring device succeeds.
void setMonitoringDeviceResult(bool ok);
// The meters that are meterOrSource or hear it.
std::vector<vyn_volmeter *> metersOf(const void *meterOrSource);
// Levels of one block to a meter, unless it is gone; returns once its callbacks ran.
void deliverToMeter(vyn_volmeter *meter, const float *magnitude, const float *peak, const float *inputPeak);
void setMeterChannels(vyn_volmeter *meter, int channels);
int meterPeakType(vyn_volmeter *meter);
// Off: the mixer's levels reach no meter.
void enableLevels(bool enabled);

// Pushed audio of a source (audio-source-input.cpp), converted to the mix format; pull fills
// frames of every channel and answers false when nothing is there (silence).
struct PushedAudio;
std::shared_ptr<PushedAudio> pushedAudioOf(vyn_source_t *source, bool create);
bool pullPushed(PushedAudio &pushed, float *const *planes, uint32_t frames, const MixFormat &format,
		int64_t delayFrames);

// A media source's file audio (audio-media.cpp), read at the source's media time.
class MediaAudio;
struct MediaAudioDeleter {
	void operator()(MediaAudio *media) const;
};
using MediaAudioPtr = std::unique_ptr<MediaAudio, MediaAudioDeleter>;
// Fills planes with the file's audio from timeUs on, as far as its reader has it; false when
// none of it is there (silence). loopUs > 0: the file plays again from its start there.
bool readMedia(MediaAudioPtr &media, const std::string &path, int64_t timeUs, int64_t loopUs, float *const *planes,
	       uint32_t frames, const MixFormat &format);
// Waits until every file reader has what the next blocks take, or is held, stopped or failed;
// false after timeoutMs. For the hand-moved clocks, which move faster than a reader may.
bool settleMediaReaders(int timeoutMs);
// Test hooks (media-audio-control.cpp): readers held before each read, late blocks counted.
bool mediaReadersHeld();
void countLateMediaBlock();

// Audio filters (audio-filters*.cpp).
class FilterState {
public:
	virtual ~FilterState() = default;
	// Settings are read again before every block; side-chain is null when none is heard.
	virtual void process(vyn_data *settings, float *const *planes, uint32_t frames, const MixFormat &format,
			     const float *const *sideChain) = 0;
};
using FilterFactory = std::unique_ptr<FilterState> (*)();
// Null for types without audio processing.
FilterFactory findFilter(const std::string &typeId);
void addFilterType(const std::string &typeId, FilterFactory factory);
// The real audio filters; called from the default source types.
void registerAudioFilters();
// The source's latest post-filter block, for side-chains; false when none this block.
bool sideChainBlock(vyn_source_t *source, const float *const **planes);

// Monitoring (audio-monitoring.cpp): one block of the monitored sources' sum, played to the
// device of that id ("default": the server's own choice); the server's devices as (name, id).
void monitorBlock(const float *const *planes, uint32_t frames, const MixFormat &format);
void setMonitoringDevice(const std::string &id);
std::vector<std::pair<std::string, std::string>> serverDevices();

} // namespace standin::audio
