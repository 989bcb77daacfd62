#pragma once

#include "credential-store.hpp"

#include <map>
#include <mutex>
#include <tuple>

/* An in-memory store for tests, with failures on request. */
class FakeCredentialStore : public CredentialStore {
public:
	using Entry = std::tuple<std::string, std::string, std::string>; // profile, section, key

	/* Puts itself in place of the process-wide store for its lifetime. */
	FakeCredentialStore();
	~FakeCredentialStore() override;

	std::optional<std::string> Get(const std::string &profile, const std::string &section,
				       const std::string &key) override;
	bool Set(const std::string &profile, const std::string &section, const std::string &key,
		 const std::string &value) override;
	bool Delete(const std::string &profile, const std::string &section, const std::string &key) override;
	bool CopyProfile(const std::string &from, const std::string &to) override;
	bool DeleteProfile(const std::string &profile) override;

	/* A failing Get answers no value; a failing Set or Delete changes nothing and answers false. */
	void SetFailGet(bool fail);
	void SetFailSet(bool fail);
	void SetFailDelete(bool fail);

	std::map<Entry, std::string> Entries() const;

private:
	mutable std::mutex mutex;
	std::map<Entry, std::string> entries;
	bool failGet = false;
	bool failSet = false;
	bool failDelete = false;
};
