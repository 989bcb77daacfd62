/*
 * Keeps a registry of service definitions with their factories, and moves the current account
 * between the main window and the profile's configuration. Lookups by service name go through one
 * search, so creation, type and login style agree on the entry. Loading creates the account, sets
 * it on the main window and only then reads its data and builds its interface.
 */
#include "services/auth.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/config-save.hpp"

#include <util/config-file.h>

#include <utility>

namespace {

struct AuthInfo {
	Auth::Def def;
	Auth::create_cb create;
};

std::vector<AuthInfo> &Registry()
{
	// Built on first use, so registration works even from another file's static initialiser.
	static std::vector<AuthInfo> registry;
	return registry;
}

const AuthInfo *FindAuth(const std::string &service)
{
	for (const AuthInfo &info : Registry()) {
		// The registered name need only occur within the requested one, and the earliest match
		// wins, so registration order counts when one name contains another. The pointer returned
		// goes into the vector and may dangle after a further registration.
		if (service.find(info.def.service) != std::string::npos)
			return &info;
	}
	return nullptr;
}

} // namespace

// The declaration in the header gives this const table external linkage. Both flags are true:
// external login, then broadcast flow.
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

namespace {

void ResetBroadcastButton(VYNBasic *main, bool enabled)
{
	// The slot is found by name at run time, so renaming it breaks this call without a compile
	// error.
	QMetaObject::invokeMethod(main, "ResetBroadcastButtonState", Qt::DirectConnection, Q_ARG(bool, enabled));
}

} // namespace

void Auth::Load()
{
	VYNBasic *main = VYNBasic::Get();
	if (!main || !main->Config())
		return;
	const char *type = config_get_string(main->Config(), "Auth", "Type");
	// A missing type becomes "", in which no non-empty service name is found, so the window's
	// account is set to null.
	main->SetAccount(Create(type ? type : ""));
	const std::shared_ptr<Auth> &account = main->Account();
	if (!account) {
		ResetBroadcastButton(main, false);
		return;
	}
	if (!account->LoadInternal())
		return;
	account->LoadUI();
	ResetBroadcastButton(main, account->broadcastFlow());
}

void Auth::Save()
{
	VYNBasic *main = VYNBasic::Get();
	config_t *config = main ? main->Config() : nullptr;
	if (!config)
		return;
	if (const std::shared_ptr<Auth> &account = main->Account()) {
		config_set_string(config, "Auth", "Type", account->service().c_str());
		account->SaveInternal();
	} else if (config_has_user_value(config, "Auth", "Type")) {
		// With no account, a leftover type is removed so the next load does not recreate it; with
		// nothing stored either, the file is not rewritten.
		config_remove_value(config, "Auth", "Type");
	} else {
		return;
	}
	SaveConfig(config, "basic.ini");
}
