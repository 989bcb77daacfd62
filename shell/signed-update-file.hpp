#pragma once

#include <string>
#include <vector>

typedef struct config_data config_t;

// The base URL of the maker's update service ("https://host", no trailing slash). It comes from
// the build's VYN_UPDATE_URL; tests point it at a local server. Empty means no service is set,
// and every fetch then fails.
std::string UpdateServiceUrl();
void SetUpdateServiceUrl(const std::string &url);
// The service's URL of a path such as "/update_studio/branches.json".
std::string UpdateServiceFileUrl(const char *path);

// Every update and what's-new request gives up after this many seconds.
constexpr int UpdateRequestTimeoutSeconds = 30;

// Fetches one file of the update service. The cached copy lives at file (relative to the user
// configuration root, e.g. "vyn-studio/updates/branches.json") with its signature beside it
// (".sig"); the service is told its digest and the installation identifier of global.
// Returns true when text (if given) now holds the current file, fresh or cached: a fresh body
// only after its signature verified against the bundle's public key, a cached one only after
// its kept signature verified again. Returns false when the service has no such file (404).
// Every other failure is thrown as a std::string message; name ("branches", "whatsnew") only
// appears in messages.
bool FetchSignedUpdateFile(config_t *global, const char *name, const char *file, const std::string &url,
			   std::string *text, const std::vector<std::string> &extraHeaders = {});

// Reads the whole file; false (after logging why) on failure.
bool QuickReadFile(const char *path, std::string &data);

// printf-style text for thrown messages; empty for a null format.
std::string FormatText(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The public key is read from the bundle once per run; tests that swap the key file forget it.
void ForgetUpdatePublicKey();
