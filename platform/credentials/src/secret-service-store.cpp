#include "secret-service-store.hpp"
#include "responsive-wait.hpp"

#include <util/base.h>

#include <libsecret/secret.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

const SecretSchema *Schema()
{
	static const SecretSchema schema = {"com.vyn-project.vyn-studio.SignIn",
					    SECRET_SCHEMA_NONE,
					    {{"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
					     {"section", SECRET_SCHEMA_ATTRIBUTE_STRING},
					     {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
					     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
	return &schema;
}

// Attributes of the lookup; the texts are the caller's and must outlive the table.
struct Attributes {
	GHashTable *table = g_hash_table_new(g_str_hash, g_str_equal);

	explicit Attributes(const std::string &profile) { Add("profile", profile); }
	Attributes(const std::string &profile, const std::string &section, const std::string &key)
	{
		Add("profile", profile);
		Add("section", section);
		Add("key", key);
	}
	Attributes(const Attributes &) = delete;
	Attributes &operator=(const Attributes &) = delete;
	~Attributes() { g_hash_table_unref(table); }
	void Add(const char *name, const std::string &value)
	{
		g_hash_table_insert(table, const_cast<char *>(name), const_cast<char *>(value.c_str()));
	}
};

template <typename T> struct CallState {
	std::atomic<bool> done{false};
	T result{};
	std::string error;
	GCancellable *cancellable = g_cancellable_new();
	~CallState() { g_object_unref(cancellable); }
};

// Runs the call on a thread of its own; none when it failed or did not finish in time (then it
// is cancelled and left to end by itself).
template <typename T>
std::optional<T> Run(const char *what, int timeoutMs, std::function<T(GCancellable *, GError **)> call)
{
	auto state = std::make_shared<CallState<T>>();
	std::thread([state, call = std::move(call)] {
		GError *error = nullptr;
		T result = call(state->cancellable, &error);
		if (error) {
			state->error = error->message ? error->message : "unknown error";
			g_error_free(error);
		}
		state->result = std::move(result);
		state->done = true;
	}).detach();
	if (!WaitResponsive([&state] { return state->done.load(); }, timeoutMs)) {
		g_cancellable_cancel(state->cancellable);
		blog(LOG_WARNING, "Secret service: %s gave no answer within %d ms", what, timeoutMs);
		return std::nullopt;
	}
	if (!state->error.empty()) {
		blog(LOG_WARNING, "Secret service: %s failed: %s", what, state->error.c_str());
		return std::nullopt;
	}
	return std::move(state->result);
}

std::string Label(const std::string &profile, const std::string &section, const std::string &key)
{
	return "VYN Studio sign-in: " + section + " " + key + " (profile " + profile + ")";
}

bool Store(const std::string &profile, const std::string &section, const std::string &key, const std::string &value,
	   GCancellable *cancellable, GError **error)
{
	Attributes attributes(profile, section, key);
	return secret_password_storev_sync(Schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
					   Label(profile, section, key).c_str(), value.c_str(), cancellable, error);
}

// Clearing nothing is no failure: only an error is.
bool Clear(GHashTable *attributes, GCancellable *cancellable, GError **error)
{
	secret_password_clearv_sync(Schema(), attributes, cancellable, error);
	return !*error;
}

struct Entry {
	std::string section, key, value;
};

std::vector<Entry> EntriesOf(const std::string &profile, GCancellable *cancellable, GError **error)
{
	std::vector<Entry> entries;
	Attributes attributes(profile);
	GList *items = secret_password_searchv_sync(
	    Schema(), attributes.table,
	    SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), cancellable,
	    error);
	for (GList *at = items; at && !*error; at = at->next) {
		auto *item = static_cast<SecretRetrievable *>(at->data);
		GHashTable *found = secret_retrievable_get_attributes(item);
		SecretValue *secret = secret_retrievable_retrieve_secret_sync(item, cancellable, error);
		const char *section =
		    found ? static_cast<const char *>(g_hash_table_lookup(found, "section")) : nullptr;
		const char *key = found ? static_cast<const char *>(g_hash_table_lookup(found, "key")) : nullptr;
		const char *text = secret ? secret_value_get_text(secret) : nullptr;
		if (section && key && text)
			entries.push_back({section, key, text});
		if (secret)
			secret_value_unref(secret);
		if (found)
			g_hash_table_unref(found);
	}
	g_list_free_full(items, g_object_unref);
	return entries;
}

} // namespace

bool SecretServiceStore::Available(int timeoutMs)
{
	const std::optional<bool> answered =
	    Run<bool>("opening a session", timeoutMs, [](GCancellable *cancellable, GError **error) {
		    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, error);
		    if (!service)
			    return false;
		    g_object_unref(service);
		    return true;
	    });
	return answered.value_or(false);
}

SecretServiceStore::SecretServiceStore(int timeoutMs) : timeoutMs(timeoutMs) {}

std::optional<std::string> SecretServiceStore::Get(const std::string &profile, const std::string &section,
						   const std::string &key)
{
	using Found = std::optional<std::string>;
	std::optional<Found> found = Run<Found>(
	    "reading a token", timeoutMs, [profile, section, key](GCancellable *cancellable, GError **error) {
		    Attributes attributes(profile, section, key);
		    gchar *text = secret_password_lookupv_sync(Schema(), attributes.table, cancellable, error);
		    if (!text)
			    return Found();
		    Found value(text);
		    secret_password_free(text);
		    return value;
	    });
	return found ? *found : std::nullopt;
}

bool SecretServiceStore::Set(const std::string &profile, const std::string &section, const std::string &key,
			     const std::string &value)
{
	return Run<bool>("storing a token", timeoutMs,
			 [profile, section, key, value](GCancellable *cancellable, GError **error) {
				 return Store(profile, section, key, value, cancellable, error);
			 })
	    .value_or(false);
}

bool SecretServiceStore::Delete(const std::string &profile, const std::string &section, const std::string &key)
{
	return Run<bool>("removing a token", timeoutMs,
			 [profile, section, key](GCancellable *cancellable, GError **error) {
				 Attributes attributes(profile, section, key);
				 return Clear(attributes.table, cancellable, error);
			 })
	    .value_or(false);
}

bool SecretServiceStore::CopyProfile(const std::string &from, const std::string &to)
{
	if (from == to)
		return true;
	return Run<bool>("copying a profile's tokens", timeoutMs,
			 [from, to](GCancellable *cancellable, GError **error) {
				 const std::vector<Entry> entries = EntriesOf(from, cancellable, error);
				 Attributes target(to);
				 if (*error || !Clear(target.table, cancellable, error))
					 return false;
				 for (const Entry &entry : entries)
					 if (!Store(to, entry.section, entry.key, entry.value, cancellable, error))
						 return false;
				 return true;
			 })
	    .value_or(false);
}

bool SecretServiceStore::DeleteProfile(const std::string &profile)
{
	return Run<bool>("removing a profile's tokens", timeoutMs,
			 [profile](GCancellable *cancellable, GError **error) {
				 Attributes attributes(profile);
				 return Clear(attributes.table, cancellable, error);
			 })
	    .value_or(false);
}
