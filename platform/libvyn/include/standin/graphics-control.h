#pragma once

/* Test controls of displays, the frame and tick pumps, the graphics layer and media files; the
 * system never calls them. */
#include "../util/c99defs.h"
#include "../graphics/graphics.h"
#include "../vyn-display.h"
#include "../vyn-source.h"
#include "thread-choice.h"

VYN_EXTERN_C_BEGIN

/* Frame pump: runs the display's draw callbacks once on the graphics thread inside the graphics
 * lock, into a fresh frame of cx by cy (0: the display's size) cleared to its background. A
 * disabled display draws nothing. */
EXPORT void standin_render_frame(vyn_display_t *display, uint32_t cx, uint32_t cy);
/* One frame of every enabled display at its own size. */
EXPORT void standin_render_all_displays(void);
/* Renders the program output (channel 0) into the main frame of cx by cy (0: the canvas) and
 * runs the main render callbacks over it. */
EXPORT void standin_render_main(uint32_t cx, uint32_t cy);
/* Tick pump: every tick callback once on the graphics thread. */
EXPORT void standin_tick(float seconds);

/* The automatic frame pump (video frame rate): runs from the first video reset, display, tick or
 * main render callback or output on, whatever the window system. A test that drives frames by
 * hand switches it off with mode 0; 1 forces it on, -1 goes back to the automatic choice.
 * standin_reset stops it and goes back to the automatic choice. */
EXPORT void standin_set_frame_pump(int mode);
EXPORT bool standin_frame_pump_running(void);
/* The frame pump's clock on a time of the test's own (on) or the steady clock (off, also after
 * standin_reset). Switching starts a new frame grid at the current time. */
EXPORT void standin_frame_clock_manual(bool on);
/* Moves the manual time on by ns and returns once the running pump has posted, or counted as
 * lagged, every frame due by then (at once when the clock is not manual or the pump is off). */
EXPORT void standin_frame_clock_advance(uint64_t ns);

/* Copies the last frame of a display (RGBA, 8 bits each, straight alpha) into data when it is
 * large enough (linesize bytes per row) and gives its size; false when it has none. */
EXPORT bool standin_display_frame(vyn_display_t *display, uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy);
/* The same for the main frame of standin_render_main. */
EXPORT bool standin_main_frame(uint8_t *data, uint32_t linesize, uint32_t *cx, uint32_t *cy);
/* Times the display's frame was shown in its native window. */
EXPORT uint32_t standin_display_presented(vyn_display_t *display);
EXPORT size_t standin_display_draw_callback_count(vyn_display_t *display);
/* Times the program was drawn since standin_reset; a frame that reuses an unchanged program
 * does not count. */
EXPORT uint64_t standin_program_render_count(void);

/* One recorded gs_* call (and vyn_render_main_texture*). Pointers stay valid until
 * standin_gs_clear or standin_reset. */
struct standin_gs_command {
	const char *name; /* the function's name, e.g. "gs_draw_sprite" */
	double args[8];   /* numeric arguments in order */
	size_t arg_count;
	const void *object;          /* texture, buffer, effect, parameter or technique named */
	const char *text;            /* name argument (parameter or technique) */
	struct matrix4 matrix;       /* current matrix */
	struct vec4 color;           /* current colour */
	const struct vec2 *vertices; /* vertices drawn or saved */
	size_t vertex_count;
};
/* Recording is off until switched on; switching it does not clear the list. */
EXPORT void standin_gs_record(bool on);
/* Fills up to capacity, returns how many were recorded. */
EXPORT size_t standin_gs_commands(struct standin_gs_command *commands, size_t capacity);
EXPORT void standin_gs_clear(void);

/* Draws into large targets are painted in bands of rows on several threads at once (on, the
 * default, also after standin_reset) or each in one go on the drawing thread (off). */
EXPORT void standin_gs_draw_in_bands(bool on);

/* gs_texture_create_from_file fails for this path (null: no failure); cleared by reset. */
EXPORT void standin_texture_fail(const char *path);
/* The next vyn_view_add returns null. */
EXPORT void standin_view_fail_add(void);
EXPORT size_t standin_view_count(void);

enum standin_media_streams {
	STANDIN_MEDIA_VIDEO = 1,
	STANDIN_MEDIA_AUDIO = 2,
};
/* Writes a small real media file: format_name as libavformat names it ("matroska", "mp4",
 * "flv", "mpegts", "mov"; null: from the extension), seconds long, with the streams asked
 * (a 64 by 48 video at 10 fps, MPEG-4 or for FLV its own codec; mono AAC audio). */
EXPORT bool standin_make_media_file(const char *path, const char *format_name, double seconds, int streams);
/* Times a media source's decoder tried to open this input (a path or an address) since
 * standin_reset; refused paths that are not regular files are not opened and not counted. */
EXPORT size_t standin_media_open_count(const char *path);
/* Whether the media source's decoder has the frame due at the source's time, so that its next
 * draw shows it; asks the decoder for it when not. Polled by tests after a seek. */
EXPORT bool standin_media_frame_ready(vyn_source_t *source);

/* Remux jobs wait this long after each packet they write (0, the default: not at all), so that
 * a test can find a job still running. */
EXPORT void standin_set_remux_packet_delay(uint32_t ms);

/* Files of images, masks and colour tables are read off the render thread. The number of reads
 * handed to the readers since the start, and a wait until none is queued or running (false when
 * that takes longer than timeout_ms). */
EXPORT uint64_t standin_file_reads_started(void);
EXPORT bool standin_wait_file_reads(int timeout_ms);

VYN_EXTERN_C_END
