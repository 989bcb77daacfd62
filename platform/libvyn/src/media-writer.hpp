#pragma once

// The file side of the engine's recording outputs: the rendered program and the audio mix,
// encoded with FFmpeg and muxed into one file on a thread of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVPacket;

namespace standin {

struct StreamLayout;

struct MediaAudioTrack {
	std::string codec;   // codec name of the engine encoder ("aac", "opus") or an FFmpeg encoder name
	int64_t bitrate = 0; // kbit/s; 0 leaves the codec's default
	size_t mixer = 0;
};

struct MediaWriterConfig {
	std::string path;
	std::string format;        // FFmpeg muxer name; empty: chosen by the path's extension
	std::string muxerSettings; // "key=value key=value"
	bool video = true;
	std::string videoCodec; // codec name of the engine encoder ("h264", "hevc") or an FFmpeg encoder name
	uint32_t width = 0, height = 0, fpsNum = 30, fpsDen = 1;
	int64_t videoBitrate = 0; // kbit/s
	std::string rateControl;  // "CBR", "VBR", "ABR", "CRF", "CQP"
	int64_t crf = 0;
	int64_t keyintSec = 0;
	std::string preset, profile, x264opts;
	int videoCodecId = 0, audioCodecId = 0; // FFmpeg codec ids, used when no encoder name is given
	std::string videoOptions, audioOptions; // "key=value key=value" for the FFmpeg encoders
	int gopSize = 0;                        // frames; 0 follows keyintSec
	// Splitting: a new file once the current one is this long or this large (0: no limit).
	int64_t splitTimeSec = 0;
	int64_t splitSizeBytes = 0;
	std::function<std::string()> nextPath;                // path of the next file of a split
	std::function<void(const std::string &)> fileChanged; // called on the writer's thread
	std::vector<MediaAudioTrack> audio;
	uint32_t sampleRate = 48000;
	uint32_t channels = 2;
	// Above 0: nothing is written while running; the last this many seconds (and at most
	// bufferBytes, when above 0) of encoded packets are kept for saveReplay.
	int64_t bufferSeconds = 0;
	int64_t bufferBytes = 0;
	// Set: no file is written; every encoded packet goes here instead (on the writer's thread).
	std::function<void(const AVPacket *)> packetSink;
};

// Encoded packets copied out of a running replay buffer.
struct ReplaySnapshot;

// Made and run by the media module; the engine reaches its members through the vtable.
class MediaWriter {
public:
	// Opens the encoders and the file and writes its header; null with error set on failure.
	static std::unique_ptr<MediaWriter> open(const MediaWriterConfig &config, std::string &error);
	virtual ~MediaWriter();

	MediaWriter(const MediaWriter &) = delete;
	MediaWriter &operator=(const MediaWriter &) = delete;

	// Capturing runs from start until stop; stop flushes the encoders and finishes the file.
	virtual void start();
	virtual void stop();
	virtual void setPaused(bool paused);
	// Called once on the writer's thread when the file cannot be written any further, with the
	// output's stop code (no space, or a general error) and the cause.
	virtual void onFailure(std::function<void(int64_t code, const std::string &error)> handler);

	// Copies the kept packets, from the first video key frame on; null when not buffering.
	virtual std::shared_ptr<ReplaySnapshot> snapshot() const;
	// Writes a snapshot into a new file at path; false with error set on failure.
	static bool saveReplay(const ReplaySnapshot &snapshot, const std::string &path, std::string &error);

	// The encoded streams' parameters, for a muxer of their own.
	virtual std::unique_ptr<StreamLayout> layout() const;

	virtual uint64_t bytes() const;
	// Frames encoded; frames dropped because the encoder lagged behind; frame times of the
	// clock that had no frame because the renderer lagged.
	virtual int frames() const;
	virtual int framesDropped() const;
	virtual int framesSkipped() const;

	struct Impl;

private:
	explicit MediaWriter(std::unique_ptr<Impl> impl);
	std::unique_ptr<Impl> impl;
};

} // namespace standin

struct vyn_data;
struct vyn_encoder;

namespace standin {

// Whether outputs of this type write files ("ffmpeg_muxer", "ffmpeg_output").
bool writesFiles(const std::string &outputType);

// The writer of a file output from its settings and encoders; null with error set when the
// file cannot be written.
// fileChanged hears the path of every further file of a split recording.
std::unique_ptr<MediaWriter> openFileWriter(const std::string &outputType, vyn_data *settings,
					    vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders,
					    size_t audioCount, size_t mixers,
					    std::function<void(const std::string &)> fileChanged, std::string &error,
					    std::function<void(const AVPacket *)> packetSink = {});

// A formatted file name as a path below its folder: an absolute start, "." and ".." are taken
// out, whatever the settings hold.

// Whether outputs of this type send their packets to a server ("rtmp_output").
bool sendsStream(const std::string &outputType);

} // namespace standin
