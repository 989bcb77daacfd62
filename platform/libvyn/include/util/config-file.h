#pragma once

#include "c99defs.h"

VYN_EXTERN_C_BEGIN

/* INI-style file of [Section] and Key=Value lines. User values and defaults are kept apart;
 * only user values are written. Every call may be made from any thread. */
typedef struct config_data config_t;

enum {
	CONFIG_SUCCESS = 0,
	CONFIG_FILENOTFOUND = -1,
	CONFIG_ERROR = -2,
};

enum config_open_type {
	CONFIG_OPEN_EXISTING = 0,
	CONFIG_OPEN_ALWAYS = 1,
};

/* CONFIG_OPEN_ALWAYS gives an empty configuration for a missing file (written on save). */
EXPORT int config_open(config_t **config, const char *path, enum config_open_type open_type);
/* Closes without saving. */
EXPORT void config_close(config_t *config);
EXPORT int config_save(config_t *config);
/* Writes path.temp_ext, keeps the previous file as path.backup_ext (when given), then
 * renames the new file over path. The original is untouched when writing fails. */
EXPORT int config_save_safe(config_t *config, const char *temp_ext, const char *backup_ext);

EXPORT size_t config_num_sections(config_t *config);
EXPORT const char *config_get_section(config_t *config, size_t index);

EXPORT void config_set_string(config_t *config, const char *section, const char *name, const char *value);
EXPORT void config_set_int(config_t *config, const char *section, const char *name, int64_t value);
EXPORT void config_set_uint(config_t *config, const char *section, const char *name, uint64_t value);
EXPORT void config_set_bool(config_t *config, const char *section, const char *name, bool value);
EXPORT void config_set_double(config_t *config, const char *section, const char *name, double value);

EXPORT void config_set_default_string(config_t *config, const char *section, const char *name, const char *value);
EXPORT void config_set_default_int(config_t *config, const char *section, const char *name, int64_t value);
EXPORT void config_set_default_uint(config_t *config, const char *section, const char *name, uint64_t value);
EXPORT void config_set_default_bool(config_t *config, const char *section, const char *name, bool value);
EXPORT void config_set_default_double(config_t *config, const char *section, const char *name, double value);

/* User value, else default, else null. Valid until the key changes. */
EXPORT const char *config_get_string(config_t *config, const char *section, const char *name);
/* User value, else default, else 0 / false. */
EXPORT int64_t config_get_int(config_t *config, const char *section, const char *name);
EXPORT uint64_t config_get_uint(config_t *config, const char *section, const char *name);
EXPORT bool config_get_bool(config_t *config, const char *section, const char *name);
EXPORT double config_get_double(config_t *config, const char *section, const char *name);

EXPORT bool config_has_user_value(config_t *config, const char *section, const char *name);
EXPORT bool config_remove_value(config_t *config, const char *section, const char *name);

VYN_EXTERN_C_END
