#include "shell/http-request.hpp"
#include "shell/vyn-app.hpp"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<long long> timeoutUnitMs{1000};
thread_local const std::atomic<bool> *abortFlag = nullptr;

int CheckAbort(void *param, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	return static_cast<const std::atomic<bool> *>(param)->load() ? 1 : 0;
}

size_t WriteBody(char *data, size_t size, size_t count, void *param)
{
	const size_t total = size * count;
	static_cast<std::string *>(param)->append(data, total);
	return total;
}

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

std::string ErrorText(const char *errorBuffer, CURLcode code)
{
	return errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
}

struct HeaderList {
	curl_slist *list = nullptr;
	~HeaderList() { curl_slist_free_all(list); }
	void add(const std::string &line) { list = curl_slist_append(list, line.c_str()); }
};

} // namespace

void InitHttpGlobal()
{
	static std::once_flag once;
	std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

std::string HttpUserAgentLine()
{
	return "User-Agent: vyn-basic " + GetAppVersionString(true);
}

int HttpDefaultTimeoutSeconds(size_t bodySize)
{
	return 60 + int(bodySize / 125000);
}

void SetHttpAbortFlag(const std::atomic<bool> *flag)
{
	abortFlag = flag;
}

void SetHttpTimeoutUnit(std::chrono::milliseconds unit)
{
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

	if (abortFlag && abortFlag->load()) {
		error = "Aborted";
		return false;
	}

	CURL *curl = curl_easy_init();
	if (!curl)
		return false;

	HeaderList headers;
	for (const std::string &line : lines)
		headers.add(line);

	const bool post = requestType == "POST";
	const char *sentBody = postData ? postData : (post ? emptyJson : nullptr);
	const size_t sentSize = postData && postDataSize >= 1
				    ? size_t(postDataSize)
				    : (sentBody ? std::char_traits<char>::length(sentBody) : 0);
	if (timeoutSec <= 0)
		timeoutSec = HttpDefaultTimeoutSeconds(sentSize);

	char errorBuffer[CURL_ERROR_SIZE] = {};
	std::vector<std::string> responseHeaders;

	curl_easy_setopt(curl, CURLOPT_URL, url);
	curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
	curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
	curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
	if (failOnError)
		curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
	curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
	curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
	if (signature) {
		curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeaderLine);
		curl_easy_setopt(curl, CURLOPT_HEADERDATA, &responseHeaders);
	}
	curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutSec * timeoutUnitMs.load()));
	if (abortFlag) {
		curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
		curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(abortFlag));
		curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
	}

	if (!requestType.empty() && requestType != "GET")
		curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, requestType.c_str());

	if (post) {
		curl_easy_setopt(curl, CURLOPT_POST, 1L);
		if (postData && postDataSize >= 1)
			curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(postDataSize));
		curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sentBody);
	} else if (postData) {
		if (postDataSize >= 1)
			curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(postDataSize));
		curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postData);
	}

	const CURLcode code = curl_easy_perform(curl);

	if (responseCode) {
		long status = 0;
		curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
		*responseCode = status;
	}

	if (code != CURLE_OK) {
		error = ErrorText(errorBuffer, code);
	} else if (signature) {
		for (const std::string &line : responseHeaders) {
			if (line.compare(0, 13, "X-Signature: ") == 0 || line.compare(0, 13, "x-signature: ") == 0) {
				*signature = line.substr(13);
				break;
			}
		}
	}

	curl_easy_cleanup(curl);
	return code == CURLE_OK;
}
