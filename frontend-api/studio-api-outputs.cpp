#include "frontend-api/vyn-studio-api.hpp"

// Outputs and the streaming service.

void VYNStudioAPI::vyn_frontend_streaming_start() {}

void VYNStudioAPI::vyn_frontend_streaming_stop() {}

bool VYNStudioAPI::vyn_frontend_streaming_active()
{
	return false;
}

void VYNStudioAPI::vyn_frontend_recording_start() {}

void VYNStudioAPI::vyn_frontend_recording_stop() {}

bool VYNStudioAPI::vyn_frontend_recording_active()
{
	return false;
}

void VYNStudioAPI::vyn_frontend_recording_pause(bool) {}

bool VYNStudioAPI::vyn_frontend_recording_paused()
{
	return false;
}

bool VYNStudioAPI::vyn_frontend_recording_split_file()
{
	return false;
}

void VYNStudioAPI::vyn_frontend_replay_buffer_start() {}

void VYNStudioAPI::vyn_frontend_replay_buffer_save() {}

void VYNStudioAPI::vyn_frontend_replay_buffer_stop() {}

bool VYNStudioAPI::vyn_frontend_replay_buffer_active()
{
	return false;
}

vyn_output_t *VYNStudioAPI::vyn_frontend_get_streaming_output()
{
	return nullptr;
}

vyn_output_t *VYNStudioAPI::vyn_frontend_get_recording_output()
{
	return nullptr;
}

vyn_output_t *VYNStudioAPI::vyn_frontend_get_replay_buffer_output()
{
	return nullptr;
}

vyn_service_t *VYNStudioAPI::vyn_frontend_get_streaming_service()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_set_streaming_service(vyn_service_t *) {}

void VYNStudioAPI::vyn_frontend_save_streaming_service() {}

vyn_output_t *VYNStudioAPI::vyn_frontend_get_virtualcam_output()
{
	return nullptr;
}

void VYNStudioAPI::vyn_frontend_start_virtualcam() {}

void VYNStudioAPI::vyn_frontend_stop_virtualcam() {}

bool VYNStudioAPI::vyn_frontend_virtualcam_active()
{
	return false;
}

int VYNStudioAPI::vyn_frontend_reset_video()
{
	return 0;
}

char *VYNStudioAPI::vyn_frontend_get_current_record_output_path()
{
	return nullptr;
}

char *VYNStudioAPI::vyn_frontend_get_last_recording()
{
	return nullptr;
}

char *VYNStudioAPI::vyn_frontend_get_last_replay()
{
	return nullptr;
}
