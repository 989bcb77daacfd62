#include "services/auth.hpp"

#include <utility>

namespace {

struct AuthInfo {
	Auth::Def def;
	Auth::create_cb create;
};

std::vector<AuthInfo> &Registry()
{
	static std::vector<AuthInfo> registry;
	return registry;
}

const AuthInfo *FindAuth(const std::string &service)
{
	for (const AuthInfo &info : Registry()) {
		if (service.find(info.def.service) != std::string::npos)
			return &info;
	}
	return nullptr;
}

} // namespace

const std::vector<Auth::Def> youtubeServices = {
    {"YouTube - RTMP", Auth::Type::LinkedAccount, true, true},
    {"YouTube - RTMPS", Auth::Type::LinkedAccount, true, true},
    {"YouTube - HLS", Auth::Type::LinkedAccount, true, true},
};

void Auth::RegisterAuth(const Def &d, create_cb create)
{
	Registry().push_back({d, std::move(create)});
}

std::shared_ptr<Auth> Auth::Create(const std::string &service)
{
	const AuthInfo *info = FindAuth(service);
	return info ? info->create() : nullptr;
}

Auth::Type Auth::AuthType(const std::string &service)
{
	const AuthInfo *info = FindAuth(service);
	return info ? info->def.type : Type::NoAccount;
}

bool Auth::External(const std::string &service)
{
	const AuthInfo *info = FindAuth(service);
	return info ? info->def.externalLogin : false;
}

void Auth::Load() {}

void Auth::Save() {}
