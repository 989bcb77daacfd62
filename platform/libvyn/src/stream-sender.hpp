#pragma once

// The network side of the stream output: encoded packets, held for the stream delay, sent to
// an RTMP server through FFmpeg's FLV muxer on a thread of its own, with reconnects.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/rational.h>
}

struct vyn_data;
struct vyn_encoder;
struct vyn_service;

namespace standin {

// The encoded streams as the muxer must announce them.
struct StreamLayout {
	std::vector<AVCodecParameters *> params;
	std::vector<AVRational> timeBases;
	int videoIndex = -1;

	StreamLayout() = default;
	StreamLayout(const StreamLayout &) = delete;
	StreamLayout &operator=(const StreamLayout &) = delete;
	~StreamLayout();
};

struct StreamSenderConfig {
	std::string url;       // server and key joined: what the server is told
	std::string shownUrl;  // the same with the key masked: what the log is told
	std::string logPrefix; // "[rtmp stream: 'name']"
	uint32_t delaySec = 0;
	bool preserveDelay = false; // keep the held packets across a reconnect
	int retryCount = 0;
	int retrySec = 0;
	// Called on the sender's thread; none of them may wait for the sender.
	std::function<void()> connected;            // the server took the stream
	std::function<void(int seconds)> reconnect; // lost; next attempt after seconds
	std::function<void()> reconnected;
	std::function<void(int64_t code, const std::string &error)> failed; // the stream is over
};

// Made and run by the media module; the engine reaches its members through the vtable.
class StreamSender {
public:
	explicit StreamSender(StreamSenderConfig config);
	virtual ~StreamSender();
	StreamSender(const StreamSender &) = delete;
	StreamSender &operator=(const StreamSender &) = delete;

	// The streams to announce; set before start.
	virtual void setLayout(std::unique_ptr<StreamLayout> layout);
	virtual void start();
	// Takes a copy of an encoded packet; it goes out once the delay has passed.
	virtual void push(const AVPacket *packet);
	// Ends the stream: drain sends what is held (as soon as it is due) before closing.
	virtual void finish(bool drain);

	uint64_t bytes() const { return sentBytes.load(); }
	// Every video frame of the stream, sent or dropped, so that the dropped share stays a share.
	int framesSent() const { return sentFrames.load() + droppedFrames.load(); }
	int framesDropped() const { return droppedFrames.load(); }
	int connectTimeMs() const { return connectMs.load(); }

	struct Impl;

private:
	std::unique_ptr<Impl> impl;
	std::atomic<uint64_t> sentBytes{0};
	std::atomic<int> sentFrames{0}, droppedFrames{0}, connectMs{0};
};

// Server and key as one RTMP address; the key is masked in shown.
void joinStreamUrl(const std::string &server, const std::string &key, std::string &url, std::string &shown);

class MediaWriter;

// A stream output's encoding writer and its sender to the service's server; false with error
// set when the encoders cannot be opened. The config's url and prefix are filled in here.
bool openStreamOutput(const std::string &outputName, vyn_data *settings, vyn_service *service,
		      vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders, size_t audioCount,
		      StreamSenderConfig config, std::unique_ptr<MediaWriter> &writer,
		      std::unique_ptr<StreamSender> &sender, std::string &error);

} // namespace standin
