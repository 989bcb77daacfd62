/*
 * Performs a single request inside run and turns its outcome into one Result signal. The
 * constructor stores the inputs as members, so they outlive the caller's strings while the thread
 * works.
 */
#include "shell/remote-text-thread.hpp"

#include "shell/http-request.hpp"

#include <util/base.h>

RemoteTextThread::RemoteTextThread(std::string url_, std::string contentType_, std::string postData_, int timeoutSec_,
				   std::vector<std::string> extraHeaders_)
    : url(std::move(url_)), contentType(std::move(contentType_)), postData(std::move(postData_)),
      extraHeaders(std::move(extraHeaders_)), timeoutSec(timeoutSec_)
{
}

void RemoteTextThread::run()
{
	std::string body;
	std::string error;
	// An empty content type or empty post data is passed as null, meaning none was given.
	const bool ok = SendHttpRequest(
	    url.c_str(), body, error, nullptr, contentType.empty() ? nullptr : contentType.c_str(), std::string(),
	    postData.empty() ? nullptr : postData.c_str(), extraHeaders, nullptr, timeoutSec, true);
	if (ok) {
		emit Result(QString::fromUtf8(body), QString());
		return;
	}

	// Receivers tell a failure by its error text, so it must never be empty.
	if (error.empty())
		error = "Failed to start the request";
	// The log gets the same text as the receivers.
	blog(LOG_WARNING, "RemoteTextThread: HTTP request failed. %s", error.c_str());
	emit Result(QString(), QString::fromUtf8(error));
}
