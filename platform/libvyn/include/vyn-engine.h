#pragma once

/* Engine life cycle, version, private data, UI tasks, audio and video reset and statistics. */
#include "util/c99defs.h"
#include "vyn-data.h"
#include "util/profiler.h"

VYN_EXTERN_C_BEGIN

#define MAKE_SEMANTIC_VERSION(major, minor, patch)                                                                     \
	(((uint32_t)(major) << 24) | ((uint32_t)(minor) << 16) | (uint32_t)(patch))
#define LIBVYN_API_MAJOR_VER 30
#define LIBVYN_API_MINOR_VER 0
#define LIBVYN_API_PATCH_VER 1
#define LIBVYN_API_VER MAKE_SEMANTIC_VERSION(LIBVYN_API_MAJOR_VER, LIBVYN_API_MINOR_VER, LIBVYN_API_PATCH_VER)

enum speaker_layout {
	SPEAKERS_UNKNOWN = 0,
	SPEAKERS_MONO = 1,
	SPEAKERS_STEREO = 2,
	SPEAKERS_2POINT1 = 3,
	SPEAKERS_4POINT0 = 4,
	SPEAKERS_4POINT1 = 5,
	SPEAKERS_5POINT1 = 6,
	SPEAKERS_7POINT1 = 8,
};

enum video_format {
	VIDEO_FORMAT_NONE = 0,
	VIDEO_FORMAT_I420 = 1,
	VIDEO_FORMAT_NV12 = 2,
	VIDEO_FORMAT_YVYU = 3,
	VIDEO_FORMAT_YUY2 = 4,
	VIDEO_FORMAT_UYVY = 5,
	VIDEO_FORMAT_RGBA = 6,
	VIDEO_FORMAT_BGRA = 7,
	VIDEO_FORMAT_BGRX = 8,
	VIDEO_FORMAT_Y800 = 9,
	VIDEO_FORMAT_I444 = 10,
	VIDEO_FORMAT_I010 = 17,
	VIDEO_FORMAT_P010 = 18,
	VIDEO_FORMAT_P216 = 22,
	VIDEO_FORMAT_P416 = 23,
};

enum video_colorspace {
	VIDEO_CS_DEFAULT = 0,
	VIDEO_CS_601 = 1,
	VIDEO_CS_709 = 2,
	VIDEO_CS_SRGB = 3,
	VIDEO_CS_2100_PQ = 4,
	VIDEO_CS_2100_HLG = 5,
};

enum video_range_type {
	VIDEO_RANGE_DEFAULT = 0,
	VIDEO_RANGE_PARTIAL = 1,
	VIDEO_RANGE_FULL = 2,
};

enum vyn_scale_type {
	VYN_SCALE_DISABLE = 0,
	VYN_SCALE_POINT = 1,
	VYN_SCALE_BICUBIC = 2,
	VYN_SCALE_BILINEAR = 3,
	VYN_SCALE_LANCZOS = 4,
	VYN_SCALE_AREA = 5,
};

/* Results of vyn_reset_video. */
#define VYN_VIDEO_SUCCESS 0
#define VYN_VIDEO_FAIL -1
#define VYN_VIDEO_NOT_SUPPORTED -2
#define VYN_VIDEO_INVALID_PARAM -3
#define VYN_VIDEO_CURRENTLY_ACTIVE -4
#define VYN_VIDEO_MODULE_NOT_FOUND -5

struct vyn_audio_info2 {
	uint32_t samples_per_sec;
	enum speaker_layout speakers;
	uint32_t max_buffering_ms;
	bool fixed_buffering;
};

struct vyn_video_info {
	const char *graphics_module;
	uint32_t fps_num;
	uint32_t fps_den;
	uint32_t base_width;
	uint32_t base_height;
	uint32_t output_width;
	uint32_t output_height;
	enum video_format output_format;
	uint32_t adapter;
	bool gpu_conversion;
	enum video_colorspace colorspace;
	enum video_range_type range;
	enum vyn_scale_type scale_type;
};

typedef struct video_output video_t;
typedef struct audio_output audio_t;

/* Life cycle. vyn_shutdown does nothing unless vyn_startup succeeded. */
EXPORT void vyn_set_cmdline_args(int argc, const char *const *argv);
EXPORT bool vyn_startup(const char *locale, const char *module_config_path, profiler_name_store_t *store);
EXPORT void vyn_shutdown(void);
EXPORT bool vyn_initialized(void);
EXPORT const char *vyn_get_locale(void);

EXPORT const char *vyn_get_version_string(void);
/* The version string packed as MAKE_SEMANTIC_VERSION does. */
EXPORT uint32_t vyn_get_version(void);

/* The engine hands work for the UI thread to this handler; with wait the engine blocks until
 * the task has run. Without a handler tasks run at once on the engine's thread. */
typedef void (*vyn_task_t)(void *param);
typedef void (*vyn_task_handler_t)(vyn_task_t task, void *param, bool wait);
EXPORT void vyn_set_ui_task_handler(vyn_task_handler_t handler);

/* Private settings: a copy is kept of what is applied; the getter gives a new reference. */
EXPORT void vyn_apply_private_data(vyn_data_t *settings);
EXPORT vyn_data_t *vyn_get_private_data(void);

/* Audio and video. */
EXPORT bool vyn_reset_audio2(const struct vyn_audio_info2 *ai);
EXPORT bool vyn_get_audio_info(struct vyn_audio_info2 *ai);
EXPORT int vyn_reset_video(struct vyn_video_info *ovi);
/* False before the first successful video reset. */
EXPORT bool vyn_get_video_info(struct vyn_video_info *ovi);
EXPORT void vyn_set_video_levels(float sdr_white_level, float hdr_nominal_peak_level);
EXPORT bool vyn_video_active(void);
EXPORT video_t *vyn_get_video(void);
EXPORT audio_t *vyn_get_audio(void);

EXPORT enum video_format video_output_get_format(const video_t *video);
EXPORT uint32_t video_output_get_skipped_frames(const video_t *video);
EXPORT uint32_t video_output_get_total_frames(const video_t *video);
EXPORT size_t audio_output_get_channels(const audio_t *audio);

EXPORT double vyn_get_active_fps(void);
EXPORT uint64_t vyn_get_average_frame_time_ns(void);
EXPORT uint32_t vyn_get_total_frames(void);
EXPORT uint32_t vyn_get_lagged_frames(void);

VYN_EXTERN_C_END
