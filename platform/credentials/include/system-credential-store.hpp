#pragma once

#include "file-credential-store.hpp"
#include "secret-service-store.hpp"

#include <memory>
#include <mutex>

/* The store a run uses: the desktop's Secret Service when one answers at the first use, else the
 * owner-only file. Which one is logged once. Entries still in the file move into the Secret
 * Service the first time it answers, and leave the file. */
class SystemCredentialStore : public CredentialStore {
public:
	explicit SystemCredentialStore(std::string filePath = std::string(), int probeTimeoutMs = 3000,
				       int callTimeoutMs = 30000);

	std::optional<std::string> Get(const std::string &profile, const std::string &section,
				       const std::string &key) override;
	bool Set(const std::string &profile, const std::string &section, const std::string &key,
		 const std::string &value) override;
	bool Delete(const std::string &profile, const std::string &section, const std::string &key) override;
	bool CopyProfile(const std::string &from, const std::string &to) override;
	bool DeleteProfile(const std::string &profile) override;

	/* Whether the Secret Service is the store in use (decides it when not done yet). */
	bool UsesSecretService();

private:
	CredentialStore &Active();
	void MoveFileEntries();

	FileCredentialStore file;
	SecretServiceStore secrets;
	int probeTimeoutMs;
	std::once_flag decided;
	bool secretService = false;
};
