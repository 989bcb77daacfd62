#pragma once

#include <QString>
#include <QThread>

#include <string>
#include <vector>

// Makes one HTTP request on its own thread and reports it through Result, which reaches
// receivers on the UI thread as a queued call. With post data the request is a POST. An HTTP
// status of 400 or more counts as a failure.
class RemoteTextThread : public QThread {
	Q_OBJECT

public:
	// timeoutSec 0 takes the default limit of SendHttpRequest.
	RemoteTextThread(std::string url, std::string contentType = std::string(), std::string postData = std::string(),
			 int timeoutSec = 0, std::vector<std::string> extraHeaders = {});

signals:
	// On success text holds the body and error is empty; on failure text is empty and error
	// says why (never empty).
	void Result(const QString &text, const QString &error);

protected:
	void run() override;

private:
	std::string url;
	std::string contentType;
	std::string postData;
	std::vector<std::string> extraHeaders;
	int timeoutSec = 0;
};
