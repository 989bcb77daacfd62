#pragma once

#include "services/auth.hpp"

#include <QString>

#include <string>
#include <vector>

class BrowserDock;
class VYNBasic;

// Shared pieces of the accounts that keep browser docks (Restream, Twitch).

// The channel-failure box and its warning line, for a failed stream-key or channel request.
void ReportChannelFailure(const std::string &service, const Auth::ErrorInfo &info);

// Runs a GET with the Client-ID and bearer lines on a worker thread while the window waits.
// Returns whether the transfer succeeded; the reply code is filled when asked for.
bool FetchAccountJson(const std::string &service, const std::string &url, const std::vector<std::string> &headers,
		      std::string &body, std::string &error, int64_t *responseCode);

// A floating-capable browser dock of an account page, with the profile's cookie store.
BrowserDock *MakeAccountDock(const char *titleKey, const char *objectName, const std::string &url, QSize size,
			     QSize minimumSize);

// Puts back the window layout saved with the account, as long as the window is visible or not
// maximised.
void RestoreAccountDockState(VYNBasic *main, const char *section);
// The window's layout, as kept in the account's section.
void SaveAccountDockState(VYNBasic *main, const char *section);

// Text that stays inside a single-quoted script string literal.
std::string QuoteForScriptString(const std::string &text);
