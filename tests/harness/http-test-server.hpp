#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// An HTTP/1.1 server inside the test process, on 127.0.0.1 and a free port, serving from threads
// of its own. Each path answers as scripted (status, header lines, body, delay) and every request
// it received is recorded. Connections close after one response. Paths without a script get 404.
class HttpTestServer {
public:
	struct Request {
		std::string method;
		std::string target; // as sent, with the query
		std::string path;   // target without the query
		std::vector<std::pair<std::string, std::string>> headers;
		std::string body;

		// Value of the first header of this name (compared without letter case); empty if none.
		std::string header(const std::string &name) const;
		bool hasHeader(const std::string &name) const;
	};

	struct Response {
		int status = 200;
		std::vector<std::string> headers; // whole lines, "Name: value", sent as written
		std::string body;
		std::chrono::milliseconds delay{0}; // before the response is sent
	};

	using Handler = std::function<Response(const Request &)>;

	HttpTestServer();
	~HttpTestServer();
	HttpTestServer(const HttpTestServer &) = delete;
	HttpTestServer &operator=(const HttpTestServer &) = delete;

	uint16_t port() const { return listenPort; }
	// "http://127.0.0.1:<port>" followed by path.
	std::string url(const std::string &path) const;

	void respond(const std::string &path, Response response);
	void respond(const std::string &path, Handler handler);

	std::vector<Request> requests() const;
	size_t requestCount() const;
	// The last request received for this path; an empty request when there was none.
	Request lastRequest(const std::string &path) const;

	// Stops listening, cuts delays short and closes open connections; the destructor calls it.
	void stop();

private:
	void acceptLoop();
	void serve(int fd);
	bool readRequest(int fd, Request &request);
	Response answerFor(const Request &request);
	void forget(int fd);

	int listenFd = -1;
	uint16_t listenPort = 0;
	std::thread acceptThread;

	mutable std::mutex mutex;
	std::condition_variable stopped;
	bool stopping = false;
	std::map<std::string, Handler> handlers;
	std::vector<Request> received;
	std::vector<int> openFds;
	std::vector<std::thread> connectionThreads;
};
