/*
 * Checks how a window keeps its streaming service in the profile's service.json: what a save
 * writes and with which file mode, what a load accepts, and what InitService falls back to. The
 * fixture gives each test a new window whose basic config is already initialised. Tests hand a
 * service over with SetService, write it with SaveService and read it back through the JSON file
 * or through LoadService. Loading also reaches into the config, because a WHIP service changes the
 * stored audio encoders.
 */
#include "harness/log-capture.hpp"
#include "main-window/profile-test-window.hpp"

#include <vyn-data.h>
#include <vyn-service.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <string>

namespace {

// A std::string must not be built from a null pointer, so null becomes "(null)" and shows up as a
// readable mismatch instead of a crash.
std::string Str(const char *text)
{
	return text ? text : "(null)";
}

// The text is copied into the returned string before the settings handle goes out of scope, so
// callers may keep it.
std::string Setting(vyn_service_t *service, const char *name)
{
	VYNData settings = Adopt(vyn_service_get_settings(service));
	return Str(vyn_data_get_string(settings, name));
}

// The mask drops the file type but keeps the setuid, setgid and sticky bits, so a comparison with
// 0600 fails on those too. If stat fails, the zeroed struct gives mode 0 after the failure has
// been recorded.
mode_t FileMode(const QString &path)
{
	struct stat st {};
	EXPECT_EQ(::stat(path.toUtf8().constData(), &st), 0) << path.toStdString();
	return st.st_mode & 07777;
}

struct ServiceTest : ProfileTest {
	std::unique_ptr<ProfileTestWindow> window;

	void SetUp() override
	{
		ProfileTest::SetUp();
		window = MakeWindow();
		// A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on the
		// config being there.
		ASSERT_TRUE(window->InitBasicConfig());
	}
	void TearDown() override
	{
		// The window goes first, while what the base fixture set up for it still exists.
		window.reset();
		ProfileTest::TearDown();
	}
};

} // namespace

TEST_F(ServiceTest, ServiceRoundTripsThroughAnOwnerOnlyFile)
{
	ASSERT_TRUE(window->InitService());
	EXPECT_EQ(Str(vyn_service_get_type(window->GetService())), "rtmp_common");
	EXPECT_EQ(Str(vyn_service_get_name(window->GetService())), "default_service");

	// The name "mine" is not kept by the round trip: the service loaded further down is called
	// "default_service".
	VYNService custom = Adopt(vyn_service_create("rtmp_custom", "mine", nullptr, nullptr));
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "server", "rtmp://live.example.net/app");
	vyn_data_set_string(settings, "key", "live_secret_key");
	vyn_service_update(custom, settings);
	window->SetService(custom);
	window->SaveService();
	window->SaveService(); // the second keeps the first as its backup

	const QString path = profileFile("service.json");
	VYNData saved = Adopt(vyn_data_create_from_json_file(path.toUtf8().constData()));
	ASSERT_TRUE(saved);
	EXPECT_EQ(Str(vyn_data_get_string(saved, "type")), "rtmp_custom");
	EXPECT_FALSE(vyn_data_has_user_value(saved, "hotkeys"));
	EXPECT_EQ(FileMode(path), mode_t(0600));
	EXPECT_EQ(FileMode(path + ".bak"), mode_t(0600));

	// A second window on the same profile holds nothing in memory, so what it reports must have
	// come from the file.
	auto next = MakeWindow();
	ASSERT_TRUE(next->InitBasicConfig());
	ASSERT_TRUE(next->LoadService());
	EXPECT_EQ(Str(vyn_service_get_type(next->GetService())), "rtmp_custom");
	EXPECT_EQ(Str(vyn_service_get_name(next->GetService())), "default_service");
	EXPECT_EQ(Setting(next->GetService(), "server"), "rtmp://live.example.net/app");
	EXPECT_EQ(Setting(next->GetService(), "key"), "live_secret_key");
}

TEST_F(ServiceTest, ServiceFileWrittenByAnOlderVersionBecomesOwnerOnly)
{
	const QString path = profileFile("service.json");
	ASSERT_TRUE(TempRoot::writeFile(path, R"({"type":"rtmp_custom","settings":{"key":"k"}})"));
	// The mode is set explicitly, so the test does not depend on the umask it runs under.
	ASSERT_EQ(::chmod(path.toUtf8().constData(), 0644), 0);
	ASSERT_TRUE(window->LoadService());
	EXPECT_EQ(FileMode(path), mode_t(0600));
}

TEST_F(ServiceTest, LoadFallsBackAsTheFileAllows)
{
	struct Case {
		const char *name;
		const char *main;   // null: no file
		const char *backup; // null: no file
		bool loads;
		const char *type; // of the service held after InitService
		const char *server;
	};
	// A readable file without a type still loads, as rtmp_common with its own settings, while an
	// unknown type fails the load although its JSON is fine. The backup row shows the .bak file
	// standing in for a main file that cannot be parsed.
	for (const Case &c : {
		 Case{"no file", nullptr, nullptr, false, "rtmp_common", ""},
		 Case{"unreadable, no backup", "{not json", nullptr, false, "rtmp_common", ""},
		 Case{"unreadable, readable backup", "{not json",
		      R"({"type":"rtmp_custom","settings":{"server":"rtmp://b"}})", true, "rtmp_custom", "rtmp://b"},
		 Case{"no type", R"({"settings":{"server":"rtmp://a"}})", nullptr, true, "rtmp_common", "rtmp://a"},
		 Case{"hotkeys from another tool", R"({"type":"rtmp_custom","hotkeys":{"x":[]}})", nullptr, true,
		      "rtmp_custom", ""},
		 Case{"unknown type", R"({"type":"no_such_service"})", nullptr, false, "rtmp_common", ""},
	     }) {
		const QString path = profileFile("service.json");
		QFile::remove(path);
		// The third row leaves a backup behind, which the rows after it must not find.
		QFile::remove(path + ".bak");
		if (c.main) {
			ASSERT_TRUE(TempRoot::writeFile(path, c.main));
		}
		if (c.backup) {
			ASSERT_TRUE(TempRoot::writeFile(path + ".bak", c.backup));
		}

		// Something held before: a failed load must not keep it.
		VYNService previous = Adopt(vyn_service_create("whip_custom", "before", nullptr, nullptr));
		window->SetService(previous);

		EXPECT_EQ(window->LoadService(), c.loads) << c.name;
		// InitService runs after the load in each row, so where the load failed this shows the
		// default service, and where it succeeded the loaded one.
		ASSERT_TRUE(window->InitService()) << c.name;
		EXPECT_EQ(Str(vyn_service_get_type(window->GetService())), c.type) << c.name;
		EXPECT_EQ(Str(vyn_service_get_name(window->GetService())), "default_service") << c.name;
		EXPECT_EQ(Setting(window->GetService(), "server"), c.server) << c.name;
	}
}

TEST_F(ServiceTest, GetServiceNeverGivesNullAndSetServiceIgnoresNull)
{
	vyn_service_t *made = window->GetService();
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(Str(vyn_service_get_type(made)), "rtmp_common");
	// The service made on demand has an empty name, unlike the "default_service" that InitService
	// makes.
	EXPECT_EQ(Str(vyn_service_get_name(made)), "");
	EXPECT_EQ(window->GetService(), made);

	window->SetService(nullptr);
	EXPECT_EQ(window->GetService(), made);

	// Without a service nothing is written.
	auto empty = MakeWindow();
	ASSERT_TRUE(empty->InitBasicConfig());
	// GetService is not called on this window beforehand, because it would make a service and
	// there would be something to write.
	empty->SaveService();
	EXPECT_FALSE(QFile::exists(profileFile("service.json")));
}

TEST_F(ServiceTest, WhipServiceMovesTheAudioEncodersToOpus)
{
	struct Case {
		const char *advEncoder;
		const char *advAfter;
	};
	for (const Case &c : {
		 Case{"CoreAudio_AAC", "ffmpeg_opus"},
		 Case{"ffmpeg_aac", "ffmpeg_opus"},
		 Case{"ffmpeg_opus", "ffmpeg_opus"},
	     }) {
		// Both encoders are set again in each pass, since the load of the pass before has already
		// moved them to Opus.
		config_set_string(window->Config(), "SimpleOutput", "StreamAudioEncoder", "aac");
		config_set_string(window->Config(), "AdvOut", "AudioEncoder", c.advEncoder);
		ASSERT_TRUE(TempRoot::writeFile(profileFile("service.json"), R"({"type":"whip_custom"})"));
		ASSERT_TRUE(window->LoadService());
		EXPECT_STREQ(config_get_string(window->Config(), "SimpleOutput", "StreamAudioEncoder"), "opus");
		EXPECT_STREQ(config_get_string(window->Config(), "AdvOut", "AudioEncoder"), c.advAfter) << c.advEncoder;
	}

	// Other protocols leave the encoders alone.
	config_set_string(window->Config(), "SimpleOutput", "StreamAudioEncoder", "aac");
	ASSERT_TRUE(TempRoot::writeFile(profileFile("service.json"),
					R"({"type":"rtmp_custom","settings":{"server":"rtmp://a"}})"));
	ASSERT_TRUE(window->LoadService());
	EXPECT_STREQ(config_get_string(window->Config(), "SimpleOutput", "StreamAudioEncoder"), "aac");
}

TEST_F(ServiceTest, FailedSaveIsLoggedAndKeepsTheOldFile)
{
	ASSERT_TRUE(window->InitService());
	window->SaveService();
	const QByteArray before = TempRoot::readFile(profileFile("service.json"));
	ASSERT_FALSE(before.isEmpty());

	// The type differs from the rtmp_common service saved above, so a write that got through would
	// change the bytes compared at the end.
	VYNService custom = Adopt(vyn_service_create("rtmp_custom", "mine", nullptr, nullptr));
	window->SetService(custom);
	LogCapture log;
	standin_fail_writes_under(profileFile("").toUtf8().constData());
	window->SaveService();
	// Cleared before the checks, so that neither the rest of this test nor a later one meets the
	// write failure.
	standin_clear_write_failures();

	EXPECT_TRUE(log.contains("Failed to save service", LOG_WARNING));
	EXPECT_EQ(TempRoot::readFile(profileFile("service.json")), before);
}
