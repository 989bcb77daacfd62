#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every output signal with the thread it came on.
struct SignalLog {
	struct Event {
		std::string name;
		std::thread::id thread;
		int64_t code = 0;
		std::string error;
		bool hasError = false;
	};
	std::mutex mutex;
	std::vector<Event> events;
	// The callback receives only a data pointer and the call data, neither of which is read for
	// the signal's name, so each connection gets a slot carrying the name and the log.
	struct Slot {
		SignalLog *log;
		std::string name;
	};
	// Held by pointer so that a slot's address stays the same when the vector grows. The signal
	// handlers keep these raw addresses, so the log must outlive the last signal.
	std::vector<std::unique_ptr<Slot>> slots;

	static void cb(void *data, calldata_t *cd)
	{
		auto *slot = static_cast<Slot *>(data);
		// The callback runs on the thread that raises the signal, so the current thread id is the
		// one to record.
		Event e{slot->name, std::this_thread::get_id()};
		e.code = calldata_get_int(cd, "code");
		// Kept apart from the text, because an empty error string alone would not show whether the
		// signal carried the field.
		e.hasError = calldata_has(cd, "last_error");
		if (const char *err = calldata_get_string(cd, "last_error"))
			e.error = err;
		// A reconnect signal has its delay in timeout_sec, which is stored in the same field: a
		// reconnect after 10 seconds gives code 10.
		if (slot->name == "reconnect")
			e.code = calldata_get_int(cd, "timeout_sec");
		// The event is built before locking, so the mutex is held just for the append to the
		// vector the test thread also reads.
		std::lock_guard lock(slot->log->mutex);
		slot->log->events.push_back(e);
	}

	void attach(vyn_output_t *out)
	{
		for (const char *name : {"starting", "activate", "start", "stopping", "stop", "deactivate", "reconnect",
					 "reconnect_success", "file_changed", "saved"}) {
			slots.push_back(std::make_unique<Slot>(Slot{this, name}));
			signal_handler_connect(vyn_output_get_signal_handler(out), name, cb, slots.back().get());
		}
	}
	// Returns a copy in order of arrival, so the caller can compare it while further signals come
	// in.
	std::vector<std::string> names()
	{
		std::lock_guard lock(mutex);
		std::vector<std::string> out;
		for (const auto &e : events)
			out.push_back(e.name);
		return out;
	}
	// Returns a copy of the first event with this name. If there is none, the result is an empty
	// event with code 0 and no error, so a zero code alone does not prove that the signal came;
	// names() shows that.
	Event find(const std::string &name)
	{
		std::lock_guard lock(mutex);
		for (const auto &e : events)
			if (e.name == name)
				return e;
		return {};
	}
	// Drops the events but keeps the slots, so the log stays connected and records the next phase
	// on its own.
	void clear()
	{
		std::lock_guard lock(mutex);
		events.clear();
	}
};

class RuntimeOutputsTest : public ::testing::Test {
protected:
	void TearDown() override
	{
		// The pointer may be null here, as releasing null is allowed. A test that releases the
		// output itself must set it to null, or it would be released twice.
		vyn_output_release(out);
		standin_reset();
	}
	vyn_output_t *out = nullptr;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(RuntimeOutputsTest, StreamGoesThroughItsStatesOnTheOutputThread)
{
	// Scripted: the states without a server (the real sending has its own tests).
	const standin_output_behaviour passThrough{};
	standin_output_script("rtmp_output", &passThrough);
	vyn_encoder_t *video = vyn_video_encoder_create("vyn_x264", "simple_video_stream", nullptr, nullptr);
	vyn_encoder_t *audio = vyn_audio_encoder_create("ffmpeg_aac", "simple_aac", nullptr, 0, nullptr);
	vyn_service_t *service = vyn_service_create("rtmp_common", "default_service", nullptr, nullptr);
	out = vyn_output_create("rtmp_output", "simple_stream", nullptr, nullptr);
	ASSERT_TRUE(video && audio && service && out);
	vyn_output_set_video_encoder(out, video);
	vyn_output_set_audio_encoder(out, audio, 0);
	vyn_output_set_service(out, service);
	// These give up the test's own references. The output holds its own, which keeps the video
	// pointer usable in the checks further down.
	vyn_encoder_release(video);
	vyn_encoder_release(audio);
	vyn_service_release(service);
	EXPECT_EQ(vyn_output_get_video_encoder(out), video) << "the output keeps what it was given";
	EXPECT_STREQ(vyn_encoder_get_name(vyn_output_get_audio_encoder(out, 0)), "simple_aac");

	SignalLog log;
	log.attach(out);
	ASSERT_TRUE(vyn_output_start(out));
	// Start returns before its signals have been delivered, so the log is complete only after this
	// wait.
	standin_wait_async();
	EXPECT_EQ(log.names(), (Names{"starting", "activate", "start"}));
	EXPECT_NE(log.find("start").thread, std::this_thread::get_id());
	EXPECT_TRUE(vyn_output_active(out));
	EXPECT_TRUE(vyn_video_active());
	EXPECT_TRUE(vyn_encoder_active(video));
	EXPECT_FALSE(vyn_output_start(out)) << "already active";

	log.clear();
	vyn_output_stop(out);
	standin_wait_async();
	EXPECT_EQ(log.names(), (Names{"stopping", "stop", "deactivate"}));
	EXPECT_EQ(log.find("stop").code, VYN_OUTPUT_SUCCESS);
	EXPECT_FALSE(log.find("stop").hasError);
	EXPECT_FALSE(vyn_output_active(out));
	EXPECT_FALSE(vyn_video_active());
	EXPECT_FALSE(vyn_encoder_active(video));
	EXPECT_EQ(vyn_output_get_last_error(out), nullptr);
}

TEST_F(RuntimeOutputsTest, ScriptedStartFailureAndStopCodes)
{
	standin_output_behaviour script{};
	script.fail_start = true;
	script.start_error = "Could not reach the server";
	standin_output_script("rtmp_output", &script);
	out = vyn_output_create("rtmp_output", "simple_stream", nullptr, nullptr);
	SignalLog log;
	log.attach(out);
	EXPECT_FALSE(vyn_output_start(out));
	standin_wait_async();
	// A start that fails raises no signal at all, not even "starting"; the reason is found only in
	// the output's last error.
	EXPECT_TRUE(log.names().empty());
	EXPECT_STREQ(vyn_output_get_last_error(out), "Could not reach the server");

	// A script by name wins over the type's.
	standin_output_behaviour named{};
	named.stop_code = VYN_OUTPUT_DISCONNECTED;
	named.stop_error = "Connection reset";
	named.thread = STANDIN_WORKER;
	standin_output_script("simple_stream", &named);
	// The type's script still says fail_start, so this start succeeds only because the script for
	// "simple_stream" takes its place.
	ASSERT_TRUE(vyn_output_start(out));
	standin_wait_async();
	vyn_output_stop(out);
	standin_wait_async();
	const auto stop = log.find("stop");
	EXPECT_EQ(stop.code, VYN_OUTPUT_DISCONNECTED);
	EXPECT_EQ(stop.error, "Connection reset");
	EXPECT_NE(stop.thread, std::this_thread::get_id());
	EXPECT_STREQ(vyn_output_get_last_error(out), "Connection reset");

	log.clear();
	// Starting works again, so the named script still overrides the type's failing one; only its
	// stop code and error are used up.
	ASSERT_TRUE(vyn_output_start(out));
	standin_wait_async();
	vyn_output_stop(out);
	standin_wait_async();
	EXPECT_EQ(log.find("stop").code, VYN_OUTPUT_SUCCESS) << "the scripted code served one stop";
}

TEST_F(RuntimeOutputsTest, DelayedStreamDrainsUntilStoppedOrForced)
{
	const standin_output_behaviour passThrough{};
	standin_output_script("rtmp_output", &passThrough);
	out = vyn_output_create("rtmp_output", "adv_stream", nullptr, nullptr);
	SignalLog log;
	log.attach(out);
	vyn_output_set_delay(out, 20, VYN_OUTPUT_DELAY_PRESERVE);
	// The delay is set but not yet in effect: the active delay stays 0 until the output starts,
	// then reads 20.
	EXPECT_EQ(vyn_output_get_active_delay(out), 0u);
	ASSERT_TRUE(vyn_output_start(out));
	standin_wait_async();
	EXPECT_EQ(vyn_output_get_active_delay(out), 20u);

	log.clear();
	vyn_output_stop(out);
	standin_wait_async();
	EXPECT_EQ(log.names(), (Names{"stopping"})) << "the delayed stream still drains";
	EXPECT_TRUE(vyn_output_active(out));

	vyn_output_force_stop(out);
	// Checked without a wait: the output is inactive as soon as the forced stop returns, while its
	// signals may still be on their way.
	EXPECT_FALSE(vyn_output_active(out));
	standin_wait_async();
	EXPECT_EQ(log.names(), (Names{"stopping", "stop", "deactivate"}));
	EXPECT_EQ(log.find("stop").code, 0);

	const char *const *calls = nullptr;
	ASSERT_EQ(standin_output_calls(out, &calls), 1u);
	// The one recorded call holds the delay of 20 followed by the preserve flag as passed above.
	EXPECT_STREQ(calls[0], "delay 20 1");
}

TEST_F(RuntimeOutputsTest, TestRaisedSignalsFromAnotherThread)
{
	out = vyn_output_create("rtmp_output", "simple_stream", nullptr, nullptr);
	SignalLog log;
	log.attach(out);
	// The output was never started; the test raises each signal itself. That is why "starting" and
	// "stopping" are absent from the list below. The checks follow directly, so these calls must
	// have delivered their signals by the time they return.
	standin_output_started(out, STANDIN_WORKER);
	EXPECT_TRUE(vyn_output_active(out));
	standin_output_reconnect(out, 10, STANDIN_WORKER);
	EXPECT_TRUE(vyn_output_reconnecting(out));
	EXPECT_EQ(log.find("reconnect").code, 10);
	standin_output_reconnect_success(out, STANDIN_OUTPUT);
	EXPECT_FALSE(vyn_output_reconnecting(out));
	standin_output_stopped(out, VYN_OUTPUT_NO_SPACE, nullptr, STANDIN_OUTPUT);
	EXPECT_FALSE(vyn_output_active(out));
	EXPECT_EQ(log.names(), (Names{"activate", "start", "reconnect", "reconnect_success", "stop", "deactivate"}));
	EXPECT_EQ(log.find("stop").code, VYN_OUTPUT_NO_SPACE);
	EXPECT_NE(log.find("activate").thread, std::this_thread::get_id());

	// The values come back through separate getters: 1234 bytes, 5 dropped frames, 600 frames in
	// total, congestion 0.25 and 80 ms to connect.
	standin_output_set_stats(out, 1234, 5, 600, 0.25f, false, 80);
	EXPECT_EQ(vyn_output_get_total_bytes(out), 1234u);
	EXPECT_EQ(vyn_output_get_frames_dropped(out), 5);
	EXPECT_EQ(vyn_output_get_total_frames(out), 600);
	EXPECT_FLOAT_EQ(vyn_output_get_congestion(out), 0.25f);
	EXPECT_EQ(vyn_output_get_connect_time_ms(out), 80);
}

TEST_F(RuntimeOutputsTest, ReplayBufferSavesThroughItsProcedureAndHotkey)
{
	vyn_data_t *hotkeys = vyn_data_create_from_json(R"({"ReplayBuffer.Save":[{"key":"VYN_KEY_F9","shift":true}]})");
	out = vyn_output_create("replay_buffer", "Replay Buffer", nullptr, hotkeys);
	vyn_data_release(hotkeys);
	SignalLog log;
	log.attach(out);
	standin_replay_set_path(out, "/tmp/Replay 1.mkv");

	// The saved bindings must match the JSON given at creation, character for character.
	vyn_data_t *saved = vyn_hotkeys_save_output(out);
	EXPECT_STREQ(vyn_data_get_json(saved), R"({"ReplayBuffer.Save":[{"key":"VYN_KEY_F9","shift":true}]})");
	vyn_data_release(saved);

	ASSERT_TRUE(vyn_output_start(out));
	standin_wait_async();
	// The pressed keys match the binding, Shift with F9, so the hotkey calls the "save" procedure,
	// which raises "saved".
	standin_press_combination({VYN_MOD_SHIFT, VYN_KEY_F9}, true, STANDIN_HOTKEY);
	standin_wait_async();
	EXPECT_EQ(log.names(), (Names{"starting", "activate", "start", "saved"}));

	proc_handler_t *ph = vyn_output_get_proc_handler(out);
	calldata_t cd;
	calldata_init(&cd);
	ASSERT_TRUE(proc_handler_call(ph, "get_last_replay", &cd));
	EXPECT_STREQ(calldata_get_string(&cd, "path"), "/tmp/Replay 1.mkv");
	// The path string belongs to the call data, so it is compared before this frees it.
	calldata_free(&cd);
	const char *const *names = nullptr;
	// Two calls are recorded although the test made only one: "save" came from the hotkey press.
	ASSERT_EQ(standin_proc_calls(ph, &names), 2u);
	EXPECT_STREQ(names[0], "save");
	EXPECT_STREQ(names[1], "get_last_replay");

	// The output's hotkey goes with it.
	vyn_output_release(out);
	out = nullptr;
	size_t count = 0;
	// Counts every registered hotkey, not just this output's; returning true keeps the enumeration
	// going.
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id, vyn_hotkey_t *) {
		    ++*static_cast<size_t *>(data);
		    return true;
	    },
	    &count);
	EXPECT_EQ(count, 0u);
}

TEST_F(RuntimeOutputsTest, SplitFileAnswersFromTheSettingsInAFixedCallData)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "path", "/rec/a.mkv");
	out = vyn_output_create("ffmpeg_muxer", "adv_file_output", settings, nullptr);
	SignalLog log;
	log.attach(out);
	// Uses a 128-byte stack buffer for the call data, so the answer has to fit in it and nothing
	// needs freeing. The procedure call succeeds either way; the returned flag tells whether
	// splitting was enabled.
	auto split = [&] {
		uint8_t stack[128];
		calldata_t cd;
		calldata_init_fixed(&cd, stack, sizeof(stack));
		EXPECT_TRUE(proc_handler_call(vyn_output_get_proc_handler(out), "split_file", &cd));
		return calldata_get_bool(&cd, "split_file_enabled");
	};
	EXPECT_FALSE(split());
	vyn_data_set_bool(settings, "split_file", true);
	vyn_output_update(out, settings);
	vyn_data_release(settings);
	EXPECT_TRUE(split());
	// split() has run twice by now, but only the call with splitting enabled raised a signal.
	EXPECT_EQ(log.names(), (Names{"file_changed"}));
	// Overrides the setting: split_file is still true, yet the next call answers false.
	standin_output_set_split_result(out, false);
	EXPECT_FALSE(split());

	vyn_data_t *applied = standin_output_settings(out);
	EXPECT_STREQ(vyn_data_get_string(applied, "path"), "/rec/a.mkv");
	vyn_data_release(applied);
}

TEST_F(RuntimeOutputsTest, NullOutputsAndUnknownTypes)
{
	EXPECT_EQ(vyn_output_create("no_such_output", "x", nullptr, nullptr), nullptr);
	EXPECT_FALSE(vyn_output_start(nullptr));
	vyn_output_stop(nullptr);
	vyn_output_force_stop(nullptr);
	EXPECT_FALSE(vyn_output_active(nullptr));
	EXPECT_FALSE(vyn_output_pause(nullptr, true));
	EXPECT_EQ(vyn_output_get_last_error(nullptr), nullptr);
	EXPECT_EQ(vyn_output_get_total_bytes(nullptr), 0u);
	EXPECT_EQ(vyn_output_get_signal_handler(nullptr), nullptr);
	EXPECT_EQ(vyn_output_get_ref(nullptr), nullptr);
	vyn_output_release(nullptr);

	standin_output_behaviour script{};
	script.fail_create = true;
	standin_output_script("ffmpeg_muxer", &script);
	EXPECT_EQ(vyn_output_create("ffmpeg_muxer", "simple_file_output", nullptr, nullptr), nullptr);
	// A null script removes the one set above, so the same type can be created again.
	standin_output_script("ffmpeg_muxer", nullptr);
	out = vyn_output_create("ffmpeg_muxer", "simple_file_output", nullptr, nullptr);
	ASSERT_NE(out, nullptr);

	vyn_weak_output_t *weak = vyn_output_get_weak_output(out);
	vyn_output_t *again = vyn_weak_output_get_output(weak);
	EXPECT_EQ(again, out);
	// The weak handle gave out a new strong reference. Unless it is released here, the release of
	// out below would not be the last and the output would stay alive.
	vyn_output_release(again);
	vyn_output_release(out);
	out = nullptr;
	EXPECT_EQ(vyn_weak_output_get_output(weak), nullptr) << "gone with its last reference";
	// The weak handle outlives the output and has a release of its own.
	vyn_weak_output_release(weak);
}

TEST_F(RuntimeOutputsTest, PauseIsScriptedAndOnlyWhileActive)
{
	// A recording needs a file to write and something to write into it.
	vyn_data_t *settings = vyn_data_create();
	const std::string path = testing::TempDir() + "pause.mkv";
	vyn_data_set_string(settings, "path", path.c_str());
	out = vyn_output_create("ffmpeg_muxer", "adv_file_output", settings, nullptr);
	vyn_data_release(settings);
	vyn_encoder_t *audio = vyn_audio_encoder_create("ffmpeg_aac", "audio", nullptr, 0, nullptr);
	vyn_output_set_audio_encoder(out, audio, 0);
	vyn_encoder_release(audio);
	EXPECT_FALSE(vyn_output_pause(out, true)) << "not recording";
	ASSERT_TRUE(vyn_output_start(out));
	standin_wait_async();
	EXPECT_TRUE(vyn_output_pause(out, true));
	EXPECT_TRUE(vyn_output_paused(out));
	EXPECT_TRUE(vyn_output_pause(out, false));
	standin_output_behaviour script{};
	script.fail_pause = true;
	// Set while the output is running and not paused; the next pause call already follows it.
	standin_output_script("adv_file_output", &script);
	EXPECT_FALSE(vyn_output_pause(out, true));
	EXPECT_FALSE(vyn_output_paused(out));
	vyn_output_stop(out);
	standin_wait_async();
}

TEST_F(RuntimeOutputsTest, OutputTypesAnswerByProtocolAndFlags)
{
	EXPECT_EQ(vyn_get_output_flags("rtmp_output") & VYN_OUTPUT_SERVICE, uint32_t(VYN_OUTPUT_SERVICE));
	EXPECT_EQ(vyn_get_output_flags("ffmpeg_muxer") & VYN_OUTPUT_SERVICE, 0u);
	// An unknown type answers 0, the same as a type without flags.
	EXPECT_EQ(vyn_get_output_flags("nothing"), 0u);
	for (const char *p : {"RTMP", "RTMPS", "HLS", "SRT", "RIST", "WHIP"})
		EXPECT_TRUE(vyn_is_output_protocol_registered(p)) << p;
	EXPECT_FALSE(vyn_is_output_protocol_registered("FTL"));

	// A null video codec list means no restriction, while audio is limited to opus.
	standin_output_type extra{"second_srt", VYN_OUTPUT_AV | VYN_OUTPUT_SERVICE, "SRT", nullptr, "opus"};
	standin_register_output_type(&extra);
	std::vector<std::string> ids;
	// The callback cannot capture anything, so the vector travels through the data pointer.
	vyn_enum_output_types_with_protocol("SRT", &ids, [](void *data, const char *id) {
		static_cast<std::vector<std::string> *>(data)->push_back(id);
		return true;
	});
	EXPECT_EQ(ids, (std::vector<std::string>{"ffmpeg_mpegts_muxer", "second_srt"}));
	EXPECT_EQ(vyn_get_output_supported_video_codecs("second_srt"), nullptr) << "any codec";
	EXPECT_STREQ(vyn_get_output_supported_audio_codecs("ffmpeg_mpegts_muxer"), "aac;opus");
	standin_unregister_output_type("second_srt");
	EXPECT_EQ(vyn_get_output_flags("second_srt"), 0u);

	// Label and address alternate, ended by a null. One pair plus the built-in "default" makes the
	// two list items, and the item's string is the address, not the label.
	const char *ips[] = {"eth0 (192.0.2.5)", "192.0.2.5", nullptr};
	standin_set_bind_ips(ips);
	vyn_properties_t *props = vyn_get_output_properties("rtmp_output");
	vyn_property_t *bind = vyn_properties_get(props, "bind_ip");
	ASSERT_EQ(vyn_property_list_item_count(bind), 2u);
	EXPECT_STREQ(vyn_property_list_item_string(bind, 0), "default");
	EXPECT_STREQ(vyn_property_list_item_string(bind, 1), "192.0.2.5");
	EXPECT_EQ(vyn_property_list_item_count(vyn_properties_get(props, "ip_family")), 3u);
	// The property pointers fetched above belong to this object and must not be used after it is
	// destroyed.
	vyn_properties_destroy(props);
}
