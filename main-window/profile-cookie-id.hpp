#pragma once

#include <string>

// Gives the current profile a browser cookie-store identifier (Panels/CookieId) when it has none.
void EnsureProfileCookieId();
// A new cookie-store identifier: 16 characters, upper-case hexadecimal, padded on the left with
// blanks.
std::string GenerateCookieId();
