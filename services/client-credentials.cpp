/*
 * Keeps scrambled texts with their keys in one mutex-guarded table and hands out plain text by
 * descrambling a private copy, so the stored entry stays scrambled.
 */
#include "services/client-credentials.hpp"

#include "client-credentials.h"
#include "services/oauth.hpp"

#include <array>
#include <mutex>
#include <vector>

namespace {

struct Scrambled {
	std::string text;
	uint64_t key;
};

std::mutex credentialMutex;

std::array<Scrambled, 4> &Credentials()
{
	// Entries must stand in the order of ClientCredential, whose values are the indexes into this
	// array.
	static std::array<Scrambled, 4> credentials = {{
	    {VYN_TWITCH_CLIENTID, VYN_TWITCH_HASH},
	    {VYN_RESTREAM_CLIENTID, VYN_RESTREAM_HASH},
	    {VYN_YOUTUBE_CLIENTID, VYN_YOUTUBE_CLIENTID_HASH},
	    {VYN_YOUTUBE_SECRET, VYN_YOUTUBE_SECRET_HASH},
	}};
	return credentials;
}

} // namespace

std::string GetClientCredential(ClientCredential which)
{
	Scrambled copy;
	{
		std::lock_guard lock(credentialMutex);
		copy = Credentials()[size_t(which)];
	}
	std::vector<char> text(copy.text.begin(), copy.text.end());
	// DescrambleCredential works in place and stops at a zero byte.
	text.push_back('\0');
	return DescrambleCredential(text.data(), copy.key);
}

void SetClientCredential(ClientCredential which, const std::string &scrambled, uint64_t key)
{
	std::lock_guard lock(credentialMutex);
	Credentials()[size_t(which)] = {scrambled, key};
}
