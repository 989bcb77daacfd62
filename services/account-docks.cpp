/*
 * Holds the steps that accounts with browser docks have in common: fetching JSON while the window
 * waits, reporting a failed request, building a dock and keeping the window layout. The layout
 * travels as base64 text through the account's config section. Qt matches docks by object name on
 * a restore, so they must already exist under the names they were saved with.
 */
#include "services/account-docks.hpp"

#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/browser-dock.hpp"
#include "shell/blocking-task.hpp"
#include "shell/http-request.hpp"
#include "shell/locale-text.hpp"

#include <browser-panel.hpp>
#include <util/base.h>
#include <util/config-file.h>

#include <QMessageBox>

#include <cstdio>

void ReportChannelFailure(const std::string &service, const Auth::ErrorInfo &info)
{
	// The box is modal, so the log line below is written once the user closes it. One arg call
	// fills all three places together, which leaves a "%1" inside the service's message untouched.
	QMessageBox::warning(VYNBasic::Get(), LocaleText("Auth.ChannelFailure.Title"),
			     LocaleText("Auth.ChannelFailure.Text")
				 .arg(QString::fromStdString(service), QString::fromStdString(info.message),
				      QString::fromStdString(info.error)));
	blog(LOG_WARNING, "%s: %s: %s", "GetChannelInfo", info.message.c_str(), info.error.c_str());
}

bool FetchAccountJson(const std::string &service, const std::string &url, const std::vector<std::string> &headers,
		      std::string &body, std::string &error, int64_t *responseCode)
{
	bool success = false;
	// Stays 0, and is reported as 0, if the request never sets it.
	int64_t code = 0;
	auto task = [&] {
		success = SendHttpRequest(url.c_str(), body, error, &code, "application/json", std::string(), nullptr,
					  headers, nullptr, 5, true);
	};
	ExecuteBlockingTask(task, LocaleText("Auth.LoadingChannel.Title"),
			    LocaleText("Auth.LoadingChannel.Text").arg(QString::fromStdString(service)));
	if (responseCode)
		*responseCode = code;
	return success;
}

BrowserDock *MakeAccountDock(const char *titleKey, const char *objectName, const std::string &url, QSize size,
			     QSize minimumSize)
{
	const QString title = LocaleText(titleKey);
	auto *dock = new BrowserDock(title);
	dock->setObjectName(objectName);
	dock->resize(size);
	dock->setMinimumSize(minimumSize);
	dock->setWindowTitle(title);
	dock->setAllowedAreas(Qt::AllDockWidgetAreas);
	// Without the browser panel the caller still gets a dock, just an empty one.
	if (browserPanelInterface)
		dock->SetWidget(browserPanelInterface->CreateWidget(dock, url, PanelCookieManager()));
	return dock;
}

void RestoreAccountDockState(VYNBasic *main, const char *section)
{
	const char *state = config_get_string(main->Config(), section, "DockState");
	if (!state || !*state)
		return;
	// Skipped only for a window that is both hidden and maximised. The 0 is the layout version and
	// must equal the one given to saveState, or Qt refuses the state.
	if (main->isVisible() || !main->isMaximized())
		main->restoreState(QByteArray::fromBase64(QByteArray(state)), 0);
}

void SaveAccountDockState(VYNBasic *main, const char *section)
{
	config_set_string(main->Config(), section, "DockState", main->saveState(0).toBase64().constData());
}

std::string QuoteForScriptString(const std::string &text)
{
	std::string quoted;
	quoted.reserve(text.size());
	// Unsigned, so that UTF-8 bytes from 0x80 up pass through unchanged instead of counting as
	// negative and below 0x20.
	for (unsigned char c : text) {
		switch (c) {
		case '\\':
			quoted += "\\\\";
			break;
		case '\'':
			quoted += "\\'";
			break;
		case '"':
			quoted += "\\\"";
			break;
		case '\n':
			quoted += "\\n";
			break;
		case '\r':
			quoted += "\\r";
			break;
		case '<':
			// Keeps "</script>" from ending an inline script.
			quoted += "\\x3C";
			break;
		default:
			if (c < 0x20) {
				char escaped[8];
				// Two digits always, as a script's \x escape takes exactly two: a tab becomes
				// \x09, four characters and the terminator in a buffer of eight.
				std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
				quoted += escaped;
			} else {
				quoted += char(c);
			}
		}
	}
	return quoted;
}
