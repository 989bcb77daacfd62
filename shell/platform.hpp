#pragma once

// What the front end asks of the desktop platform (bundle, instances, folders, languages,
// windows, dock, permissions), answered by the platform layer.
#include <vyn-platform.hpp>

#include <string>
#include <vector>

// The user's preferred languages matched to the locales of the bundle's locale list, in the
// user's order, without repeats. Throws the locale list's failure texts.
std::vector<std::string> MatchPreferredLocales();
