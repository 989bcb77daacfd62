// The sound of media sources: the file's audio decoded where the source's media time is,
// resampled to the mix format. A reader thread of each file opens, seeks and decodes it ahead of
// the mix into a bounded queue; the audio thread only takes what is there. A block whose sound
// is not there yet is silence, counted, and the sound of its time is dropped when it comes, so
// that the sound stays with the picture. A jump of the time (seek, restart, pause) makes the
// reader seek; the wrap of a looping file is read on without one.
#include "audio-internal.hpp"
#include "media-input.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace standin::audio {

namespace {

constexpr int64_t tolerance = 40000; // a jump of the media time beyond this is a seek

uint64_t framesOf(int64_t us, uint32_t rate)
{
	return us <= 0 ? 0 : (uint64_t(us) * rate + 500000) / 1000000;
}

// Planar samples between the reader and the mix, at most capacity frames.
class Ring {
public:
	Ring(int channels, size_t capacity) : channels(channels), cap(capacity), data(size_t(channels) * capacity) {}

	size_t size() const { return count; }
	size_t room() const { return cap - count; }
	void clear() { head = count = 0; }
	void drop(size_t n)
	{
		n = std::min(n, count);
		head = (head + n) % cap;
		count -= n;
	}
	// n frames of planes[c] + offset in; n at most room().
	void write(const float *const *planes, size_t offset, size_t n)
	{
		for (int c = 0; c < channels; c++) {
			float *to = data.data() + size_t(c) * cap;
			for (size_t i = 0; i < n; i++)
				to[(head + count + i) % cap] = planes[c] ? planes[c][offset + i] : 0.0f;
		}
		count += n;
	}
	// n frames (at most size()) out into planes, taken off.
	void read(float *const *planes, size_t n)
	{
		for (int c = 0; c < channels; c++) {
			const float *from = data.data() + size_t(c) * cap;
			for (size_t i = 0; i < n; i++)
				planes[c][i] = from[(head + i) % cap];
		}
		drop(n);
	}

private:
	const int channels;
	const size_t cap;
	std::vector<float> data;
	size_t head = 0, count = 0;
};

// What the mix and a file's reader share. Frames are counted from the point the mix last asked
// the reader to seek to.
struct Shared {
	Shared(std::string path, const MixFormat &format)
	    : path(std::move(path)), format(format), ring(format.channels, std::max(format.rate / 2, blockFrames * 4))
	{
	}

	const std::string path;
	const MixFormat format;
	std::atomic<bool> stop{false};
	std::mutex mutex;
	std::condition_variable wake;    // the reader: a seek, room, the stop
	std::condition_variable settled; // the tests' clock: the reader has nothing to do
	// The mix's: a seek of each new generation, to seekUs; loopUs > 0: the file loops there.
	uint64_t generation = 0;
	int64_t seekUs = 0;
	int64_t loopUs = 0;
	uint64_t wanted = 0; // the frame the mix takes next
	// The reader's.
	Ring ring;
	uint64_t front = 0; // the ring's first frame
	bool ended = false; // the generation's sound is all in the ring
	bool failed = false;
	bool idle = false;
};

// The tests' clock waits for every reader to have what the next blocks take.
std::mutex readersMutex;
auto &readers = *new std::vector<std::weak_ptr<Shared>>; // outlives readers left running at exit

// One file opened and decoded on its reader thread; nothing here is touched by the mix.
class Decoding {
public:
	explicit Decoding(const Shared &shared) : path(shared.path), format(shared.format)
	{
		interrupt.stop = &shared.stop;
	}
	~Decoding()
	{
		swr_free(&swr);
		av_frame_free(&frame);
		av_packet_free(&packet);
		avcodec_free_context(&codec);
		avformat_close_input(&input);
	}
	Decoding(const Decoding &) = delete;
	Decoding &operator=(const Decoding &) = delete;

	bool open()
	{
		if (!media::refuseLocalPath(path).empty() || !(input = avformat_alloc_context()))
			return false;
		input->interrupt_callback = {media::InputInterrupt::callback, &interrupt};
		if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0 ||
		    avformat_find_stream_info(input, nullptr) < 0)
			return false;
		const AVCodec *decoder = nullptr;
		stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
		if (stream < 0 || !decoder || !(codec = avcodec_alloc_context3(decoder)) ||
		    avcodec_parameters_to_context(codec, input->streams[stream]->codecpar) < 0 ||
		    avcodec_open2(codec, decoder, nullptr) < 0)
			return false;
		timeBase = input->streams[stream]->time_base;
		const int64_t start = input->streams[stream]->start_time;
		startPts = start == AV_NOPTS_VALUE ? 0 : start;
		AVChannelLayout out{};
		av_channel_layout_default(&out, format.channels);
		AVChannelLayout in{};
		if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
			av_channel_layout_default(&in, codec->ch_layout.nb_channels);
		else
			av_channel_layout_copy(&in, &codec->ch_layout);
		const int rc = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_FLTP, int(format.rate), &in,
						   codec->sample_fmt, codec->sample_rate, 0, nullptr);
		const bool mono = in.nb_channels == 1;
		av_channel_layout_uninit(&in);
		av_channel_layout_uninit(&out);
		// Mono goes to every speaker at its own level.
		if (rc >= 0 && mono) {
			const double everywhere[maxChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
			swr_set_matrix(swr, everywhere, 1);
		}
		if (rc < 0 || swr_init(swr) < 0)
			return false;
		packet = av_packet_alloc();
		frame = av_frame_alloc();
		return packet && frame;
	}

	void seek(int64_t timeUs)
	{
		const int64_t target = startPts + av_rescale_q(timeUs, AVRational{1, 1000000}, timeBase);
		av_seek_frame(input, stream, target, AVSEEK_FLAG_BACKWARD);
		avcodec_flush_buffers(codec);
		swr_convert(swr, nullptr, 0, nullptr, 0);
		draining = false;
		skipUs = timeUs; // decoded sound before this is dropped
	}

	// The sound of the next decoded frame into planes(); its frames, -1 at the end of the file.
	int decode()
	{
		for (;;) {
			const int got = avcodec_receive_frame(codec, frame);
			if (got == 0)
				break;
			if (got != AVERROR(EAGAIN) || draining)
				return -1;
			if (av_read_frame(input, packet) < 0) {
				draining = true;
				avcodec_send_packet(codec, nullptr);
				continue;
			}
			if (packet->stream_index == stream)
				avcodec_send_packet(codec, packet);
			av_packet_unref(packet);
		}
		int64_t pts = frame->best_effort_timestamp;
		if (pts == AV_NOPTS_VALUE)
			pts = frame->pts;
		const int64_t frameUs =
		    pts == AV_NOPTS_VALUE ? skipUs : av_rescale_q(pts - startPts, timeBase, AVRational{1, 1000000});
		const int room = swr_get_out_samples(swr, frame->nb_samples);
		int n = 0;
		skip = 0;
		if (room > 0) {
			converted.resize(size_t(room) * size_t(format.channels));
			uint8_t *out[maxChannels] = {};
			for (int c = 0; c < format.channels; c++)
				out[c] = reinterpret_cast<uint8_t *>(converted.data() + size_t(c) * size_t(room));
			n = std::max(0, swr_convert(swr, out, room, const_cast<const uint8_t **>(frame->extended_data),
						    frame->nb_samples));
			stride = size_t(room);
			if (n > 0 && frameUs < skipUs)
				skip = int(std::min<int64_t>(n, (skipUs - frameUs) * int64_t(format.rate) / 1000000));
			if (n > 0)
				skipUs = 0;
		}
		av_frame_unref(frame);
		return n - skip;
	}

	// The planes of the last decode()'s frames.
	const float *const *planes()
	{
		for (int c = 0; c < maxChannels; c++)
			pointers[size_t(c)] =
			    c < format.channels ? converted.data() + size_t(c) * stride + size_t(skip) : nullptr;
		return pointers.data();
	}

private:
	const std::string path;
	const MixFormat format;
	media::InputInterrupt interrupt;
	AVFormatContext *input = nullptr;
	AVCodecContext *codec = nullptr;
	AVPacket *packet = nullptr;
	AVFrame *frame = nullptr;
	SwrContext *swr = nullptr;
	std::vector<float> converted;
	std::array<const float *, maxChannels> pointers{};
	size_t stride = 0;
	int skip = 0;
	int stream = -1;
	AVRational timeBase{1, 1000};
	int64_t startPts = 0;
	int64_t skipUs = 0;
	bool draining = false;
};

// The reader thread: waits while it has nothing to do, held by the tests or stopped.
void readFile(const std::shared_ptr<Shared> &s)
{
	const auto wait = [&s](std::unique_lock<std::mutex> &lock) {
		s->idle = true;
		s->settled.notify_all();
		if (mediaReadersHeld())
			s->wake.wait_for(lock, std::chrono::milliseconds(5));
		else
			s->wake.wait(lock);
	};
	{
		std::unique_lock lock(s->mutex);
		while (!s->stop && mediaReadersHeld())
			wait(lock);
		s->idle = false;
	}
	Decoding file(*s);
	if (s->stop || !file.open()) {
		std::lock_guard lock(s->mutex);
		s->failed = s->idle = true;
		s->settled.notify_all();
		return;
	}
	const uint32_t rate = s->format.rate;
	std::vector<float> silence(blockFrames, 0.0f);
	const float *silent[maxChannels] = {};
	for (auto &p : silent)
		p = silence.data();
	uint64_t generation = 0;
	uint64_t produced = 0;                                    // frames made since the seek
	uint64_t cycleEnd = std::numeric_limits<uint64_t>::max(); // where a looping file starts again
	uint64_t loopFrames = 0;
	bool atEnd = false; // of the file, in a loop: silence up to the cycle's end
	for (;;) {
		int n = 0;
		const float *const *planes = silent;
		{
			std::unique_lock lock(s->mutex);
			for (;;) {
				if (s->stop)
					return;
				if (!mediaReadersHeld() &&
				    (s->generation != generation || (!s->ended && s->ring.room() > 0)))
					break;
				wait(lock);
			}
			s->idle = false;
			if (s->generation != generation) {
				generation = s->generation;
				const int64_t seekUs = s->seekUs, loopUs = s->loopUs;
				lock.unlock();
				file.seek(seekUs);
				produced = 0;
				atEnd = false;
				loopFrames = framesOf(loopUs, rate);
				cycleEnd =
				    loopUs > 0 ? framesOf(loopUs - seekUs, rate) : std::numeric_limits<uint64_t>::max();
				continue;
			}
		}
		if (!atEnd) {
			n = file.decode();
			planes = file.planes();
			if (n < 0) {
				n = 0;
				if (loopFrames == 0) {
					std::lock_guard lock(s->mutex);
					if (generation == s->generation)
						s->ended = true;
					continue;
				}
				atEnd = true;
			}
		}
		if (atEnd)
			n = int(std::min<uint64_t>(blockFrames, cycleEnd - produced));
		// Sound past the loop's end is not heard; the file starts again there.
		n = int(std::min<uint64_t>(uint64_t(n), cycleEnd - produced));
		size_t offset = 0;
		while (offset < size_t(n)) {
			std::unique_lock lock(s->mutex);
			if (s->stop || generation != s->generation)
				break;
			if (s->ring.size() == 0) {
				// The mix went past these frames: they are not heard.
				if (produced < s->wanted) {
					const size_t late =
					    size_t(std::min<uint64_t>(s->wanted - produced, n - offset));
					produced += late;
					offset += late;
				}
				s->front = produced;
			}
			const size_t put = std::min(s->ring.room(), size_t(n) - offset);
			s->ring.write(planes, offset, put);
			produced += put;
			offset += put;
			if (offset < size_t(n))
				wait(lock);
		}
		if (loopFrames > 0 && produced >= cycleEnd) {
			file.seek(0);
			atEnd = false;
			cycleEnd += loopFrames;
		}
	}
}

} // namespace

class MediaAudio {
public:
	MediaAudio(std::string path, const MixFormat &format)
	    : shared(std::make_shared<Shared>(std::move(path), format))
	{
		{
			std::lock_guard lock(readersMutex);
			std::erase_if(readers, [](const std::weak_ptr<Shared> &r) { return r.expired(); });
			readers.push_back(shared);
		}
		// The reader may be inside a slow read when its file is given up: the mix never waits
		// for it, it ends on its own once it looks again.
		try {
			std::thread([s = shared] { readFile(s); }).detach();
		} catch (const std::system_error &) {
			// No thread to be had: the file stays silent, as one without sound.
			shared->failed = true;
		}
	}
	~MediaAudio()
	{
		shared->stop = true;
		shared->wake.notify_all();
	}
	MediaAudio(const MediaAudio &) = delete;
	MediaAudio &operator=(const MediaAudio &) = delete;

	bool matches(const std::string &p, const MixFormat &f) const
	{
		return p == shared->path && f.rate == shared->format.rate && f.channels == shared->format.channels;
	}

	// The file's sound from timeUs on, as far as the reader has it; false when none of it is
	// there (silence).
	bool read(int64_t timeUs, int64_t loopUs, float *const *planes, uint32_t frames)
	{
		Shared &s = *shared;
		const uint32_t rate = s.format.rate;
		size_t got = 0;
		bool late = false;
		{
			std::lock_guard lock(s.mutex);
			if (s.failed)
				return false;
			int64_t apart = timeUs - (s.seekUs + int64_t(s.wanted * 1000000 / rate));
			if (s.loopUs > 0)
				apart = ((apart % s.loopUs) + s.loopUs + s.loopUs / 2) % s.loopUs - s.loopUs / 2;
			// A reader that has had nothing for a second starts again where the time is now,
			// rather than reading all it missed.
			const bool behind = s.ring.size() == 0 && !s.ended && s.wanted > s.front + rate;
			if (s.generation == 0 || loopUs != s.loopUs || std::llabs(apart) > tolerance || behind) {
				s.generation++;
				s.seekUs = timeUs;
				s.loopUs = loopUs;
				s.wanted = s.front = 0;
				s.ring.clear();
				s.ended = false;
			}
			// Frames whose time has passed while the reader was late are not heard.
			if (s.front < s.wanted) {
				const size_t passed = size_t(std::min<uint64_t>(s.wanted - s.front, s.ring.size()));
				s.ring.drop(passed);
				s.front += passed;
			}
			if (s.front == s.wanted) {
				got = std::min<size_t>(frames, s.ring.size());
				s.ring.read(planes, got);
				s.front += got;
			}
			s.wanted += frames;
			late = got < frames && !s.ended;
			s.idle = false;
		}
		s.wake.notify_all();
		if (late)
			countLateMediaBlock();
		for (int c = 0; c < s.format.channels; c++)
			std::fill(planes[c] + got, planes[c] + frames, 0.0f);
		return got > 0;
	}

private:
	std::shared_ptr<Shared> shared;
};

void MediaAudioDeleter::operator()(MediaAudio *media) const
{
	delete media;
}

bool readMedia(MediaAudioPtr &media, const std::string &path, int64_t timeUs, int64_t loopUs, float *const *planes,
	       uint32_t frames, const MixFormat &format)
{
	if (path.empty())
		return false;
	// A file without sound stays silent rather than being opened again each block.
	if (!media || !media->matches(path, format))
		media.reset(new MediaAudio(path, format));
	return media->read(timeUs, loopUs, planes, frames);
}

bool settleMediaReaders(int timeoutMs)
{
	std::vector<std::shared_ptr<Shared>> all;
	{
		std::lock_guard lock(readersMutex);
		for (const auto &r : readers)
			if (auto s = r.lock())
				all.push_back(std::move(s));
	}
	const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	bool settled = true;
	for (const auto &s : all) {
		std::unique_lock lock(s->mutex);
		settled = s->settled.wait_until(lock, until, [&s] { return s->idle || s->stop; }) && settled;
	}
	return settled;
}

} // namespace standin::audio
