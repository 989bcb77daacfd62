#pragma once

#include <cstdint>
#include <string>

// The accounts' client ids and secret, kept scrambled until each use.
enum class ClientCredential {
	TwitchClientId,
	RestreamClientId,
	YouTubeClientId,
	YouTubeSecret,
};

// The de-scrambled text; empty when the build holds none.
std::string GetClientCredential(ClientCredential which);
// Replaces the scrambled text and its key (tests use dummy ids).
void SetClientCredential(ClientCredential which, const std::string &scrambled, uint64_t key);
