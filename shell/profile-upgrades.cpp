/*
 * Rewrites older profile settings in their newer form. UpgradeProfiles visits each profile folder;
 * there basic.ini gets at most one of two changes, and then the two encoder files have their NVENC
 * preset converted. MigrateSimpleNVENCPreset does the same conversion for the preset kept in the
 * SimpleOutput section. The steps test for user values before they write, so a profile that has
 * already been converted is left alone on later runs.
 */
#include "shell/profile-upgrades.hpp"

#include "shell/global-config.hpp"
#include "shell/config-save.hpp"
#include "shell/vyn-refs.hpp"

#include <vyn.h>

#include <cstring>
#include <string>

namespace {

// One old preset name and what replaces it: a new preset for each codec, with tune and multipass
// shared by both.
struct PresetRow {
	const char *oldPreset;
	const char *h264;
	const char *hevc;
	const char *tune;
	const char *multipass;
};

constexpr PresetRow kPresetTable[] = {
    {"mq", "p5", "p6", "hq", "qres"},          {"hq", "p5", "p6", "hq", "disabled"},
    {"default", "p3", "p5", "hq", "disabled"}, {"hp", "p1", "p1", "hq", "disabled"},
    {"ll", "p3", "p3", "ll", "disabled"},      {"llhq", "p4", "p4", "ll", "disabled"},
    {"llhp", "p2", "p2", "ll", "disabled"},
};

void UpgradeNVENCPreset(vyn_data_t *settings, bool hevc)
{
	const char *preset = vyn_data_get_string(settings, "preset");
	// No old name in kPresetTable begins with "p", so such a preset is already in the new form and
	// is copied as it is. tune and multipass stay untouched.
	if (preset[0] == 'p' || preset[0] == 'P') {
		vyn_data_set_string(settings, "preset2", preset);
		return;
	}

	const char *rateControl = vyn_data_get_string(settings, "rate_control");
	// Lossless has to come before the table, whose rows would set another tune. Here "mq" gives p2
	// for H.264 and p3 for HEVC; other old presets give p3 and p5.
	if (strcmp(rateControl, "lossless") == 0) {
		bool mq = astrcmpi(preset, "mq") == 0;
		const char *preset2 = hevc ? (mq ? "p3" : "p5") : (mq ? "p2" : "p3");
		vyn_data_set_string(settings, "preset2", preset2);
		vyn_data_set_string(settings, "tune", "lossless");
		vyn_data_set_string(settings, "multipass", "disabled");
		return;
	}

	// "hq" becomes p5 for H.264 and p6 for HEVC, both with tune "hq". A name that is not in the
	// table writes nothing, which the caller can tell from the absent preset2.
	for (const PresetRow &row : kPresetTable) {
		if (astrcmpi(preset, row.oldPreset) != 0)
			continue;
		vyn_data_set_string(settings, "preset2", hevc ? row.hevc : row.h264);
		vyn_data_set_string(settings, "tune", row.tune);
		vyn_data_set_string(settings, "multipass", row.multipass);
		return;
	}
}

bool IsH264NVENC(const char *id)
{
	return astrcmpi(id, "kuv_nvenc") == 0 || astrcmpi(id, "ffmpeg_nvenc") == 0;
}

bool IsHEVCNVENC(const char *id)
{
	return astrcmpi(id, "kuv_hevc_nvenc") == 0 || astrcmpi(id, "ffmpeg_hevc_nvenc") == 0;
}

// The old FFmpeg output URL that names a file becomes a folder and an extension.
bool UpgradeFFmpegOutputFile(config_t *config)
{
	if (config_has_user_value(config, "AdvOut", "FFOutputToFile"))
		return false;
	const char *url = config_get_string(config, "AdvOut", "FFURL");
	// A URL with "://" names a network target, not a file, and stays in FFURL.
	if (!url || !*url || strstr(url, "://"))
		return false;

	std::string text = url;
	std::string folder = text;
	std::string extension;
	// The scan runs from the end and stops at the last slash, so dots in folder names do not
	// count. Each further dot lengthens the extension: "/videos/out.tar.gz" gives the folder
	// "/videos" and the extension "tar.gz".
	for (size_t i = text.size(); i > 0; i--) {
		char c = text[i - 1];
		if (c == '.') {
			extension = text.substr(i);
		} else if (c == '/' || c == '\\') {
			folder = text.substr(0, i - 1);
			break;
		}
	}
	// Without an extension nothing has been written yet, and false lets UpgradeReconnectSettings
	// have its turn.
	if (extension.empty())
		return false;

	config_remove_value(config, "AdvOut", "FFURL");
	config_set_string(config, "AdvOut", "FFFilePath", folder.c_str());
	config_set_string(config, "AdvOut", "FFExtension", extension.c_str());
	config_set_bool(config, "AdvOut", "FFOutputToFile", true);
	SaveConfig(config, "basic.ini");
	return true;
}

// Both output modes once kept their own reconnect settings; they now share the Output section.
void UpgradeReconnectSettings(config_t *config)
{
	if (!config_has_user_value(config, "Output", "Mode"))
		return;
	const char *mode = config_get_string(config, "Output", "Mode");
	// Only the mode in use supplies values: "Advanced" reads AdvOut, and any other mode reads
	// SimpleOutput.
	const char *section = mode && strcmp(mode, "Advanced") == 0 ? "AdvOut" : "SimpleOutput";

	bool moved = false;
	if (config_has_user_value(config, section, "Reconnect")) {
		config_set_bool(config, "Output", "Reconnect", config_get_bool(config, section, "Reconnect"));
		moved = true;
	}
	for (const char *key : {"RetryDelay", "MaxRetries"}) {
		if (config_has_user_value(config, section, key)) {
			config_set_uint(config, "Output", key, config_get_uint(config, section, key));
			moved = true;
		}
	}
	// When the chosen section holds none of the three keys, the other section keeps its own.
	if (!moved)
		return;

	// Both sections are cleared, so the values of the mode not in use are dropped. The next start
	// then finds nothing to move.
	for (const char *old : {"SimpleOutput", "AdvOut"}) {
		for (const char *key : {"Reconnect", "RetryDelay", "MaxRetries"})
			config_remove_value(config, old, key);
	}
	SaveConfig(config, "basic.ini");
}

void UpgradeProfile(const std::string &folder)
{
	std::string iniPath = folder + "/basic.ini";
	if (!os_file_exists(iniPath.c_str()))
		return;
	config_t *config = nullptr;
	if (config_open(&config, iniPath.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS) {
		config_close(config);
		return;
	}

	// One upgrade of the file per start: the reconnect move waits for the next one.
	if (!UpgradeFFmpegOutputFile(config))
		UpgradeReconnectSettings(config);

	std::string record = folder + "/recordEncoder.json";
	std::string stream = folder + "/streamEncoder.json";
	// The encoder ids are read from config, so it is closed only after both files are done.
	UpgradeEncoderSettingsFile(config_get_string(config, "AdvOut", "RecEncoder"), record.c_str());
	UpgradeEncoderSettingsFile(config_get_string(config, "AdvOut", "Encoder"), stream.c_str());

	config_close(config);
}

} // namespace

void UpgradeNVENCPresetH264(vyn_data_t *settings)
{
	UpgradeNVENCPreset(settings, false);
}

void UpgradeNVENCPresetHEVC(vyn_data_t *settings)
{
	UpgradeNVENCPreset(settings, true);
}

void UpgradeEncoderSettingsFile(const char *encoderId, const char *path)
{
	bool h264 = IsH264NVENC(encoderId);
	bool hevc = IsHEVCNVENC(encoderId);
	// Settings of other encoders are not even opened.
	if (!h264 && !hevc)
		return;

	VYNData settings = Adopt(vyn_data_create_from_json_file_safe(path, "bak"));
	if (!settings)
		return;

	// An existing preset2 means the file was converted before or the user chose a new preset;
	// neither may be overwritten.
	if (vyn_data_has_user_value(settings, "preset") && !vyn_data_has_user_value(settings, "preset2")) {
		UpgradeNVENCPreset(settings, hevc);
		// An unknown old preset converts to nothing; the file then stays as it is.
		if (vyn_data_has_user_value(settings, "preset2"))
			vyn_data_save_json_safe(settings, path, "tmp", "bak");
	}
}

bool MigrateSimpleNVENCPreset(config_t *config)
{
	if (config_has_user_value(config, "SimpleOutput", "NVENCPreset2") ||
	    !config_has_user_value(config, "SimpleOutput", "NVENCPreset"))
		return false;

	// A temporary settings object lets the profile value pass through the same conversion as the
	// encoder files. Only preset2 is copied back; tune and multipass are dropped with the object.
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "preset", config_get_string(config, "SimpleOutput", "NVENCPreset"));

	const char *encoder = config_get_string(config, "SimpleOutput", "StreamEncoder");
	UpgradeNVENCPreset(settings, astrcmpi(encoder, "nvenc_hevc") == 0);

	config_set_string(config, "SimpleOutput", "NVENCPreset2", vyn_data_get_string(settings, "preset2"));
	// The change is in memory only: true tells the caller that config now differs and is still to
	// be saved.
	return true;
}

void UpgradeProfiles()
{
	char path[512];
	if (GetUserConfigPath(path, sizeof(path), "vyn-studio/basic/profiles") <= 0)
		return;

	os_dir_t *dir = os_opendir(path);
	if (!dir)
		return;
	while (os_dirent *entry = os_readdir(dir)) {
		// Plain files are skipped, and so are "." and "..", which would lead back to the profiles
		// folder itself and to the one above it.
		if (!entry->directory || strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
			continue;
		UpgradeProfile(std::string(path) + "/" + entry->d_name);
	}
	os_closedir(dir);
}
