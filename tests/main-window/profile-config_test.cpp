/*
 * Checks how a profile's basic.ini is opened, filled with defaults, migrated from older keys and
 * saved. Most tests prepare the file or the global settings first and then call InitBasicConfig,
 * which acts on what it finds at that moment. Results are read in two places: window->Config()
 * gives stored values and defaults together, while a second handle opened on the same file shows
 * what really reached the disk. The test of the size functions needs neither window nor file and
 * runs from a table.
 */
#include "harness/modal-answerer.hpp"
#include "main-window/profile-cookie-id.hpp"
#include "main-window/profile-test-window.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"

#include <vyn-platform.hpp>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// One expected setting. The value is a std::string because some expectations, such as the movies
// folder and the screen size, are built at run time.
struct Value {
	const char *section;
	const char *key;
	std::string value;
};

// Opens the file apart from the window's own handle and registers no defaults, so a key that is
// not on disk reads as missing. An absent file fails the test instead of being created. The
// failure is not fatal, since ASSERT cannot be used in a function that returns a value.
ConfigHandle OpenFile(const QString &path)
{
	ConfigHandle config;
	EXPECT_EQ(config.Open(path.toUtf8().constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	return config;
}

// A key with neither a value nor a default gives a null pointer, which must not reach std::string;
// "(none)" stands for it. The result is a copy, so it may outlive the handle it was read from.
std::string Text(config_t *config, const char *section, const char *key)
{
	const char *value = config_get_string(config, section, key);
	return value ? value : "(none)";
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// regular file's 0100600 becomes 0600.
mode_t FileMode(const QString &path)
{
	struct stat st {};
	EXPECT_EQ(::stat(path.toUtf8().constData(), &st), 0) << path.toStdString();
	return st.st_mode & 07777;
}

} // namespace

// Reads the same table twice: through the window, where each key must give its default, and from
// the file, where the keys not written on purpose must be absent.
TEST_F(ProfileTest, NewProfileReadsEveryDefaultButStoresOnlyItsOwnValues)
{
	auto window = MakeWindow();
	ASSERT_TRUE(window->InitBasicConfig());

	// The logical size times the pixel ratio gives device pixels. Up to 1280 x 720 = 921600
	// pixels, canvas and output both keep the screen's size, so cx and cy serve for both below; a
	// 1280x800 screen has 1024000 and stops the test here. The product is taken in 64 bits so that
	// it cannot overflow an int.
	const QSize screen = QGuiApplication::primaryScreen()->size() * window->devicePixelRatio();
	ASSERT_LE(qint64(screen.width()) * screen.height(), 1280 * 720) << "the canvas below assumes a small screen";
	const std::string cx = std::to_string(screen.width()), cy = std::to_string(screen.height());
	const std::string movies = GetMoviesFolderPath();

	// All values are compared as text, numbers and booleans included, so a change in how a default
	// is written out fails just like a changed value.
	const Value defaults[] = {
	    {"Output", "Mode", "Simple"},
	    {"Stream1", "IgnoreRecommended", "false"},
	    {"SimpleOutput", "FilePath", movies},
	    {"SimpleOutput", "RecFormat2", "mkv"},
	    {"SimpleOutput", "VBitrate", "2500"},
	    {"SimpleOutput", "ABitrate", "160"},
	    {"SimpleOutput", "UseAdvanced", "false"},
	    {"SimpleOutput", "Preset", "veryfast"},
	    {"SimpleOutput", "NVENCPreset2", "p5"},
	    {"SimpleOutput", "RecQuality", "Stream"},
	    {"SimpleOutput", "RecRB", "false"},
	    {"SimpleOutput", "RecRBTime", "20"},
	    {"SimpleOutput", "RecRBSize", "512"},
	    {"SimpleOutput", "RecRBPrefix", "Replay"},
	    {"SimpleOutput", "StreamAudioEncoder", "aac"},
	    {"SimpleOutput", "RecAudioEncoder", "aac"},
	    {"SimpleOutput", "RecTracks", "1"},
	    {"AdvOut", "ApplyServiceSettings", "true"},
	    {"AdvOut", "UseRescale", "false"},
	    {"AdvOut", "TrackIndex", "1"},
	    {"AdvOut", "VodTrackIndex", "2"},
	    {"AdvOut", "Encoder", "vyn_x264"},
	    {"AdvOut", "RecType", "Standard"},
	    {"AdvOut", "RecFilePath", movies},
	    {"AdvOut", "RecFormat2", "mkv"},
	    {"AdvOut", "RecUseRescale", "false"},
	    {"AdvOut", "RecTracks", "1"},
	    {"AdvOut", "RecEncoder", "none"},
	    {"AdvOut", "FLVTrack", "1"},
	    {"AdvOut", "FFOutputToFile", "true"},
	    {"AdvOut", "FFFilePath", movies},
	    {"AdvOut", "FFExtension", "mp4"},
	    {"AdvOut", "FFVBitrate", "2500"},
	    {"AdvOut", "FFVGOPSize", "250"},
	    {"AdvOut", "FFUseRescale", "false"},
	    {"AdvOut", "FFIgnoreCompat", "false"},
	    {"AdvOut", "FFABitrate", "160"},
	    {"AdvOut", "FFAudioMixes", "1"},
	    {"AdvOut", "Track1Bitrate", "160"},
	    {"AdvOut", "Track2Bitrate", "160"},
	    {"AdvOut", "Track3Bitrate", "160"},
	    {"AdvOut", "Track4Bitrate", "160"},
	    {"AdvOut", "Track5Bitrate", "160"},
	    {"AdvOut", "Track6Bitrate", "160"},
	    {"AdvOut", "RecSplitFileTime", "15"},
	    {"AdvOut", "RecSplitFileSize", "2048"},
	    {"AdvOut", "RecRB", "false"},
	    {"AdvOut", "RecRBTime", "20"},
	    {"AdvOut", "RecRBSize", "512"},
	    {"Video", "BaseCX", cx},
	    {"Video", "BaseCY", cy},
	    {"Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss"},
	    {"Output", "DelayEnable", "false"},
	    {"Output", "DelaySec", "20"},
	    {"Output", "DelayPreserve", "true"},
	    {"Output", "Reconnect", "true"},
	    {"Output", "RetryDelay", "2"},
	    {"Output", "MaxRetries", "25"},
	    {"Output", "BindIP", "default"},
	    {"Output", "IPFamily", "IPv4+IPv6"},
	    {"Output", "NewSocketLoopEnable", "false"},
	    {"Output", "LowLatencyEnable", "false"},
	    {"Video", "OutputCX", cx},
	    {"Video", "OutputCY", cy},
	    {"Video", "FPSType", "0"},
	    {"Video", "FPSCommon", "30"},
	    {"Video", "FPSInt", "30"},
	    {"Video", "FPSNum", "30"},
	    {"Video", "FPSDen", "1"},
	    {"Video", "ScaleType", "bicubic"},
	    {"Video", "ColorFormat", "NV12"},
	    {"Video", "ColorSpace", "709"},
	    {"Video", "ColorRange", "Partial"},
	    {"Video", "SdrWhiteLevel", "300"},
	    {"Video", "HdrNominalPeakLevel", "1000"},
	    {"Audio", "MonitoringDeviceId", "default"},
	    {"Audio", "MonitoringDeviceName",
	     LocaleText("Basic.Settings.Advanced.Audio.MonitoringDevice.Default").toStdString()},
	    {"Audio", "SampleRate", "48000"},
	    {"Audio", "ChannelSetup", "Stereo"},
	    {"Audio", "MeterDecayRate", "23.53"},
	    {"Audio", "PeakMeterType", "0"},
	};

	config_t *config = window->Config();
	for (const Value &d : defaults)
		EXPECT_EQ(Text(config, d.section, d.key), d.value) << d.section << "/" << d.key;

	// The file holds only what was written on purpose; every other key reads as its default.
	ConfigHandle file = OpenFile(profileFile("basic.ini"));
	// Section and key are joined because a key name alone is ambiguous: RecRB, for example, is in
	// both SimpleOutput and AdvOut.
	const std::set<std::string> stored = {"Video/BaseCX", "Video/BaseCY", "Video/OutputCX", "Video/OutputCY"};
	for (const Value &d : defaults) {
		const std::string name = std::string(d.section) + "/" + d.key;
		// The comparison works both ways: it fails when a default leaks into the file, and also
		// when one of the four sizes is not stored.
		EXPECT_EQ(config_has_user_value(file, d.section, d.key), stored.count(name) == 1) << name;
	}
	// The stored name is the display name from global.ini, not the folder name "Evening".
	EXPECT_EQ(Text(file, "General", "Name"), "Evening Show");
	EXPECT_EQ(Text(file, "Video", "BaseCX"), cx);
	EXPECT_EQ(Text(file, "Video", "OutputCY"), cy);
	// The identifier is generated, so there is no fixed value to compare with; its form is tested
	// further down.
	EXPECT_TRUE(config_has_user_value(config, "Panels", "CookieId"));
}

// Runs the two size functions in a chain, the canvas from the first being the input of the second.
TEST(ProfileDefaultSizes, CanvasFollowsThePrimaryScreenAndOutputFitsIn720p)
{
	struct Case {
		// pre19 decides whether a large screen is kept as the canvas: 3840x2160 stays whole with
		// it and becomes 1920x1080 without it. 2560x1600 also becomes 1920x1080, so the cap is a
		// fixed size and does not follow the screen's shape.
		uint32_t screenCX, screenCY;
		bool pre19;
		uint32_t baseCX, baseCY, outputCX, outputCY;
	};
	for (const Case &c : {
		 // The output is the canvas divided by a factor, with fractions cut off: 1920x1080 by 1.5
		 // is 1280x720, 1440x900 by 1.25 is 1152x720, and 1366x768 by 1.25 is 1092.8x614.4, thus
		 // 1092x614. Canvases of at most 1280x720 pixels stay as they are.
		 Case{3840, 2160, false, 1920, 1080, 1280, 720},
		 Case{3840, 2160, true, 3840, 2160, 1280, 720},
		 Case{2560, 1600, false, 1920, 1080, 1280, 720},
		 Case{1920, 1080, false, 1920, 1080, 1280, 720},
		 Case{1440, 900, false, 1440, 900, 1152, 720},
		 Case{1366, 768, false, 1366, 768, 1092, 614},
		 Case{1280, 720, false, 1280, 720, 1280, 720},
		 Case{800, 600, false, 800, 600, 800, 600},
		 // No factor up to 3 fits: a third of each side all the same.
		 Case{7680, 4320, true, 7680, 4320, 2560, 1440},
	     }) {
		uint32_t cx, cy;
		VYNBasic::DefaultBaseSize(c.screenCX, c.screenCY, c.pre19, cx, cy);
		EXPECT_EQ(cx, c.baseCX) << c.screenCX << "x" << c.screenCY;
		EXPECT_EQ(cy, c.baseCY) << c.screenCX << "x" << c.screenCY;
		// The canvas goes in and the output size comes back in the same two variables, so the
		// canvas has to be checked before this call.
		VYNBasic::DefaultOutputSize(cx, cy, cx, cy);
		EXPECT_EQ(cx, c.outputCX) << c.screenCX << "x" << c.screenCY;
		EXPECT_EQ(cy, c.outputCY) << c.screenCX << "x" << c.screenCY;
	}
}

// One file holds old keys from several sections, so all their migrations run in a single
// InitBasicConfig.
TEST_F(ProfileTest, OldKeysAreMigratedOnceAndAgainNothingIsWritten)
{
	// This flag is in the global file and must be set before InitBasicConfig runs. The profile
	// written below has no Twitch section, so the AddonChoice expected later does not come from
	// it.
	config_set_bool(global, "General", "Pre24.1Defaults", true);
	// SetUp creates basic/profiles but not the profile's own folder, and the file cannot be
	// written without it.
	ASSERT_TRUE(QDir().mkpath(profileFile("")));
	ASSERT_TRUE(TempRoot::writeFile(profileFile("basic.ini"),
					"[General]\nName=Kept Name\n"
					"[AdvOut]\nFFAudioTrack=3\nRecTrackIndex=2\n"
					"RecFormat=m3u8\n"
					"[SimpleOutput]\nEnforceBitrate=false\nRecFormat2=fmp4\n"
					"[Output]\nRetryDelay=-5\n"
					"[Video]\nBaseCX=1280\nBaseCY=720\nOutputCX=640\nOutputCY=360\n"));

	auto window = MakeWindow();
	ASSERT_TRUE(window->InitBasicConfig());

	ConfigHandle file = OpenFile(profileFile("basic.ini"));
	// Track numbers count from 1 and become bit masks: track 3 gives 1 << 2 = 4, track 2 gives 1
	// << 1 = 2. RecTrackIndex is removed after its move, whereas the old RecFormat stays beside
	// the new RecFormat2.
	for (const Value &v : {
		 // EnforceBitrate=false turns into IgnoreRecommended=true, so the meaning is inverted on
		 // the way. The negative retry delay of -5 is raised to 1, and the complete canvas and
		 // output sizes are left alone.
		 Value{"General", "Name", "Kept Name"},
		 Value{"AdvOut", "FFAudioMixes", "4"},
		 Value{"AdvOut", "Pre22.1Settings", "true"},
		 Value{"AdvOut", "RecTracks", "2"},
		 Value{"AdvOut", "RecTrackIndex", "(none)"},
		 Value{"Twitch", "AddonChoice", "3"},
		 Value{"Stream1", "IgnoreRecommended", "true"},
		 Value{"Stream1", "MovedOldEnforce", "true"},
		 Value{"Output", "RetryDelay", "1"},
		 Value{"AdvOut", "RecFormat2", "hls"},
		 Value{"AdvOut", "RecFormat", "m3u8"},
		 Value{"SimpleOutput", "RecFormat2", "fragmented_mp4"},
		 Value{"Video", "BaseCX", "1280"},
		 Value{"Video", "OutputCY", "360"},
	     })
		EXPECT_EQ(Text(file, v.section, v.key), v.value) << v.section << "/" << v.key;

	// The second call reads the migrated file again. Comparing the bytes shows that no value is
	// shifted, inverted or added a second time.
	const QByteArray once = TempRoot::readFile(profileFile("basic.ini"));
	ASSERT_TRUE(window->InitBasicConfig());
	EXPECT_EQ(TempRoot::readFile(profileFile("basic.ini")), once);
}

// A track number outside 1 to 63 cannot be shifted into a mask: it means the first track.
TEST_F(ProfileTest, OutOfRangeTrackNumbersMigrateToTheFirstTrack)
{
	ASSERT_TRUE(QDir().mkpath(profileFile("")));
	// 0 would ask for a shift by -1 and -3 for one by -4. Track 1 is the ordinary case, 1 << 0 =
	// 1, whose result the others must match.
	for (const char *track : {"0", "-3", "64", "1"}) {
		// Writing the whole file anew also drops the keys migrated in the round before, so each
		// round starts with the old keys alone.
		ASSERT_TRUE(TempRoot::writeFile(profileFile("basic.ini"), QByteArray("[AdvOut]\nFFAudioTrack=") +
									      track + "\nRecTrackIndex=" + track +
									      "\n"));
		auto window = MakeWindow();
		ASSERT_TRUE(window->InitBasicConfig());
		ConfigHandle file = OpenFile(profileFile("basic.ini"));
		EXPECT_EQ(Text(file, "AdvOut", "FFAudioMixes"), "1") << track;
		EXPECT_EQ(Text(file, "AdvOut", "RecTracks"), "1") << track;
	}
}

// Each row puts one or two lines into AdvOut and checks which RecFormat2 the file holds
// afterwards.
TEST_F(ProfileTest, RecordingFormatMigration)
{
	struct Case {
		const char *stored;
		const char *recFormat2; // in the file afterwards
	};
	ASSERT_TRUE(QDir().mkpath(profileFile("")));
	for (const Case &c : {
		 // Some formats get a new name (m3u8, ts, fmov), others move under their old one (mkv). A
		 // RecFormat2 already stored wins over RecFormat, so ts with mov stays mov. With neither
		 // key nothing is written, although the window itself would read the default mkv.
		 Case{"RecFormat=m3u8", "hls"},
		 Case{"RecFormat=ts", "mpegts"},
		 Case{"RecFormat=mkv", "mkv"},
		 Case{"RecFormat2=fmov", "fragmented_mov"},
		 Case{"RecFormat2=mp4", "mp4"},
		 Case{"RecFormat=ts\nRecFormat2=mov", "mov"},
		 Case{"", "(none)"},
	     }) {
		ASSERT_TRUE(TempRoot::writeFile(profileFile("basic.ini"), QByteArray("[AdvOut]\n") + c.stored + "\n"));
		auto window = MakeWindow();
		ASSERT_TRUE(window->InitBasicConfig());
		EXPECT_EQ(Text(OpenFile(profileFile("basic.ini")), "AdvOut", "RecFormat2"), c.recFormat2) << c.stored;
		// InitBasicConfig has already done the migration, so a further run must report that it
		// changed nothing, also for the row without any format.
		EXPECT_FALSE(window->MigrateRecFormat("AdvOut")) << c.stored;
	}
}

// A canvas counts as stored when both of its sides are in the file.
TEST_F(ProfileTest, ACanvasStoredWholeIsKeptAndAHalfOneReplaced)
{
	ASSERT_TRUE(QDir().mkpath(profileFile("")));
	// The window comes first here because its pixel ratio is needed for the expected size; the
	// file is read later, by InitBasicConfig.
	auto window = MakeWindow();
	const QSize screen = QGuiApplication::primaryScreen()->size() * window->devicePixelRatio();

	ASSERT_TRUE(TempRoot::writeFile(profileFile("basic.ini"), "[Video]\nBaseCX=1600\nBaseCY=900\n"));
	ASSERT_TRUE(window->InitBasicConfig());
	EXPECT_EQ(config_get_uint(window->Config(), "Video", "BaseCX"), 1600u);
	EXPECT_EQ(config_get_uint(window->Config(), "Video", "BaseCY"), 900u);

	// Initializing the same window again rereads the file. A width without a height is replaced
	// together with the missing side, so 1600 is never paired with the height of the screen.
	ASSERT_TRUE(TempRoot::writeFile(profileFile("basic.ini"), "[Video]\nBaseCX=1600\n"));
	ASSERT_TRUE(window->InitBasicConfig());
	ConfigHandle file = OpenFile(profileFile("basic.ini"));
	EXPECT_EQ(config_get_uint(file, "Video", "BaseCX"), uint64_t(screen.width()));
	EXPECT_EQ(config_get_uint(file, "Video", "BaseCY"), uint64_t(screen.height()));
}

// Each case breaks one step of opening the profile and expects one error box, a false result and
// no configuration.
TEST_F(ProfileTest, OpenFailuresShowTheirErrorAndFail)
{
	struct Case {
		const char *name;
		std::function<void()> arrange;
		QString text;
	};
	// The actions run later, inside the loop, after the common state has been restored. An ASSERT
	// within a lambda leaves just that lambda, so a failed one is recorded but the case still goes
	// on.
	const Case cases[] = {
	    {"no profile folder named", [this] { config_set_string(global, "Basic", "ProfileDir", ""); },
	     "Failed to get profile path"},
	    {"profiles folder missing",
	     [this] { ASSERT_TRUE(QDir(root.userPath("basic/profiles")).removeRecursively()); },
	     "Failed to create profile path"},
	    {"basic.ini is a folder", [this] { ASSERT_TRUE(QDir().mkpath(profileFile("basic.ini"))); },
	     QString("Failed to open basic.ini: %1").arg(CONFIG_ERROR)},
	};
	for (const Case &c : cases) {
		// Undoes what the previous case broke: the emptied ProfileDir, the deleted profiles
		// folder, and the folder standing in place of basic.ini. This has to come before arrange,
		// which would otherwise be undone itself.
		config_set_string(global, "Basic", "ProfileDir", "Evening");
		ASSERT_TRUE(QDir().mkpath(root.userPath("basic/profiles")));
		QDir(profileFile("")).removeRecursively();
		c.arrange();

		auto window = MakeWindow();
		// The answer must be queued before InitBasicConfig, because the error box is modal and the
		// call does not return until it is closed.
		ModalAnswerer answerer;
		answerer.press(QMessageBox::Ok);
		EXPECT_FALSE(window->InitBasicConfig()) << c.name;
		// Fatal, since the lines below read the first entry.
		ASSERT_EQ(answerer.seen().size(), 1) << c.name;
		EXPECT_EQ(answerer.seen()[0].title, "Error") << c.name;
		EXPECT_EQ(answerer.seen()[0].text, c.text) << c.name;
		EXPECT_EQ(window->Config(), nullptr) << c.name;
	}
}

TEST_F(ProfileTest, BasicIniIsOwnerOnlyThroughEverySave)
{
	// A file an older version wrote readable by everyone.
	ASSERT_TRUE(QDir().mkpath(profileFile("")));
	ASSERT_TRUE(TempRoot::writeFile(profileFile("basic.ini"), "[General]\nName=Old\n"));
	// The mode a new file gets depends on the umask, so the starting point is set explicitly.
	ASSERT_EQ(::chmod(profileFile("basic.ini").toUtf8().constData(), 0644), 0);

	auto window = MakeWindow();
	ASSERT_TRUE(window->InitBasicConfig());
	// Opening the profile is enough to narrow the mode, before the test saves anything itself.
	EXPECT_EQ(FileMode(profileFile("basic.ini")), mode_t(0600));

	config_set_string(window->Config(), "Twitch", "Token", "secret");
	ASSERT_EQ(config_save_safe(window->Config(), "tmp", nullptr), CONFIG_SUCCESS);
	// A save may put a new file in place of the old one, and that file would start with a mode of
	// its own, so the mode is checked again.
	EXPECT_EQ(FileMode(profileFile("basic.ini")), mode_t(0600));
	EXPECT_EQ(Text(OpenFile(profileFile("basic.ini")), "Twitch", "Token"), "secret");

	// A new profile's file is owner-only from its first save.
	config_set_string(global, "Basic", "ProfileDir", "Fresh");
	// The same window now opens another profile, because the folder is looked up in the global
	// file on each call. Nothing has created "Fresh" beforehand.
	ASSERT_TRUE(window->InitBasicConfig());
	EXPECT_EQ(FileMode(root.userPath("basic/profiles/Fresh/basic.ini")), mode_t(0600));
}

TEST_F(ProfileTest, CookieIdIsGivenOnceAndKept)
{
	// A number with fewer than 16 hexadecimal digits is padded on the left with blanks, not zeros.
	// The size check fixes the total length, the pattern the order of blanks and digits.
	const QRegularExpression form("^ *[0-9A-F]{1,16}$");
	// Padding shows only for a short number, which a single try could easily miss.
	for (int i = 0; i < 50; ++i) {
		const std::string id = GenerateCookieId();
		EXPECT_EQ(id.size(), 16u) << id;
		EXPECT_TRUE(form.match(QString::fromStdString(id)).hasMatch()) << id;
	}
	EXPECT_NE(GenerateCookieId(), GenerateCookieId());

	auto window = MakeWindow();
	ASSERT_TRUE(window->InitBasicConfig());
	const std::string first = Text(window->Config(), "Panels", "CookieId");
	ASSERT_EQ(first.size(), 16u);
	// Saving and initializing again sends the identifier through the file, so a new one made at
	// each start would be noticed.
	ASSERT_EQ(config_save_safe(window->Config(), "tmp", nullptr), CONFIG_SUCCESS);
	ASSERT_TRUE(window->InitBasicConfig());
	EXPECT_EQ(Text(window->Config(), "Panels", "CookieId"), first);

	// Leading blanks are part of the identifier.
	config_set_string(window->Config(), "Panels", "CookieId", "   ABCDEF0123456");
	// Three blanks and 13 digits make the full 16 characters; an existing identifier must come
	// through this call unchanged.
	EnsureProfileCookieId(window->Config());
	EXPECT_EQ(Text(window->Config(), "Panels", "CookieId"), "   ABCDEF0123456");
}

// Registers a different set of encoders in each round and checks which ones become the defaults.
TEST_F(ProfileTest, EncoderDefaultsFollowTheEncodersTheEngineOffers)
{
	struct Case {
		std::vector<const char *> registered;
		bool pre23;
		const char *video, *audio;
	};
	// Without encoders the defaults are x264 and ffmpeg_aac. NVENC is taken when it is registered,
	// unless Pre23Defaults is set, and CoreAudio_AAC goes before libfdk_aac when both are there.
	const Case cases[] = {
	    {{}, false, "x264", "ffmpeg_aac"},
	    {{"ffmpeg_nvenc", "libfdk_aac"}, false, "nvenc", "libfdk_aac"},
	    {{"ffmpeg_nvenc", "libfdk_aac", "CoreAudio_AAC"}, true, "x264", "CoreAudio_AAC"},
	};
	ASSERT_TRUE(QDir().mkpath(profileFile("")));
	for (const Case &c : cases) {
		standin_reset();
		for (const char *id : c.registered) {
			// The search is case-sensitive, so both spellings are needed: "CoreAudio_AAC" has the
			// capitals, "libfdk_aac" the small letters. "ffmpeg_nvenc" matches neither and is
			// registered as video.
			const bool audio = std::string(id).find("AAC") != std::string::npos ||
					   std::string(id).find("aac") != std::string::npos;
			standin_encoder_type type{};
			type.id = id;
			type.type = audio ? VYN_ENCODER_AUDIO : VYN_ENCODER_VIDEO;
			type.codec = audio ? "aac" : "h264";
			standin_register_encoder_type(&type);
		}
		// The first case registers nothing, and front() on an empty vector is undefined.
		if (!c.registered.empty()) {
			ASSERT_TRUE(EncoderAvailable(c.registered.front()));
		}

		config_set_bool(global, "General", "Pre23Defaults", c.pre23);
		ASSERT_TRUE(TempRoot::writeFile(profileFile("basic.ini"), "[SimpleOutput]\nNVENCPreset=hq\n"));
		auto window = MakeWindow();
		ASSERT_TRUE(window->InitBasicConfig());
		// Must follow InitBasicConfig, which opens the configuration that these defaults are set
		// on.
		window->InitEncoderDefaults();

		config_t *config = window->Config();
		EXPECT_EQ(Text(config, "SimpleOutput", "StreamEncoder"), c.video);
		EXPECT_EQ(Text(config, "SimpleOutput", "RecEncoder"), c.video);
		EXPECT_EQ(Text(config, "AdvOut", "AudioEncoder"), c.audio);
		EXPECT_EQ(Text(config, "AdvOut", "RecAudioEncoder"), c.audio);

		// The old preset is carried over and saved at once; the defaults are not written.
		ConfigHandle file = OpenFile(profileFile("basic.ini"));
		EXPECT_TRUE(config_has_user_value(file, "SimpleOutput", "NVENCPreset2"));
		EXPECT_FALSE(config_has_user_value(file, "SimpleOutput", "StreamEncoder"));
	}
}
