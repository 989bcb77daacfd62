/*
 * Checks how settings stored by older releases are rewritten in a profile. The NVENC tests call
 * the conversion functions on settings or a config in memory. The fixture tests write basic.ini
 * and encoder JSON files into a profile folder, call UpgradeProfiles as a program start would, and
 * read the files back from disk. Some changes need a second call to finish, and a change whose
 * write failed is tried again on the next call.
 */
#include "harness/temp-root.hpp"
#include "shell/profile-upgrades.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class ProfileUpgradesTest : public TempRootTest {
protected:
	void TearDown() override { standin_clear_write_failures(); }

	// Asking for a path also creates the profile folder. A test about missing profiles must
	// therefore build its paths from root instead.
	QString Profile(const QString &file = QString()) const
	{
		QString folder = root.userPath("basic/profiles/Main");
		QDir().mkpath(folder);
		return file.isEmpty() ? folder : folder + "/" + file;
	}

	// A failed ASSERT in here leaves only this helper. The calling test is marked as failed but
	// runs on.
	void WriteIni(const QByteArray &text) { ASSERT_TRUE(TempRoot::writeFile(Profile("basic.ini"), text)); }

	// Reads a key of the profile's basic.ini as it is on disk; empty when absent.
	std::optional<std::string> Read(const char *section, const char *key)
	{
		// The file is opened afresh on each call, so a test sees what was saved and not a config
		// still in memory. A file that can't be opened gives the same empty result as a missing
		// key.
		config_t *config = nullptr;
		if (config_open(&config, Profile("basic.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING) !=
		    CONFIG_SUCCESS)
			return std::nullopt;
		std::optional<std::string> value;
		// Asking for a user value first keeps a default from passing as something the upgrade
		// wrote.
		if (config_has_user_value(config, section, key))
			value = config_get_string(config, section, key);
		config_close(config);
		return value;
	}
};

// What a conversion wrote, with "-" for a key it did not set.
struct Preset {
	std::string preset2, tune, multipass;
};

// Runs one conversion on fresh settings holding only the old preset and the rate control, so
// whatever else is found afterwards came from the conversion.
Preset Converted(bool hevc, const char *preset, const char *rateControl = "CBR")
{
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_string(settings, "preset", preset);
	vyn_data_set_string(settings, "rate_control", rateControl);
	if (hevc)
		UpgradeNVENCPresetHEVC(settings);
	else
		UpgradeNVENCPresetH264(settings);
	auto text = [&](const char *key) {
		return vyn_data_has_user_value(settings, key) ? std::string(vyn_data_get_string(settings, key))
							      : std::string("-");
	};
	// The strings are copied out here, before the settings that hold them are released.
	Preset result{text("preset2"), text("tune"), text("multipass")};
	vyn_data_release(settings);
	return result;
}

} // namespace

TEST(NVENCPresetTest, OldPresetsConvertByTable)
{
	struct Case {
		const char *preset;
		const char *rateControl;
		const char *h264;
		const char *hevc;
		const char *tune;
		const char *multipass;
	};
	// The two codecs differ only in preset2: mq under CBR gives p5 for H.264 and p6 for HEVC,
	// while tune and multipass are the same. LLHQ shows that case is ignored. Lossless rate
	// control overrides the tune and turns multipass off even for mq, which otherwise gets qres.
	// An unknown name sets nothing.
	const Case cases[] = {
	    {"mq", "CBR", "p5", "p6", "hq", "qres"},
	    {"hq", "CBR", "p5", "p6", "hq", "disabled"},
	    {"Default", "VBR", "p3", "p5", "hq", "disabled"},
	    {"hp", "CBR", "p1", "p1", "hq", "disabled"},
	    {"ll", "CBR", "p3", "p3", "ll", "disabled"},
	    {"LLHQ", "CBR", "p4", "p4", "ll", "disabled"},
	    {"llhp", "CBR", "p2", "p2", "ll", "disabled"},
	    {"unknown", "CBR", "-", "-", "-", "-"},
	    // Already a new preset, in either case: copied as it is, nothing else set.
	    {"p7", "lossless", "p7", "p7", "-", "-"},
	    {"P2", "CBR", "P2", "P2", "-", "-"},
	    // Lossless rate control.
	    {"mq", "lossless", "p2", "p3", "lossless", "disabled"},
	    {"hp", "lossless", "p3", "p5", "lossless", "disabled"},
	    {"llhq", "lossless", "p3", "p5", "lossless", "disabled"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.preset) + " " + c.rateControl);
		Preset h264 = Converted(false, c.preset, c.rateControl);
		Preset hevc = Converted(true, c.preset, c.rateControl);
		EXPECT_EQ(h264.preset2, c.h264);
		EXPECT_EQ(hevc.preset2, c.hevc);
		EXPECT_EQ(h264.tune, c.tune);
		EXPECT_EQ(h264.multipass, c.multipass);
		EXPECT_EQ(hevc.tune, c.tune);
		EXPECT_EQ(hevc.multipass, c.multipass);
	}
}

TEST(NVENCPresetTest, SimpleModePresetMigratesOnce)
{
	struct Case {
		const char *ini;
		bool migrated;
		const char *preset2;
	};
	// StreamEncoder picks the table, ignoring case: hq becomes p5 for nvenc and p6 for NVENC_HEVC.
	// An unknown preset still counts as migrated. An existing NVENCPreset2 or a missing
	// NVENCPreset means there is nothing to do.
	const Case cases[] = {
	    {"[SimpleOutput]\nNVENCPreset=hq\nStreamEncoder=nvenc\n", true, "p5"},
	    {"[SimpleOutput]\nNVENCPreset=hq\nStreamEncoder=NVENC_HEVC\n", true, "p6"},
	    {"[SimpleOutput]\nNVENCPreset=odd\n", true, ""},
	    {"[SimpleOutput]\nNVENCPreset=hq\nNVENCPreset2=p7\n", false, "p7"},
	    {"[SimpleOutput]\nStreamEncoder=nvenc\n", false, nullptr},
	};
	TempRoot root;
	QString path = root.home() + "/basic.ini";
	for (const Case &c : cases) {
		TempRoot::writeFile(path, c.ini);
		config_t *config = nullptr;
		ASSERT_EQ(config_open(&config, path.toUtf8().constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
		EXPECT_EQ(MigrateSimpleNVENCPreset(config), c.migrated) << c.ini;
		const char *preset2 = config_get_string(config, "SimpleOutput", "NVENCPreset2");
		// A null expectation stands for a key without any value.
		if (c.preset2)
			EXPECT_STREQ(preset2, c.preset2) << c.ini;
		else
			EXPECT_EQ(preset2, nullptr) << c.ini;
		config_close(config);
		// The caller saves.
		EXPECT_EQ(TempRoot::readFile(path), QByteArray(c.ini));
	}
}

TEST_F(ProfileUpgradesTest, FFmpegUrlThatNamesAFileBecomesFolderAndExtension)
{
	struct Case {
		const char *url;
		const char *folder; // null: left alone
		const char *extension;
	};
	// The last slash or backslash splits off the folder, and the extension starts at the first dot
	// of the file name, so out.tar.gz gives tar.gz. A dot in a folder name, as in me.dir, does not
	// count. Without a dot in the last part the URL stays, which also spares the rtmp address.
	const Case cases[] = {
	    {"/home/me/videos/out.mkv", "/home/me/videos", "mkv"},
	    {"/home/me/videos/out.tar.gz", "/home/me/videos", "tar.gz"},
	    {"C:\\Videos\\clip.mp4", "C:\\Videos", "mp4"},
	    {"/home/me.dir/clip", nullptr, nullptr},
	    {"clip.flv", "clip.flv", "flv"},
	    {"rtmp://live.example.com/app", nullptr, nullptr},
	    {"/home/me/videos/", nullptr, nullptr},
	    {"/home/me/videos/name", nullptr, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.url);
		WriteIni(QByteArray("[AdvOut]\nFFURL=") + c.url + "\n");
		UpgradeProfiles();
		if (!c.folder) {
			EXPECT_EQ(Read("AdvOut", "FFURL"), c.url);
			// FFOutputToFile must stay absent as well, since its presence marks the profile as
			// decided.
			EXPECT_EQ(Read("AdvOut", "FFOutputToFile"), std::nullopt);
			continue;
		}
		EXPECT_EQ(Read("AdvOut", "FFURL"), std::nullopt);
		EXPECT_EQ(Read("AdvOut", "FFFilePath"), c.folder);
		EXPECT_EQ(Read("AdvOut", "FFExtension"), c.extension);
		EXPECT_EQ(Read("AdvOut", "FFOutputToFile"), "true");
	}

	// Decided already: an FFURL next to FFOutputToFile is not touched.
	WriteIni("[AdvOut]\nFFOutputToFile=false\nFFURL=/a/b.mkv\n");
	UpgradeProfiles();
	EXPECT_EQ(Read("AdvOut", "FFURL"), "/a/b.mkv");
}

TEST_F(ProfileUpgradesTest, ReconnectSettingsMoveToTheOutputSection)
{
	struct Case {
		const char *mode;
		const char *reconnect, *retryDelay, *maxRetries; // expected in Output, null: absent
	};
	// The sections hold different values, so the result shows which one was read. SimpleOutput
	// lacks MaxRetries: in simple mode the 9 from AdvOut must not fill the gap.
	const QByteArray oldKeys = "[SimpleOutput]\nReconnect=false\nRetryDelay=7\n\n"
				   "[AdvOut]\nReconnect=true\nRetryDelay=20\nMaxRetries=9\n";
	const Case cases[] = {
	    {"Advanced", "true", "20", "9"},
	    {"advanced", "false", "7", nullptr}, // only exactly "Advanced" names the advanced mode
	    {"Simple", "false", "7", nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		WriteIni(QByteArray("[Output]\nMode=") + c.mode + "\n\n" + oldKeys);
		UpgradeProfiles();
		// Null needs its own branch, because building a std::string from a null pointer is
		// undefined.
		auto expect = [](const char *value) {
			return value ? std::optional<std::string>(value) : std::nullopt;
		};
		EXPECT_EQ(Read("Output", "Reconnect"), expect(c.reconnect));
		EXPECT_EQ(Read("Output", "RetryDelay"), expect(c.retryDelay));
		EXPECT_EQ(Read("Output", "MaxRetries"), expect(c.maxRetries));
		// The old keys go from both sections, including the one whose values were not used.
		for (const char *section : {"SimpleOutput", "AdvOut"}) {
			for (const char *key : {"Reconnect", "RetryDelay", "MaxRetries"})
				EXPECT_EQ(Read(section, key), std::nullopt) << section << "/" << key;
		}
	}

	// One key of the mode is enough to move it and drop all six.
	WriteIni("[Output]\nMode=Simple\n\n[SimpleOutput]\nMaxRetries=4\n\n[AdvOut]\nRetryDelay=3\n");
	// MaxRetries=4 moves because the mode is Simple. RetryDelay=3 belongs to the other mode, so it
	// is dropped and does not reach Output.
	UpgradeProfiles();
	EXPECT_EQ(Read("Output", "MaxRetries"), "4");
	EXPECT_EQ(Read("Output", "RetryDelay"), std::nullopt);
	EXPECT_EQ(Read("AdvOut", "RetryDelay"), std::nullopt);

	// Without a stored mode nothing moves.
	WriteIni("[SimpleOutput]\nMaxRetries=4\n");
	UpgradeProfiles();
	EXPECT_EQ(Read("SimpleOutput", "MaxRetries"), "4");
}

TEST_F(ProfileUpgradesTest, FFmpegAndReconnectUpgradesTakeTwoStarts)
{
	// This profile needs both upgrades, but one call makes only the FFmpeg change. MaxRetries
	// stays in AdvOut until the second call, when no FFURL is left to convert.
	WriteIni("[Output]\nMode=Advanced\n\n[AdvOut]\nFFURL=/v/a.mkv\nMaxRetries=3\n");
	UpgradeProfiles();
	EXPECT_EQ(Read("AdvOut", "FFExtension"), "mkv");
	EXPECT_EQ(Read("AdvOut", "MaxRetries"), "3");
	UpgradeProfiles();
	EXPECT_EQ(Read("Output", "MaxRetries"), "3");
	EXPECT_EQ(Read("AdvOut", "MaxRetries"), std::nullopt);
}

TEST_F(ProfileUpgradesTest, EncoderFilesOfNVENCEncodersAreConvertedOnce)
{
	// Encoder decides the table for streamEncoder.json and RecEncoder the one for
	// recordEncoder.json. So hq is converted as HEVC to p6, and mq as H.264 to p5.
	WriteIni("[AdvOut]\nEncoder=ffmpeg_hevc_nvenc\nRecEncoder=kuv_nvenc\n");
	TempRoot::writeFile(Profile("streamEncoder.json"), R"({"preset":"hq","bitrate":6000})");
	TempRoot::writeFile(Profile("recordEncoder.json"), R"({"preset":"mq"})");

	UpgradeProfiles();
	// Returns the file as JSON text written by the data library, so the comparisons cover key
	// order and unrelated keys such as bitrate.
	auto read = [&](const char *file) {
		vyn_data_t *data = vyn_data_create_from_json_file(Profile(file).toUtf8().constData());
		EXPECT_NE(data, nullptr) << file;
		std::string text = data ? vyn_data_get_json(data) : "";
		vyn_data_release(data);
		return text;
	};
	EXPECT_EQ(read("streamEncoder.json"),
		  R"({"preset":"hq","bitrate":6000,"preset2":"p6","tune":"hq","multipass":"disabled"})");
	EXPECT_EQ(read("recordEncoder.json"), R"({"preset":"mq","preset2":"p5","tune":"hq","multipass":"qres"})");
	EXPECT_TRUE(QFile::exists(Profile("streamEncoder.json.bak")));

	// Once "preset2" exists the file is never converted again.
	TempRoot::writeFile(Profile("recordEncoder.json"), R"({"preset":"hq","preset2":"p1"})");
	// A new conversion would turn hq into p5, so the surviving p1 shows that the file was left
	// alone.
	UpgradeProfiles();
	EXPECT_EQ(TempRoot::readFile(Profile("recordEncoder.json")), R"({"preset":"hq","preset2":"p1"})");
}

TEST_F(ProfileUpgradesTest, EncoderFilesOfOtherEncodersAreNeverRewritten)
{
	// The second id contains "hevc_nvenc" and still must not match: part of a name is not enough
	// to have a file converted.
	WriteIni("[AdvOut]\nEncoder=obs_x264\nRecEncoder=kuv_hevc_nvenc_x\n");
	const QByteArray json = R"({"preset":"hq"})";
	TempRoot::writeFile(Profile("streamEncoder.json"), json);
	TempRoot::writeFile(Profile("recordEncoder.json"), json);
	UpgradeProfiles();
	EXPECT_EQ(TempRoot::readFile(Profile("streamEncoder.json")), json);
	EXPECT_EQ(TempRoot::readFile(Profile("recordEncoder.json")), json);
	EXPECT_FALSE(QFile::exists(Profile("streamEncoder.json.bak")));

	// A profile without basic.ini keeps its encoder files too.
	QFile::remove(Profile("basic.ini"));
	// Without basic.ini nothing says which encoder the JSON files belong to.
	UpgradeProfiles();
	EXPECT_EQ(TempRoot::readFile(Profile("recordEncoder.json")), json);
}

TEST_F(ProfileUpgradesTest, FailedWritesKeepTheOriginalsAndRetryNextStart)
{
	const QByteArray ini = "[Output]\nMode=Simple\n\n[SimpleOutput]\nRetryDelay=5\n\n[AdvOut]\nEncoder=kuv_nvenc\n";
	const QByteArray json = R"({"preset":"llhq"})";
	WriteIni(ini);
	TempRoot::writeFile(Profile("streamEncoder.json"), json);

	// Failures are switched on only after the test's own files are in place. TearDown switches
	// them off again if the test ends early.
	standin_fail_writes_under(Profile().toUtf8().constData());
	UpgradeProfiles();
	EXPECT_EQ(TempRoot::readFile(Profile("basic.ini")), ini);
	EXPECT_EQ(TempRoot::readFile(Profile("streamEncoder.json")), json);

	standin_clear_write_failures();
	// The originals survived, so this call starts from the same input. It does both jobs at once:
	// RetryDelay moves to Output, and llhq becomes p4.
	UpgradeProfiles();
	EXPECT_EQ(Read("Output", "RetryDelay"), "5");
	EXPECT_TRUE(TempRoot::readFile(Profile("streamEncoder.json")).contains(R"("preset2":"p4")"));
}

TEST_F(ProfileUpgradesTest, MissingOrEmptyProfilesFolderDoesNothing)
{
	// No profiles folder is there yet, as Profile has not been called.
	UpgradeProfiles();
	QDir().mkpath(root.userPath("basic/profiles"));
	// The content would be converted inside a profile folder. As a loose file beside the profiles
	// it must keep its bytes.
	TempRoot::writeFile(root.userPath("basic/profiles/stray.ini"), "[AdvOut]\nFFURL=/a/b.mkv\n");
	UpgradeProfiles();
	EXPECT_EQ(TempRoot::readFile(root.userPath("basic/profiles/stray.ini")), "[AdvOut]\nFFURL=/a/b.mkv\n");
}
