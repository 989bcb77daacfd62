#pragma once

/* Test controls of the engine's runtime: life cycle, audio and video, modules, outputs,
 * encoders, services, meters and hotkeys. Used only by tests; the system never calls them.
 * Lists handed out stay valid until the next call of the same control or standin_reset. */
#include "../util/c99defs.h"
#include "../vyn-engine.h"
#include "../vyn-module.h"
#include "../vyn-output.h"
#include "../vyn-encoder.h"
#include "../vyn-service.h"
#include "../vyn-audio-controls.h"
#include "thread-choice.h"

VYN_EXTERN_C_BEGIN

/* Life cycle and version. */
EXPORT void standin_set_startup_result(bool ok);
EXPORT bool standin_engine_started(void);
EXPORT void standin_set_version(const char *text);
/* The arguments of vyn_set_cmdline_args. */
EXPORT size_t standin_cmdline_args(const char *const **args);

/* Private data: what vyn_get_private_data answers ("vcamEnabled"), and the JSON of what
 * vyn_apply_private_data received last (null when nothing). */
EXPORT void standin_set_private_data(const char *json);
EXPORT const char *standin_last_private_data(void);

/* Calls the installed UI-task handler (or the task itself when none is installed) from the
 * chosen thread. */
EXPORT void standin_post_ui_task(vyn_task_t task, void *param, bool wait, int thread);

/* Audio and video reset. A video reset answers -4 while video is active, whatever is set. */
EXPORT void standin_set_reset_audio_result(bool ok);
EXPORT void standin_set_reset_video_result(int code);
EXPORT void standin_set_video_active(bool active);
/* False when no reset was asked for; graphics_module points into the stand-in. */
EXPORT bool standin_last_reset_audio(struct vyn_audio_info2 *ai);
EXPORT bool standin_last_reset_video(struct vyn_video_info *ovi);
EXPORT size_t standin_reset_video_calls(void);
EXPORT void standin_clear_video_info(void);
EXPORT void standin_last_video_levels(float *sdr_white_level, float *hdr_nominal_peak_level);
/* format 0 keeps the format of the current video settings. */
EXPORT void standin_set_video_stats(double active_fps, uint64_t avg_frame_time_ns, uint32_t total_frames,
				    uint32_t lagged_frames, uint32_t video_total_frames, uint32_t skipped_frames,
				    enum video_format format);
/* Encoders take at least the time that this many pixels per second allows for each video frame,
 * as on a slower machine; frames they cannot take in time are the video's skipped frames. 0, the
 * default: as fast as they are. Undone by standin_reset. */
EXPORT void standin_slow_encoders(uint64_t pixels_per_second);
/* 0: derived from the speaker layout of the last audio reset. */
EXPORT void standin_set_audio_channels(size_t channels);

/* Built-in (fake) modules. Registering one makes it loaded at once; vyn_load_all_modules2
 * drops those that the allow-list excludes or that are scripted to fail. */
struct standin_module_symbol {
	const char *name;
	void *address;
};
/* symbols ends with a null name; locale_texts is key, text, key, text, ..., null. */
EXPORT void standin_register_module(const char *name, const struct standin_module_symbol *symbols,
				    const char *const *locale_texts);
/* Null-terminated names that fail in the next loads. */
EXPORT void standin_set_module_load_failures(const char *const *names);
/* os_dlsym lookups of symbol in the module's library. */
EXPORT size_t standin_module_lookup_count(const char *module, const char *symbol);
EXPORT size_t standin_safe_modules(const char *const **names);
struct standin_module_path {
	const char *bin_path;
	const char *data_path;
};
EXPORT size_t standin_module_paths(const struct standin_module_path **paths);
/* "load <name>", "post_load <name>", "unload <name>" per plug-in entry point called, and
 * "load_all", "log_loaded", "post_load_all" for the engine's own steps. */
EXPORT size_t standin_module_call_order(const char *const **calls);

/* What the fake "vyn-browser" module's exports return (version 3 and no panel at first). */
EXPORT void standin_set_browser_version(int version);
EXPORT void standin_set_browser_panel(void *panel);
/* Without a panel set above, "vyn_browser_create_qcef" gives a new panel of this maker (the
 * browser library registers its own when it is loaded), unless the process is not allowed to
 * use it. Neither is changed by standin_reset. */
EXPORT void standin_set_browser_module(void *(*create)(void));
EXPORT void standin_allow_browser_module(bool allowed);

/* Output types. A zero id is refused; registering a known id replaces it. Codec lists may be
 * null (any codec); procedures is ";"-separated from "save", "get_last_replay", "split_file". */
struct standin_output_type {
	const char *id;
	uint32_t flags;
	const char *protocols;
	const char *video_codecs;
	const char *audio_codecs;
	vyn_properties_t *(*properties)(void *data);
	void *data;
	const char *procedures;
};
EXPORT void standin_register_output_type(const struct standin_output_type *type);
EXPORT void standin_unregister_output_type(const char *id);
/* The extra items of the "bind_ip" list of "rtmp_output": name, value, name, value, ..., null. */
EXPORT void standin_set_bind_ips(const char *const *names_values);

/* How outputs of a type, or the output of a name, behave (the name wins). Zeroes are the
 * defaults: starts succeed, no delays, stop code 0, signals on the output thread. The stop
 * code and error serve the next stop only. A null script drops the entry. */
struct standin_output_behaviour {
	bool fail_start;
	const char *start_error;
	uint32_t start_delay_ms;
	uint32_t stop_delay_ms;
	int64_t stop_code;
	const char *stop_error;
	bool fail_create;
	bool fail_pause;
	int thread; /* 0: STANDIN_OUTPUT */
};
EXPORT void standin_output_script(const char *type_or_name, const struct standin_output_behaviour *script);

/* Output signals raised by the test. */
EXPORT void standin_output_emit(vyn_output_t *output, const char *signal, calldata_t *cd, int thread);
/* The output becomes active ("activate", "start"). */
EXPORT void standin_output_started(vyn_output_t *output, int thread);
/* The output stops now ("stop" with code and error, "deactivate"); error may be null. */
EXPORT void standin_output_stopped(vyn_output_t *output, int64_t code, const char *last_error, int thread);
EXPORT void standin_output_reconnect(vyn_output_t *output, int64_t timeout_sec, int thread);
EXPORT void standin_output_reconnect_success(vyn_output_t *output, int thread);
EXPORT void standin_output_file_changed(vyn_output_t *output, const char *next_file, int thread);
EXPORT void standin_output_set_stats(vyn_output_t *output, uint64_t total_bytes, int frames_dropped, int total_frames,
				     float congestion, bool reconnecting, int connect_time_ms);
/* New reference to the settings the output holds. */
EXPORT vyn_data_t *standin_output_settings(vyn_output_t *output);
/* The output's calls in order: "delay <sec> <flags>", "reconnect <retries> <sec>",
 * "video_encoder <name>", "audio_encoder <idx> <name>" (empty name: cleared),
 * "service <name>", "media <video> <audio>" (1 or 0 for set or null), "mixers <mask>",
 * "pause <0|1>". */
EXPORT size_t standin_output_calls(vyn_output_t *output, const char *const **calls);
/* The path "get_last_replay" answers, and what "split_file" answers (unset: the output's
 * "split_file" setting). */
EXPORT void standin_replay_set_path(vyn_output_t *output, const char *path);
EXPORT void standin_output_set_split_result(vyn_output_t *output, bool enabled);

/* Names of the runtime's procedures called on ph ("save", "get_last_replay", "split_file" of
 * outputs; "twitch_ingests_refresh" of the engine), oldest first. */
EXPORT size_t standin_proc_calls(proc_handler_t *ph, const char *const **names);

/* Encoder types. Without defaults and properties a known id takes the engine's own row
 * (hardware and platform encoders are registered this way). The builder receives the
 * settings it is shown for (null for the type's own set). */
struct standin_encoder_type {
	const char *id;
	enum vyn_encoder_type type;
	const char *codec;
	const char *display_name; /* null: the id */
	uint32_t caps;
	const char *defaults_json;
	vyn_properties_t *(*properties)(void *data, vyn_data_t *settings);
	void *data;
};
EXPORT void standin_register_encoder_type(const struct standin_encoder_type *type);
EXPORT void standin_unregister_encoder_type(const char *id);
/* New reference to the encoder's settings. */
EXPORT vyn_data_t *standin_encoder_settings(vyn_encoder_t *encoder);
/* Creating encoders of the id fails from now on (null: none fails). */
EXPORT void standin_encoder_fail_create(const char *id);

/* Services. The catalogue of "rtmp_common" is JSON:
 * {"services": [{"name", "common" (bool), "protocol", "servers": [{"name", "url"}],
 *   "stream_key_link", "more_info_link", "max_fps", "max_video_bitrate", "max_audio_bitrate",
 *   "supported_resolutions": ["1920x1080", ...], "video_codecs": [...], "audio_codecs": [...],
 *   "preferred_output", "keyint_sec"}]}
 * Null puts the built-in fixture back; false when the text is not such a catalogue. */
EXPORT bool standin_service_catalogue_load(const char *json);
/* protocol / preferred_output null: derived again; can_connect -1: derived, else 0 or 1. */
EXPORT void standin_service_override(vyn_service_t *service, const char *protocol, const char *preferred_output,
				     int can_connect);
/* Replaces the limits the service answers with (0: none; null lists: no list). */
EXPORT void standin_service_set_limits(vyn_service_t *service, int max_fps, int max_video_bitrate,
				       int max_audio_bitrate, const struct vyn_service_resolution *resolutions,
				       size_t resolution_count, const char *const *video_codecs,
				       const char *const *audio_codecs);
typedef void (*standin_service_apply_func)(vyn_service_t *service, vyn_data_t *video_settings,
					   vyn_data_t *audio_settings);
/* Replaces vyn_service_apply_encoder_settings (null: the engine's own again). */
EXPORT void standin_service_apply_hook(standin_service_apply_func func);
/* Creating services of the type fails from now on (null: none fails). */
EXPORT void standin_service_fail_create(const char *type);

/* Audio monitoring: availability and the device list (name, id, name, id, ..., null). */
EXPORT void standin_set_monitoring(bool available, const char *const *names_ids);
/* What vyn_set_audio_monitoring_device received last; false when nothing. */
EXPORT bool standin_last_monitoring_device(const char **name, const char **id);
EXPORT void standin_set_monitoring_device_result(bool ok);
/* Levels (dBFS, 8 channels) for one meter, or for every meter of a source; thread
 * STANDIN_CALLER means the audio thread. */
EXPORT void standin_volmeter_levels(void *meter_or_source, const float magnitude[8], const float peak[8],
				    const float input_peak[8], int thread);
EXPORT void standin_volmeter_set_channels(vyn_volmeter_t *volmeter, int channels);
EXPORT int standin_volmeter_peak_meter_type(vyn_volmeter_t *volmeter);
/* While the engine runs, meters hear their source's mixed samples (silence when it is not
 * heard) with every audio block on the audio thread; tests that count level callbacks switch it
 * off. */
EXPORT void standin_set_automatic_levels(bool enabled);

VYN_EXTERN_C_END
