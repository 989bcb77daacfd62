#pragma once

#include "services/auth.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

// An account that signs in with OAuth 2.0 and keeps its tokens per profile: the two tokens in
// the credential store, their expiry and scope version in the profile's basic.ini.
class OAuth : public Auth {
	Q_OBJECT

public:
	typedef std::function<std::shared_ptr<Auth>(QWidget *, const std::string &service_name)> login_cb;
	typedef std::function<void()> delete_cookies_cb;

	explicit OAuth(const Def &d) : Auth(d) {}

	static std::shared_ptr<Auth> Login(QWidget *parent, const std::string &service);
	static void DeleteCookies(const std::string &service);
	static void RegisterOAuth(const Def &d, create_cb create, login_cb login, delete_cookies_cb delete_cookies);
	// Tests stand in for every sign-in; null restores the registered ones.
	static void SetLoginOverride(login_cb login);

	// What the account holds; read by tests and by the concrete accounts.
	const std::string &RefreshToken() const { return refreshToken; }
	const std::string &Token() const { return token; }
	uint64_t ExpireTime() const { return expireTime; }
	int ScopeVer() const { return scopeVer; }

	// Signing out: the tokens go from memory, the credential store and the profile.
	virtual void ForgetTokens();

protected:
	void SaveInternal() override;
	bool LoadInternal() override;

	virtual bool RetryLogin() = 0;

	bool GetToken(const char *url, const std::string &client_id, const std::string &secret,
		      const std::string &redirect_uri, int scope_ver, const std::string &auth_code, bool retry);
	bool GetToken(const char *url, const std::string &client_id, int scope_ver,
		      const std::string &auth_code = std::string(), bool retry = false);

	// The two tokens of a section, for accounts that store them under a section of their own.
	void SaveTokens(const char *section);
	void LoadTokens(const char *section);
	void DeleteTokens(const char *section);

	std::string refreshToken;
	std::string token;
	uint64_t expireTime = 0;
	int scopeVer = 0;

private:
	bool GetTokenInternal(const char *url, const std::string &client_id, const std::string &secret,
			      const std::string &redirect_uri, int scope_ver, const std::string &auth_code, bool retry);
	bool TokenStillValid() const;
};

// An account that supplies the stream key and writes it into the stream service before streaming.
class OAuthStreamKey : public OAuth {
	Q_OBJECT

public:
	explicit OAuthStreamKey(const Def &d) : OAuth(d) {}

	const std::string &StreamKey() const { return streamKey; }
	void OnStreamConfig() override;

protected:
	std::string streamKey;
};

// Turns a scrambled client credential back into text, in place, up to its first zero byte;
// scrambling is the same operation.
char *DescrambleCredential(char *data, uint64_t key);

// The credential store's name of the current profile (its folder).
std::string CurrentCredentialProfile();

// Percent-encodes the bytes of `value` that are blanks, controls, not ASCII, or listed in
// `reserved`; the other bytes go out as they are.
std::string PercentEncode(const std::string &value, const char *reserved);

// Seconds since the epoch as token expiry sees them; tests fix the clock, null restores it.
uint64_t OAuthNow();
void SetOAuthClock(std::function<uint64_t()> clock);
