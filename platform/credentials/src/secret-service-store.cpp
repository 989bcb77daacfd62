/*
 * Keeps secrets as Secret Service items through libsecret, whose functions are looked up at run
 * time. A public method wraps its work in a lambda and gives it to Run, which opens the library,
 * starts a thread for the blocking call and waits for it with a time limit. The helpers that build
 * attributes, store, clear and list entries work inside such a lambda, on that thread. Run turns a
 * GLib error or a time-out into no result, which the methods answer as false or no value.
 */
#include "secret-service-store.hpp"
#include "responsive-wait.hpp"

#include <util/base.h>

#include <libsecret/secret.h>

#include <util/library-symbols.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// libsecret and the GLib object and I/O libraries below it are opened with the first call to the
// secret service, not at every start.
struct SecretApi {
	// The signatures must match the C functions they are resolved to in OpenSecret, since the
	// lookup goes by name alone.
	GHashTable *(*hash_table_new)(GHashFunc hash, GEqualFunc equal);
	guint (*str_hash)(gconstpointer v);
	gboolean (*str_equal)(gconstpointer a, gconstpointer b);
	void (*hash_table_unref)(GHashTable *table);
	gboolean (*hash_table_insert)(GHashTable *table, gpointer key, gpointer value);
	gpointer (*hash_table_lookup)(GHashTable *table, gconstpointer key);
	GCancellable *(*cancellable_new)();
	void (*cancellable_cancel)(GCancellable *cancellable);
	void (*object_unref)(gpointer object);
	void (*error_free)(GError *error);
	void (*list_free_full)(GList *list, GDestroyNotify free);
	gboolean (*password_storev_sync)(const SecretSchema *schema, GHashTable *attributes, const gchar *collection,
					 const gchar *label, const gchar *password, GCancellable *cancellable,
					 GError **error);
	gboolean (*password_clearv_sync)(const SecretSchema *schema, GHashTable *attributes, GCancellable *cancellable,
					 GError **error);
	GList *(*password_searchv_sync)(const SecretSchema *schema, GHashTable *attributes, SecretSearchFlags flags,
					GCancellable *cancellable, GError **error);
	gchar *(*password_lookupv_sync)(const SecretSchema *schema, GHashTable *attributes, GCancellable *cancellable,
					GError **error);
	// Texts from a password lookup are released with this function, which also wipes the memory.
	void (*password_free)(gchar *password);
	GHashTable *(*retrievable_get_attributes)(SecretRetrievable *self);
	SecretValue *(*retrievable_retrieve_secret_sync)(SecretRetrievable *self, GCancellable *cancellable,
							 GError **error);
	const gchar *(*value_get_text)(SecretValue *value);
	void (*value_unref)(gpointer value);
	SecretService *(*service_get_sync)(SecretServiceFlags flags, GCancellable *cancellable, GError **error);
};

// Written at most once, while the static in OpenSecret is being initialised; Run reads it after
// that.
std::string openFailure;

// Null, with openFailure set, when libsecret cannot be opened.
const SecretApi *OpenSecret()
{
	// A static local is initialised once even when several threads arrive together; the others
	// wait. A failure is kept as well, so the library is not tried again during this run.
	static const SecretApi *api = []() -> const SecretApi * {
		// Static, because the returned pointer is used for the rest of the run.
		static SecretApi t{};
		util::LibrarySymbols l("libsecret-1.so.0");
		l.resolve("g_hash_table_new", t.hash_table_new)
		    .resolve("g_str_hash", t.str_hash)
		    .resolve("g_str_equal", t.str_equal)
		    .resolve("g_hash_table_unref", t.hash_table_unref)
		    .resolve("g_hash_table_insert", t.hash_table_insert)
		    .resolve("g_hash_table_lookup", t.hash_table_lookup)
		    .resolve("g_cancellable_new", t.cancellable_new)
		    .resolve("g_cancellable_cancel", t.cancellable_cancel)
		    .resolve("g_object_unref", t.object_unref)
		    .resolve("g_error_free", t.error_free)
		    .resolve("g_list_free_full", t.list_free_full)
		    .resolve("secret_password_storev_sync", t.password_storev_sync)
		    .resolve("secret_password_clearv_sync", t.password_clearv_sync)
		    .resolve("secret_password_searchv_sync", t.password_searchv_sync)
		    .resolve("secret_password_lookupv_sync", t.password_lookupv_sync)
		    .resolve("secret_password_free", t.password_free)
		    .resolve("secret_retrievable_get_attributes", t.retrievable_get_attributes)
		    .resolve("secret_retrievable_retrieve_secret_sync", t.retrievable_retrieve_secret_sync)
		    .resolve("secret_value_get_text", t.value_get_text)
		    .resolve("secret_value_unref", t.value_unref)
		    .resolve("secret_service_get_sync", t.service_get_sync);
		if (!l.ok()) {
			openFailure = "libsecret could not be opened: " + l.why();
			return nullptr;
		}
		return &t;
	}();
	return api;
}

// Only reached once OpenSecret succeeded (every call goes through Run).
const SecretApi &Lib()
{
	return *OpenSecret();
}

const SecretSchema *Schema()
{
	// Without the flag that ignores the name, libsecret matches the schema name too. Changing the
	// name or the attribute names would leave items stored so far unfound. The entry with a null
	// name ends the list.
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
	// The table has no free functions and just borrows the pointers, while the text hash and
	// comparison work on contents, not addresses.
	GHashTable *table = Lib().hash_table_new(Lib().str_hash, Lib().str_equal);

	// With the profile alone the table matches all items of that profile, whatever their section
	// and key.
	explicit Attributes(const std::string &profile) { Add("profile", profile); }
	Attributes(const std::string &profile, const std::string &section, const std::string &key)
	{
		Add("profile", profile);
		Add("section", section);
		Add("key", key);
	}
	// A copy would release the same table twice.
	Attributes(const Attributes &) = delete;
	Attributes &operator=(const Attributes &) = delete;
	~Attributes() { Lib().hash_table_unref(table); }
	void Add(const char *name, const std::string &value)
	{
		Lib().hash_table_insert(table, const_cast<char *>(name), const_cast<char *>(value.c_str()));
	}
};

// Shared by the waiting caller and the worker thread; whichever lets go last destroys it. The
// worker fills result and error before it sets done, and the caller reads them only after seeing
// done.
template <typename T> struct CallState {
	std::atomic<bool> done{false};
	T result{};
	std::string error;
	GCancellable *cancellable = Lib().cancellable_new();
	~CallState() { Lib().object_unref(cancellable); }
};

// Runs the call on a thread of its own; none when it failed or did not finish in time (then it
// is cancelled and left to end by itself).
template <typename T>
std::optional<T> Run(const char *what, int timeoutMs, std::function<T(GCancellable *, GError **)> call)
{
	// Must come first: creating the state below already calls into the library.
	if (!OpenSecret()) {
		blog(LOG_WARNING, "Secret service: %s failed: %s", what, openFailure.c_str());
		return std::nullopt;
	}
	auto state = std::make_shared<CallState<T>>();
	// The thread holds its own share of the state and owns the call, because it may outlive this
	// function after a time-out. For the same reason the lambdas passed in capture their strings
	// by value.
	std::thread([state, call = std::move(call)] {
		GError *error = nullptr;
		T result = call(state->cancellable, &error);
		if (error) {
			// A missing message still needs a text, since an empty error counts as success below.
			state->error = error->message ? error->message : "unknown error";
			Lib().error_free(error);
		}
		state->result = std::move(result);
		// Set last, so that it publishes the result and the error to the waiting thread.
		state->done = true;
	}).detach();
	if (!WaitResponsive([&state] { return state->done.load(); }, timeoutMs)) {
		// Cancelling is a request. The worker may end later, and a change that has already reached
		// the service can still take effect although the caller gets no result.
		Lib().cancellable_cancel(state->cancellable);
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
	// Text for people who browse the keyring; lookups go by the attributes instead. Section Chat,
	// key Token and profile Main give a label ending in "Chat Token (profile Main)".
	return "VYN Studio sign-in: " + section + " " + key + " (profile " + profile + ")";
}

// An item in the collection with the same three attributes is updated, so storing twice leaves one
// item.
bool Store(const std::string &profile, const std::string &section, const std::string &key, const std::string &value,
	   GCancellable *cancellable, GError **error)
{
	Attributes attributes(profile, section, key);
	return Lib().password_storev_sync(Schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
					  Label(profile, section, key).c_str(), value.c_str(), cancellable, error);
}

// Clearing nothing is no failure: only an error is.
bool Clear(GHashTable *attributes, GCancellable *cancellable, GError **error)
{
	// The returned flag is false also when nothing matched, so it is ignored. The error must point
	// to a null pointer on entry, as it alone decides the answer.
	Lib().password_clearv_sync(Schema(), attributes, cancellable, error);
	return !*error;
}

struct Entry {
	std::string section, key, value;
};

// Reads the section, key and secret of each item of a profile. The list may be partial when an
// error is set, so the caller must check the error before using it.
std::vector<Entry> EntriesOf(const std::string &profile, GCancellable *cancellable, GError **error)
{
	std::vector<Entry> entries;
	Attributes attributes(profile);
	// The flags ask for all matches instead of the first, for locked items to be unlocked, and for
	// the secrets to be loaded along with the items.
	GList *items = Lib().password_searchv_sync(
	    Schema(), attributes.table,
	    SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), cancellable,
	    error);
	for (GList *at = items; at && !*error; at = at->next) {
		auto *item = static_cast<SecretRetrievable *>(at->data);
		GHashTable *found = Lib().retrievable_get_attributes(item);
		SecretValue *secret = Lib().retrievable_retrieve_secret_sync(item, cancellable, error);
		const char *section =
		    found ? static_cast<const char *>(Lib().hash_table_lookup(found, "section")) : nullptr;
		const char *key = found ? static_cast<const char *>(Lib().hash_table_lookup(found, "key")) : nullptr;
		const char *text = secret ? Lib().value_get_text(secret) : nullptr;
		// An item that lacks an attribute or a readable text is skipped. The entry copies the
		// texts, which belong to the table and the secret released just below.
		if (section && key && text)
			entries.push_back({section, key, text});
		if (secret)
			Lib().value_unref(secret);
		if (found)
			Lib().hash_table_unref(found);
	}
	// A failed search gives a null list, which GLib treats as empty.
	Lib().list_free_full(items, Lib().object_unref);
	return entries;
}

} // namespace

bool SecretServiceStore::Available(int timeoutMs)
{
	// No library, an error and a time-out all end as false here. The service reference is dropped
	// at once, since just its existence matters.
	const std::optional<bool> answered =
	    Run<bool>("opening a session", timeoutMs, [](GCancellable *cancellable, GError **error) {
		    SecretService *service = Lib().service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, error);
		    if (!service)
			    return false;
		    Lib().object_unref(service);
		    return true;
	    });
	return answered.value_or(false);
}

SecretServiceStore::SecretServiceStore(int timeoutMs) : timeoutMs(timeoutMs) {}

std::optional<std::string> SecretServiceStore::Get(const std::string &profile, const std::string &section,
						   const std::string &key)
{
	using Found = std::optional<std::string>;
	// Two layers of optional: the outer is empty when the call failed or timed out, the inner when
	// no such entry exists. The caller sees no value in both cases, but only a failed call is
	// logged.
	std::optional<Found> found = Run<Found>(
	    "reading a token", timeoutMs, [profile, section, key](GCancellable *cancellable, GError **error) {
		    Attributes attributes(profile, section, key);
		    gchar *text = Lib().password_lookupv_sync(Schema(), attributes.table, cancellable, error);
		    if (!text)
			    return Found();
		    Found value(text);
		    Lib().password_free(text);
		    return value;
	    });
	return found ? *found : std::nullopt;
}

bool SecretServiceStore::Set(const std::string &profile, const std::string &section, const std::string &key,
			     const std::string &value)
{
	// The value is captured by copy along with the names, so the worker never touches the caller's
	// strings.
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
	// The whole copy is one call with one time limit: with 30000 ms, ten entries share those 30
	// seconds.
	return Run<bool>("copying a profile's tokens", timeoutMs,
			 [from, to](GCancellable *cancellable, GError **error) {
				 // The source is read completely before the target is cleared, so a failed read
				 // leaves the target as it was. A Store that fails later ends the copy with false
				 // and the target partly filled. A source without entries just empties the target.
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
				 // One clear with the profile alone removes its items in all sections; a profile
				 // without items also answers true.
				 Attributes attributes(profile);
				 return Clear(attributes.table, cancellable, error);
			 })
	    .value_or(false);
}
