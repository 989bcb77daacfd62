/*
 * Performs blocking HTTP requests through libcurl, whose functions are looked up at run time.
 * SendHttpRequest prepares the header lines, gets the function table from Curl, and makes, uses
 * and frees a handle of its own. While the transfer runs, callbacks append the body, gather header
 * lines and watch for an abort. Threads share the table and the time-out unit, but each has its
 * own abort flag pointer.
 */
#include "shell/http-request.hpp"
#include "shell/vyn-app.hpp"

#include <curl/curl.h>

#include <util/library-symbols.hpp>

#include <atomic>

namespace {

std::atomic<long long> timeoutUnitMs{1000};
// Set per thread and not owned: the flag must outlive every transfer that runs while it is set.
thread_local const std::atomic<bool> *abortFlag = nullptr;

// A non-zero return makes libcurl end the transfer with an error.
int CheckAbort(void *param, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	return static_cast<const std::atomic<bool> *>(param)->load() ? 1 : 0;
}

// The data comes in pieces without a closing NUL, hence the explicit length. Returning less than
// `total` would make libcurl fail the transfer.
size_t WriteBody(char *data, size_t size, size_t count, void *param)
{
	const size_t total = size * count;
	static_cast<std::string *>(param)->append(data, total);
	return total;
}

// libcurl calls this once for each complete header line. The line end is cut off so that a value
// taken from the line later carries no "\r\n".
size_t CollectHeaderLine(char *data, size_t size, size_t count, void *param)
{
	const size_t total = size * count;
	std::string line(data, total);
	if (!line.empty() && line.back() == '\n')
		line.pop_back();
	if (!line.empty() && line.back() == '\r')
		line.pop_back();
	static_cast<std::vector<std::string> *>(param)->push_back(std::move(line));
	return total;
}

// libcurl, and what it brings along (TLS, HTTP/2, Kerberos, LDAP, ...), is opened with the first
// request instead of at every start.
struct CurlApi {
	CURLcode (*global_init)(long flags);
	CURL *(*easy_init)();
	CURLcode (*easy_setopt)(CURL *curl, CURLoption option, ...);
	CURLcode (*easy_perform)(CURL *curl);
	CURLcode (*easy_getinfo)(CURL *curl, CURLINFO info, ...);
	void (*easy_cleanup)(CURL *curl);
	const char *(*easy_strerror)(CURLcode code);
	curl_slist *(*slist_append)(curl_slist *list, const char *line);
	void (*slist_free_all)(curl_slist *list);
};

// Opened and set up once for the whole process; null with why set when libcurl is missing.
const CurlApi *Curl(std::string &why)
{
	static std::string failure;
	// A function-local static is initialised once, even when several threads arrive together; the
	// others wait for it. A failed load is kept as well: later calls return null with the same
	// text and do not try again.
	static const CurlApi *api = []() -> const CurlApi * {
		static CurlApi table{};
		util::LibrarySymbols library("libcurl.so.4");
		library.resolve("curl_global_init", table.global_init)
		    .resolve("curl_easy_init", table.easy_init)
		    .resolve("curl_easy_setopt", table.easy_setopt)
		    .resolve("curl_easy_perform", table.easy_perform)
		    .resolve("curl_easy_getinfo", table.easy_getinfo)
		    .resolve("curl_easy_cleanup", table.easy_cleanup)
		    .resolve("curl_easy_strerror", table.easy_strerror)
		    .resolve("curl_slist_append", table.slist_append)
		    .resolve("curl_slist_free_all", table.slist_free_all);
		if (!library.ok()) {
			failure = "libcurl could not be opened: " + library.why();
			return nullptr;
		}
		table.global_init(CURL_GLOBAL_ALL);
		return &table;
	}();
	if (!api)
		why = failure;
	return api;
}

std::string ErrorText(const CurlApi &curl, const char *errorBuffer, CURLcode code)
{
	// The buffer stays empty when libcurl has no details to give; the general text for the code
	// then stands in.
	return errorBuffer[0] ? std::string(errorBuffer) : std::string(curl.easy_strerror(code));
}

// libcurl keeps only a pointer to the list, so this object must live until the transfer is over.
// Appending may return a new head, which is why `list` is assigned each time.
struct HeaderList {
	const CurlApi &curl;
	curl_slist *list = nullptr;
	~HeaderList() { curl.slist_free_all(list); }
	void add(const std::string &line) { list = curl.slist_append(list, line.c_str()); }
};

} // namespace

void InitHttpGlobal()
{
	// Nothing to do before the first request, which sets libcurl up once for every thread.
}

std::string HttpUserAgentLine()
{
	return "User-Agent: vyn-basic " + GetAppVersionString(true);
}

int HttpDefaultTimeoutSeconds(size_t bodySize)
{
	// Whole-number division: 1000000 bytes give 60 + 8 = 68 seconds, 124999 bytes still give 60.
	return 60 + int(bodySize / 125000);
}

void SetHttpAbortFlag(const std::atomic<bool> *flag)
{
	abortFlag = flag;
}

void SetHttpTimeoutUnit(std::chrono::milliseconds unit)
{
	// Zero or less brings back the normal 1000, because libcurl takes a time-out of 0 ms as no
	// limit.
	timeoutUnitMs = unit.count() > 0 ? unit.count() : 1000;
}

bool SendHttpRequest(const char *url, std::string &body, std::string &error, int64_t *responseCode,
		     const char *contentType, const std::string &requestType, const char *postData,
		     const std::vector<std::string> &extraHeaders, std::string *signature, int timeoutSec,
		     bool failOnError, int postDataSize)
{
	static const char emptyJson[] = "{}";

	std::vector<std::string> lines;
	lines.push_back(HttpUserAgentLine());
	if (contentType)
		lines.push_back(std::string("Content-Type: ") + contentType);
	lines.insert(lines.end(), extraHeaders.begin(), extraHeaders.end());

	// Checked before libcurl is opened, so a thread already told to stop starts no transfer.
	if (abortFlag && abortFlag->load()) {
		error = "Aborted";
		return false;
	}

	const CurlApi *api = Curl(error);
	if (!api)
		return false;
	CURL *curl = api->easy_init();
	if (!curl)
		return false;

	HeaderList headers{*api};
	for (const std::string &line : lines)
		headers.add(line);

	const bool post = requestType == "POST";
	const char *sentBody = postData ? postData : (post ? emptyJson : nullptr);
	// postDataSize counts only together with postData. A POST without a body measures "{}", 2
	// bytes.
	const size_t sentSize = postData && postDataSize >= 1
				    ? size_t(postDataSize)
				    : (sentBody ? std::char_traits<char>::length(sentBody) : 0);
	if (timeoutSec <= 0)
		timeoutSec = HttpDefaultTimeoutSeconds(sentSize);

	char errorBuffer[CURL_ERROR_SIZE] = {};
	std::vector<std::string> responseHeaders;

	api->easy_setopt(curl, CURLOPT_URL, url);
	api->easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
	api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
	api->easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
	if (failOnError)
		api->easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
	api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
	api->easy_setopt(curl, CURLOPT_WRITEDATA, &body);
	if (signature) {
		api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeaderLine);
		api->easy_setopt(curl, CURLOPT_HEADERDATA, &responseHeaders);
	}
	// 60 seconds become 60000 ms at the normal unit and 600 ms at a unit of 10.
	api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutSec * timeoutUnitMs.load()));
	if (abortFlag) {
		api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
		api->easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(abortFlag));
		// libcurl calls the progress function only while NOPROGRESS is 0.
		api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
	}

	// This replaces only the method word; the body of a PUT, for example, still comes from
	// POSTFIELDS below.
	if (!requestType.empty() && requestType != "GET")
		api->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, requestType.c_str());

	if (post) {
		api->easy_setopt(curl, CURLOPT_POST, 1L);
		// Without a size libcurl measures the body as text and would stop at the first NUL. It
		// does not copy the body, so the caller's buffer must stay valid during the transfer.
		if (postData && postDataSize >= 1)
			api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(postDataSize));
		api->easy_setopt(curl, CURLOPT_POSTFIELDS, sentBody);
	} else if (postData) {
		if (postDataSize >= 1)
			api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(postDataSize));
		api->easy_setopt(curl, CURLOPT_POSTFIELDS, postData);
	}

	const CURLcode code = api->easy_perform(curl);

	// Read before the clean-up, which ends the handle. The status is 0 when no response arrived.
	if (responseCode) {
		long status = 0;
		api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
		*responseCode = status;
	}

	if (code != CURLE_OK) {
		error = ErrorText(*api, errorBuffer, code);
	} else if (signature) {
		for (const std::string &line : responseHeaders) {
			// Both prefixes have 13 characters, so substr(13) leaves the bare value. The first
			// match wins; without one `signature` keeps its old content.
			if (line.compare(0, 13, "X-Signature: ") == 0 || line.compare(0, 13, "x-signature: ") == 0) {
				*signature = line.substr(13);
				break;
			}
		}
	}

	api->easy_cleanup(curl);
	return code == CURLE_OK;
}
