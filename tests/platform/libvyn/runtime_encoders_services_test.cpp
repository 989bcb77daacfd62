/*
 * Checks encoder types and streaming services through their registration, settings, properties and
 * limits. Settings travel as vyn_data objects: a test fills one, hands it to a create, update or
 * apply call, and releases its own reference. Properties follow a choice only when
 * vyn_property_modified is called with the changed settings, so the tests change a value first and
 * then make that call. Several tests register types, force failures or replace the service
 * catalogue, and leave the cleaning up to the reset after each test.
 */
#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RuntimeEncodersServicesTest : public ::testing::Test {
protected:
	void TearDown() override { standin_reset(); }
};

// Copies each id into a string, so the list can be compared after types are registered or removed.
std::vector<std::string> encoderIds()
{
	std::vector<std::string> ids;
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); ++i)
		ids.emplace_back(id);
	return ids;
}

// Creates a service from JSON settings and drops its own reference to them. The caller has to
// release the service.
vyn_service_t *service(const char *type, const char *json)
{
	vyn_data_t *settings = vyn_data_create_from_json(json);
	vyn_service_t *svc = vyn_service_create(type, "test_service", settings, nullptr);
	vyn_data_release(settings);
	return svc;
}

} // namespace

TEST_F(RuntimeEncodersServicesTest, EncoderTypesInRegistrationOrderWithTheirRows)
{
	const auto ids = encoderIds();
	// Taking three elements from a shorter list would run past its end, so the size is checked
	// first.
	ASSERT_GE(ids.size(), 3u);
	// Compares just the first three, so types that follow them do not disturb the test.
	EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3),
		  (std::vector<std::string>{"vyn_x264", "ffmpeg_aac", "ffmpeg_opus"}));
	EXPECT_STREQ(vyn_get_encoder_codec("ffmpeg_opus"), "opus");
	EXPECT_EQ(vyn_get_encoder_codec("no_such_encoder"), nullptr);
	EXPECT_EQ(vyn_get_encoder_type("vyn_x264"), VYN_ENCODER_VIDEO);
	EXPECT_STREQ(vyn_encoder_get_display_name("vyn_x264"), "Software H.264");

	// A hardware encoder registered by id alone takes the engine's row.
	standin_encoder_type nvenc{"kuv_hevc_nvenc"};
	nvenc.caps = VYN_ENCODER_CAP_INTERNAL;
	standin_register_encoder_type(&nvenc);
	// A new type joins at the end of the order.
	EXPECT_EQ(encoderIds().back(), "kuv_hevc_nvenc");
	EXPECT_STREQ(vyn_get_encoder_codec("kuv_hevc_nvenc"), "hevc");
	// The mask 9 keeps bits 0 and 3, so other capability bits may be set without failing this
	// check.
	EXPECT_EQ(vyn_get_encoder_caps("kuv_hevc_nvenc") & 9u, uint32_t(VYN_ENCODER_CAP_INTERNAL));
	vyn_properties_t *props = vyn_get_encoder_properties("kuv_hevc_nvenc");
	vyn_property_t *preset = vyn_properties_get(props, "preset2");
	ASSERT_NE(preset, nullptr);
	EXPECT_EQ(vyn_property_list_item_count(preset), 7u);
	vyn_properties_destroy(props);
	vyn_data_t *defaults = vyn_encoder_defaults("kuv_hevc_nvenc");
	EXPECT_STREQ(vyn_data_get_string(defaults, "preset2"), "p5");
	vyn_data_release(defaults);
	standin_unregister_encoder_type("kuv_hevc_nvenc");
	// Once unregistered, the id has no defaults at all: the result is null and not an empty
	// object.
	EXPECT_EQ(vyn_encoder_defaults("kuv_hevc_nvenc"), nullptr);
}

TEST_F(RuntimeEncodersServicesTest, SampleRateNarrowsThePlatformAacBitrates)
{
	standin_encoder_type aac{"CoreAudio_AAC"};
	standin_register_encoder_type(&aac);
	vyn_properties_t *props = vyn_get_encoder_properties("CoreAudio_AAC");
	vyn_property_t *bitrate = vyn_properties_get(props, "bitrate");
	// Read before a sample rate is chosen. The callback for 44100 then edits this same property,
	// so the pointer stays usable: the list drops from 8 items to 7, and the last one, index 6, is
	// 256.
	EXPECT_EQ(vyn_property_list_item_count(bitrate), 8u);
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "samplerate", 44100);
	EXPECT_TRUE(vyn_property_modified(vyn_properties_get(props, "samplerate"), settings));
	EXPECT_EQ(vyn_property_list_item_count(bitrate), 7u);
	EXPECT_EQ(vyn_property_list_item_int(bitrate, 6), 256);
	vyn_data_release(settings);
	vyn_properties_destroy(props);
}

TEST_F(RuntimeEncodersServicesTest, EncoderSettingsMergeOverTheDefaults)
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_int(settings, "bitrate", 6000);
	vyn_encoder_t *enc = vyn_video_encoder_create("vyn_x264", "adv_video_stream", settings, nullptr);
	vyn_data_release(settings);
	ASSERT_NE(enc, nullptr);
	EXPECT_STREQ(vyn_encoder_get_codec(enc), "h264");
	EXPECT_STREQ(vyn_encoder_get_id(enc), "vyn_x264");

	vyn_data_t *update = vyn_data_create();
	vyn_data_set_string(update, "rate_control", "CRF");
	// The update carries the rate control alone. The bitrate of 6000 given at creation has to
	// survive it, which shows that updates are merged.
	vyn_encoder_update(enc, update);
	vyn_data_release(update);
	// Reading the preset gives the default, while the user value check tells that nobody set it.
	// The object is released below by this test.
	vyn_data_t *applied = standin_encoder_settings(enc);
	EXPECT_EQ(vyn_data_get_int(applied, "bitrate"), 6000);
	EXPECT_STREQ(vyn_data_get_string(applied, "rate_control"), "CRF");
	EXPECT_STREQ(vyn_data_get_string(applied, "preset"), "veryfast") << "defaults underneath";
	EXPECT_FALSE(vyn_data_has_user_value(applied, "preset")) << "defaults are not saved as the user's";
	vyn_data_release(applied);

	vyn_encoder_set_video(enc, vyn_get_video());
	EXPECT_EQ(vyn_encoder_video(enc), vyn_get_video());
	// The encoder now reports this width and not that of the video it was given.
	vyn_encoder_set_scaled_size(enc, 1280, 720);
	EXPECT_EQ(vyn_encoder_get_width(enc), 1280u);
	vyn_encoder_set_name(enc, "Track1");
	EXPECT_STREQ(vyn_encoder_get_name(enc), "Track1");
	vyn_properties_t *props = vyn_encoder_properties(enc);
	EXPECT_NE(vyn_properties_get(props, "x264opts"), nullptr);
	vyn_properties_destroy(props);
	vyn_encoder_release(enc);

	EXPECT_EQ(vyn_audio_encoder_create("vyn_x264", "a", nullptr, 0, nullptr), nullptr) << "not an audio type";
	// Makes creation fail for this one type. Passing null lifts it again, and the same type can
	// then be created.
	standin_encoder_fail_create("ffmpeg_aac");
	EXPECT_EQ(vyn_audio_encoder_create("ffmpeg_aac", "simple_aac", nullptr, 0, nullptr), nullptr);
	standin_encoder_fail_create(nullptr);
	enc = vyn_audio_encoder_create("ffmpeg_aac", "simple_aac", nullptr, 2, nullptr);
	// The mixer index is the fourth argument of the create call above.
	EXPECT_EQ(vyn_encoder_get_mixer_index(enc), 2u);
	vyn_encoder_release(enc);
}

TEST_F(RuntimeEncodersServicesTest, ProtocolFollowsTheEntryOrTheServerUrl)
{
	struct Case {
		const char *type;
		const char *settings;
		const char *protocol;
	};
	const Case cases[] = {
	    {"rtmp_common", R"({"service":"Twitch","server":"auto"})", "RTMP"},
	    {"rtmp_common", R"({"service":"YouTube - HLS","server":"https://x.example/a.m3u8"})", "HLS"},
	    {"rtmp_common", R"({"service":"Restream.io - FTL"})", "FTL"},
	    {"rtmp_common", R"({"service":"Gone","server":"rtmps://x.example/app"})", "RTMPS"},
	    {"rtmp_common", R"({"service":"Gone","server":"auto"})", nullptr},
	    {"rtmp_custom", R"({"server":"srt://x.example:9000"})", "SRT"},
	    {"rtmp_custom", R"({"server":"rist://x.example:9000"})", "RIST"},
	    {"rtmp_custom", R"({"server":"https://x.example/live/index.m3u8"})", "HLS"},
	    {"rtmp_custom", R"({"server":"udp://x.example"})", "RTMP"},
	    {"whip_custom", R"({"server":"https://x.example/whip"})", "WHIP"},
	};
	for (const Case &c : cases) {
		vyn_service_t *svc = service(c.type, c.settings);
		ASSERT_NE(svc, nullptr);
		if (c.protocol)
			EXPECT_STREQ(vyn_service_get_protocol(svc), c.protocol) << c.settings;
		else
			EXPECT_EQ(vyn_service_get_protocol(svc), nullptr) << c.settings;
		vyn_service_release(svc);
	}
	vyn_service_t *hls = service("rtmp_common", R"({"service":"YouTube - HLS"})");
	EXPECT_STREQ(vyn_service_get_preferred_output_type(hls), "ffmpeg_hls_muxer");
	// The override wins over the catalogue: the same service changes from HLS to RTMP, and its
	// preferred output changes with it.
	standin_service_override(hls, "RTMP", "rtmp_output", 0);
	EXPECT_STREQ(vyn_service_get_protocol(hls), "RTMP");
	EXPECT_STREQ(vyn_service_get_preferred_output_type(hls), "rtmp_output");
	EXPECT_FALSE(vyn_service_can_try_to_connect(hls));
	vyn_service_release(hls);
}

TEST_F(RuntimeEncodersServicesTest, ConnectInfoAndCanTryToConnect)
{
	vyn_service_t *custom = service("rtmp_custom", R"({"server":"rtmp://x.example/live","key":""})");
	// The server is set but the key is empty, and that is enough to refuse. Adding the key by an
	// update turns the answer to true.
	EXPECT_FALSE(vyn_service_can_try_to_connect(custom));
	vyn_data_t *update = vyn_data_create_from_json(R"({"key":"abc"})");
	vyn_service_update(custom, update);
	vyn_data_release(update);
	EXPECT_TRUE(vyn_service_can_try_to_connect(custom));
	EXPECT_STREQ(vyn_service_get_connect_info(custom, VYN_SERVICE_CONNECT_INFO_SERVER_URL),
		     "rtmp://x.example/live");
	EXPECT_STREQ(vyn_service_get_connect_info(custom, VYN_SERVICE_CONNECT_INFO_STREAM_KEY), "abc");
	// A kind of information the service does not have gives null, not an empty string.
	EXPECT_EQ(vyn_service_get_connect_info(custom, 1), nullptr);
	vyn_data_t *live = vyn_service_get_settings(custom);
	EXPECT_STREQ(vyn_data_get_string(live, "server"), "rtmp://x.example/live") << "merged, not replaced";
	vyn_data_release(live);
	vyn_service_release(custom);

	vyn_service_t *whip = service("whip_custom", R"({"server":"https://x.example/whip","bearer_token":"t"})");
	// This type has no stream key here: a server and a bearer token are enough.
	EXPECT_TRUE(vyn_service_can_try_to_connect(whip));
	const char **video = vyn_service_get_supported_video_codecs(whip);
	// The list ends with a null entry, as checked at index 2. It is not freed here, unlike the
	// list of resolutions in the limits test.
	ASSERT_NE(video, nullptr);
	EXPECT_STREQ(video[0], "h264");
	EXPECT_STREQ(video[1], "av1");
	EXPECT_EQ(video[2], nullptr);
	vyn_service_release(whip);

	EXPECT_EQ(vyn_service_create("no_such_service", "x", nullptr, nullptr), nullptr);
	// Stays in force to the end of the test, so the creation below must return null for a type
	// that worked above.
	standin_service_fail_create("rtmp_custom");
	EXPECT_EQ(vyn_service_create("rtmp_custom", "default_service", nullptr, nullptr), nullptr);
}

TEST_F(RuntimeEncodersServicesTest, LimitsOfTheCatalogueLowerEncoderSettings)
{
	vyn_service_t *twitch = service("rtmp_common", R"({"service":"Twitch","server":"auto","key":"k"})");
	// Starting at -1 shows whether the calls really wrote a value.
	int fps = -1, video = -1, audio = -1;
	vyn_service_get_max_fps(twitch, &fps);
	vyn_service_get_max_bitrate(twitch, &video, &audio);
	EXPECT_EQ(fps, 60);
	EXPECT_EQ(video, 6000);
	EXPECT_EQ(audio, 320);

	vyn_data_t *v = vyn_data_create_from_json(R"({"bitrate":8000})");
	vyn_data_t *a = vyn_data_create_from_json(R"({"bitrate":160})");
	// Limits lower a value and never raise it: video goes from 8000 down to the maximum of 6000,
	// and audio at 160 is under 320 and stays.
	vyn_service_apply_encoder_settings(twitch, v, a);
	EXPECT_EQ(vyn_data_get_int(v, "bitrate"), 6000);
	EXPECT_EQ(vyn_data_get_int(a, "bitrate"), 160) << "under the maximum: unchanged";
	// Either object may be null, and the call must cope with both missing.
	vyn_service_apply_encoder_settings(twitch, nullptr, nullptr);

	// Writes a value that no limit would produce, so finding 1 afterwards proves that the hook ran
	// and that its result was kept.
	standin_service_apply_hook(
	    [](vyn_service_t *, vyn_data_t *vs, vyn_data_t *) { vyn_data_set_int(vs, "bitrate", 1); });
	vyn_service_apply_encoder_settings(twitch, v, a);
	EXPECT_EQ(vyn_data_get_int(v, "bitrate"), 1);
	vyn_data_release(v);
	vyn_data_release(a);

	const vyn_service_resolution res[] = {{1280, 720}};
	const char *codecs[] = {"h264", nullptr};
	// Limits set by hand replace those of the catalogue, so 60 frames per second become 30. The
	// last argument gives no audio codecs, and asking for them then returns null.
	standin_service_set_limits(twitch, 30, 0, 0, res, 1, codecs, nullptr);
	vyn_service_get_max_fps(twitch, &fps);
	EXPECT_EQ(fps, 30);
	vyn_service_resolution *list = nullptr;
	size_t count = 0;
	vyn_service_get_supported_resolutions(twitch, &list, &count);
	ASSERT_EQ(count, 1u);
	EXPECT_EQ(list[0].cy, 720);
	// The array belongs to the caller and has to be freed with bfree.
	bfree(list);
	EXPECT_EQ(vyn_service_get_supported_audio_codecs(twitch), nullptr);
	vyn_service_release(twitch);

	vyn_service_t *boxcast = service("rtmp_common", R"({"service":"Boxcast"})");
	vyn_service_get_supported_resolutions(boxcast, &list, &count);
	EXPECT_EQ(count, 2u);
	bfree(list);
	vyn_service_release(boxcast);
}

TEST_F(RuntimeEncodersServicesTest, CommonServicePropertiesFollowTheChoices)
{
	vyn_properties_t *props = vyn_get_service_properties("rtmp_common");
	vyn_property_t *services = vyn_properties_get(props, "service");
	// Kept as the size of the short list, to compare with the full one after show_all is switched
	// on.
	const size_t common = vyn_property_list_item_count(services);
	EXPECT_STREQ(vyn_property_list_item_string(services, 0), "Twitch");

	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "show_all", true);
	vyn_property_modified(vyn_properties_get(props, "show_all"), settings);
	EXPECT_GT(vyn_property_list_item_count(services), common);

	vyn_data_set_string(settings, "service", "Twitch");
	vyn_property_modified(services, settings);
	// Fetched once and used for both services below, because the callback refills this property in
	// place.
	vyn_property_t *servers = vyn_properties_get(props, "server");
	// The entries at 0 and 1 are read next, so a short list has to end the test here.
	ASSERT_GT(vyn_property_list_item_count(servers), 5u);
	EXPECT_STREQ(vyn_property_list_item_string(servers, 0), "auto");
	EXPECT_STREQ(vyn_property_list_item_name(servers, 1), "US West: Seattle, WA");
	EXPECT_STREQ(vyn_data_get_string(settings, "protocol"), "RTMP");
	EXPECT_TRUE(vyn_data_has_user_value(settings, "stream_key_link"));

	vyn_data_set_string(settings, "service", "Nimo TV");
	vyn_property_modified(services, settings);
	// A count of one shows that the servers of the previous service were replaced and not added
	// to.
	EXPECT_EQ(vyn_property_list_item_count(servers), 1u);
	EXPECT_FALSE(vyn_data_has_user_value(settings, "stream_key_link")) << "links of the previous entry go";
	vyn_data_release(settings);
	vyn_properties_destroy(props);

	// The JSON is valid, but services is a number where a list belongs, so loading must fail.
	EXPECT_FALSE(standin_service_catalogue_load("{\"services\": 3}"));
	ASSERT_TRUE(standin_service_catalogue_load(
	    R"({"services":[{"name":"Only","common":true,"servers":[{"name":"A","url":"rtmp://a.example"}]}]})"));
	// Fresh properties are needed to see the new catalogue. It holds one common service, so the
	// list has one item.
	props = vyn_get_service_properties("rtmp_common");
	EXPECT_EQ(vyn_property_list_item_count(vyn_properties_get(props, "service")), 1u);
	vyn_properties_destroy(props);
}

TEST_F(RuntimeEncodersServicesTest, IngestRefreshProcedureIsRecorded)
{
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_int(&cd, "seconds", 5);
	// The call returns true because the handler knows the procedure, and the handler also keeps
	// its name for the check below.
	EXPECT_TRUE(proc_handler_call(vyn_get_proc_handler(), "twitch_ingests_refresh", &cd));
	calldata_free(&cd);
	const char *const *names = nullptr;
	// The count is checked before the first name is read. The names stay with the handler and are
	// not freed here.
	ASSERT_EQ(standin_proc_calls(vyn_get_proc_handler(), &names), 1u);
	EXPECT_STREQ(names[0], "twitch_ingests_refresh");
}
