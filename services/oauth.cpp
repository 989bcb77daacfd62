/*
 * Keeps the registered OAuth services, finds the one for a service name, and moves an account's
 * tokens between memory, the credential store and the profile's config. SaveTokens and LoadTokens
 * go through StoreSecret and ReadSecret, which share one rule: a secret in the config wins over
 * the one in the store. RegisterOAuth must run before Login or DeleteCookies can find a service. A
 * replaceable clock, the hand-over of a stream key and the descrambling of credentials stand
 * beside this.
 */
#include "services/oauth.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/vyn-refs.hpp"
#include "shell/config-save.hpp"

#include <credential-store.hpp>
#include <util/base.h>
#include <util/config-file.h>
#include <vyn-service.h>

#include <QDateTime>

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct OAuthInfo {
	Auth::Def def;
	OAuth::login_cb login;
	OAuth::delete_cookies_cb deleteCookies;
};

std::vector<OAuthInfo> &Registry()
{
	// Made on first use, so a registration from another file's static initialiser finds it built.
	static std::vector<OAuthInfo> registry;
	return registry;
}

std::mutex clockMutex;
std::function<uint64_t()> &Clock()
{
	static std::function<uint64_t()> clock;
	return clock;
}

void StoreSecret(config_t *config, const std::string &profile, const char *section, const char *key,
		 const std::string &value)
{
	if (GetCredentialStore().Set(profile, section, key, value)) {
		// Removed only once the store has the value; left in place, the old copy would be
		// preferred by ReadSecret.
		config_remove_value(config, section, key);
		return;
	}
	// The account must survive a store that refuses it; the next save that works moves it.
	config_set_string(config, section, key, value.c_str());
	blog(LOG_WARNING, "The credential store could not keep %s/%s; it stays in the profile", section, key);
}

std::string ReadSecret(config_t *config, const std::string &profile, const char *section, const char *key)
{
	// A key still in the file is the newest value: earlier versions wrote it there, and a save
	// leaves it there only when the store refused it.
	if (config_has_user_value(config, section, key)) {
		const char *value = config_get_string(config, section, key);
		return value ? value : "";
	}
	return GetCredentialStore().Get(profile, section, key).value_or(std::string());
}

} // namespace

uint64_t OAuthNow()
{
	std::lock_guard lock(clockMutex);
	// A replaced clock runs with clockMutex held, so it must not call OAuthNow or SetOAuthClock.
	return Clock() ? Clock()() : uint64_t(QDateTime::currentSecsSinceEpoch());
}

void SetOAuthClock(std::function<uint64_t()> clock)
{
	std::lock_guard lock(clockMutex);
	Clock() = std::move(clock);
}

std::string CurrentCredentialProfile()
{
	// Secrets are filed under this folder name, so they are found again only while the same
	// profile is current.
	const char *folder = config_get_string(VYNBasic::GlobalConfig(), "Basic", "ProfileDir");
	return folder ? folder : "";
}

void OAuth::RegisterOAuth(const Def &d, create_cb create, login_cb login, delete_cookies_cb delete_cookies)
{
	Registry().push_back({d, std::move(login), std::move(delete_cookies)});
	RegisterAuth(d, std::move(create));
}

namespace {

OAuth::login_cb &LoginOverride()
{
	static OAuth::login_cb login;
	return login;
}

} // namespace

void OAuth::SetLoginOverride(login_cb login)
{
	LoginOverride() = std::move(login);
}

std::shared_ptr<Auth> OAuth::Login(QWidget *parent, const std::string &service)
{
	if (LoginOverride())
		return LoginOverride()(parent, service);
	for (const OAuthInfo &info : Registry()) {
		// The registered name need only occur in the service name: Twitch matches Twitch - X. The
		// first match decides, even when it has no login function.
		if (service.find(info.def.service) != std::string::npos)
			return info.login ? info.login(parent, service) : nullptr;
	}
	return nullptr;
}

void OAuth::DeleteCookies(const std::string &service)
{
	for (const OAuthInfo &info : Registry()) {
		if (service.find(info.def.service) != std::string::npos && info.deleteCookies)
			info.deleteCookies();
	}
}

void OAuth::SaveTokens(const char *section)
{
	VYNBasic *main = VYNBasic::Get();
	config_t *config = main ? main->Config() : nullptr;
	if (!config)
		return;
	const std::string profile = CurrentCredentialProfile();
	StoreSecret(config, profile, section, "RefreshToken", refreshToken);
	StoreSecret(config, profile, section, "Token", token);
	// These two go to the config alone; SaveConfig is not called here, unlike in DeleteTokens.
	config_set_uint(config, section, "ExpireTime", expireTime);
	config_set_int(config, section, "ScopeVer", scopeVer);
}

void OAuth::LoadTokens(const char *section)
{
	VYNBasic *main = VYNBasic::Get();
	config_t *config = main ? main->Config() : nullptr;
	if (!config)
		return;
	const std::string profile = CurrentCredentialProfile();
	refreshToken = ReadSecret(config, profile, section, "RefreshToken");
	token = ReadSecret(config, profile, section, "Token");
	expireTime = config_get_uint(config, section, "ExpireTime");
	scopeVer = int(config_get_int(config, section, "ScopeVer"));
}

void OAuth::DeleteTokens(const char *section)
{
	refreshToken.clear();
	token.clear();
	expireTime = 0;
	const std::string profile = CurrentCredentialProfile();
	for (const char *key : {"RefreshToken", "Token"}) {
		if (!GetCredentialStore().Delete(profile, section, key))
			blog(LOG_WARNING, "The credential store could not delete %s/%s", section, key);
	}
	VYNBasic *main = VYNBasic::Get();
	if (config_t *config = main ? main->Config() : nullptr) {
		// Copies that earlier versions or a refusing store left in the profile.
		bool removed = false;
		// The call stands before ||, so one removed key does not keep the next from being removed.
		for (const char *key : {"RefreshToken", "Token", "ExpireTime"})
			removed = config_remove_value(config, section, key) || removed;
		if (removed)
			SaveConfig(config, "basic.ini");
	}
}

void OAuth::ForgetTokens()
{
	DeleteTokens(service().c_str());
}

void OAuth::SaveInternal()
{
	SaveTokens(service().c_str());
}

bool OAuth::LoadInternal()
{
	LoadTokens(service().c_str());
	// The access token may be missing or expired, since the refresh token can get another.
	return !refreshToken.empty();
}

void OAuthStreamKey::OnStreamConfig()
{
	if (streamKey.empty())
		return;
	VYNBasic *main = VYNBasic::Get();
	vyn_service_t *stream = main ? main->GetService() : nullptr;
	if (!stream)
		return;

	VYNData settings = Adopt(vyn_service_get_settings(stream));
	// The suffix goes into the settings alone, so streamKey does not gather it: abc is set as
	// abc?bandwidthtest=true each time.
	if (vyn_data_get_bool(settings, "bwtest") && service() == "Twitch")
		vyn_data_set_string(settings, "key", (streamKey + "?bandwidthtest=true").c_str());
	else
		vyn_data_set_string(settings, "key", streamKey.c_str());
	vyn_service_update(stream, settings);
}

char *DescrambleCredential(char *data, uint64_t key)
{
	// Nibble i of the key, lowest first, changes byte i; after 16 bytes the key starts over.
	unsigned i = 0;
	for (char *p = data; p && *p; ++p) {
		// XOR touches the low four bits only: under key 0x21, byte 0 changes by 1, byte 1 by 2 and
		// bytes 2 to 15 not at all, so ab becomes two backquotes. i stays below 16, which keeps
		// the shift at 60 or less.
		const unsigned nibble = unsigned(key >> (4 * i)) & 0xF;
		*p = char(static_cast<unsigned char>(*p) ^ nibble);
		i = (i + 1) % 16;
	}
	return data;
}
