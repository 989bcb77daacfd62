#pragma once

#include "credential-store.hpp"

#include <mutex>
#include <vector>

/* A JSON file that only its owner may read or write (mode 0600), replaced atomically on every
 * change. A file that cannot be read as a store is never overwritten. */
class FileCredentialStore : public CredentialStore {
public:
	/* Empty path: "vyn-studio/credentials.json" below the user configuration folder, looked up
	 * on every use. */
	explicit FileCredentialStore(std::string path = std::string());

	std::optional<std::string> Get(const std::string &profile, const std::string &section,
				       const std::string &key) override;
	bool Set(const std::string &profile, const std::string &section, const std::string &key,
		 const std::string &value) override;
	bool Delete(const std::string &profile, const std::string &section, const std::string &key) override;
	bool CopyProfile(const std::string &from, const std::string &to) override;
	bool DeleteProfile(const std::string &profile) override;

	std::string Path() const;

	struct Entry {
		std::string profile, section, key, value;
	};
	/* Every entry of the file; none when it cannot be read as a store. */
	std::vector<Entry> Entries();

private:
	std::string fixedPath;
	std::mutex mutex;
};
