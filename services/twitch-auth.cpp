#include "services/twitch-auth.hpp"

#include <memory>

namespace {

const Auth::Def twitchDef = {"Twitch", Auth::Type::StreamKeyAccount, false, false};

} // namespace

bool TwitchAuth::LoadInternal()
{
	firstLoad = false;
	return false;
}

void RegisterTwitchAuth()
{
	Auth::RegisterAuth(twitchDef, [] { return std::make_shared<TwitchAuth>(twitchDef); });
}
