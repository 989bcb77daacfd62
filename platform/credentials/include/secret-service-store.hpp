#pragma once

#include "credential-store.hpp"

/* Secrets in the desktop's Secret Service (a keyring daemon on the session bus), one item per
 * (profile, section, key) with those three as its attributes. Every call runs on a thread of its
 * own and gives up after the time-out, so an unanswering keyring never holds the caller; on the
 * UI thread the window keeps painting meanwhile. */
class SecretServiceStore : public CredentialStore {
public:
	/* Whether a Secret Service answers on the session bus within the time. */
	static bool Available(int timeoutMs);

	explicit SecretServiceStore(int timeoutMs = 30000);

	std::optional<std::string> Get(const std::string &profile, const std::string &section,
				       const std::string &key) override;
	bool Set(const std::string &profile, const std::string &section, const std::string &key,
		 const std::string &value) override;
	bool Delete(const std::string &profile, const std::string &section, const std::string &key) override;
	bool CopyProfile(const std::string &from, const std::string &to) override;
	bool DeleteProfile(const std::string &profile) override;

private:
	int timeoutMs;
};
