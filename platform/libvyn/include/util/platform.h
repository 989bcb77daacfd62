#pragma once

#include "c99defs.h"

#include <wchar.h>

VYN_EXTERN_C_BEGIN

/* User configuration root ($XDG_CONFIG_HOME, else $HOME/.config) joined with name.
 * Returns the length written, -1 when it does not fit or there is no root. */
EXPORT int os_get_config_path(char *dst, size_t size, const char *name);
/* The same as new text (bfree); null when there is no root. */
EXPORT char *os_get_config_path_ptr(const char *name);

enum {
	MKDIR_ERROR = -1,
	MKDIR_SUCCESS = 0,
	MKDIR_EXISTS = 1,
};

EXPORT int os_mkdir(const char *path);
EXPORT int os_mkdirs(const char *path);

struct os_dirent {
	char d_name[256];
	bool directory;
};

typedef struct os_dir os_dir_t;

/* Entries other than "." and ".."; order unspecified. */
EXPORT os_dir_t *os_opendir(const char *path);
EXPORT struct os_dirent *os_readdir(os_dir_t *dir);
EXPORT void os_closedir(os_dir_t *dir);

struct os_globent {
	char *path;
	bool directory;
};

struct os_glob_info {
	size_t gl_pathc;
	struct os_globent *gl_pathv;
};

/* 0 on success (also when nothing matches); order unspecified. */
EXPORT int os_glob(const char *pattern, int flags, struct os_glob_info **glob);
EXPORT void os_globfree(struct os_glob_info *glob);

/* Thin wrappers, 0 on success. rename replaces an existing target; copyfile fails when the
 * target exists. */
EXPORT int os_unlink(const char *path);
EXPORT int os_rename(const char *from, const char *to);
EXPORT int os_rmdir(const char *path);
EXPORT int os_copyfile(const char *src, const char *dst);
EXPORT bool os_file_exists(const char *path);

/* Replaces the file as a whole (temporary file, then rename); a UTF-8 byte-order mark first
 * when marker. */
EXPORT bool os_quick_write_utf8_file(const char *path, const char *text, size_t len, bool marker);
/* Whole file as new text, a leading byte-order mark dropped, every other byte unchanged;
 * null when unreadable. */
EXPORT char *os_quick_read_utf8_file(const char *path);

/* UTF-8 <-> wide characters. len 0 means up to the terminating zero; a null out only counts.
 * Returns the characters written without the terminator, 0 for invalid input. */
EXPORT size_t os_utf8_to_wcs(const char *text, size_t len, wchar_t *out, size_t out_len);
EXPORT size_t os_wcs_to_utf8(const wchar_t *text, size_t len, char *out, size_t out_len);

/* A name kept below the folder it is joined to (new text, bfree): an absolute start, "." and ".."
 * are taken out, '\\' separates folders as '/' does, and "_" stands for a name left empty. */
EXPORT char *os_name_inside_folder(const char *name);

/* File name from a format of date, time and video specifiers, plus "." extension. */
EXPORT char *os_generate_formatted_filename(const char *extension, bool allow_spaces, const char *format);

EXPORT uint64_t os_gettime_ns(void);
EXPORT void os_sleep_ms(uint32_t ms);

enum os_event_type {
	OS_EVENT_TYPE_AUTO,
	OS_EVENT_TYPE_MANUAL,
};

typedef struct os_event_data os_event_t;

EXPORT int os_event_init(os_event_t **event, enum os_event_type type);
EXPORT void os_event_destroy(os_event_t *event);
EXPORT int os_event_wait(os_event_t *event);
EXPORT int os_event_signal(os_event_t *event);

typedef struct os_inhibit_info os_inhibit_t;

EXPORT os_inhibit_t *os_inhibit_sleep_create(const char *reason);
EXPORT bool os_inhibit_sleep_set_active(os_inhibit_t *info, bool active);
EXPORT void os_inhibit_sleep_destroy(os_inhibit_t *info);

typedef struct os_cpu_usage_info os_cpu_usage_info_t;

EXPORT os_cpu_usage_info_t *os_cpu_usage_info_start(void);
/* Percent of one machine's CPU time used by this process since the last query. */
EXPORT double os_cpu_usage_info_query(os_cpu_usage_info_t *info);
EXPORT void os_cpu_usage_info_destroy(os_cpu_usage_info_t *info);

EXPORT void *os_dlsym(void *module, const char *name);

/* Absolute, lexically normalised path; the path need not exist. Length, 0 on failure. */
EXPORT size_t os_get_abs_path(const char *path, char *abspath, size_t size);

/* 36-character UUID, new text. */
EXPORT char *os_generate_uuid(void);

EXPORT int64_t os_get_free_disk_space(const char *path);
EXPORT uint64_t os_get_proc_resident_size(void);
EXPORT uint64_t os_get_sys_total_size(void);
EXPORT int os_get_physical_cores(void);
EXPORT int os_get_logical_cores(void);

VYN_EXTERN_C_END
