// Audio that sources hand in (capture devices, plug-ins): resampled into the mix format and
// queued until the mixer takes it block by block.
#include "audio-internal.hpp"
#include "scene-internal.hpp"
#include "standin-internal.hpp"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <vector>
#include <mutex>
#include <unordered_map>

namespace standin::audio {

// Sound of one source on its way to the mixer. vyn_source_output_audio() appends to it and
// pullPushed() takes from it, both holding `mutex`; `serial` is written once, before the entry is
// shared.
struct PushedAudio {
	std::mutex mutex;
	uint64_t serial = 0;
	SwrContext *swr = nullptr;
	// What the resampler was set up for.
	int inRate = 0, inChannels = 0, inFormat = -1, outRate = 0, outChannels = 0;
	std::array<std::vector<float>, maxChannels> queue; // planar, read from `read`
	size_t read = 0;
	std::array<std::vector<float>, maxChannels> converted;
	// True while the queue is being played; false makes pullPushed() wait until enough has
	// gathered.
	bool primed = false;

	~PushedAudio() { swr_free(&swr); }

	// Channel 0 speaks for the others: a push adds the same number of samples to each channel of
	// the mix.
	size_t queued() const { return queue[0].size() - read; }

	void compact()
	{
		// Erasing moves the remaining samples to the front, so it waits until 65536 have been used
		// up; until then only `read` advances.
		if (read < 65536)
			return;
		// Channels beyond those of the mix can be empty while `read` is large, hence the min.
		for (auto &q : queue)
			q.erase(q.begin(), q.begin() + ptrdiff_t(std::min(read, q.size())));
		read = 0;
	}
};

namespace {

std::mutex registryMutex;
std::unordered_map<const vyn_source_t *, std::shared_ptr<PushedAudio>> registry;

AVSampleFormat avFormat(audio_format f)
{
	switch (f) {
	case AUDIO_FORMAT_U8BIT:
		return AV_SAMPLE_FMT_U8;
	case AUDIO_FORMAT_16BIT:
		return AV_SAMPLE_FMT_S16;
	case AUDIO_FORMAT_32BIT:
		return AV_SAMPLE_FMT_S32;
	case AUDIO_FORMAT_FLOAT:
		return AV_SAMPLE_FMT_FLT;
	case AUDIO_FORMAT_U8BIT_PLANAR:
		return AV_SAMPLE_FMT_U8P;
	case AUDIO_FORMAT_16BIT_PLANAR:
		return AV_SAMPLE_FMT_S16P;
	case AUDIO_FORMAT_32BIT_PLANAR:
		return AV_SAMPLE_FMT_S32P;
	case AUDIO_FORMAT_FLOAT_PLANAR:
		return AV_SAMPLE_FMT_FLTP;
	default:
		return AV_SAMPLE_FMT_NONE;
	}
}

bool setUp(PushedAudio &p, int rate, int channels, AVSampleFormat format, const MixFormat &mix)
{
	// A resampler can hold back samples between blocks, so it is kept as long as both ends match;
	// a difference in rate, channels or format builds a new one.
	if (p.swr && p.inRate == rate && p.inChannels == channels && p.inFormat == format &&
	    p.outRate == int(mix.rate) && p.outChannels == mix.channels)
		return true;
	swr_free(&p.swr);
	AVChannelLayout in{}, out{};
	av_channel_layout_default(&in, channels);
	av_channel_layout_default(&out, mix.channels);
	const int rc =
	    swr_alloc_set_opts2(&p.swr, &out, AV_SAMPLE_FMT_FLTP, int(mix.rate), &in, format, rate, 0, nullptr);
	av_channel_layout_uninit(&in);
	av_channel_layout_uninit(&out);
	// Mono goes to every speaker at its own level.
	if (rc >= 0 && channels == 1) {
		// With one input channel and a stride of 1, entry n is the gain of speaker n. The matrix
		// has to be set before swr_init(), which builds the mixing from it.
		const double everywhere[maxChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
		swr_set_matrix(p.swr, everywhere, 1);
	}
	if (rc < 0 || swr_init(p.swr) < 0) {
		// Freeing also nulls the pointer, so the next block tries the setup again instead of using
		// a half-made resampler.
		swr_free(&p.swr);
		return false;
	}
	p.inRate = rate;
	p.inChannels = channels;
	p.inFormat = format;
	p.outRate = int(mix.rate);
	p.outChannels = mix.channels;
	return true;
}

void dropRegistry()
{
	std::lock_guard lock(registryMutex);
	registry.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(dropRegistry), true);

} // namespace

std::shared_ptr<PushedAudio> pushedAudioOf(vyn_source_t *source, bool create)
{
	std::lock_guard lock(registryMutex);
	// Sources are keyed by address, and a new one can get the address of one that is gone. A
	// differing serial shows that, and the old queue is dropped.
	auto found = registry.find(source);
	if (found != registry.end() && found->second->serial != source->serial)
		registry.erase(found), found = registry.end();
	if (found != registry.end())
		return found->second;
	if (!create)
		return nullptr;
	auto p = std::make_shared<PushedAudio>();
	p->serial = source->serial;
	registry.emplace(source, p);
	return p;
}

bool pullPushed(PushedAudio &p, float *const *planes, uint32_t frames, const MixFormat &format, int64_t delayFrames)
{
	std::lock_guard lock(p.mutex);
	if (p.outChannels != format.channels || p.outRate != int(format.rate)) {
		// Queued in another format: of no use now.
		for (auto &q : p.queue)
			q.clear();
		p.read = 0;
		p.primed = false;
		return false;
	}
	// With 1024 frames and a delay of 480, playing starts at 1504 queued; the first block then
	// leaves 480 behind, and this remainder is the delay. A negative delay counts as zero.
	const size_t want = size_t(frames) + size_t(std::max<int64_t>(0, delayFrames));
	// Capture arrives in bursts: one block's worth (plus the source's delay) is held back
	// before playing, so that a late burst does not break the sound.
	if (!p.primed && p.queued() < want)
		return false;
	p.primed = true;
	// A short queue gives what it has and the rest of the block is silence; having run empty, it
	// must fill up to `want` again.
	const size_t take = std::min<size_t>(frames, p.queued());
	for (int c = 0; c < format.channels; c++) {
		const float *q = p.queue[size_t(c)].data() + p.read;
		std::copy_n(q, take, planes[c]);
		std::fill(planes[c] + take, planes[c] + frames, 0.0f);
	}
	p.read += take;
	if (p.queued() == 0)
		p.primed = false;
	p.compact();
	return take > 0;
}

} // namespace standin::audio

using namespace standin::audio;

extern "C" void vyn_source_output_audio(vyn_source_t *source, const struct vyn_source_audio *audio)
{
	if (!source || !audio || !audio->frames || !audio->samples_per_sec || !audio->data[0])
		return;
	const AVSampleFormat format = avFormat(audio->format);
	if (format == AV_SAMPLE_FMT_NONE)
		return;
	const int channels = int(speakerChannels(audio->speakers));
	const bool planar = av_sample_fmt_is_planar(format);
	for (int c = 1; planar && c < channels; c++)
		if (!audio->data[c])
			return;
	const MixFormat mix = mixFormat();
	std::shared_ptr<PushedAudio> p = pushedAudioOf(source, true);
	std::lock_guard lock(p->mutex);
	if (!setUp(*p, int(audio->samples_per_sec), channels, format, mix))
		return;
	// An upper bound that includes samples the resampler still holds; swr_convert() returns the
	// real count.
	const int room = swr_get_out_samples(p->swr, int(audio->frames));
	if (room <= 0)
		return;
	uint8_t *out[maxChannels] = {};
	for (int c = 0; c < mix.channels; c++) {
		auto &buffer = p->converted[size_t(c)];
		if (buffer.size() < size_t(room))
			buffer.resize(size_t(room));
		out[c] = reinterpret_cast<uint8_t *>(buffer.data());
	}
	const uint8_t *in[MAX_AV_PLANES] = {};
	std::copy_n(audio->data, planar ? channels : 1, in);
	const int got = swr_convert(p->swr, out, room, in, int(audio->frames));
	if (got <= 0)
		return;
	for (int c = 0; c < mix.channels; c++) {
		auto &q = p->queue[size_t(c)];
		const float *from = p->converted[size_t(c)].data();
		q.insert(q.end(), from, from + got);
	}
	// More than a second behind: the oldest goes, the sound stays current.
	const size_t limit = size_t(mix.rate) + blockFrames;
	if (p->queued() > limit) {
		// Skipping is just a step of `read`: 300 samples over the limit move it on by 300, for all
		// channels at once.
		p->read += p->queued() - limit;
		p->compact();
	}
}
