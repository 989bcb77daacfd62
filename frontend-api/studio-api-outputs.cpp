#include "frontend-api/studio-api-ui-thread.hpp"
#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/vyn-basic.hpp"
#include "outputs/basic-output-handler.hpp"

#include <callback/proc.h>
#include <util/bmem.h>
#include <vyn.h>

// Outputs and the streaming service. Starts and stops go through the main window's slots, so
// the same checks apply as for its buttons; the active queries read the flags the output
// callbacks keep.

namespace {

void CallSlot(VYNBasic *main, const char *slot)
{
	if (main)
		QMetaObject::invokeMethod(main, slot);
}

} // namespace

void VYNStudioAPI::vyn_frontend_streaming_start()
{
	CallSlot(main, "StartStreaming");
}

void VYNStudioAPI::vyn_frontend_streaming_stop()
{
	CallSlot(main, "StopStreaming");
}

bool VYNStudioAPI::vyn_frontend_streaming_active()
{
	return streamingActiveFlag.load(std::memory_order_acquire);
}

void VYNStudioAPI::vyn_frontend_recording_start()
{
	CallSlot(main, "StartRecording");
}

void VYNStudioAPI::vyn_frontend_recording_stop()
{
	CallSlot(main, "StopRecording");
}

bool VYNStudioAPI::vyn_frontend_recording_active()
{
	return recordingActiveFlag.load(std::memory_order_acquire);
}

void VYNStudioAPI::vyn_frontend_recording_pause(bool pause)
{
	CallSlot(main, pause ? "PauseRecording" : "UnpauseRecording");
}

bool VYNStudioAPI::vyn_frontend_recording_paused()
{
	return recordingPausedFlag.load(std::memory_order_acquire);
}

// Only a running, unpaused recording can split; the file output itself decides beyond that.
bool VYNStudioAPI::vyn_frontend_recording_split_file()
{
	if (!recordingActiveFlag.load(std::memory_order_acquire) || recordingPausedFlag.load(std::memory_order_acquire))
		return false;
	if (!main || !main->OutputHandler() || !main->OutputHandler()->recordOutput)
		return false;
	proc_handler_t *procs = vyn_output_get_proc_handler(main->OutputHandler()->recordOutput);
	uint8_t stack[128];
	calldata_t cd;
	calldata_init_fixed(&cd, stack, sizeof(stack));
	proc_handler_call(procs, "split_file", &cd);
	// Reads false when the procedure did not answer.
	return calldata_get_bool(&cd, "split_file_enabled");
}

void VYNStudioAPI::vyn_frontend_replay_buffer_start()
{
	CallSlot(main, "StartReplayBuffer");
}

void VYNStudioAPI::vyn_frontend_replay_buffer_save()
{
	CallSlot(main, "ReplayBufferSave");
}

void VYNStudioAPI::vyn_frontend_replay_buffer_stop()
{
	CallSlot(main, "StopReplayBuffer");
}

bool VYNStudioAPI::vyn_frontend_replay_buffer_active()
{
	return replayBufferActiveFlag.load(std::memory_order_acquire);
}

// New references; none while the handler has no such output.
vyn_output_t *VYNStudioAPI::vyn_frontend_get_streaming_output()
{
	return main && main->OutputHandler() ? vyn_output_get_ref(main->OutputHandler()->streamOutput) : nullptr;
}

vyn_output_t *VYNStudioAPI::vyn_frontend_get_recording_output()
{
	return main && main->OutputHandler() ? vyn_output_get_ref(main->OutputHandler()->recordOutput) : nullptr;
}

vyn_output_t *VYNStudioAPI::vyn_frontend_get_replay_buffer_output()
{
	return main && main->OutputHandler() ? vyn_output_get_ref(main->OutputHandler()->replayOutput) : nullptr;
}

// The window keeps the reference; the caller borrows it.
vyn_service_t *VYNStudioAPI::vyn_frontend_get_streaming_service()
{
	return main ? main->GetService() : nullptr;
}

void VYNStudioAPI::vyn_frontend_set_streaming_service(vyn_service_t *service)
{
	// The window's service is read and replaced on the UI thread only.
	if (main && service)
		studio_api::RunOnUiThread(main, [this, service] { main->SetService(service); });
}

void VYNStudioAPI::vyn_frontend_save_streaming_service()
{
	if (main)
		studio_api::RunOnUiThread(main, [this] { main->SaveService(); });
}

vyn_output_t *VYNStudioAPI::vyn_frontend_get_virtualcam_output()
{
	return main && main->OutputHandler() ? vyn_output_get_ref(main->OutputHandler()->virtualCamOutput) : nullptr;
}

void VYNStudioAPI::vyn_frontend_start_virtualcam()
{
	CallSlot(main, "StartVirtualCam");
}

void VYNStudioAPI::vyn_frontend_stop_virtualcam()
{
	CallSlot(main, "StopVirtualCam");
}

bool VYNStudioAPI::vyn_frontend_virtualcam_active()
{
	return virtualCamActiveFlag.load(std::memory_order_acquire);
}

int VYNStudioAPI::vyn_frontend_reset_video()
{
	return main ? main->ResetVideo() : VYN_VIDEO_FAIL;
}

char *VYNStudioAPI::vyn_frontend_get_current_record_output_path()
{
	const char *path = main ? main->GetCurrentOutputPath() : nullptr;
	return path ? bstrdup(path) : nullptr;
}

char *VYNStudioAPI::vyn_frontend_get_last_recording()
{
	const std::string path = main && main->OutputHandler() ? main->OutputHandler()->LastRecordingPath() : "";
	return bstrdup(path.c_str());
}

char *VYNStudioAPI::vyn_frontend_get_last_replay()
{
	return bstrdup(main ? main->LastReplay().c_str() : "");
}
