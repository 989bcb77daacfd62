// The bandwidth stage: generated video streamed to each candidate server in turn, the rate the
// stream output really sends measured, one server and bitrate chosen.
#include "main-window/vyn-basic.hpp"
#include "outputs/basic-output-handler.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-refs.hpp"
#include "wizard/auto-config-service-props.hpp"
#include "wizard/auto-config-test-page.hpp"
#include "wizard/auto-config-test-timing.hpp"
#include "wizard/auto-config-test-video-mode.hpp"
#include "wizard/auto-config.hpp"

#include <util/config-file.h>
#include <util/platform.h>
#include <vyn.h>

#include <chrono>
#include <cstring>

using AutoConfigRules::ServerCandidate;

namespace {

// What the output's "start" and "stop" callbacks change, under the page's mutex.
struct StreamFlags {
	// Borrowed from the page, so the struct must not outlive it. The callbacks lock this mutex and
	// notify this condition variable, the same pair BandwidthTestThread waits on.
	std::mutex *m;
	std::condition_variable *cv;
	// Both false means that no event has come since the last reset. After an event exactly one of
	// the two is true, so "stopped" also tells a refused connection from one still pending.
	bool connected = false;
	bool stopped = false;
};

// "start" (connected) and "stop".
template <bool connected> void StreamEvent(void *data, calldata_t *)
{
	// Flags change under the mutex and the notify follows, so a waiter that checked them under the
	// same lock cannot miss the change between its check and its wait.
	auto *flags = static_cast<StreamFlags *>(data);
	std::lock_guard lock(*flags->m);
	flags->connected = connected;
	flags->stopped = !connected;
	flags->cv->notify_all();
}

// Falls back to an empty string when there is no main window, no config or no such value, so the
// result can go straight into a settings call without a null check.
const char *ProfileString(const char *section, const char *name)
{
	VYNBasic *main = VYNBasic::Get();
	config_t *config = main ? main->Config() : nullptr;
	const char *value = config ? config_get_string(config, section, name) : nullptr;
	return value ? value : "";
}

} // namespace

// Lists the servers of the chosen common service by replaying the choice on a fresh property set.
// Entries lacking a name or address, or outside the chosen regions, are left out. An empty result
// is not an error here: the test loop then runs zero times and the stage ends in the failure
// message.
std::vector<ServerCandidate> AutoConfigTestPage::CollectServers()
{
	AutoConfig *config = Config();
	std::vector<ServerCandidate> candidates;
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "service", config->serviceName.c_str());
	ServiceProperties props = CommonServiceProperties();
	if (!props)
		return candidates;
	// The service change has to reach the property set before "server" is read, because the
	// servers wanted are those of this service.
	vyn_property_modified(vyn_properties_get(props.get(), "service"), settings);
	vyn_property_t *servers = vyn_properties_get(props.get(), "server");
	const size_t count = vyn_property_list_item_count(servers);
	candidates.reserve(count);
	for (size_t i = 0; i < count; i++) {
		const char *name = vyn_property_list_item_name(servers, i);
		const char *address = vyn_property_list_item_string(servers, i);
		if (name && address && config->ServerInChosenRegions(name))
			candidates.push_back({name, address});
	}
	return candidates;
}

// Runs the stage in order: small test video, settings, candidates, engine objects, then one timed
// stream per candidate. It reports through Post alone, and ends with "NextStage", with "Failure",
// or silently after a cancel.
void AutoConfigTestPage::BandwidthTestThread()
{
	using namespace std::chrono;
	AutoConfig *config = Config();
	TestVideoMode videoMode;
	vyn_video_info ovi = videoMode.Saved();
	// A 128x128 picture keeps encoding cheap, so that the connection and not the processor sets
	// the measured rate. The other video values stay as saved.
	ovi.fps_num = 60;
	ovi.fps_den = 1;
	ovi.output_width = 128;
	ovi.output_height = 128;
	vyn_reset_video(&ovi);

	Post("Progress", 0);
	Post("UpdateMessage", QString());

	VYNData serviceSettings = Adopt(vyn_data_create());
	VYNData videoSettings = Adopt(vyn_data_create());
	VYNData audioSettings = Adopt(vyn_data_create());
	VYNData outputSettings = Adopt(vyn_data_create());
	// The test sends at the starting bitrate with constant rate control, so what arrives below
	// that rate is a sign of the connection's limit.
	vyn_data_set_int(videoSettings, "bitrate", config->startingBitrate);
	vyn_data_set_string(videoSettings, "rate_control", "CBR");
	vyn_data_set_string(videoSettings, "preset", "veryfast");
	vyn_data_set_int(videoSettings, "keyint_sec", 2);
	vyn_data_set_int(audioSettings, "bitrate", 32);
	vyn_data_set_string(outputSettings, "bind_ip", ProfileString("Output", "BindIP"));
	vyn_data_set_string(outputSettings, "ip_family", ProfileString("Output", "IPFamily"));

	const std::string testKey = AutoConfigRules::TestKey(config->service, config->serviceName, config->key);
	if (!config->customServer)
		vyn_data_set_string(serviceSettings, "service", config->serviceName.c_str());
	vyn_data_set_string(serviceSettings, "key", testKey.c_str());

	std::vector<ServerCandidate> candidates;
	if (config->customServer)
		candidates.push_back({config->server, config->server});
	else
		candidates = CollectServers();
	AutoConfigRules::TrimCandidates(candidates, config->service, config->serviceName, config->twitchAuto);
	// The service is created with the first candidate's address; the loop below replaces it before
	// each start.
	if (!candidates.empty())
		vyn_data_set_string(serviceSettings, "server", candidates.front().address.c_str());

	VYNEncoder videoEncoder = Adopt(vyn_video_encoder_create("vyn_x264", "test_x264", nullptr, nullptr));
	VYNEncoder audioEncoder = Adopt(vyn_audio_encoder_create("ffmpeg_aac", "test_aac", nullptr, 0, nullptr));
	VYNService service = Adopt(vyn_service_create(config->customServer ? "rtmp_custom" : "rtmp_common",
						      "test_service", serviceSettings, nullptr));
	if (!videoEncoder || !audioEncoder || !service) {
		Post("Failure", LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.ConnectFailed"));
		return;
	}
	vyn_service_update(service, serviceSettings);
	// Gives the service the chance to adjust both settings objects. It must come before the
	// vyn_encoder_update calls below, which hand these same objects to the encoders.
	vyn_service_apply_encoder_settings(service, videoSettings, audioSettings);

	const std::string outputType = AutoConfigRules::ChooseOutputType(vyn_service_get_preferred_output_type(service),
									 vyn_service_get_protocol(service));
	if (outputType.empty()) {
		Post("Failure", LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.NoOutput"));
		return;
	}
	VYNOutput output = Adopt(vyn_output_create(outputType.c_str(), "test_stream", outputSettings, nullptr));
	if (!output) {
		Post("Failure", LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.NoOutput"));
		return;
	}
	vyn_output_update(output, outputSettings);
	const char *audioCodecs = vyn_output_get_supported_audio_codecs(output);
	// The encoder is swapped before settings, audio source and output are attached, so a
	// replacement gets the same set-up as the AAC one. Without a matching encoder id the AAC
	// encoder stays.
	if (audioCodecs && std::strcmp(audioCodecs, "aac") != 0) {
		const char *id = FindEncoderIdForCodec(audioCodecs);
		if (id)
			audioEncoder = Adopt(vyn_audio_encoder_create(id, "test_audio", nullptr, 0, nullptr));
	}

	vyn_encoder_update(videoEncoder, videoSettings);
	vyn_encoder_update(audioEncoder, audioSettings);
	vyn_encoder_set_video(videoEncoder, vyn_get_video());
	vyn_encoder_set_audio(audioEncoder, vyn_get_audio());
	vyn_output_set_video_encoder(output, videoEncoder);
	vyn_output_set_audio_encoder(output, audioEncoder, 0);
	// Zero retries: a lost connection should end this candidate's attempt instead of being tried
	// again behind the measurement.
	vyn_output_set_reconnect_settings(output, 0, 0);
	vyn_output_set_service(output, service);

	// Declared before the two signal objects that hold its address, so it is destroyed after them.
	// Keep this order, or a late callback could write into a dead object.
	StreamFlags flags{&m, &cv};
	signal_handler_t *handler = vyn_output_get_signal_handler(output);
	VYNSignal onStart(handler, "start", StreamEvent<true>, &flags);
	VYNSignal onStop(handler, "stop", StreamEvent<false>, &flags);

	// Ends the run at a cancel: the output goes down at once.
	auto cancelled = [&](std::unique_lock<std::mutex> &lock) {
		if (!cancel)
			return false;
		// The caller's lock is released first, because the stop callback needs the same mutex.
		// After a true result the lock is no longer held, so callers must return at once.
		lock.unlock();
		vyn_output_force_stop(output);
		return true;
	};

	bool success = false;
	const size_t n = candidates.size();
	for (size_t i = 0; i < n; i++) {
		// A reference, so that the results written below land in the list ChooseServer reads.
		ServerCandidate &candidate = candidates[i];
		{
			// Clears the previous candidate's events before the next start; a leftover "stopped"
			// would make this one look failed.
			std::lock_guard lock(m);
			flags.connected = false;
			flags.stopped = false;
		}
		// Counts the candidate being started: with three candidates the bar shows 33, 66 and 100,
		// so 100 appears while the last one is still being tested.
		Post("Progress", int(100 * (i + 1) / n));
		const QString name = QString::fromStdString(candidate.name);
		Post("UpdateMessage", LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.Connecting").arg(name));

		vyn_data_set_string(serviceSettings, "server", candidate.address.c_str());
		vyn_service_update(service, serviceSettings);
		if (!vyn_output_start(output))
			continue;

		std::unique_lock lock(m);
		if (cancelled(lock))
			return;
		if (!flags.connected && !flags.stopped)
			cv.wait(lock);
		if (cancelled(lock))
			return;
		if (!flags.connected) {
			lock.unlock();
			// A start that failed late still has to be stopped before the next one.
			vyn_output_force_stop(output);
			continue;
		}

		Post("UpdateMessage", LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.Server").arg(name));
		// Lets the stream settle so that its first moments stay out of the byte count. A stop
		// event during the wait drops the candidate unmeasured.
		cv.wait_for(lock, milliseconds(AutoConfigTestTiming::warmUpMs.load()));
		if (cancelled(lock))
			return;
		if (flags.stopped)
			continue;

		const uint64_t bytesBefore = vyn_output_get_total_bytes(output);
		const uint64_t begin = os_gettime_ns();
		cv.wait_for(lock, milliseconds(AutoConfigTestTiming::measureMs.load()));
		if (cancelled(lock))
			return;
		if (flags.stopped)
			continue;

		// The stop callback takes m: it can only run while this waits.
		lock.unlock();
		vyn_output_stop(output);
		lock.lock();
		if (!flags.stopped)
			cv.wait(lock, [&] { return flags.stopped || cancel; });
		// Time and bytes are both read after the stop, so the two differences cover the same span,
		// including what was sent while the output shut down.
		const uint64_t end = os_gettime_ns();
		const uint64_t bytesAfter = vyn_output_get_total_bytes(output);

		const int measured = AutoConfigRules::MeasuredBitrate(bytesBefore, bytesAfter, end - begin);
		// The rule gets the measured rate, whether frames were dropped at all, and the starting
		// bitrate as its reference.
		candidate.bitrate = AutoConfigRules::CandidateBitrate(
		    measured, vyn_output_get_frames_dropped(output) != 0, config->startingBitrate);
		candidate.connectTimeMs = vyn_output_get_connect_time_ms(output);
		candidate.measured = true;
		success = true;
		if (cancelled(lock))
			return;
	}

	// Without one completed measurement no choice is made, even though the list may hold
	// candidates.
	const ServerCandidate *best = success ? AutoConfigRules::ChooseServer(candidates) : nullptr;
	if (!best) {
		Post("Failure", LocaleText("Basic.AutoConfig.TestPage.TestingBandwidth.ConnectFailed"));
		return;
	}
	// The chosen bitrate replaces the idealBitrate set by the stream page, and the software
	// encoder test later encodes at this value.
	config->server = best->address;
	config->serverName = best->name;
	config->idealBitrate = best->bitrate;
	Post("NextStage");
}
