// The mixer: every active audio source, block by block on the audio thread, through its
// filters, fader, balance, mute and push-to states into the six tracks, its meters and the
// monitoring bus. Blocks are due on the steady clock that the video runs on.
#include "audio-internal.hpp"
#include "media-frames.hpp"
#include "data-internal.hpp"
#include "scene-internal.hpp"
#include "standin-internal.hpp"

#include "standin/thread-choice.h"
#include "vyn-engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace standin::audio {

namespace {

constexpr float minusInf = -std::numeric_limits<float>::infinity();

using Planes = std::array<std::vector<float>, maxChannels>;

void resize(Planes &planes, uint32_t frames)
{
	for (auto &p : planes)
		if (p.size() != frames)
			p.assign(frames, 0.0f);
}

void clear(Planes &planes, uint32_t frames)
{
	for (auto &p : planes)
		std::fill_n(p.begin(), std::min<size_t>(frames, p.size()), 0.0f);
}

float toDb(float mul)
{
	return mul <= 0.0f ? minusInf : 20.0f * std::log10(mul);
}

// Sample peak, or the peak between samples (4x, Catmull-Rom) for true-peak meters.
void measure(const Planes &planes, int channels, uint32_t frames, Levels &levels, bool input)
{
	for (int c = 0; c < maxChannels; c++) {
		float peak = 0.0f;
		double sum = 0.0;
		if (c < channels) {
			const float *s = planes[size_t(c)].data();
			for (uint32_t i = 0; i < frames; i++) {
				peak = std::max(peak, std::fabs(s[i]));
				sum += double(s[i]) * double(s[i]);
			}
		}
		if (input) {
			levels.inputPeak[c] = c < channels ? toDb(peak) : minusInf;
		} else {
			levels.peak[c] = c < channels ? toDb(peak) : minusInf;
			levels.magnitude[c] =
			    c < channels ? toDb(float(std::sqrt(sum / std::max<uint32_t>(frames, 1)))) : minusInf;
		}
	}
}

struct Params {
	float volume = 1.0f;
	float balance = 0.5f;
	bool muted = false;
	uint32_t flags = 0;
	uint32_t mixers = 0;
	int64_t syncOffset = 0;
	int monitoring = VYN_MONITORING_TYPE_NONE;
	bool pushToMute = false, pushToMuteHeld = false;
	bool pushToTalk = false, pushToTalkHeld = false;
	uint64_t pushToMuteDelay = 0, pushToTalkDelay = 0;
	bool media = false;
};

struct Tone {
	uint64_t serial = 0;
	double hz = 0.0;
	float amplitude = 0.0f;
	double phase = 0.0;
};

struct FilterEntry {
	uint64_t serial = 0;
	std::unique_ptr<FilterState> state;
	uint64_t lastBlock = 0;
};

struct SourceState {
	vyn_weak_source_t *weak = nullptr; // owned
	vyn_source_t *source = nullptr;    // held for the block being mixed
	~SourceState() { vyn_weak_source_release(weak); }
	std::shared_ptr<PushedAudio> pushed;
	MediaAudioPtr media;
	Planes buffer, side;
	uint64_t sideBlock = 0;
	uint64_t pushToMuteReleasedNs = 0, pushToTalkReleasedNs = 0;
	bool pushToMuteWasHeld = false, pushToTalkWasHeld = false;
	Levels levels[3]{};
	std::vector<vyn_source_t *> filters; // references for the block
};

class Mixer {
public:
	~Mixer() { stop(); }

	// Meters alone need a started engine; outputs run the mix in any case.
	void ensureRunning(bool forOutput)
	{
		std::lock_guard lock(threadMutex);
		if (thread.joinable() || (!forOutput && !vyn_initialized()))
			return;
		stopping = false;
		thread = std::thread([this] { loop(); });
	}

	void stop()
	{
		{
			std::lock_guard lock(threadMutex);
			stopping = true;
		}
		wake.notify_all();
		std::thread old;
		{
			std::lock_guard lock(threadMutex);
			old = std::move(thread);
		}
		if (old.joinable())
			old.join();
	}

	// Drops every source and state of a run (reset, shutdown); sources are only watched.
	void forget()
	{
		stop();
		{
			std::lock_guard lock(threadMutex);
			manual = false;
		}
		std::vector<Change> dropped;
		{
			std::lock_guard lock(pendingMutex);
			dropped.swap(pending);
		}
		for (Change &c : dropped)
			vyn_weak_source_release(c.weak);
		runOn(STANDIN_AUDIO, [&] {
			sources.clear();
			filters.clear();
		});
		std::lock_guard lock(tonesMutex);
		tones.clear();
	}

	void activeChanged(vyn_source_t *source, bool on)
	{
		const bool audio =
		    source->sourceKind == VYN_SOURCE_TYPE_INPUT && (source->outputFlags & VYN_SOURCE_AUDIO);
		if (!audio)
			return;
		std::lock_guard lock(pendingMutex);
		pending.push_back({source, on ? vyn_source_get_weak_source(source) : nullptr, on});
	}

	void addListener(TrackListener *listener)
	{
		{
			std::lock_guard lock(listenersMutex);
			listeners.push_back(listener);
		}
		ensureRunning(true);
	}

	void removeListener(TrackListener *listener)
	{
		std::lock_guard lock(listenersMutex);
		std::erase(listeners, listener);
	}

	void setTone(vyn_source_t *source, double hz, float dbfs)
	{
		std::lock_guard lock(tonesMutex);
		if (hz <= 0.0) {
			tones.erase(source);
			return;
		}
		Tone &tone = tones[source];
		tone.serial = source->serial;
		tone.hz = hz;
		tone.amplitude = std::pow(10.0f, dbfs / 20.0f);
	}

	bool sideChain(vyn_source_t *source, const float *const **planes)
	{
		auto found = sources.find(source);
		if (found == sources.end() || found->second->sideBlock + 1 < blockIndex)
			return false;
		sidePointers.fill(nullptr);
		for (size_t c = 0; c < maxChannels; c++)
			sidePointers[c] = found->second->side[c].data();
		*planes = sidePointers.data();
		return true;
	}

	// The mix on a time of the caller's own, starting at atNs, or back on the steady clock; the
	// blocks start again at the new time.
	void setManual(bool on, uint64_t atNs)
	{
		{
			std::lock_guard lock(threadMutex);
			if (manual == on)
				return;
			manual = on;
			manualNs = atNs;
			restart = true;
			restartNs = atNs;
		}
		wake.notify_all();
	}

	// Moves the hand-moved time on and returns once every block due by then is mixed (at once
	// when the time is not hand-moved or the mixer does not run).
	void advance(uint64_t ns)
	{
		std::unique_lock lock(threadMutex);
		if (!manual)
			return;
		manualNs += ns;
		const uint64_t request = ++advances;
		wake.notify_all();
		caughtUp.wait(lock, [this, request] { return stopping || !thread.joinable() || handled >= request; });
	}

private:
	// Blocks are due one after another from the time the mixer started (or its time or format
	// changed). On the steady clock a block is mixed when it is due; on a hand-moved time every
	// block due by that time is mixed at once, and advance() hears when they all are.
	void loop()
	{
		// The format is read outside the lock: it takes the engine's own.
		MixFormat format = mixFormat();
		std::unique_lock lock(threadMutex);
		uint64_t start = manual ? manualNs : steadyNs();
		uint64_t index = 0;
		while (!stopping) {
			if (restart) {
				restart = false;
				lock.unlock();
				format = mixFormat();
				lock.lock();
				start = manual ? restartNs : steadyNs();
				index = 0;
				continue;
			}
			const uint64_t due = start + index * blockFrames * 1000000000ull / format.rate;
			const bool handMoved = manual;
			if (handMoved) {
				if (due > manualNs) {
					handled = advances;
					caughtUp.notify_all();
					wake.wait(lock);
					continue;
				}
			} else {
				const auto wait = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due));
				if (wake.wait_until(lock, wait, [this] { return stopping || manual || restart; }))
					continue;
			}
			lock.unlock();
			const uint64_t now = handMoved ? due : steadyNs();
			const MixFormat current = mixFormat();
			if (current.rate != format.rate || current.channels != format.channels ||
			    now > due + 500000000ull) {
				// A new format, or far behind (a stalled machine): the blocks start again now.
				lock.lock();
				restart = true;
				restartNs = now;
				continue;
			}
			runOn(STANDIN_AUDIO, [this, due, format] { mix(due, format); });
			index++;
			lock.lock();
		}
		caughtUp.notify_all();
	}

	void applyPending()
	{
		{
			std::lock_guard lock(pendingMutex);
			changes.swap(pending);
		}
		for (Change &c : changes) {
			if (c.on) {
				// A new source at the address of one gone takes its place.
				auto state = std::make_unique<SourceState>();
				state->weak = c.weak;
				sources.insert_or_assign(c.source, std::move(state));
			} else {
				sources.erase(c.source);
			}
		}
		changes.clear();
	}

	Params read(SourceState &state)
	{
		Params p;
		vyn_source_t *s = state.source;
		scenegraph::Guard guard(scenegraph::graphLock());
		p.volume = s->volume;
		p.balance = s->balance;
		p.muted = s->muted;
		p.flags = s->flags;
		p.mixers = s->mixers;
		p.syncOffset = s->syncOffset;
		p.monitoring = s->monitoring;
		p.pushToMute = s->pushToMute;
		p.pushToMuteHeld = s->pushToMuteHeld;
		p.pushToTalk = s->pushToTalk;
		p.pushToTalkHeld = s->pushToTalkHeld;
		p.pushToMuteDelay = s->pushToMuteDelay;
		p.pushToTalkDelay = s->pushToTalkDelay;
		p.media = s->type && s->type->def.media;
		state.filters.clear();
		for (vyn_source_t *f : s->filters)
			if (f->enabled && (f->outputFlags & VYN_SOURCE_AUDIO)) {
				vyn_source_addref(f);
				state.filters.push_back(f);
			}
		return p;
	}

	bool pullTone(vyn_source_t *source, Planes &buffer, uint32_t frames, const MixFormat &format)
	{
		std::lock_guard lock(tonesMutex);
		auto found = tones.find(source);
		if (found == tones.end())
			return false;
		Tone &tone = found->second;
		if (tone.serial != source->serial) {
			tones.erase(found);
			return false;
		}
		const double step = 2.0 * M_PI * tone.hz / format.rate;
		for (uint32_t i = 0; i < frames; i++) {
			const float v = tone.amplitude * float(std::sin(tone.phase));
			for (int c = 0; c < format.channels; c++)
				buffer[size_t(c)][i] = v;
			tone.phase += step;
		}
		tone.phase = std::fmod(tone.phase, 2.0 * M_PI);
		return true;
	}

	bool pull(SourceState &state, const Params &p, uint64_t startNs, uint32_t frames, const MixFormat &format)
	{
		float *planes[maxChannels];
		for (size_t c = 0; c < maxChannels; c++)
			planes[c] = state.buffer[c].data();
		if (pullTone(state.source, state.buffer, frames, format))
			return true;
		if (p.media) {
			// A positive offset plays the sound later: the file is read that much behind.
			const int64_t at = int64_t(startNs) - p.syncOffset;
			const scenegraph::MediaSound sound =
			    scenegraph::mediaSound(state.source, at > 0 ? uint64_t(at) : 0);
			if (sound.playing &&
			    readMedia(state.media, sound.path, sound.timeUs, sound.loopUs, planes, frames, format))
				return true;
			return false;
		}
		if (!state.pushed)
			state.pushed = pushedAudioOf(state.source, true);
		if (!state.pushed)
			return false;
		const int64_t delay = p.syncOffset > 0 ? p.syncOffset * int64_t(format.rate) / 1000000000 : 0;
		return pullPushed(*state.pushed, planes, frames, format, delay);
	}

	FilterState *filterState(vyn_source_t *filter)
	{
		FilterEntry &entry = filters[filter];
		if (!entry.state || entry.serial != filter->serial) {
			entry.serial = filter->serial;
			const FilterFactory factory = findFilter(filter->typeId);
			entry.state = factory ? factory() : nullptr;
		}
		entry.lastBlock = blockIndex;
		return entry.state.get();
	}

	void runFilters(SourceState &state, uint32_t frames, const MixFormat &format)
	{
		float *planes[maxChannels];
		for (size_t c = 0; c < maxChannels; c++)
			planes[c] = state.buffer[c].data();
		for (vyn_source_t *filter : state.filters) {
			FilterState *f = filterState(filter);
			if (!f)
				continue;
			const float *const *side = nullptr;
			vyn_source_t *sideSource = nullptr;
			// The main thread changes filter->settings at any time; this copy stays.
			vyndata::ObjRef settings(scenegraph::audioSettingsOf(filter), true);
			if (const char *name = vyn_data_get_string(settings.get(), "sidechain_source");
			    name && *name && std::strcmp(name, "none") != 0) {
				sideSource = vyn_get_source_by_name(name);
				if (sideSource && sideSource != state.source)
					sideChain(sideSource, &side);
			}
			f->process(settings.get(), planes, frames, format, side);
			vyn_source_release(sideSource);
		}
	}

	bool audible(SourceState &state, const Params &p, uint64_t nowNs)
	{
		// A released key keeps its state for its delay.
		if (state.pushToMuteWasHeld && !p.pushToMuteHeld)
			state.pushToMuteReleasedNs = nowNs;
		if (state.pushToTalkWasHeld && !p.pushToTalkHeld)
			state.pushToTalkReleasedNs = nowNs;
		state.pushToMuteWasHeld = p.pushToMuteHeld;
		state.pushToTalkWasHeld = p.pushToTalkHeld;
		if (p.muted)
			return false;
		if (p.pushToMute &&
		    (p.pushToMuteHeld || (state.pushToMuteReleasedNs &&
					  nowNs < state.pushToMuteReleasedNs + p.pushToMuteDelay * 1000000ull)))
			return false;
		if (p.pushToTalk &&
		    !(p.pushToTalkHeld || (state.pushToTalkReleasedNs &&
					   nowNs < state.pushToTalkReleasedNs + p.pushToTalkDelay * 1000000ull)))
			return false;
		return true;
	}

	void processSource(SourceState &state, uint64_t startNs, uint32_t frames, const MixFormat &format)
	{
		resize(state.buffer, frames);
		resize(state.side, frames);
		const Params p = read(state);
		if (!pull(state, p, startNs, frames, format))
			clear(state.buffer, frames);
		const int channels = format.channels;
		measure(state.buffer, channels, frames, state.levels[PreFader], true);
		measure(state.buffer, channels, frames, state.levels[PreFader], false);
		runFilters(state, frames, format);
		for (vyn_source_t *f : state.filters)
			vyn_source_release(f);
		state.filters.clear();
		measure(state.buffer, channels, frames, state.levels[PreFaderPostFilter], false);
		for (int c = 0; c < channels; c++)
			std::copy_n(state.buffer[size_t(c)].begin(), frames, state.side[size_t(c)].begin());
		state.sideBlock = blockIndex;

		if ((p.flags & VYN_SOURCE_FLAG_FORCE_MONO) && channels > 1)
			for (uint32_t i = 0; i < frames; i++) {
				float sum = 0.0f;
				for (int c = 0; c < channels; c++)
					sum += state.buffer[size_t(c)][i];
				for (int c = 0; c < channels; c++)
					state.buffer[size_t(c)][i] = sum / float(channels);
			}
		for (int c = 0; c < channels; c++)
			for (uint32_t i = 0; i < frames; i++)
				state.buffer[size_t(c)][i] *= p.volume;
		// Muted (or held off by a push-to key): the fader's meter reads silence.
		const bool heard = audible(state, p, startNs);
		if (!heard)
			clear(state.buffer, frames);
		measure(state.buffer, channels, frames, state.levels[PostFader], false);
		for (Levels &l : state.levels)
			std::copy_n(state.levels[PreFader].inputPeak, maxChannels, l.inputPeak);
		const Levels *levels[3] = {&state.levels[0], &state.levels[1], &state.levels[2]};
		deliverLevels(state.source, levels);
		if (!heard)
			return;
		if (channels >= 2) {
			const float balance = std::clamp(p.balance, 0.0f, 1.0f);
			const float left = balance <= 0.5f ? 1.0f : (1.0f - balance) * 2.0f;
			const float right = balance >= 0.5f ? 1.0f : balance * 2.0f;
			for (uint32_t i = 0; i < frames; i++) {
				state.buffer[0][i] *= left;
				state.buffer[1][i] *= right;
			}
		}
		if (p.monitoring != VYN_MONITORING_TYPE_NONE) {
			monitored = true;
			for (int c = 0; c < channels; c++)
				for (uint32_t i = 0; i < frames; i++)
					monitor[size_t(c)][i] += state.buffer[size_t(c)][i];
		}
		if (p.monitoring == VYN_MONITORING_TYPE_MONITOR_ONLY)
			return;
		for (size_t t = 0; t < trackCount; t++) {
			if (!(p.mixers & (1u << t)))
				continue;
			for (int c = 0; c < channels; c++)
				for (uint32_t i = 0; i < frames; i++)
					tracks[t][size_t(c)][i] += state.buffer[size_t(c)][i];
		}
	}

	void mix(uint64_t startNs, const MixFormat &format)
	{
		const uint32_t frames = blockFrames;
		blockIndex++;
		applyPending();
		for (auto &track : tracks) {
			resize(track, frames);
			clear(track, frames);
		}
		resize(monitor, frames);
		clear(monitor, frames);
		monitored = false;
		for (auto it = sources.begin(); it != sources.end();) {
			SourceState &state = *it->second;
			state.source = vyn_weak_source_get_source(state.weak);
			if (!state.source) {
				it = sources.erase(it);
				continue;
			}
			processSource(state, startNs, frames, format);
			++it;
		}
		deliverSilence();
		if (monitored) {
			const float *planes[maxChannels];
			for (size_t c = 0; c < maxChannels; c++)
				planes[c] = monitor[c].data();
			monitorBlock(planes, frames, format);
		}
		// States of filters that have gone are dropped now and then.
		if (blockIndex % 256 == 0)
			std::erase_if(filters, [this](const auto &e) { return e.second.lastBlock + 256 < blockIndex; });

		const float *planes[trackCount][maxChannels];
		const float *const *trackPlanes[trackCount];
		for (size_t t = 0; t < trackCount; t++) {
			for (size_t c = 0; c < maxChannels; c++)
				planes[t][c] = tracks[t][c].data();
			trackPlanes[t] = planes[t];
		}
		{
			std::lock_guard lock(listenersMutex);
			for (TrackListener *l : listeners)
				l->audioBlock(startNs, trackPlanes, frames, format);
		}
		for (auto &[source, state] : sources)
			vyn_source_release(std::exchange(state->source, nullptr));
	}

	std::mutex threadMutex;
	std::condition_variable wake;
	bool stopping = false;
	std::thread thread;
	// The hand-moved time (under threadMutex): on, its steady-clock nanoseconds, the moves asked
	// for and the last one whose blocks are all mixed.
	bool manual = false;
	uint64_t manualNs = 0;
	uint64_t advances = 0, handled = 0;
	std::condition_variable caughtUp;
	// The blocks start again in the current format, at restartNs on the manual time (a move of
	// the time made meanwhile is mixed after it) or at once on the steady clock.
	bool restart = false;
	uint64_t restartNs = 0;

	struct Change {
		vyn_source_t *source;
		vyn_weak_source_t *weak; // owned; null when the source went inactive
		bool on;
	};
	std::mutex pendingMutex;
	std::vector<Change> pending;
	std::vector<Change> changes; // audio thread

	// Audio thread only.
	std::unordered_map<vyn_source_t *, std::unique_ptr<SourceState>> sources;
	std::unordered_map<vyn_source_t *, FilterEntry> filters;
	std::array<Planes, trackCount> tracks;
	Planes monitor;
	bool monitored = false;
	uint64_t blockIndex = 0;
	std::array<const float *, maxChannels> sidePointers{};

	std::mutex listenersMutex; // held while a block is handed out
	std::vector<TrackListener *> listeners;

	std::mutex tonesMutex;
	std::unordered_map<vyn_source_t *, Tone> tones;
};

Mixer &mixer()
{
	// The audio thread must outlive the mixer that posts to it.
	static const bool threadFirst = (runOn(STANDIN_AUDIO, [] {}), true);
	(void)threadFirst;
	static Mixer m;
	return m;
}

void resetMixer()
{
	mixer().forget();
}

void stopMixer()
{
	mixer().forget();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetMixer), standin::addShutdownHook(stopMixer), true);

} // namespace

MixFormat mixFormat()
{
	MixFormat f;
	vyn_audio_info2 ai{};
	if (vyn_get_audio_info(&ai) && ai.samples_per_sec)
		f.rate = ai.samples_per_sec;
	f.channels = int(std::clamp<size_t>(audio_output_get_channels(vyn_get_audio()), 1, maxChannels));
	return f;
}

void addTrackListener(TrackListener *listener)
{
	mixer().addListener(listener);
}

void removeTrackListener(TrackListener *listener)
{
	mixer().removeListener(listener);
}

void ensureMixing()
{
	mixer().ensureRunning(false);
}

void setManualMixClock(bool on, uint64_t atNs)
{
	mixer().setManual(on, atNs);
}

void advanceManualMixClock(uint64_t ns)
{
	mixer().advance(ns);
}

void activeChanged(vyn_source_t *source, bool active)
{
	mixer().activeChanged(source, active);
}

bool sideChainBlock(vyn_source_t *source, const float *const **planes)
{
	return mixer().sideChain(source, planes);
}

void setTone(vyn_source_t *source, double hz, float dbfs)
{
	if (source)
		mixer().setTone(source, hz, dbfs);
}

} // namespace standin::audio
