/*
 * Routes each credential call to one of two stores, the desktop's secret service or a file. The
 * choice is put off until the first call, because Active() probes the service there and remembers
 * the answer for this object's lifetime. When the service answers, entries found in the file are
 * moved over before that first call goes on.
 */
#include "system-credential-store.hpp"

#include <util/base.h>

SystemCredentialStore::SystemCredentialStore(std::string filePath, int probeTimeoutMs, int callTimeoutMs)
    : file(std::move(filePath)), secrets(callTimeoutMs), probeTimeoutMs(probeTimeoutMs)
{
}

CredentialStore &SystemCredentialStore::Active()
{
	// Threads that arrive during the probe wait here until the move has finished too, so none of
	// them reads the secret service while entries are still on their way.
	std::call_once(decided, [this] {
		secretService = SecretServiceStore::Available(probeTimeoutMs);
		if (secretService) {
			blog(LOG_INFO, "Sign-in tokens are kept in the desktop's secret service");
			MoveFileEntries();
		} else {
			blog(LOG_INFO, "Sign-in tokens are kept in '%s' (no secret service answers)",
			     file.Path().c_str());
		}
	});
	// The cast gives both branches a common type; the two store classes are otherwise unrelated
	// operands.
	return secretService ? static_cast<CredentialStore &>(secrets) : file;
}

void SystemCredentialStore::MoveFileEntries()
{
	size_t moved = 0;
	for (const FileCredentialStore::Entry &entry : file.Entries()) {
		// What does not reach the secret service stays in the file, to be tried again next run.
		if (secrets.Set(entry.profile, entry.section, entry.key, entry.value) &&
		    file.Delete(entry.profile, entry.section, entry.key))
			moved++;
	}
	if (moved)
		blog(LOG_INFO, "Moved %zu sign-in tokens from the file into the secret service", moved);
}

bool SystemCredentialStore::UsesSecretService()
{
	// Called for its side effect: secretService means nothing until the probe has run.
	Active();
	return secretService;
}

std::optional<std::string> SystemCredentialStore::Get(const std::string &profile, const std::string &section,
						      const std::string &key)
{
	return Active().Get(profile, section, key);
}

bool SystemCredentialStore::Set(const std::string &profile, const std::string &section, const std::string &key,
				const std::string &value)
{
	return Active().Set(profile, section, key, value);
}

bool SystemCredentialStore::Delete(const std::string &profile, const std::string &section, const std::string &key)
{
	return Active().Delete(profile, section, key);
}

bool SystemCredentialStore::CopyProfile(const std::string &from, const std::string &to)
{
	return Active().CopyProfile(from, to);
}

bool SystemCredentialStore::DeleteProfile(const std::string &profile)
{
	return Active().DeleteProfile(profile);
}
