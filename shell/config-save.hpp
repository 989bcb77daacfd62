#pragma once

#include <string>

typedef struct config_data config_t;

// Writes a configuration file through the engine's safe write (the old file stays when that
// fails). A failure is logged with the file named by `file` and its cause; the cause is also
// given back in `cause`, for a message the user sees.
bool SaveConfig(config_t *config, const char *file, std::string *cause = nullptr);

// The text of an errno value, or a plain phrase when there is none.
std::string ErrnoText(int error);
