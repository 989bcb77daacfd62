#pragma once

/* Secrets of the user's accounts, one entry per (profile, section, key). Implementations are
 * safe to use from several threads. */
#include <optional>
#include <string>

class CredentialStore {
public:
	virtual ~CredentialStore() = default;

	/* No value for a missing entry; an empty text is a stored empty secret. */
	virtual std::optional<std::string> Get(const std::string &profile, const std::string &section,
					       const std::string &key) = 0;
	virtual bool Set(const std::string &profile, const std::string &section, const std::string &key,
			 const std::string &value) = 0;
	/* True when the entry is gone afterwards, also when there was none. */
	virtual bool Delete(const std::string &profile, const std::string &section, const std::string &key) = 0;
	/* Replaces the entries of to with a copy of those of from. */
	virtual bool CopyProfile(const std::string &from, const std::string &to) = 0;
	virtual bool DeleteProfile(const std::string &profile) = 0;
};

/* The process-wide store: the system's (secret service or file) unless another was put in place. */
CredentialStore &GetCredentialStore();
/* Puts a store in place of the system's (not owned); null goes back to it. */
void SetCredentialStore(CredentialStore *store);
