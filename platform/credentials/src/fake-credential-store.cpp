/*
 * Keeps secrets in a map and lets tests make operations fail through flags that are checked before
 * the map is touched. Constructing the object makes it the process-wide store, and destroying it
 * brings the system's store back. One mutex guards both map and flags, so a test may switch a
 * failure on while another thread uses the store.
 */
#include "standin/fake-credential-store.hpp"

FakeCredentialStore::FakeCredentialStore()
{
	SetCredentialStore(this);
}

FakeCredentialStore::~FakeCredentialStore()
{
	// If another store was put in place since, that one stays.
	if (&GetCredentialStore() == this)
		SetCredentialStore(nullptr);
}

std::optional<std::string> FakeCredentialStore::Get(const std::string &profile, const std::string &section,
						    const std::string &key)
{
	std::lock_guard lock(mutex);
	if (failGet)
		return std::nullopt;
	const auto found = entries.find({profile, section, key});
	if (found == entries.end())
		return std::nullopt;
	return found->second;
}

bool FakeCredentialStore::Set(const std::string &profile, const std::string &section, const std::string &key,
			      const std::string &value)
{
	std::lock_guard lock(mutex);
	if (failSet)
		return false;
	entries[{profile, section, key}] = value;
	return true;
}

bool FakeCredentialStore::Delete(const std::string &profile, const std::string &section, const std::string &key)
{
	std::lock_guard lock(mutex);
	if (failDelete)
		return false;
	entries.erase({profile, section, key});
	return true;
}

bool FakeCredentialStore::CopyProfile(const std::string &from, const std::string &to)
{
	std::lock_guard lock(mutex);
	// A copy is a write, so it obeys the Set flag, even when from equals to.
	if (failSet)
		return false;
	if (from == to)
		return true;
	// The copies are gathered aside because new entries of to inserted during the walk could be
	// met by it and erased. With (A, s, k) and (B, s, old), copying A to B leaves (A, s, k) and
	// (B, s, k).
	std::map<Entry, std::string> copy;
	for (auto it = entries.begin(); it != entries.end();) {
		if (std::get<0>(it->first) == to) {
			it = entries.erase(it);
			continue;
		}
		if (std::get<0>(it->first) == from)
			copy[{to, std::get<1>(it->first), std::get<2>(it->first)}] = it->second;
		++it;
	}
	entries.insert(copy.begin(), copy.end());
	return true;
}

bool FakeCredentialStore::DeleteProfile(const std::string &profile)
{
	std::lock_guard lock(mutex);
	if (failDelete)
		return false;
	for (auto it = entries.begin(); it != entries.end();)
		it = std::get<0>(it->first) == profile ? entries.erase(it) : std::next(it);
	return true;
}

void FakeCredentialStore::SetFailGet(bool fail)
{
	std::lock_guard lock(mutex);
	failGet = fail;
}

void FakeCredentialStore::SetFailSet(bool fail)
{
	std::lock_guard lock(mutex);
	failSet = fail;
}

void FakeCredentialStore::SetFailDelete(bool fail)
{
	std::lock_guard lock(mutex);
	failDelete = fail;
}

std::map<FakeCredentialStore::Entry, std::string> FakeCredentialStore::Entries() const
{
	std::lock_guard lock(mutex);
	return entries;
}
