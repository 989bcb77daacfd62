/*
 * Hands out one process-wide store: the replacement when a caller has set one, else a system store
 * built on the first request.
 */
#include "credential-store.hpp"
#include "system-credential-store.hpp"

#include <atomic>

namespace {

std::atomic<CredentialStore *> replacement{nullptr};

} // namespace

CredentialStore &GetCredentialStore()
{
	static SystemCredentialStore systemStore;
	CredentialStore *store = replacement.load(std::memory_order_acquire);
	return store ? *store : systemStore;
}

void SetCredentialStore(CredentialStore *store)
{
	replacement.store(store, std::memory_order_release);
}
