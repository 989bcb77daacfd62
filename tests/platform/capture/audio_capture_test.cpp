/*
 * Tests the audio capture sources against a test sound server: what their device lists offer, and
 * what they log when a device is missing, appears, vanishes or is swapped in the settings. Each
 * test starts the server itself, because one of them first needs a time without it; the fixture
 * resets the engine around each test and stops the server afterwards. Results are read from
 * property lists and from counts of log lines, not from sound.
 */
#include "harness/pulse-server.hpp"

#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"

#include <standin-control.h>
#include <vyn.h>
#include <vyn-properties.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The null sink brings a monitor of its own, vyn_test_sink.monitor, so the server has both an
// output to capture and a separate input to tell it from.
const QStringList modules{"module-null-sink sink_name=vyn_test_sink rate=48000 "
			  "sink_properties=device.description=VYN-Test-Sink",
			  "module-null-source source_name=vyn_null_source"};

struct AudioCapture : ::testing::Test {
	void SetUp() override { standin_reset(); }
	void TearDown() override
	{
		standin_reset();
		server.stop();
	}

	// The (name, value) entries of a type's device list.
	static std::vector<std::pair<std::string, std::string>> devices(const char *type)
	{
		std::vector<std::pair<std::string, std::string>> out;
		vyn_properties_t *props = vyn_get_source_properties(type);
		vyn_property_t *list = vyn_properties_get(props, "device_id");
		// A null list skips the loop, so the result is empty and the caller's own check reports
		// it.
		for (size_t i = 0; list && i < vyn_property_list_item_count(list); i++)
			out.emplace_back(vyn_property_list_item_name(list, i), vyn_property_list_item_string(list, i));
		// The entries are std::string copies, so they outlive the properties destroyed here.
		vyn_properties_destroy(props);
		return out;
	}

	PulseServer server;
};

} // namespace

TEST_F(AudioCapture, DeviceListsNameTheServersInputsAndMonitorsDefaultFirst)
{
	QString why;
	ASSERT_TRUE(server.start(modules, &why)) << why.toStdString();
	using Entry = std::pair<std::string, std::string>;
	const auto outputs = devices("coreaudio_output_capture");
	const auto inputs = devices("coreaudio_input_capture");
	// These stop the test, since front() on an empty vector is undefined.
	ASSERT_FALSE(outputs.empty());
	ASSERT_FALSE(inputs.empty());
	EXPECT_EQ(outputs.front(), Entry("Default", "default"));
	EXPECT_EQ(inputs.front(), Entry("Default", "default"));
	auto has = [](const std::vector<Entry> &list, const std::string &value) {
		return std::any_of(list.begin(), list.end(), [&](const Entry &e) { return e.second == value; });
	};
	EXPECT_TRUE(has(outputs, "vyn_test_sink.monitor")) << "the sink's monitor is an output to capture";
	EXPECT_FALSE(has(outputs, "vyn_null_source"));
	EXPECT_TRUE(has(inputs, "vyn_null_source"));
	EXPECT_FALSE(has(inputs, "vyn_test_sink.monitor")) << "monitors are not inputs";
}

TEST_F(AudioCapture, WithoutAServerTheListHoldsDefaultAndTheCaptureSaysOnceWhyItIsSilent)
{
	qputenv("PULSE_SERVER", server.address().toUtf8()); // nothing listens there yet
	EXPECT_EQ(devices("coreaudio_input_capture"),
		  (std::vector<std::pair<std::string, std::string>>{{"Default", "default"}}));

	LogCapture log;
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "device_id", "vyn_test_sink.monitor");
	vyn_source_t *capture = vyn_source_create("coreaudio_output_capture", "Desktop", settings, nullptr);
	vyn_data_release(settings);
	ASSERT_EVENTUALLY(log.count("cannot be recorded (no sound server)") == 1, 20000);

	// It keeps looking, quietly, and records once the device is there.
	QString why;
	ASSERT_TRUE(server.start(modules, &why)) << why.toStdString();
	ASSERT_EVENTUALLY(log.contains("[audio output capture] device 'vyn_test_sink.monitor' is back"), 20000);
	// Still one: the attempts made before the server came up added no further line.
	EXPECT_EQ(log.count("cannot be recorded"), 1u);

	// The device going away is said once more, and it comes back with it.
	QString index;
	ASSERT_TRUE(server.pactl({"list", "short", "modules"}, &index));
	// Each line is tab-separated with the module's index first, and that index is what
	// unload-module takes.
	for (const QString &line : index.split('\n'))
		if (line.contains("module-null-sink"))
			server.pactl({"unload-module", line.section('\t', 0, 0)});
	// The log is never cleared here, so the count runs on: one for the missing server, one for the
	// unloaded sink.
	ASSERT_EVENTUALLY(log.count("cannot be recorded") == 2, 20000);
	// The same sink name gives the monitor the same name, which is the one the capture is still
	// set to.
	ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=vyn_test_sink"}));
	EXPECT_EVENTUALLY(log.count("device 'vyn_test_sink.monitor' is back") == 2, 20000);
	vyn_source_release(capture);
}

// A device changed in the settings did not go away: nothing is said of the one left, only of a
// chosen one that cannot be recorded.
TEST_F(AudioCapture, ChangingTheDeviceSaysNothingOfTheDeviceLeft)
{
	QString why;
	ASSERT_TRUE(server.start(modules, &why)) << why.toStdString();
	LogCapture log;
	vyn_source_t *capture = vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr);
	vyn_data_t *settings = vyn_data_create();
	for (const char *device : {"default", "vyn_null_source", "default", "vyn_missing_source"}) {
		vyn_data_set_string(settings, "device_id", device);
		vyn_source_update(capture, settings);
		// Long enough for the stream to open; the missing one below says when all were handled.
		std::this_thread::sleep_for(std::chrono::milliseconds(400));
	}
	vyn_data_release(settings);
	ASSERT_EVENTUALLY(log.contains("device 'vyn_missing_source' cannot be recorded"), 20000);
	// One line in all, that of the missing device: a complaint about any of the earlier switches
	// would raise the count.
	EXPECT_EQ(log.count("cannot be recorded"), 1u);
	EXPECT_FALSE(log.contains("went away"));
	vyn_source_release(capture);
}
