#pragma once

/* Test controls of the desktop-platform layer. */
#include <util/c99defs.h>

VYN_EXTERN_C_BEGIN

/* Drops every answer set below and every recorded call. */
EXPORT void standin_platform_reset(void);

/* Answer of DetectRunningInstance instead of the real check. */
EXPORT void standin_platform_set_running_instance(bool running);
/* Preferred language tags, null-terminated; null goes back to the system's. */
EXPORT void standin_platform_set_preferred_languages(const char *const *tags);
/* Null goes back to the real folder. */
EXPORT void standin_platform_set_movies_folder(const char *path);
/* kind 0 microphone, 1 camera, 2 screen capture, 3 accessibility; status 0-3. Without a control,
 * "$VYN_STANDIN_PERMISSIONS" (e.g. "camera=2,screen=3") decides, else every kind is granted. */
EXPORT void standin_platform_set_permission(int kind, int status);
EXPORT void standin_platform_set_macos_at_least_13(bool at_least);
EXPORT void standin_platform_set_tray_available(bool available);

/* Recorded calls, one line each, oldest first: "always_on_top 1", "srgb", "vsync 0",
 * "dock_icon 1", "dock_tile 2", "appearance dark", "privacy_pane Camera",
 * "permission_prompt 1". A new text, freed with bfree. */
EXPORT char *standin_platform_calls(void);

VYN_EXTERN_C_END
