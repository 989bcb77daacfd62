/*
 * Downloads files of the update service, checks their signatures and keeps them with those
 * signatures as a local cache. A fetch sends the digest of the cached copy; a new body is verified
 * before it is stored, and on "not modified" the cached copy is verified again before its text is
 * handed out. The service address and the public key are shared state, each under its own mutex.
 * Helpers throw std::string messages, which QuickReadFile and CalculateFileHash catch and log,
 * while other failures travel to the caller of FetchSignedUpdateFile.
 */
#include "shell/signed-update-file.hpp"

#include "shell/global-config.hpp"
#include "shell/http-request.hpp"

#include <update-crypto.hpp>
#include <vyn-platform.hpp>

#include <util/base.h>
#include <util/platform.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>

#ifndef VYN_UPDATE_URL
#define VYN_UPDATE_URL ""
#endif

namespace {

std::mutex urlMutex;
std::string serviceUrl = VYN_UPDATE_URL;

// Read from the bundle once per run, again only while it is still empty.
std::mutex publicKeyMutex;
std::string publicKey;

// Callers set errno to 0 before their operation, so an older error is not reported as the cause.
std::string SystemError()
{
	return errno ? std::string(strerror(errno)) : std::string("unknown error");
}

// Returns 40 hex digits for the 20-byte digest, or nothing when the file cannot be read.
std::optional<std::string> CalculateFileHash(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in.is_open() || !in.good())
		return std::nullopt;

	try {
		Blake2bDigest digest(20);
		std::vector<char> block(65536);
		for (;;) {
			in.read(block.data(), std::streamsize(block.size()));
			if (in.bad())
				return std::nullopt;
			// The last block is usually short, so the bytes read are hashed before the end is
			// tested: 70000 bytes go in as 65536 and then 4464.
			if (!digest.Update(block.data(), size_t(in.gcount())))
				throw std::string("digest update failed");
			if (in.eof())
				break;
		}
		return digest.FinalHex();
	} catch (const std::string &text) {
		blog(LOG_DEBUG, "%s: %s", "CalculateFileHash", text.c_str());
		return std::nullopt;
	}
}

// Turns "a5" into the byte 0xA5, in either letter case. A lone last digit would be skipped, so
// VerifySignedData refuses odd lengths beforehand. After a false return, bytes may hold a partial
// result.
bool HexToBytes(const std::string &hex, std::string &bytes)
{
	auto nibble = [](char c) -> int {
		if (c >= '0' && c <= '9')
			return c - '0';
		if (c >= 'a' && c <= 'f')
			return c - 'a' + 10;
		if (c >= 'A' && c <= 'F')
			return c - 'A' + 10;
		return -1;
	};
	bytes.clear();
	bytes.reserve(hex.size() / 2);
	for (size_t i = 0; i + 1 < hex.size(); i += 2) {
		const int high = nibble(hex[i]);
		const int low = nibble(hex[i + 1]);
		if (high < 0 || low < 0)
			return false;
		bytes.push_back(char(high << 4 | low));
	}
	return true;
}

// Throws the reason of a failed check.
void VerifySignedData(const char *name, const std::string &data, const std::string &signature)
{
	if (signature.empty() || signature.size() > 0xFFFF || signature.size() % 2 != 0)
		throw FormatText("Missing or invalid signature for %s: %s", name, signature.c_str());

	// Held until the check is done, so ForgetUpdatePublicKey cannot clear the key while it is in
	// use.
	std::lock_guard lock(publicKeyMutex);
	if (publicKey.empty()) {
		std::string path;
		if (!FindBundleDataFile("VYNPublicRSAKey.pem", path))
			throw std::string("Could not find VYN public key file!");
		if (!QuickReadFile(path.c_str(), publicKey)) {
			// A failed read can leave a resized buffer behind; clearing it makes the next call
			// read the key file again.
			publicKey.clear();
			throw std::string("Could not read VYN public key file!");
		}
	}

	std::string signatureBytes;
	if (!HexToBytes(signature, signatureBytes))
		throw FormatText("Missing or invalid signature for %s: %s", name, signature.c_str());
	if (!VerifyUpdateSignature(publicKey, data, signatureBytes))
		throw FormatText("Signature check failed for %s", name);
}

// The detailed reason goes to the log, and the caller gets a shorter message.
void CheckDataSignature(const char *name, const std::string &data, const std::string &signature)
{
	try {
		VerifySignedData(name, data, signature);
	} catch (const std::string &text) {
		blog(LOG_WARNING, "%s: %s", "CheckDataSignature", text.c_str());
		throw FormatText("Invalid %s signature", name);
	}
}

// The engine's safe save: a temporary file renamed over the old copy, so a failed write never
// leaves a half-written cached file behind.
void QuickWriteFile(const std::string &path, const std::string &data)
{
	errno = 0;
	// The final false leaves out the UTF-8 marker, so the file holds exactly the bytes that the
	// signature covers.
	if (!os_quick_write_utf8_file(path.c_str(), data.data(), data.size(), false)) {
		const std::string reason =
		    FormatText("Failed to write file '%s': %s", path.c_str(), SystemError().c_str());
		blog(LOG_WARNING, "%s: %s", "QuickWriteFile", reason.c_str());
		throw FormatText("Could not write file '%s'", path.c_str());
	}
}

std::string SignaturePath(const std::string &path)
{
	return path + ".sig";
}

} // namespace

std::string UpdateServiceUrl()
{
	std::lock_guard lock(urlMutex);
	return serviceUrl;
}

void SetUpdateServiceUrl(const std::string &url)
{
	std::lock_guard lock(urlMutex);
	serviceUrl = url;
	// Paths bring their own leading slash, so every trailing one is removed here.
	while (!serviceUrl.empty() && serviceUrl.back() == '/')
		serviceUrl.pop_back();
}

std::string UpdateServiceFileUrl(const char *path)
{
	return UpdateServiceUrl() + path;
}

void ForgetUpdatePublicKey()
{
	std::lock_guard lock(publicKeyMutex);
	publicKey.clear();
}

std::string FormatText(const char *format, ...)
{
	if (!format)
		return std::string();

	va_list args;
	va_start(args, format);
	// The arguments are walked twice, once to measure and once to write, and a va_list cannot be
	// reused after the first pass.
	va_list copy;
	va_copy(copy, args);
	const int size = vsnprintf(nullptr, 0, format, copy);
	va_end(copy);

	std::string text;
	if (size > 0) {
		// One extra byte makes room for the terminator and is cut off again: "abc" needs 4 bytes
		// and ends with size 3.
		text.resize(size_t(size) + 1);
		vsnprintf(text.data(), text.size(), format, args);
		text.resize(size_t(size));
	}
	va_end(args);
	return text;
}

bool QuickReadFile(const char *path, std::string &data)
{
	try {
		errno = 0;
		std::ifstream in(path, std::ios::binary);
		if (!in.is_open() || !in.good())
			throw FormatText("Failed to open file '%s': %s", path, SystemError().c_str());

		in.seekg(0, std::ios::end);
		const std::streamoff size = in.tellg();
		in.seekg(0, std::ios::beg);
		// tellg returns -1 on failure, which must not reach resize as a huge size.
		if (size < 0 || !in.good())
			throw FormatText("Failed to read file '%s': %s", path, SystemError().c_str());

		// The buffer changes before the read succeeds, so data is only meaningful when true is
		// returned. An empty file succeeds with empty data.
		data.resize(size_t(size));
		in.read(data.data(), std::streamsize(size));
		if (in.gcount() != std::streamsize(size))
			throw FormatText("Failed to read file '%s': %s", path, SystemError().c_str());
		return true;
	} catch (const std::string &text) {
		blog(LOG_WARNING, "%s: %s", "QuickReadFile", text.c_str());
		return false;
	}
}

bool FetchSignedUpdateFile(config_t *global, const char *name, const char *file, const std::string &url,
			   std::string *text, const std::vector<std::string> &extraHeaders)
{
	char pathBuffer[4096];
	if (GetUserConfigPath(pathBuffer, sizeof(pathBuffer), file) <= 0)
		throw FormatText("Could not write file '%s'", file);
	const std::string path = pathBuffer;
	const std::string signaturePath = SignaturePath(path);

	std::vector<std::string> headers = extraHeaders;
	// A copy whose signature was not kept could not be checked after "not modified", so the
	// service is only told about copies that can be.
	if (os_file_exists(signaturePath.c_str())) {
		if (const auto hash = CalculateFileHash(path))
			headers.push_back("If-None-Match: " + *hash);
	}

	const std::string guid = GetInstallGUID(global);
	if (!guid.empty())
		headers.push_back("X-VYN2-GUID: " + guid);

	// With no service set, UpdateServiceFileUrl returns the bare path, such as "/a.json", so a
	// leading slash is treated like an empty URL.
	if (url.empty() || url[0] == '/')
		throw FormatText("Failed to fetch %s file: %s", name, "no update service is set");

	std::string body, error, signature;
	int64_t responseCode = 0;
	const bool success = SendHttpRequest(url.c_str(), body, error, &responseCode, nullptr, std::string(), nullptr,
					     headers, &signature, UpdateRequestTimeoutSeconds, true);

	if (!success) {
		// A missing file is an ordinary answer, even when the request itself reports it as a
		// failure.
		if (responseCode == 404)
			return false;
		throw FormatText("Failed to fetch %s file: %s", name, error.c_str());
	}

	switch (responseCode) {
	case 200:
		// The check throws before anything is written, so a rejected body leaves the cached copy
		// as it was. If saving the signature fails, an older one may remain beside the new body; a
		// later "not modified" with text then fails the check and drops both files.
		CheckDataSignature(name, body, signature);
		QuickWriteFile(path, body);
		QuickWriteFile(signaturePath, signature);
		if (text)
			*text = std::move(body);
		return true;

	case 304: {
		if (!text)
			return true;
		std::string cached, keptSignature;
		if (!QuickReadFile(path.c_str(), cached))
			throw FormatText("Could not read file '%s'", path.c_str());
		// An unreadable signature becomes an empty one, which the check below refuses, so the copy
		// is dropped as well.
		if (!QuickReadFile(signaturePath.c_str(), keptSignature))
			keptSignature.clear();
		try {
			CheckDataSignature(name, cached, keptSignature);
		} catch (...) {
			// A copy changed since it was fetched is dropped, so the next fetch asks afresh.
			os_unlink(path.c_str());
			os_unlink(signaturePath.c_str());
			throw;
		}
		*text = std::move(cached);
		return true;
	}

	case 404:
		return false;

	// Other successful statuses, such as 204, carry no usable file and are errors too.
	default:
		throw FormatText("Failed to fetch %s file: %s", name, error.c_str());
	}
}
