#pragma once

typedef struct config_data config_t;
typedef struct vyn_data vyn_data_t;

// Rewrites old output keys and encoder presets of every profile in place; run by main before
// the application object exists, so it logs and shows nothing.
void UpgradeProfiles();

// Converts the old NVENC preset of an encoder settings file of the given encoder id, once.
void UpgradeEncoderSettingsFile(const char *encoderId, const char *path);

// "preset" (and "rate_control") of an encoder settings object into "preset2", "tune" and "multipass".
void UpgradeNVENCPresetH264(vyn_data_t *settings);
void UpgradeNVENCPresetHEVC(vyn_data_t *settings);

// The simple output mode's old preset key into the newer one; true when the profile changed.
// The caller saves.
bool MigrateSimpleNVENCPreset(config_t *config);
