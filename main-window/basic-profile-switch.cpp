/*
 * Moves the running program from one profile to another and rebuilds what depends on the profile.
 * ChangeProfile opens the chosen basic.ini, compares it with the current one, points the global
 * configuration at the new folder and swaps the new file into basicConfig. Everything after the
 * swap, such as ResetForProfile and FallBackSimpleEncoders, therefore reads the new settings. The
 * order matters: account data is saved under the old folder name and loaded under the new one.
 */
#include "main-window/basic-collections.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/basic-profiles.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "services/youtube-app-dock.hpp"
#include "settings/encoder-compat.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-audio-controls.h>
#include <vyn-encoder.h>
#include <vyn-frontend-api.h>

#include <cstring>
#include <set>
#include <string>

// Switching the running program between profiles, and what a newly current profile resets.

namespace {

const char *const kSeparator = "------------------------------------------------";

} // namespace

bool NeedsRestartForProfile(config_t *newConfig, QString &listed)
{
	VYNBasic *main = VYNBasic::Get();
	return NeedsRestartForProfile(main ? main->Config() : nullptr, newConfig, listed);
}

bool NeedsRestartForProfile(config_t *current, config_t *newConfig, QString &listed)
{
	const char *oldSetup = config_get_string(current, "Audio", "ChannelSetup");
	const char *newSetup = config_get_string(newConfig, "Audio", "ChannelSetup");
	const uint64_t oldRate = config_get_uint(current, "Audio", "SampleRate");
	const uint64_t newRate = config_get_uint(newConfig, "Audio", "SampleRate");

	bool differs = false;
	// A setting takes part if both profiles define it, and it is listed even when equal. Going
	// from Stereo at 48000 to Stereo at 44100 lists both lines, and the differing rate alone makes
	// the result true. A rate of 0 counts as undefined.
	if (oldSetup && newSetup) {
		listed += "\n" + LocaleText("Basic.Settings.Audio.Channels");
		differs = strcmp(oldSetup, newSetup) != 0;
	}
	if (oldRate && newRate) {
		listed += "\n" + LocaleText("Basic.Settings.Audio.SampleRate");
		differs = differs || oldRate != newRate;
	}
	return differs;
}

void VYNBasic::PromptRestartForProfile(const QString &listed)
{
	const QString text = LocaleText("LoadProfileNeedsRestart").replace("%1", listed);
	if (QuestionBox(this, LocaleText("Restart"), text) != QMessageBox::Yes)
		return;
	// The flag is set before close, so it is already in place when the window starts to shut down.
	Launch().restartRequested = true;
	close();
}

void VYNBasic::ChangeProfile()
{
	config_t *global = GlobalConfig();
	const std::string path = ChosenMenuEntryPath(sender(), global, "Profile");
	if (path.empty())
		return;

	const std::string ini = path + "/basic.ini";
	ConfigHandle config;
	// Opened before any state is touched: on failure the current profile stays in use and no event
	// has been sent.
	if (config.Open(ini.c_str(), CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS) {
		blog(LOG_ERROR, "ChangeProfile: Failed to load file '%s'", ini.c_str());
		return;
	}

	EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_CHANGING);

	const char *configName = config_get_string(config, "General", "Name");
	const std::string newName = configName ? configName : "";
	// The folder name is what follows the last slash: ".../profiles/Show" gives "Show". It can
	// differ from the display name, so the two are stored under separate keys.
	const size_t slash = path.find_last_of('/');
	const std::string newFolder = slash == std::string::npos ? path : path.substr(slash + 1);

	QString listed;
	// Must run before the swap, as afterwards basicConfig would already be the new configuration.
	const bool needsRestart = NeedsRestartForProfile(basicConfig, config, listed);

	// The account's secrets are filed under the profile folder that global.ini names.
	Auth::Save();
	config_set_string(global, "Basic", "Profile", newName.c_str());
	config_set_string(global, "Basic", "ProfileDir", newFolder.c_str());

	account.reset();

	DestroyPanelCookieManager();
	DeleteYouTubeAppDock();

	// The previous configuration closes when this slot returns.
	std::swap(basicConfig, config);

	InitBasicConfigDefaults();
	InitEncoderDefaults();
	ResetForProfile();
	RefreshProfiles();
	SaveConfig(global, "global.ini");

	UpdateTitleBar();
	UpdateVolumeControlsDecayRate();
	Auth::Load();

	if (YouTubeAppDock::IsYouTubeServiceSelected() && !youtubeAppDock)
		NewYouTubeAppDock();

	FallBackSimpleEncoders();

	blog(LOG_INFO, "Switched to profile '%s' (%s)", newName.c_str(), newFolder.c_str());
	blog(LOG_INFO, "%s", kSeparator);

	EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_CHANGED);

	if (needsRestart)
		PromptRestartForProfile(listed);
}

void VYNBasic::ResetForProfile()
{
	ResetVideo();

	// The old service is let go before InitService sets up the one of the new profile.
	service = nullptr;
	InitService();

	ResetOutputsReported();

	UnregisterHotkeys();
	CreateHotkeys();

	if (vyn_audio_monitoring_available()) {
		const char *name = config_get_string(basicConfig, "Audio", "MonitoringDeviceName");
		const char *id = config_get_string(basicConfig, "Audio", "MonitoringDeviceId");
		vyn_set_audio_monitoring_device(name, id);
		// A null name or id is replaced by an empty string, since passing null for %s is
		// undefined.
		blog(LOG_INFO, "Audio monitoring device:\n\tname: %s\n\tid: %s", name ? name : "", id ? id : "");
	}
}

void VYNBasic::RefreshProfiles()
{
	QMenu *menu = ui->profileMenu;
	// Entries made here carry the "file_name" property, which tells them from the fixed menu
	// entries that must stay. actions() returns a copy of the list, so deleting an action does not
	// upset the loop.
	for (QAction *action : menu->actions())
		if (action->property("file_name").isValid())
			delete action;

	const std::string current = GlobalString(GlobalConfig(), "Profile");
	int count = 0;
	EnumProfiles([&](const char *name, const char *path) {
		auto *action = new QAction(QString::fromUtf8(name), this);
		action->setProperty("file_name", QString::fromUtf8(path));
		connect(action, &QAction::triggered, this, &VYNBasic::ChangeProfile);
		action->setCheckable(true);
		action->setChecked(current == name);
		menu->addAction(action);
		count++;
		return true;
	});

	// The last profile cannot be removed, because removal needs another one to switch to.
	ui->actionRemoveProfile->setEnabled(count > 1);
}

void VYNBasic::FallBackSimpleEncoders()
{
	// Simple-mode values that name a hardware encoder, and the engine encoder each needs.
	static const struct {
		const char *value;
		const char *encoder;
	} kHardware[] = {
	    {"qsv", "vyn_qsv11"},
	    {"qsv_av1", "vyn_qsv11_av1"},
	    {"nvenc", "ffmpeg_nvenc"},
	    {"nvenc_av1", "ffmpeg_nvenc"},
	    {"nvenc_hevc", "ffmpeg_hevc_nvenc"},
	    {"amd", "h264_texture_amf"},
	    {"amd_hevc", "h265_texture_amf"},
	    {"amd_av1", "av1_texture_amf"},
	    {"apple_h264", "com.apple.videotoolbox.videoencoder.ave.avc"},
	    {"apple_hevc", "com.apple.videotoolbox.videoencoder.ave.hevc"},
	};

	// Example: "nvenc" with ffmpeg_nvenc unavailable becomes "x264", while a value outside the
	// table is left alone. The file is written at most once, after both keys are checked.
	bool changed = false;
	for (const char *key : {"StreamEncoder", "RecEncoder"}) {
		const char *value = config_get_string(basicConfig, "SimpleOutput", key);
		if (!value)
			continue;
		for (const auto &entry : kHardware) {
			// Asked by id: listing every type would open the engine's FFmpeg encoders at start.
			if (strcmp(value, entry.value) == 0 && !EncoderAvailable(entry.encoder)) {
				config_set_string(basicConfig, "SimpleOutput", key, "x264");
				changed = true;
				// Leaves the table at once, since value was read before the replacement and no
				// longer describes the setting.
				break;
			}
		}
	}

	if (changed)
		SaveConfig(basicConfig, "basic.ini");
}
