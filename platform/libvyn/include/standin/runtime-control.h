#pragma once

/* Test controls of the engine's runtime: life cycle, audio and video, modules, outputs,
 * encoders, services, meters and hotkeys. Used only by tests; the system never calls them.
 * Lists handed out stay valid until the next call of the same control or standin_reset. */
#include "../util/c99defs.h"
#include "../vyn-engine.h"
#include "../vyn-module.h"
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

VYN_EXTERN_C_END
