#include "credential-store.hpp"
#include "file-credential-store.hpp"

#include <atomic>

namespace {

std::atomic<CredentialStore *> replacement{nullptr};

} // namespace

CredentialStore &GetCredentialStore()
{
	static FileCredentialStore fileStore;
	CredentialStore *store = replacement.load(std::memory_order_acquire);
	return store ? *store : fileStore;
}

void SetCredentialStore(CredentialStore *store)
{
	replacement.store(store, std::memory_order_release);
}
