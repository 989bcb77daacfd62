// Sending a stream: held packets out through an FLV muxer over rtmp://, one connection at a
// time, with the retries the output was given.
#include "stream-sender.hpp"

#include "util/base.h"
#include "vyn-output.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;

// A server refuses a publish by closing the connection. FFmpeg's RTMP client reads one of the
// server's answers per packet it writes, so the verdict is only in after some dozens of writes:
// a connection that breaks before then was refused.
constexpr auto confirmTime = std::chrono::milliseconds(300);
constexpr int confirmWrites = 48;
constexpr auto connectTimeout = std::chrono::seconds(10);
// A server that takes less than the stream costs video frames: once the oldest held packet is
// this late, video is dropped up to the next key frame.
constexpr auto congestionLimit = std::chrono::milliseconds(700);
// A small socket buffer, so that what counts as sent is what the server is taking.
constexpr int sendBufferBytes = 64 * 1024;

std::string avError(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	av_strerror(code, text, sizeof(text));
	return text;
}

bool isRtmpUrl(const std::string &url)
{
	return url.rfind("rtmp://", 0) == 0 || url.rfind("rtmps://", 0) == 0;
}

// The host of an rtmp:// address ("" when there is none).
std::string hostOf(const std::string &url)
{
	const size_t start = url.find("://") + 3;
	size_t end = url.find_first_of(":/?", start);
	if (start < url.size() && url[start] == '[') // [IPv6]
		end = url.find(']', start) == std::string::npos ? std::string::npos : url.find(']', start) + 1;
	std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
	if (host.size() > 2 && host.front() == '[')
		host = host.substr(1, host.size() - 2);
	return host;
}

struct Held {
	AVPacket *packet;
	Clock::time_point due;
};

} // namespace

StreamLayout::~StreamLayout()
{
	for (AVCodecParameters *p : params)
		avcodec_parameters_free(&p);
}

struct StreamSender::Impl {
	StreamSender &owner;
	StreamSenderConfig config;
	std::unique_ptr<StreamLayout> layout;

	std::mutex mutex;
	std::condition_variable wake;
	std::deque<Held> held;
	bool finishing = false;
	bool drain = false;
	std::atomic<bool> abort{false};
	std::thread thread;

	AVFormatContext *muxer = nullptr;
	std::atomic<int64_t> deadline{0}; // steady-clock ns; 0: none
	bool needKey = false;             // after a reconnect, the stream resumes on a key frame

	Impl(StreamSender &owner, StreamSenderConfig config) : owner(owner), config(std::move(config)) {}

	~Impl()
	{
		closeMuxer(false);
		for (Held &h : held)
			av_packet_free(&h.packet);
	}

	static int interrupted(void *data)
	{
		auto *self = static_cast<Impl *>(data);
		if (self->abort)
			return 1;
		const int64_t until = self->deadline;
		return until && Clock::now().time_since_epoch().count() > until;
	}

	bool isVideo(const AVPacket *p) const { return p->stream_index == layout->videoIndex; }

	void dropHeld()
	{
		for (Held &h : held) {
			if (layout && isVideo(h.packet))
				++owner.droppedFrames;
			av_packet_free(&h.packet);
		}
		held.clear();
	}

	void closeMuxer(bool trailer)
	{
		if (!muxer)
			return;
		if (trailer && muxer->pb)
			av_write_trailer(muxer);
		avio_closep(&muxer->pb);
		avformat_free_context(muxer);
		muxer = nullptr;
	}

	// One connection attempt; the code and text of the failure otherwise.
	bool connect(int64_t &code, std::string &error)
	{
		const std::string host = hostOf(config.url);
		addrinfo hints{};
		hints.ai_socktype = SOCK_STREAM;
		addrinfo *found = nullptr;
		if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
			code = VYN_OUTPUT_CONNECT_FAILED;
			error = "Failed to resolve the server's address '" + host + "'";
			return false;
		}
		freeaddrinfo(found);

		if (avformat_alloc_output_context2(&muxer, nullptr, "flv", nullptr) < 0 || !muxer) {
			code = VYN_OUTPUT_ERROR;
			error = "The FLV muxer is missing";
			return false;
		}
		for (size_t i = 0; i < layout->params.size(); i++) {
			AVStream *s = avformat_new_stream(muxer, nullptr);
			if (!s || avcodec_parameters_copy(s->codecpar, layout->params[i]) < 0) {
				closeMuxer(false);
				code = VYN_OUTPUT_ERROR;
				error = "Failed to describe the stream";
				return false;
			}
			s->codecpar->codec_tag = 0;
			s->time_base = layout->timeBases[i];
		}
		muxer->interrupt_callback = {interrupted, this};
		// Every packet goes to the server as it is written, not once a buffer is full.
		muxer->flush_packets = 1;
		const auto began = Clock::now();
		deadline = (began + connectTimeout).time_since_epoch().count();
		AVDictionary *options = nullptr;
		av_dict_set_int(&options, "send_buffer_size", sendBufferBytes, 0);
		int rc =
		    avio_open2(&muxer->pb, config.url.c_str(), AVIO_FLAG_WRITE, &muxer->interrupt_callback, &options);
		av_dict_free(&options);
		if (rc >= 0)
			rc = avformat_write_header(muxer, nullptr);
		deadline = 0;
		if (rc < 0) {
			closeMuxer(false);
			const bool unreachable = rc == AVERROR(ECONNREFUSED) || rc == AVERROR(ETIMEDOUT) ||
						 rc == AVERROR(EHOSTUNREACH) || rc == AVERROR(ENETUNREACH) ||
						 rc == AVERROR_EXIT;
			code = unreachable ? VYN_OUTPUT_CONNECT_FAILED : VYN_OUTPUT_INVALID_STREAM;
			error = rc == AVERROR_EXIT ? std::string("Timed out connecting to the server") : avError(rc);
			if (!unreachable)
				error = "The server refused the stream: " + error;
			return false;
		}
		owner.connectMs =
		    int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count());
		return true;
	}

	// Writes one due packet; false when the connection is gone.
	bool send(AVPacket *packet, std::string &error)
	{
		if (needKey) {
			if (!isVideo(packet) || !(packet->flags & AV_PKT_FLAG_KEY)) {
				if (isVideo(packet))
					++owner.droppedFrames;
				return true;
			}
			needKey = false;
		}
		const bool video = isVideo(packet);
		const int size = packet->size;
		const AVRational from = layout->timeBases[size_t(packet->stream_index)];
		av_packet_rescale_ts(packet, from, muxer->streams[packet->stream_index]->time_base);
		const int rc = av_interleaved_write_frame(muxer, packet);
		if (rc < 0) {
			error = avError(rc);
			return false;
		}
		owner.sentBytes += uint64_t(size);
		if (video)
			++owner.sentFrames;
		return true;
	}

	// Waits up to seconds unless the stream is finishing; true when it is.
	bool waitOrFinish(std::unique_lock<std::mutex> &lock, int seconds)
	{
		return wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return finishing; });
	}

	// After a lost connection: the retries, as the output was told. False when the stream ends.
	bool reconnect(std::unique_lock<std::mutex> &lock, const std::string &lostWith)
	{
		closeMuxer(false);
		blog(LOG_WARNING, "%s Disconnected from %s: %s", config.logPrefix.c_str(), config.shownUrl.c_str(),
		     lostWith.c_str());
		std::string error = lostWith;
		for (int attempt = 1; attempt <= config.retryCount; attempt++) {
			if (!config.preserveDelay)
				dropHeld();
			blog(LOG_INFO, "%s Reconnecting in %d seconds...", config.logPrefix.c_str(), config.retrySec);
			lock.unlock();
			if (config.reconnect)
				config.reconnect(config.retrySec);
			lock.lock();
			if (waitOrFinish(lock, config.retrySec))
				return false;
			lock.unlock();
			int64_t code = 0;
			const bool ok = connect(code, error);
			lock.lock();
			if (ok) {
				blog(LOG_INFO, "%s Reconnected to %s", config.logPrefix.c_str(),
				     config.shownUrl.c_str());
				needKey = true;
				lock.unlock();
				if (config.reconnected)
					config.reconnected();
				lock.lock();
				return true;
			}
			if (finishing)
				return false;
		}
		blog(LOG_WARNING, "%s Giving up on %s: %s", config.logPrefix.c_str(), config.shownUrl.c_str(),
		     error.c_str());
		dropHeld();
		lock.unlock();
		if (config.failed)
			config.failed(VYN_OUTPUT_DISCONNECTED, error);
		lock.lock();
		return false;
	}

	void fail(int64_t code, const std::string &error)
	{
		blog(LOG_WARNING, "%s Failed to connect to %s: %s", config.logPrefix.c_str(), config.shownUrl.c_str(),
		     error.c_str());
		if (config.failed)
			config.failed(code, error);
	}

	void run()
	{
		if (!layout) {
			fail(VYN_OUTPUT_ERROR, "The stream has no encoded streams");
			return;
		}
		if (!isRtmpUrl(config.url) || hostOf(config.url).empty()) {
			fail(VYN_OUTPUT_BAD_PATH, "Invalid RTMP address");
			return;
		}
		std::unique_lock lock(mutex);
		// Nothing goes to the server before the first packet is due (the stream delay).
		for (;;) {
			if (finishing && (!drain || held.empty())) {
				dropHeld(); // a forced stop loses what is held
				return;
			}
			if (!held.empty() && Clock::now() >= held.front().due)
				break;
			if (held.empty())
				wake.wait(lock);
			else
				wake.wait_until(lock, held.front().due);
		}
		blog(LOG_INFO, "%s Connecting to RTMP URL %s...", config.logPrefix.c_str(), config.shownUrl.c_str());
		lock.unlock();
		int64_t code = 0;
		std::string error;
		if (!connect(code, error)) {
			fail(code, error);
			return;
		}
		lock.lock();
		const auto connectedAt = Clock::now();
		bool confirmed = false;
		int writes = 0;
		for (;;) {
			if (finishing && (!drain || held.empty()))
				break;
			if (!held.empty() && Clock::now() >= held.front().due) {
				if (Clock::now() - held.front().due > congestionLimit)
					needKey = true;
				AVPacket *packet = held.front().packet;
				held.pop_front();
				lock.unlock();
				const bool ok = send(packet, error);
				av_packet_free(&packet);
				lock.lock();
				if (ok)
					++writes;
				if (ok && !confirmed && writes >= confirmWrites &&
				    Clock::now() - connectedAt >= confirmTime) {
					confirmed = true;
					blog(LOG_INFO, "%s Connection to %s successful", config.logPrefix.c_str(),
					     config.shownUrl.c_str());
					lock.unlock();
					if (config.connected)
						config.connected();
					lock.lock();
				}
				if (ok)
					continue;
				if (finishing && !drain)
					break;
				if (!confirmed) {
					closeMuxer(false);
					dropHeld();
					lock.unlock();
					fail(VYN_OUTPUT_INVALID_STREAM, "The server refused the stream: " + error);
					return;
				}
				if (!reconnect(lock, error))
					return;
				continue;
			}
			if (held.empty())
				wake.wait(lock);
			else
				wake.wait_until(lock, held.front().due);
		}
		dropHeld();
		lock.unlock();
		closeMuxer(true);
		blog(LOG_INFO, "%s Stream to %s ended", config.logPrefix.c_str(), config.shownUrl.c_str());
	}
};

StreamSender::StreamSender(StreamSenderConfig config) : impl(std::make_unique<Impl>(*this, std::move(config))) {}

void StreamSender::setLayout(std::unique_ptr<StreamLayout> layout)
{
	std::lock_guard lock(impl->mutex);
	impl->layout = std::move(layout);
}

StreamSender::~StreamSender()
{
	finish(false);
}

void StreamSender::start()
{
	std::lock_guard lock(impl->mutex);
	if (!impl->thread.joinable() && !impl->finishing)
		impl->thread = std::thread([impl = impl.get()] { impl->run(); });
}

void StreamSender::push(const AVPacket *packet)
{
	AVPacket *copy = av_packet_clone(packet);
	if (!copy)
		return;
	{
		std::lock_guard lock(impl->mutex);
		if (impl->finishing) {
			av_packet_free(&copy);
			return;
		}
		impl->held.push_back({copy, Clock::now() + std::chrono::seconds(impl->config.delaySec)});
	}
	impl->wake.notify_all();
}

void StreamSender::finish(bool drain)
{
	std::thread done;
	{
		std::lock_guard lock(impl->mutex);
		if (!impl->finishing) {
			impl->finishing = true;
			impl->drain = drain;
		}
		if (!drain)
			impl->abort = true;
		done = std::move(impl->thread);
	}
	impl->wake.notify_all();
	if (done.joinable())
		done.join();
}

void joinStreamUrl(const std::string &server, const std::string &key, std::string &url, std::string &shown)
{
	std::string base = server;
	while (!base.empty() && base.back() == '/')
		base.pop_back();
	if (key.empty()) {
		url = shown = base;
		return;
	}
	std::string cleanKey = key;
	while (!cleanKey.empty() && cleanKey.front() == '/')
		cleanKey.erase(0, 1);
	url = base + "/" + cleanKey;
	shown = base + "/****";
}

} // namespace standin
