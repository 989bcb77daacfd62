#include "services/restream-auth.hpp"

#include <memory>

namespace {

const Auth::Def restreamDef = {"Restream", Auth::Type::StreamKeyAccount, false, false};

} // namespace

bool RestreamAuth::LoadInternal()
{
	firstLoad = false;
	return false;
}

void RegisterRestreamAuth()
{
	Auth::RegisterAuth(restreamDef, [] { return std::make_shared<RestreamAuth>(restreamDef); });
}
