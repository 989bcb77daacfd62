/*
 * Accepts loopback connections on one thread and serves each on a thread of its own: read the
 * request, record it, find the answer for its path, wait out the delay, send, close. One mutex
 * guards the scripts, the recorded requests, the open descriptors, the connection threads and the
 * stopping flag. It is not held while a handler runs or while a socket is read or written, so a
 * slow path doesn't hold up the others. Stopping wakes the blocked threads first and joins them
 * afterwards.
 */
#include "http-test-server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

bool SendAll(int fd, const std::string &data)
{
	size_t sent = 0;
	while (sent < data.size()) {
		// One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
		// that has left into an error here instead of a SIGPIPE that would end the test process.
		const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
		if (n <= 0)
			return false;
		sent += size_t(n);
	}
	return true;
}

const char *ReasonPhrase(int status)
{
	switch (status) {
	case 200:
		return "OK";
	case 201:
		return "Created";
	case 204:
		return "No Content";
	case 301:
		return "Moved Permanently";
	case 302:
		return "Found";
	case 304:
		return "Not Modified";
	case 400:
		return "Bad Request";
	case 401:
		return "Unauthorized";
	case 403:
		return "Forbidden";
	case 404:
		return "Not Found";
	case 500:
		return "Internal Server Error";
	case 503:
		return "Service Unavailable";
	default:
		return "Status";
	}
}

bool StartsWithNoCase(const std::string &line, const char *prefix)
{
	return strncasecmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

std::string HttpTestServer::Request::header(const std::string &name) const
{
	for (const auto &[key, value] : headers)
		if (strcasecmp(key.c_str(), name.c_str()) == 0)
			return value;
	return std::string();
}

bool HttpTestServer::Request::hasHeader(const std::string &name) const
{
	return std::any_of(headers.begin(), headers.end(),
			   [&](const auto &h) { return strcasecmp(h.first.c_str(), name.c_str()) == 0; });
}

HttpTestServer::HttpTestServer()
{
	listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (listenFd < 0)
		throw std::runtime_error("HttpTestServer: socket failed");

	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the system pick a free one; getsockname below reads back which.
	address.sin_port = 0;
	if (::bind(listenFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
	    ::listen(listenFd, 16) != 0) {
		::close(listenFd);
		throw std::runtime_error("HttpTestServer: cannot listen on 127.0.0.1");
	}
	socklen_t length = sizeof(address);
	::getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &length);
	listenPort = ntohs(address.sin_port);

	// Started last, once the descriptor is listening and the port is known, since the thread uses
	// the descriptor at once.
	acceptThread = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer()
{
	stop();
}

std::string HttpTestServer::url(const std::string &path) const
{
	return "http://127.0.0.1:" + std::to_string(listenPort) + path;
}

void HttpTestServer::respond(const std::string &path, Response response)
{
	respond(path, Handler([response](const Request &) { return response; }));
}

void HttpTestServer::respond(const std::string &path, Handler handler)
{
	std::lock_guard lock(mutex);
	handlers[path] = std::move(handler);
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const
{
	std::lock_guard lock(mutex);
	return received;
}

size_t HttpTestServer::requestCount() const
{
	std::lock_guard lock(mutex);
	return received.size();
}

HttpTestServer::Request HttpTestServer::lastRequest(const std::string &path) const
{
	std::lock_guard lock(mutex);
	// Searched from the newest back, so the first match is the latest request.
	for (auto it = received.rbegin(); it != received.rend(); ++it)
		if (it->path == path)
			return *it;
	return Request();
}

void HttpTestServer::stop()
{
	std::vector<std::thread> threads;
	{
		std::lock_guard lock(mutex);
		// A second call, such as the destructor's after an explicit stop(), has nothing left to
		// do.
		if (stopping)
			return;
		stopping = true;
		// Wakes the blocked accept and every blocked read.
		::shutdown(listenFd, SHUT_RDWR);
		for (int fd : openFds)
			::shutdown(fd, SHUT_RDWR);
	}
	stopped.notify_all();
	// Joined before the connection threads are taken, because only the accept loop adds to that
	// list; after this it can't grow.
	if (acceptThread.joinable())
		acceptThread.join();
	{
		std::lock_guard lock(mutex);
		threads.swap(connectionThreads);
	}
	// Joined without the mutex: each of these threads still needs it in forget() to finish, so
	// holding it here would deadlock.
	for (std::thread &thread : threads)
		thread.join();
	::close(listenFd);
}

void HttpTestServer::acceptLoop()
{
	for (;;) {
		const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
		// The flag is read and the descriptor listed under one lock. So either stop() finds the
		// new connection in openFds and shuts it down, or this loop sees the flag and closes it.
		std::lock_guard lock(mutex);
		if (stopping) {
			if (fd >= 0)
				::close(fd);
			return;
		}
		if (fd < 0)
			continue;
		openFds.push_back(fd);
		connectionThreads.emplace_back([this, fd] { serve(fd); });
	}
}

void HttpTestServer::forget(int fd)
{
	// Removed and closed under the same lock, so stop() can't shut down a number that the system
	// has already given to something else.
	std::lock_guard lock(mutex);
	openFds.erase(std::remove(openFds.begin(), openFds.end(), fd), openFds.end());
	::close(fd);
}

bool HttpTestServer::readRequest(int fd, Request &request)
{
	std::string data;
	size_t headerEnd = std::string::npos;
	char buffer[16384];
	// A request may arrive in pieces, so the whole text is searched again after each read. A
	// client that closes before the blank line gives false.
	while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
		const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
		if (n <= 0)
			return false;
		data.append(buffer, size_t(n));
	}

	const std::string head = data.substr(0, headerEnd);
	// The last read may have gone past the blank line; those bytes are the start of the body.
	std::string rest = data.substr(headerEnd + 4);

	size_t lineEnd = head.find("\r\n");
	const std::string requestLine = head.substr(0, lineEnd);
	// For "GET /echo?q=1 HTTP/1.1" the blanks are at 3 and 13, so the target is the 9 characters
	// from 4, "/echo?q=1", and the path is "/echo".
	const size_t firstBlank = requestLine.find(' ');
	const size_t secondBlank = requestLine.find(' ', firstBlank + 1);
	if (firstBlank == std::string::npos || secondBlank == std::string::npos)
		return false;
	request.method = requestLine.substr(0, firstBlank);
	request.target = requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1);
	request.path = request.target.substr(0, request.target.find('?'));

	// The last header line has no line end of its own, as head stops before it; lineEnd then
	// becomes npos, and the loop ends after that line. Lines without a colon are skipped.
	while (lineEnd != std::string::npos) {
		const size_t start = lineEnd + 2;
		lineEnd = head.find("\r\n", start);
		const std::string line =
		    head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
		const size_t colon = line.find(':');
		if (colon == std::string::npos)
			continue;
		size_t valueStart = colon + 1;
		while (valueStart < line.size() && line[valueStart] == ' ')
			++valueStart;
		request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
	}

	// A client that sent this header may hold its body back until it gets the interim answer, and
	// the read below would wait for it.
	if (StartsWithNoCase(request.header("Expect"), "100-continue") && !SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
		return false;

	const std::string lengthText = request.header("Content-Length");
	const size_t length = lengthText.empty() ? 0 : size_t(std::stoull(lengthText));
	while (rest.size() < length) {
		const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
		if (n <= 0)
			return false;
		rest.append(buffer, size_t(n));
	}
	// Without a Content-Length the body is empty; bytes beyond the stated length are dropped.
	request.body = rest.substr(0, length);
	return true;
}

HttpTestServer::Response HttpTestServer::answerFor(const Request &request)
{
	Handler handler;
	{
		// The handler is copied under the lock and called after it is released, so a handler may
		// itself call requests() or respond().
		std::lock_guard lock(mutex);
		auto it = handlers.find(request.path);
		if (it != handlers.end())
			handler = it->second;
	}
	if (!handler) {
		Response missing;
		missing.status = 404;
		missing.body = "no script for " + request.path;
		return missing;
	}
	return handler(request);
}

void HttpTestServer::serve(int fd)
{
	Request request;
	if (!readRequest(fd, request)) {
		forget(fd);
		return;
	}
	{
		// Recorded before the answer and its delay, so a test can see that a request has arrived
		// while its response is still held back.
		std::lock_guard lock(mutex);
		received.push_back(request);
	}

	const Response response = answerFor(request);
	if (response.delay.count() > 0) {
		std::unique_lock lock(mutex);
		// True means that the server is stopping: the connection closes with no response. False
		// means that the full delay has passed.
		if (stopped.wait_for(lock, response.delay, [this] { return stopping; })) {
			lock.unlock();
			forget(fd);
			return;
		}
	}

	std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
	bool hasLength = false;
	for (const std::string &line : response.headers) {
		hasLength = hasLength || StartsWithNoCase(line, "Content-Length:");
		text += line + "\r\n";
	}
	// A scripted length is sent as written, even if it differs from the body. A HEAD request gets
	// the body's length but not the body.
	if (!hasLength)
		text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
	text += "Connection: close\r\n\r\n";
	if (request.method != "HEAD")
		text += response.body;
	SendAll(fd, text);
	forget(fd);
}
