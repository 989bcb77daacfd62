#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Start-up calls it once; libcurl itself is opened and set up (all global features) by the first
// request, once for every thread.
void InitHttpGlobal();

// Performs one request on the calling thread and blocks it for the whole transfer; safe to call
// from any number of threads at once.
// - body: every byte of the response body is appended.
// - error: the error text when the request fails.
// - responseCode: the HTTP status, filled in after every transfer (also a failed one).
// - contentType: value of the Content-Type line, none when null.
// - requestType: empty or "GET" for libcurl's default method, "POST", or any other method name.
// - postData: the request body; a POST without one sends "{}".
// - extraHeaders: whole header lines ("Name: value"), sent in this order.
// - signature: receives the value of the response's "X-Signature"/"x-signature" header.
// - timeoutSec: limit for the whole transfer; 0 takes HttpDefaultTimeoutSeconds, so that no
//   request can run without a bound.
// - failOnError: an HTTP status of 400 or more fails the request.
// - postDataSize: when 1 or more, the body's size in bytes (it may then hold NUL bytes); otherwise
//   postData is a zero-terminated text.
// Returns whether the transfer succeeded. The body may hold part of a response after a failure.
bool SendHttpRequest(const char *url, std::string &body, std::string &error, int64_t *responseCode = nullptr,
		     const char *contentType = nullptr, const std::string &requestType = std::string(),
		     const char *postData = nullptr, const std::vector<std::string> &extraHeaders = {},
		     std::string *signature = nullptr, int timeoutSec = 0, bool failOnError = true,
		     int postDataSize = 0);

// The limit of a request that names none: 60 seconds and one more for every whole 125000 bytes of
// request body, so that a large upload on a slow line still gets through.
int HttpDefaultTimeoutSeconds(size_t bodySize);

// How long one second of a time-out lasts. Only tests change it, to run time-outs quickly.
void SetHttpTimeoutUnit(std::chrono::milliseconds unit);

// The User-Agent header line every request starts with.
std::string HttpUserAgentLine();

// While a flag is set for the calling thread, its transfers end early, as failures, once the
// flag turns true (checked about once a second); null clears it. Workers whose owner must not
// wait out a slow server set one for their run.
void SetHttpAbortFlag(const std::atomic<bool> *flag);
