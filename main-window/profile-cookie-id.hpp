#pragma once

#include <string>

typedef struct config_data config_t;

// Gives the current profile a browser cookie-store identifier (Panels/CookieId) when it has none;
// an existing one is never replaced. Written with the profile's next save.
void EnsureProfileCookieId();
// The same for a profile configuration that is not (yet) the main window's.
void EnsureProfileCookieId(config_t *config);
// A new cookie-store identifier: a random 64-bit number in 16 upper-case hexadecimal characters,
// padded on the left with blanks.
std::string GenerateCookieId();
