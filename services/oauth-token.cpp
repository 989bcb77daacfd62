/*
 * Gets an access token by posting a form to a token address and reading the JSON reply. Both
 * GetToken overloads end in GetTokenInternal, which sends either an authorisation code or, once
 * the token has run out, the stored refresh token. Failures of the exchange are thrown as
 * ErrorInfo to one handler, which logs them and returns false. The results live in token,
 * refreshToken, expireTime and scopeVer; saving them is left to SaveTokens.
 */
#include "services/oauth.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/blocking-task.hpp"
#include "shell/http-request.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"

#include <nlohmann/json.hpp>
#include <util/base.h>

#include <algorithm>

namespace {

using json = nlohmann::json;

// Form values are percent-encoded where a byte would change the form's meaning; other values go
// out byte for byte.
std::string FormValue(const std::string &value)
{
	return PercentEncode(value, "%&+=");
}

std::string StringMember(const json &reply, const char *name)
{
	if (!reply.is_object())
		return std::string();
	const auto it = reply.find(name);
	return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing, non-integer or negative value counts as 0, so the token expires at once rather than
// at a wrapped-around time: -20 gives 0, not a huge unsigned number.
uint64_t SecondsMember(const json &reply, const char *name)
{
	if (!reply.is_object())
		return 0;
	const auto it = reply.find(name);
	if (it == reply.end() || !it->is_number_integer())
		return 0;
	return it->is_number_unsigned() ? it->get<uint64_t>() : uint64_t(std::max<int64_t>(it->get<int64_t>(), 0));
}

// The error object of a refused token request, or null when the body is none.
json ErrorReply(const std::string &body)
{
	// Parsed without exceptions: text that is not JSON yields a discarded value, which is no
	// object and so ends as null.
	json reply = json::parse(body, nullptr, false);
	return StringMember(reply, "error").empty() ? json() : reply;
}

} // namespace

std::string PercentEncode(const std::string &value, const char *reserved)
{
	static const char hex[] = "0123456789ABCDEF";
	const std::string_view special(reserved ? reserved : "");
	std::string out;
	out.reserve(value.size());
	for (const char c : value) {
		// As a plain char, a byte above 0x7F may be negative and would index hex out of range.
		// With %&+= reserved, a b+c becomes a%20b%2Bc.
		const auto byte = static_cast<unsigned char>(c);
		if (byte <= 0x20 || byte >= 0x7F || special.find(c) != std::string_view::npos) {
			out += '%';
			out += hex[byte >> 4];
			out += hex[byte & 0xF];
		} else {
			out += c;
		}
	}
	return out;
}

bool OAuth::GetToken(const char *url, const std::string &client_id, const std::string &secret,
		     const std::string &redirect_uri, int scope_ver, const std::string &auth_code, bool retry)
{
	return GetTokenInternal(url, client_id, secret, redirect_uri, scope_ver, auth_code, retry);
}

bool OAuth::GetToken(const char *url, const std::string &client_id, int scope_ver, const std::string &auth_code,
		     bool retry)
{
	return GetTokenInternal(url, client_id, std::string(), std::string(), scope_ver, auth_code, retry);
}

// The token is given up five seconds early: with expireTime 1000 it is valid up to and including
// 995. The lower bound also keeps the unsigned subtraction from wrapping.
bool OAuth::TokenStillValid() const
{
	// Without a stored expiry (or one below 5) the token counts as expired.
	return !token.empty() && expireTime >= 5 && OAuthNow() <= expireTime - 5;
}

bool OAuth::GetTokenInternal(const char *url, const std::string &client_id, const std::string &secret,
			     const std::string &redirect_uri, int scope_ver, const std::string &auth_code, bool retry)
{
	VYNBasic *main = VYNBasic::Get();
	const QString serviceName = QString::fromStdString(service());

	if (scopeVer > 0 && scopeVer < scope_ver) {
		if (RetryLogin())
			return true;
		WarningBox(main, LocaleText("Auth.InvalidScope.Title"),
			   LocaleText("Auth.InvalidScope.Text").arg(serviceName));
	}

	// A fresh code is exchanged even while the old token is valid.
	if (auth_code.empty() && TokenStillValid())
		return true;

	std::string post = "action=redirect&client_id=" + FormValue(client_id);
	if (!secret.empty())
		post += "&client_secret=" + FormValue(secret);
	if (!redirect_uri.empty())
		post += "&redirect_uri=" + FormValue(redirect_uri);
	if (!auth_code.empty())
		post += "&grant_type=authorization_code&code=" + FormValue(auth_code);
	else
		post += "&grant_type=refresh_token&refresh_token=" + FormValue(refreshToken);

	try {
		bool success = false;
		std::string body;
		std::string error;
		int64_t status = 0;
		const std::string target = url ? url : "";
		// The body of a refused request is read as well: it names the reason.
		ExecuteBlockingTask(
		    [&] {
			    success = SendHttpRequest(target.c_str(), body, error, &status,
						      "application/x-www-form-urlencoded", "POST", post.c_str(), {},
						      nullptr, 5, false);
		    },
		    LocaleText("Auth.Authing.Title"), LocaleText("Auth.Authing.Text").arg(serviceName));

		json reply;
		// A refusal with a JSON error goes on to the checks below, so invalid_grant in a 400 reply
		// can lead to a new login; a 502 with an HTML page is reported by its status.
		if (success && status >= 400) {
			reply = ErrorReply(body);
			if (reply.is_null())
				throw ErrorInfo{"Failed to get token from remote",
						"The requested URL returned error: " + std::to_string(status)};
		} else {
			if (!success || body.empty())
				throw ErrorInfo{"Failed to get token from remote", error};
			try {
				reply = json::parse(body);
			} catch (const json::exception &e) {
				throw ErrorInfo{"Failed to parse json", e.what()};
			}
		}

		const std::string replyError = StringMember(reply, "error");
		// A successful RetryLogin ends the call here, and nothing of this reply is stored.
		if (!retry && replyError == "invalid_grant" && RetryLogin())
			return true;
		if (!replyError.empty())
			throw ErrorInfo{replyError, StringMember(reply, "error_description")};

		expireTime = OAuthNow() + SecondsMember(reply, "expires_in");

		token = StringMember(reply, "access_token");
		if (token.empty())
			throw ErrorInfo{"Failed to get token from remote", ""};

		// A refresh leaves refreshToken and scopeVer as they were; only a code exchange sets them.
		if (!auth_code.empty()) {
			refreshToken = StringMember(reply, "refresh_token");
			if (refreshToken.empty())
				throw ErrorInfo{"Failed to get refresh token from remote", ""};
			scopeVer = scope_ver;
		}
		return true;

	} catch (const ErrorInfo &info) {
		// With retry set, the box is left out but the failure is still logged.
		if (!retry)
			WarningBox(main, LocaleText("Auth.AuthFailure.Title"),
				   LocaleText("Auth.AuthFailure.Text")
				       .arg(serviceName, QString::fromStdString(info.message),
					    QString::fromStdString(info.error)));
		blog(LOG_WARNING, "%s: %s: %s", "GetTokenInternal", info.message.c_str(), info.error.c_str());
		return false;
	}
}
