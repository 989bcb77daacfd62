/*
 * Matches the bundle's locale list through the overload that takes a list.
 */
#include "shell/platform.hpp"

#include "shell/app-locale.hpp"

std::vector<std::string> MatchPreferredLocales()
{
	return MatchPreferredLocales(ListLocales());
}
