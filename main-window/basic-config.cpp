/*
 * Opens the current profile's basic.ini, carries settings from older keys over to the present ones
 * and supplies defaults for the rest. InitBasicConfig prepares the folder and file, then hands
 * over to InitBasicConfigDefaults, which migrates first, saves if something changed and then sets
 * the defaults. InitEncoderDefaults is a separate step for the defaults that depend on which
 * encoders are available. Migrations test for user values, those stored in the profile itself, so
 * that a default is not mistaken for a user's choice.
 */
#include "shell/owner-only-file.hpp"
#include "main-window/profile-cookie-id.hpp"
#include "main-window/vyn-basic.hpp"

#include "settings/encoder-compat.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/profile-upgrades.hpp"
#include "shell/vyn-app.hpp"
#include "shell/config-save.hpp"

#include <util/config-file.h>
#include <util/platform.h>
#include <vyn-platform.hpp>

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

// 921,600 pixels. The limit is on the area, so 720x1280 is treated just like 1280x720.
constexpr uint64_t maxOutputPixels = 1280 * 720;

void SaveProfile(config_t *config)
{
	SaveConfig(config, "basic.ini");
}

// 1 << (track - 1); a track outside what the mask can hold gives the first track.
int64_t TrackMask(int64_t track)
{
	// Track 1 gives 1, track 3 gives 4 and track 63 gives bit 62, the highest below the sign bit.
	// Without the range check, track 0 would shift by a negative amount, which is undefined.
	return track >= 1 && track <= 63 ? int64_t(1) << (track - 1) : 1;
}

// The result is either a literal from the table or the argument itself, so the argument must
// outlive it. No new name is also an old one, so a name that has been converted passes through
// unchanged.
const char *NewRecFormatName(const char *format)
{
	struct Rename {
		const char *from, *to;
	};
	static constexpr Rename renames[] = {
	    {"ts", "mpegts"}, {"m3u8", "hls"}, {"fmp4", "fragmented_mp4"}, {"fmov", "fragmented_mov"}};
	for (const Rename &rename : renames)
		if (strcmp(format, rename.from) == 0)
			return rename.to;
	return format;
}

} // namespace

config_t *VYNBasic::ProfileGlobalConfig() const
{
	return GlobalConfig();
}

bool VYNBasic::InitBasicConfig()
{
	ScopedProfile profile("VYNBasic::InitBasicConfig");

	char path[512];
	if (GetProfilePath(path, sizeof(path), "") <= 0) {
		ErrorBox(nullptr, "Failed to get profile path");
		return false;
	}
	// An existing folder is fine; just MKDIR_ERROR counts as failure. The folder has to be there
	// before basic.ini can be created in it.
	if (os_mkdir(path) == MKDIR_ERROR) {
		ErrorBox(nullptr, "Failed to create profile path");
		return false;
	}
	if (GetProfilePath(path, sizeof(path), "basic.ini") <= 0) {
		ErrorBox(nullptr, "Failed to get basic.ini path");
		return false;
	}

	// Account tokens of older versions live in this file.
	basicConfig.Close();
	// The access rights are dealt with before Open, so they are in place before this configuration
	// writes anything to the file.
	MakeOwnerOnlyFile(path);
	const int code = basicConfig.Open(path, CONFIG_OPEN_ALWAYS);
	if (code != CONFIG_SUCCESS) {
		ErrorBox(nullptr, "Failed to open basic.ini: %d", code);
		return false;
	}

	// A profile without a name of its own takes the current profile name from the global
	// configuration, and is saved at once so that the name stays with the file.
	if (!config_has_user_value(basicConfig, "General", "Name")) {
		const char *name = config_get_string(ProfileGlobalConfig(), "Basic", "Profile");
		config_set_string(basicConfig, "General", "Name", name ? name : "");
		SaveProfile(basicConfig);
	}

	return InitBasicConfigDefaults();
}

// Screens with a larger area than 1920x1080 get that size as their canvas, whatever their shape:
// 2560x1440 is 3,686,400 pixels against 2,073,600 and is replaced, while 1080x1920 is exactly
// equal and stays. With pre19Defaults the screen size is used unchanged. The products are 64-bit
// so that large sizes cannot overflow.
void VYNBasic::DefaultBaseSize(uint32_t screenCX, uint32_t screenCY, bool pre19Defaults, uint32_t &cx, uint32_t &cy)
{
	cx = screenCX;
	cy = screenCY;
	if (uint64_t(cx) * cy > uint64_t(1920) * 1080 && !pre19Defaults) {
		cx = 1920;
		cy = 1080;
	}
}

void VYNBasic::DefaultOutputSize(uint32_t baseCX, uint32_t baseCY, uint32_t &cx, uint32_t &cy)
{
	cx = baseCX;
	cy = baseCY;
	if (uint64_t(cx) * cy <= maxOutputPixels)
		return;

	static constexpr double factors[] = {1.0, 1.25, 4.0 / 3.0, 1.5, 5.0 / 3.0, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0};
	for (double factor : factors) {
		// The casts cut off fractions: 1366x768 divided by 1.25 gives 1092x614, not 1093x614.
		const auto scaledCX = uint32_t(baseCX / factor);
		const auto scaledCY = uint32_t(baseCY / factor);
		if (uint64_t(scaledCX) * scaledCY <= maxOutputPixels) {
			cx = scaledCX;
			cy = scaledCY;
			return;
		}
	}
	// Beyond the last factor the result may exceed the limit: 5120x2880 becomes 1706x960. The
	// factors must stay in rising order, or a smaller size than necessary would be chosen.
	cx = uint32_t(baseCX / 3.0);
	cy = uint32_t(baseCY / 3.0);
}

// RecFormat2 wins if it is stored; RecFormat is read when it is not, and is left in place. The
// result tells the caller whether the profile needs saving.
bool VYNBasic::MigrateRecFormat(const char *section)
{
	config_t *config = Config();
	const bool hasNew = config_has_user_value(config, section, "RecFormat2");
	if (!hasNew && !config_has_user_value(config, section, "RecFormat"))
		return false;

	const char *stored = config_get_string(config, section, hasNew ? "RecFormat2" : "RecFormat");
	// Work on a copy: renamed may point into this text, and setting RecFormat2 below must not
	// depend on the string the configuration is about to replace.
	const std::string format = stored ? stored : "";
	const char *renamed = NewRecFormatName(format.c_str());
	// A value found under the old key is stored under the new one even if its name stays the same,
	// such as "mkv"; otherwise the default would take over.
	if (hasNew && format == renamed)
		return false;

	config_set_string(config, section, "RecFormat2", renamed);
	return true;
}

bool VYNBasic::InitBasicConfigDefaults()
{
	QScreen *screen = QGuiApplication::primaryScreen();
	if (!screen) {
		ErrorBox(nullptr, "There appears to be no monitors.  Er, this technically shouldn't be possible.");
		return false;
	}

	config_t *config = Config();
	config_t *global = ProfileGlobalConfig();

	// Whichever way the profile's files came to be (copied, renamed, written by an older
	// version), the ones that can hold secrets become owner-only.
	for (const char *file : {"basic.ini", "service.json"}) {
		char path[512];
		if (GetProfilePath(path, sizeof(path), file) > 0)
			RestrictToOwner(path);
	}

	const qreal ratio = devicePixelRatio();
	// Qt reports the screen size in device-independent units, so it is multiplied by the pixel
	// ratio. A screen of 1440x900 at ratio 2 counts as 2880x1800, which leads to a 1920x1080
	// canvas and a 1280x720 output unless Pre19Defaults is set.
	const QSize screenSize = screen->size();
	uint32_t baseCX, baseCY, outputCX, outputCY;
	DefaultBaseSize(uint32_t(screenSize.width() * ratio), uint32_t(screenSize.height() * ratio),
			config_get_bool(global, "General", "Pre19Defaults"), baseCX, baseCY);
	DefaultOutputSize(baseCX, baseCY, outputCX, outputCY);

	bool changed = false;

	// Turns a single track number into a mask: track 2 becomes 2, track 3 becomes 4. The old key
	// stays, so the Pre22.1Settings mark is what keeps this from running again and overwriting a
	// later choice of FFAudioMixes.
	if (config_has_user_value(config, "AdvOut", "FFAudioTrack") &&
	    !config_has_user_value(config, "AdvOut", "Pre22.1Settings")) {
		config_set_int(config, "AdvOut", "FFAudioMixes",
			       TrackMask(config_get_int(config, "AdvOut", "FFAudioTrack")));
		config_set_bool(config, "AdvOut", "Pre22.1Settings", true);
		changed = true;
	}

	// The same conversion for recording tracks, but here the old key is removed. If RecTracks is
	// already stored, it is kept and RecTrackIndex is left alone.
	if (config_has_user_value(config, "AdvOut", "RecTrackIndex") &&
	    !config_has_user_value(config, "AdvOut", "RecTracks")) {
		config_set_uint(config, "AdvOut", "RecTracks",
				uint64_t(TrackMask(config_get_int(config, "AdvOut", "RecTrackIndex"))));
		config_remove_value(config, "AdvOut", "RecTrackIndex");
		changed = true;
	}

	if (config_get_bool(global, "General", "Pre24.1Defaults") &&
	    !config_has_user_value(config, "Twitch", "AddonChoice")) {
		config_set_int(config, "Twitch", "AddonChoice", 3);
		changed = true;
	}

	// The meaning is reversed: an enforced bitrate of true becomes IgnoreRecommended false.
	// MovedOldEnforce records that this was done, so it does not happen again should
	// IgnoreRecommended lose its stored value.
	if (config_has_user_value(config, "SimpleOutput", "EnforceBitrate") &&
	    !config_has_user_value(config, "Stream1", "IgnoreRecommended") &&
	    !config_has_user_value(config, "Stream1", "MovedOldEnforce")) {
		config_set_bool(config, "Stream1", "IgnoreRecommended",
				!config_get_bool(config, "SimpleOutput", "EnforceBitrate"));
		config_set_bool(config, "Stream1", "MovedOldEnforce", true);
		changed = true;
	}

	// A stored delay of 0 becomes 1. The cast to 32 bits also catches a negative number that was
	// stored as unsigned: 4294967295 reads as -1.
	if (config_has_user_value(config, "Output", "RetryDelay") &&
	    int32_t(config_get_int(config, "Output", "RetryDelay")) < 1) {
		config_set_uint(config, "Output", "RetryDelay", 1);
		changed = true;
	}

	// The |= operator evaluates its right side even when changed is already true; a
	// short-circuiting || would skip the migration.
	changed |= MigrateRecFormat("AdvOut");
	changed |= MigrateRecFormat("SimpleOutput");

	if (changed)
		SaveProfile(config);

	const std::string movies = GetMoviesFolderPath();
	// Kept in a named variable because constData() is used much further down; the bytes of a
	// temporary would be gone by then.
	const QByteArray monitoringDefault =
	    LocaleText("Basic.Settings.Advanced.Audio.MonitoringDevice.Default").toUtf8();

	// Defaults apply where the profile has no value of its own, so setting them on each opening
	// leaves the user's choices alone.
	config_set_default_string(config, "Output", "Mode", "Simple");
	config_set_default_bool(config, "Stream1", "IgnoreRecommended", false);

	config_set_default_string(config, "SimpleOutput", "FilePath", movies.c_str());
	config_set_default_string(config, "SimpleOutput", "RecFormat2", "mkv");
	config_set_default_uint(config, "SimpleOutput", "VBitrate", 2500);
	config_set_default_uint(config, "SimpleOutput", "ABitrate", 160);
	config_set_default_bool(config, "SimpleOutput", "UseAdvanced", false);
	config_set_default_string(config, "SimpleOutput", "Preset", "veryfast");
	config_set_default_string(config, "SimpleOutput", "NVENCPreset2", "p5");
	config_set_default_string(config, "SimpleOutput", "RecQuality", "Stream");
	config_set_default_bool(config, "SimpleOutput", "RecRB", false);
	config_set_default_int(config, "SimpleOutput", "RecRBTime", 20);
	config_set_default_int(config, "SimpleOutput", "RecRBSize", 512);
	config_set_default_string(config, "SimpleOutput", "RecRBPrefix", "Replay");
	config_set_default_string(config, "SimpleOutput", "StreamAudioEncoder", "aac");
	config_set_default_string(config, "SimpleOutput", "RecAudioEncoder", "aac");
	config_set_default_uint(config, "SimpleOutput", "RecTracks", 1);

	config_set_default_bool(config, "AdvOut", "ApplyServiceSettings", true);
	config_set_default_bool(config, "AdvOut", "UseRescale", false);
	config_set_default_uint(config, "AdvOut", "TrackIndex", 1);
	config_set_default_uint(config, "AdvOut", "VodTrackIndex", 2);
	config_set_default_string(config, "AdvOut", "Encoder", kDefaultVideoEncoder);
	const char *aacEncoder = DefaultAacEncoder();
	config_set_default_string(config, "AdvOut", "AudioEncoder", aacEncoder);
	config_set_default_string(config, "AdvOut", "RecAudioEncoder", aacEncoder);

	config_set_default_string(config, "AdvOut", "RecType", "Standard");

	config_set_default_string(config, "AdvOut", "RecFilePath", movies.c_str());
	config_set_default_string(config, "AdvOut", "RecFormat2", "mkv");
	config_set_default_bool(config, "AdvOut", "RecUseRescale", false);
	// A mask, not a track number, as the migration above shows: 1 means the first track, 5 would
	// mean tracks 1 and 3.
	config_set_default_uint(config, "AdvOut", "RecTracks", 1);
	config_set_default_string(config, "AdvOut", "RecEncoder", "none");
	config_set_default_uint(config, "AdvOut", "FLVTrack", 1);

	config_set_default_bool(config, "AdvOut", "FFOutputToFile", true);
	config_set_default_string(config, "AdvOut", "FFFilePath", movies.c_str());
	config_set_default_string(config, "AdvOut", "FFExtension", "mp4");
	config_set_default_uint(config, "AdvOut", "FFVBitrate", 2500);
	config_set_default_uint(config, "AdvOut", "FFVGOPSize", 250);
	config_set_default_bool(config, "AdvOut", "FFUseRescale", false);
	config_set_default_bool(config, "AdvOut", "FFIgnoreCompat", false);
	config_set_default_uint(config, "AdvOut", "FFABitrate", 160);
	config_set_default_uint(config, "AdvOut", "FFAudioMixes", 1);

	// Sets Track1Bitrate to Track6Bitrate. Such a key has 13 characters, which fit the 16 bytes
	// with their terminator.
	for (int track = 1; track <= 6; ++track) {
		char key[16];
		snprintf(key, sizeof(key), "Track%dBitrate", track);
		config_set_default_uint(config, "AdvOut", key, 160);
	}

	config_set_default_uint(config, "AdvOut", "RecSplitFileTime", 15);
	config_set_default_uint(config, "AdvOut", "RecSplitFileSize", 2048);

	config_set_default_bool(config, "AdvOut", "RecRB", false);
	config_set_default_uint(config, "AdvOut", "RecRBTime", 20);
	config_set_default_int(config, "AdvOut", "RecRBSize", 512);

	config_set_default_uint(config, "Video", "BaseCX", baseCX);
	config_set_default_uint(config, "Video", "BaseCY", baseCY);

	// The canvas size is stored, so that a later change of screens does not change it.
	if (!config_has_user_value(config, "Video", "BaseCX") || !config_has_user_value(config, "Video", "BaseCY")) {
		// If either side is missing, both are stored, so that width and height come from the same
		// calculation.
		config_set_uint(config, "Video", "BaseCX", baseCX);
		config_set_uint(config, "Video", "BaseCY", baseCY);
		SaveProfile(config);
	}

	config_set_default_string(config, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");

	config_set_default_bool(config, "Output", "DelayEnable", false);
	config_set_default_uint(config, "Output", "DelaySec", 20);
	config_set_default_bool(config, "Output", "DelayPreserve", true);

	config_set_default_bool(config, "Output", "Reconnect", true);
	config_set_default_uint(config, "Output", "RetryDelay", 2);
	config_set_default_uint(config, "Output", "MaxRetries", 25);

	config_set_default_string(config, "Output", "BindIP", "default");
	config_set_default_string(config, "Output", "IPFamily", "IPv4+IPv6");
	config_set_default_bool(config, "Output", "NewSocketLoopEnable", false);
	config_set_default_bool(config, "Output", "LowLatencyEnable", false);

	config_set_default_uint(config, "Video", "OutputCX", outputCX);
	config_set_default_uint(config, "Video", "OutputCY", outputCY);

	// The output size is stored as a pair for the same reason, and must follow the canvas size it
	// was derived from.
	if (!config_has_user_value(config, "Video", "OutputCX") ||
	    !config_has_user_value(config, "Video", "OutputCY")) {
		config_set_uint(config, "Video", "OutputCX", outputCX);
		config_set_uint(config, "Video", "OutputCY", outputCY);
		SaveProfile(config);
	}

	config_set_default_uint(config, "Video", "FPSType", 0);
	// The default rate is the same in each form: "30", 30, and 30 over 1.
	config_set_default_string(config, "Video", "FPSCommon", "30");
	config_set_default_uint(config, "Video", "FPSInt", 30);
	config_set_default_uint(config, "Video", "FPSNum", 30);
	config_set_default_uint(config, "Video", "FPSDen", 1);
	config_set_default_string(config, "Video", "ScaleType", "bicubic");
	config_set_default_string(config, "Video", "ColorFormat", "NV12");
	config_set_default_string(config, "Video", "ColorSpace", "709");
	config_set_default_string(config, "Video", "ColorRange", "Partial");
	config_set_default_uint(config, "Video", "SdrWhiteLevel", 300);
	config_set_default_uint(config, "Video", "HdrNominalPeakLevel", 1000);

	config_set_default_string(config, "Audio", "MonitoringDeviceId", "default");
	config_set_default_string(config, "Audio", "MonitoringDeviceName", monitoringDefault.constData());
	config_set_default_uint(config, "Audio", "SampleRate", 48000);
	config_set_default_string(config, "Audio", "ChannelSetup", "Stereo");
	config_set_default_double(config, "Audio", "MeterDecayRate", 23.53);
	config_set_default_uint(config, "Audio", "PeakMeterType", 0);

	EnsureProfileCookieId(config);
	return true;
}

void VYNBasic::InitEncoderDefaults()
{
	config_t *config = Config();

	// NVENC becomes the default when the encoder is available and the Pre23Defaults flag is not
	// set; otherwise it is x264. A profile with a stored encoder keeps it.
	const bool nvenc =
	    !config_get_bool(ProfileGlobalConfig(), "General", "Pre23Defaults") && EncoderAvailable("ffmpeg_nvenc");
	const char *videoEncoder = nvenc ? "nvenc" : "x264";
	config_set_default_string(config, "SimpleOutput", "StreamEncoder", videoEncoder);
	config_set_default_string(config, "SimpleOutput", "RecEncoder", videoEncoder);

	// Replaces the defaults that InitBasicConfigDefaults set for these two keys with a fresh
	// answer from DefaultAacEncoder.
	const char *audioEncoder = DefaultAacEncoder();
	config_set_default_string(config, "AdvOut", "AudioEncoder", audioEncoder);
	config_set_default_string(config, "AdvOut", "RecAudioEncoder", audioEncoder);

	if (MigrateSimpleNVENCPreset(config))
		SaveProfile(config);
}

std::string GenerateCookieId()
{
	std::random_device device("/dev/urandom");
	std::mt19937_64 generator{uint32_t(device())};
	std::uniform_int_distribution<uint64_t> distribution;
	// A 64-bit number has at most 16 hexadecimal digits, so 17 of the 20 bytes are needed with the
	// terminator. The return copies the text out of the local buffer.
	char id[20];
	snprintf(id, sizeof(id), "%16llX", static_cast<unsigned long long>(distribution(generator)));
	return id;
}

// An id that is already stored is kept, so repeated calls do not change it; a null configuration
// is ignored.
void EnsureProfileCookieId(config_t *config)
{
	if (config && !config_has_user_value(config, "Panels", "CookieId"))
		config_set_string(config, "Panels", "CookieId", GenerateCookieId().c_str());
}

// The same for the current main window's profile; without a main window nothing happens.
void EnsureProfileCookieId()
{
	if (VYNBasic *main = VYNBasic::Get())
		EnsureProfileCookieId(main->Config());
}
