/*
 * Sends the account's requests and keeps its tokens and last errors. SendRequest attaches the
 * access token through TrySendRequest and Exchange; on a 401 it has RefreshAccessToken fetch a new
 * token and tries once more, then records the API's error for the calling thread. Tokens and
 * errors are shared between threads under memberMutex, which is held for short copies and released
 * before an exchange. RegisterYoutubeAuth makes the account type available for the YouTube
 * services.
 */
#include "services/youtube-api-wrappers.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/client-credentials.hpp"
#include "services/service-addresses.hpp"
#include "shell/http-request.hpp"
#include "shell/locale-text.hpp"

#include <util/base.h>

#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using json = nlohmann::json;

// Runs one exchange; an empty bearer sends no Authorization header.
bool Exchange(const char *url, const char *contentType, const std::string &verb, const char *data, json &reply,
	      int64_t *code, int dataSize, const std::string &bearer)
{
	std::vector<std::string> headers;
	if (!bearer.empty())
		headers.push_back("Authorization: Bearer " + bearer);

	std::string body;
	std::string error;
	int64_t status = 0;
	const bool success = SendHttpRequest(url, body, error, &status, contentType, verb, data, headers, nullptr,
					     YoutubeApiWrappers::TimeoutSeconds(dataSize), false, dataSize);
	// The status is handed over before the failure returns, so SendRequest sees a 401 even when
	// the body is empty.
	if (code)
		*code = status;

	if (!success || body.empty()) {
		if (!error.empty())
			blog(LOG_WARNING, "YouTube API request failed: %s", error.c_str());
		return false;
	}
	// Bad JSON yields a discarded value instead of an exception. For a status of 400 or more the
	// parsed reply still reaches the caller, who reads the error from it.
	reply = json::parse(body, nullptr, false);
	return !reply.is_discarded() && status < 400;
}

QString TextAt(const json &value, std::initializer_list<const char *> path)
{
	const json *at = &value;
	for (const char *name : path) {
		if (!at->is_object())
			return QString();
		const auto it = at->find(name);
		if (it == at->end())
			return QString();
		at = &*it;
	}
	return at->is_string() ? QString::fromStdString(at->get<std::string>()) : QString();
}

} // namespace

bool IsYouTubeService(const std::string &service)
{
	return std::any_of(youtubeServices.begin(), youtubeServices.end(),
			   [&service](const Auth::Def &def) { return def.service == service; });
}

bool IsYouTubeAccountConnected()
{
	VYNBasic *main = VYNBasic::Get();
	return main && dynamic_cast<YoutubeApiWrappers *>(main->Account().get()) != nullptr;
}

int YoutubeApiWrappers::TimeoutSeconds(int dataSize)
{
	// One minute plus one second for each full 125000 bytes: 2000000 bytes give 60 + 16 = 76
	// seconds, 100000 bytes give 60. Negative sizes count as zero.
	return 60 + std::max(dataSize, 0) / 125000;
}

void YoutubeApiWrappers::SetTokens(const std::string &access, const std::string &refresh)
{
	std::lock_guard lock(memberMutex);
	token = access;
	refreshToken = refresh;
}

std::string YoutubeApiWrappers::AccessToken() const
{
	std::lock_guard lock(memberMutex);
	return token;
}

QString YoutubeApiWrappers::LastErrorMessage() const
{
	std::lock_guard lock(memberMutex);
	const auto found = lastErrors.find(std::this_thread::get_id());
	return found == lastErrors.end() ? QString() : found->second.message;
}

QString YoutubeApiWrappers::LastErrorReason() const
{
	std::lock_guard lock(memberMutex);
	const auto found = lastErrors.find(std::this_thread::get_id());
	return found == lastErrors.end() ? QString() : found->second.reason;
}

void YoutubeApiWrappers::ClearLastError()
{
	SetLastError(QString(), QString());
}

void YoutubeApiWrappers::SetLastError(const QString &message, const QString &reason)
{
	std::lock_guard lock(memberMutex);
	// A missing entry means no error, so clearing removes the thread's entry.
	if (message.isEmpty() && reason.isEmpty())
		lastErrors.erase(std::this_thread::get_id());
	else
		lastErrors[std::this_thread::get_id()] = {message, reason};
}

bool YoutubeApiWrappers::TrySendRequest(const char *url, const char *contentType, const std::string &verb,
					const char *data, json &reply, int64_t *code, int dataSize)
{
	// The token is copied when the request starts; a refresh on another thread does not change it.
	const std::string bearer = AccessToken();
	// Without a token nothing is sent, and code and reply keep the caller's values.
	if (bearer.empty())
		return false;
	return Exchange(url, contentType, verb, data, reply, code, dataSize, bearer);
}

bool YoutubeApiWrappers::RefreshAccessToken()
{
	std::string refresh;
	std::string bearer;
	{
		std::lock_guard lock(memberMutex);
		refresh = refreshToken;
		bearer = token;
	}
	if (refresh.empty())
		return false;

	const std::string clientId = GetClientCredential(ClientCredential::YouTubeClientId);
	const std::string secret = GetClientCredential(ClientCredential::YouTubeSecret);
	// The refresh token is percent-encoded because a raw + or & would change the meaning of the
	// form: a+b becomes a%2Bb.
	const std::string form = "client_id=" + clientId + "&client_secret=" + secret + "&refresh_token=" +
				 QUrl::toPercentEncoding(QString::fromStdString(refresh)).toStdString() +
				 "&grant_type=refresh_token";
	const std::string url = ServiceAddress(ServiceHost::GoogleOAuth, "/token");

	// An account that lost its access token still refreshes, only without the Bearer line.
	json reply;
	if (!Exchange(url.c_str(), "application/x-www-form-urlencoded", std::string(), form.c_str(), reply, nullptr, 0,
		      bearer))
		return false;
	if (!reply.is_object() || reply.contains("error"))
		return false;

	const QString access = TextAt(reply, {"access_token"});
	if (access.isEmpty())
		return false;
	// The lock is taken again just to store the result. The refresh token stays as it was.
	std::lock_guard lock(memberMutex);
	token = access.toStdString();
	return true;
}

bool YoutubeApiWrappers::SendRequest(const char *url, const char *contentType, const std::string &verb,
				     const char *data, json &reply, int dataSize)
{
	int64_t code = 0;
	bool success = TrySendRequest(url, contentType, verb, data, reply, &code, dataSize);
	if (code == 401) {
		if (!RefreshAccessToken())
			return false;
		// Both are reset because an empty second response leaves reply untouched, and the first
		// error would then be reported for the retry. A second 401 is not retried.
		code = 0;
		reply = json();
		success = TrySendRequest(url, contentType, verb, data, reply, &code, dataSize);
	}

	// An error member makes the call fail whatever the status. Without one, a failure stores no
	// details.
	if (!reply.is_object() || !reply.contains("error"))
		return success;

	blog(LOG_ERROR, "YouTube API error:\n\tHTTP status: %ld\n\tURL: %s\n\tJSON: %s", long(code), url,
	     reply.dump().c_str());

	const json &error = reply["error"];
	QString reason;
	// For {"error":{"message":"M","errors":[{"reason":"R"}]}} the stored message is M and the
	// reason R, which GetTranslatedError and Transition look at.
	if (error.is_object() && error.contains("errors") && error["errors"].is_array() && !error["errors"].empty())
		reason = TextAt(error["errors"][0], {"reason"});
	SetLastError(TextAt(error, {"message"}), reason);
	return false;
}

bool YoutubeApiWrappers::GetTranslatedError(QString &message)
{
	return GetTranslatedError(LastErrorReason(), message);
}

bool YoutubeApiWrappers::GetTranslatedError(const QString &reason, QString &message)
{
	const std::string key = "YouTube.Errors." + reason.toStdString();
	const QString translated = LocaleText(key.c_str());
	// A missing translation shows as a text that still has the key's prefix; message is then left
	// as it was.
	if (translated.startsWith("YouTube.Errors."))
		return false;
	message = translated;
	return true;
}

void RegisterYoutubeAuth()
{
	// def is captured by copy, so a factory does not depend on the loop variable when it makes an
	// account later.
	for (const Auth::Def &def : youtubeServices)
		OAuth::RegisterOAuth(
		    def, [def] { return std::make_shared<YoutubeApiWrappers>(def); }, YoutubeAuth::Login, [] {});
}
