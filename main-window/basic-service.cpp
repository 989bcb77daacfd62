/*
 * Keeps the streaming service in the window's service member and in service.json of the profile.
 * InitService tries LoadService first and falls back to a default rtmp_common service when nothing
 * could be loaded. Loading can also change the audio encoder settings to suit the service's
 * protocol.
 */
#include "shell/owner-only-file.hpp"
#include "main-window/vyn-basic.hpp"

#include "shell/vyn-app.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-encoder.h>

#include <cstring>

namespace {

// Two null pointers do not count as equal, so an unset value never matches.
bool SameText(const char *a, const char *b)
{
	return a && b && strcmp(a, b) == 0;
}

} // namespace

// Creates a service on first use. The window keeps its reference, so the caller only borrows the
// pointer.
vyn_service_t *VYNBasic::GetService()
{
	if (!service)
		service = Adopt(vyn_service_create("rtmp_common", nullptr, nullptr, nullptr));
	return service;
}

// Null is ignored and leaves the present service in place.
void VYNBasic::SetService(vyn_service_t *newService)
{
	if (newService)
		service = newService;
}

void VYNBasic::SaveService()
{
	if (!service)
		return;

	char path[512];
	if (GetProfilePath(path, sizeof(path), "service.json") <= 0)
		return;

	VYNData data = Adopt(vyn_data_create());
	VYNData settings = Adopt(vyn_service_get_settings(service));
	vyn_data_set_string(data, "type", vyn_service_get_type(service));
	vyn_data_set_obj(data, "settings", settings);

	// The settings hold the stream key.
	if (!MakeOwnerOnlyFile(path) || !vyn_data_save_json_safe(data, path, "tmp", "bak"))
		blog(LOG_WARNING, "Failed to save service");
}

bool VYNBasic::LoadService()
{
	char path[512];
	if (GetProfilePath(path, sizeof(path), "service.json") <= 0)
		return false;

	// Uses the same backup suffix that SaveService passes when writing.
	VYNData data = Adopt(vyn_data_create_from_json_file_safe(path, "bak"));
	if (!data)
		return false;

	// A file written by an older version may still be readable by others.
	RestrictToOwner(path);

	vyn_data_set_default_string(data, "type", "rtmp_common");
	const char *type = vyn_data_get_string(data, "type");
	VYNData settings = Adopt(vyn_data_get_obj(data, "settings"));
	VYNData hotkeys = Adopt(vyn_data_get_obj(data, "hotkeys"));

	service = Adopt(vyn_service_create(type, "default_service", settings, hotkeys));
	if (!service)
		return false;

	const char *protocol = vyn_service_get_protocol(service);
	// These two protocols need Opus audio, so another encoder chosen in the profile is
	// overwritten.
	if (SameText(protocol, "FTL") || SameText(protocol, "WHIP")) {
		config_t *config = Config();
		if (!SameText(config_get_string(config, "SimpleOutput", "StreamAudioEncoder"), "opus"))
			config_set_string(config, "SimpleOutput", "StreamAudioEncoder", "opus");

		const char *encoder = config_get_string(config, "AdvOut", "AudioEncoder");
		// Compares the codec and not the encoder's id, so any encoder that produces Opus is kept.
		if (!SameText(encoder ? vyn_get_encoder_codec(encoder) : nullptr, "opus"))
			config_set_string(config, "AdvOut", "AudioEncoder", "ffmpeg_opus");
	}

	return true;
}

bool VYNBasic::InitService()
{
	ScopedProfile profile("VYNBasic::InitService");

	if (LoadService())
		return true;

	service = Adopt(vyn_service_create("rtmp_common", "default_service", nullptr, nullptr));
	return bool(service);
}
