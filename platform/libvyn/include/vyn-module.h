#pragma once

/* Modules: built-in ones of the engine and plug-in libraries found through the module paths.
 *
 * A plug-in is the shared library "<name>.so" in the binary folder of a path pair ("%module%"
 * in either path stands for the module's name). It exports
 *   bool vyn_module_load(void);           required; false means the module failed
 *   void vyn_module_post_load(void);      optional; after every module has loaded
 *   void vyn_module_unload(void);         optional; at shutdown
 *   void vyn_module_set_pointer(vyn_module_t *module);  optional; called before loading
 */
#include "util/c99defs.h"

VYN_EXTERN_C_BEGIN

typedef struct vyn_module vyn_module_t;

struct vyn_module_failure_info {
	char **failed_modules; /* null-terminated */
	size_t count;
};

/* When the allow-list holds names, only modules on it load. */
EXPORT void vyn_add_safe_module(const char *name);
EXPORT void vyn_add_module_path(const char *bin_path, const char *data_path);
EXPORT void vyn_load_all_modules2(struct vyn_module_failure_info *info);
EXPORT void vyn_module_failure_info_free(struct vyn_module_failure_info *info);
EXPORT void vyn_log_loaded_modules(void);
EXPORT void vyn_post_load_modules(void);

/* Loaded modules only. */
EXPORT vyn_module_t *vyn_get_module(const char *name);
/* Library handle for os_dlsym, or null. */
EXPORT void *vyn_get_module_lib(vyn_module_t *module);
EXPORT const char *vyn_get_module_name(vyn_module_t *module);
EXPORT const char *vyn_get_module_binary_path(vyn_module_t *module);
EXPORT const char *vyn_get_module_data_path(vyn_module_t *module);
/* New text: the module's data path joined with file when that file exists, else null. */
EXPORT char *vyn_module_file(vyn_module_t *module, const char *file);
/* The module's text for key, else key itself. */
EXPORT const char *vyn_module_get_locale_text(vyn_module_t *module, const char *key);

VYN_EXTERN_C_END
