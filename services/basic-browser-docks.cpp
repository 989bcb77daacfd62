/*
 * Creates, stores and removes the browser docks a user defines by title and address. Three
 * parallel lists hold the docks, names and addresses, and one index must mean the same dock in
 * each. Loading parses the stored JSON array and adds a dock for each element; saving writes the
 * lists back as one string. If the stored text cannot be parsed, a flag blocks saving so that it
 * is not overwritten.
 */
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"

#include "services/account-docks.hpp"
#include "services/browser-dock.hpp"
#include "services/extra-browsers-model.hpp"
#include "services/service-addresses.hpp"
#include "services/vyn-extra-browsers.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn-module.h>

#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

// The user's own browser docks, kept in the global configuration as a JSON array.

namespace {

// Asks the browser module for its version once and keeps the answer, even the 0 that stands for a
// missing module or export. The first call therefore has to come after the modules are loaded.
int BrowserPanelVersion()
{
	static const int version = [] {
		vyn_module_t *module = vyn_get_module("vyn-browser");
		void *lib = module ? vyn_get_module_lib(module) : nullptr;
		auto get =
		    lib ? reinterpret_cast<int (*)()>(os_dlsym(lib, "vyn_browser_qcef_version_export")) : nullptr;
		return get ? get() : 0;
	}();
	return version;
}

// Pages of a Twitch dashboard pop-out check their referrer; they get the channel's live dashboard.
void FixTwitchReferrer(BrowserWidget *browser, const QString &url)
{
	const QString host = QString::fromStdString(ServiceHostName(ServiceHost::TwitchWeb));
	if (!browser || host.isEmpty() || !url.contains(host + "/popout") || !url.contains("dashboard/live"))
		return;
	// The host is escaped so that its dots match only dots. For a path of
	// /popout/somechannel/dashboard/live the capture is "somechannel", and the referrer's path
	// becomes /somechannel/dashboard/live.
	const QRegularExpression pattern(QRegularExpression::escape(host) + "\\/popout\\/([^/]+)\\/");
	const QString channel = pattern.match(url).captured(1);
	if (channel.isEmpty())
		return;
	const std::string referrer =
	    ServiceAddress(ServiceHost::TwitchWeb, "/") + channel.toStdString() + "/dashboard/live";
	// The channel comes from an address the user typed, so it is quoted before it goes into the
	// single-quoted literal.
	browser->SetStartupScript("Object.defineProperty(document, 'referrer', { get: () => '" +
				  QuoteForScriptString(referrer) + "'});");
}

} // namespace

void VYNBasic::AddExtraBrowserDock(const QString &title, const QString &url, const QString &uuid, bool firstCreate)
{
	const int version = BrowserPanelVersion();

	auto *dock = new BrowserDock(title);
	// A stored id is used again, so a dock keeps its identity between runs; only a dock without
	// one gets a new id. Braces and dashes are stripped in both cases.
	QString id = uuid.isEmpty() ? QUuid::createUuid().toString() : uuid;
	id.replace(QRegularExpression("[{}-]"), "");
	dock->setProperty("uuid", id);
	// Qt's saved window layout finds a dock by this name, so changing the suffix would lose the
	// stored positions.
	dock->setObjectName(title + "_extraBrowser");
	dock->resize(BrowserDock::OpeningSize());
	dock->setMinimumSize(80, 80);
	dock->setWindowTitle(title);
	dock->setAllowedAreas(Qt::AllDockWidgetAreas);

	BrowserWidget *browser =
	    browserPanelInterface ? browserPanelInterface->CreateWidget(dock, url.toStdString(), nullptr) : nullptr;
	if (browser && version > 0)
		browser->SetUserDockFlag(true);
	dock->SetWidget(browser);
	FixTwitchReferrer(browser, url);

	AddDockWidget(dock, Qt::RightDockWidgetArea, true);
	// These three pushes belong together: saving and removal use one index for all the lists.
	extraBrowserDocks.push_back(std::shared_ptr<QDockWidget>(dock));
	extraBrowserDockNames.push_back(title);
	extraBrowserDockUrls.push_back(url);

	if (firstCreate) {
		dock->setFloating(true);
		// Placed in the dock area first, the dock took that area's width; floating, it opens at its own size.
		dock->resize(BrowserDock::OpeningSize());
		// Halves round away from zero. A window at (100, 100) sized 1001 by 601 has its centre at
		// (601, 401), so a dock of 500 by 400 moves to (351, 201). The move follows the resize
		// because it needs the final size.
		auto half = [](int size) { return int(std::lround(size / 2.0)); };
		const QPoint centre = pos() + QPoint(half(width()), half(height()));
		dock->move(centre - QPoint(half(dock->width()), half(dock->height())));
		dock->setVisible(true);
	}
}

void VYNBasic::LoadExtraBrowserDocks()
{
	const char *text =
	    GlobalConfig() ? config_get_string(GlobalConfig(), "BasicWindow", "ExtraBrowserDocks") : nullptr;
	if (!text || !*text)
		return;
	QJsonParseError error;
	const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
	if (error.error != QJsonParseError::NoError || !document.isArray()) {
		// Whatever the user had there stays until the docks are changed in this run.
		keepStoredExtraDocks = true;
		blog(LOG_WARNING, "The custom browser docks could not be read (%s); they are kept as stored",
		     error.error != QJsonParseError::NoError ? error.errorString().toUtf8().constData() : "not a list");
		return;
	}
	// A missing key reads as an empty string, and an empty uuid makes the dock receive a new one.
	for (const QJsonValue &value : document.array()) {
		const QJsonObject entry = value.toObject();
		AddExtraBrowserDock(entry["title"].toString(), entry["url"].toString(), entry["uuid"].toString(),
				    false);
	}
}

void VYNBasic::SaveExtraBrowserDocks()
{
	if (!GlobalConfig() || keepStoredExtraDocks)
		return;
	// One line, ", " between members and elements and ": " after each key.
	auto quoted = [](const QString &text) { return nlohmann::json(text.toStdString()).dump(); };
	// No docks give "[]", which loads again as an empty list. Quotes in a title are escaped by the
	// JSON dump, so My "chat" is stored as "My \"chat\"".
	std::string text = "[";
	for (size_t i = 0; i < extraBrowserDocks.size(); i++) {
		if (i > 0)
			text += ", ";
		text += "{\"title\": " + quoted(extraBrowserDockNames[i]) +
			", \"url\": " + quoted(extraBrowserDockUrls[i]) +
			", \"uuid\": " + quoted(extraBrowserDocks[i]->property("uuid").toString()) + "}";
	}
	text += "]";
	// Sets the value in the configuration object only; writing the file is left to the caller.
	config_set_string(GlobalConfig(), "BasicWindow", "ExtraBrowserDocks", text.c_str());
}

void VYNBasic::ClearExtraBrowserDocks()
{
	extraBrowserDockUrls.clear();
	extraBrowserDockNames.clear();
	extraBrowserDocks.clear();
}

// The index must be below the list size, as erasing past the end is undefined. Later docks move
// down by one: after removing 1 from A, B, C, dock C is at 1. Several removals should therefore
// run from the highest index down.
void VYNBasic::RemoveExtraBrowserDock(size_t i)
{
	const auto at = std::ptrdiff_t(i);
	extraBrowserDockUrls.erase(extraBrowserDockUrls.begin() + at);
	extraBrowserDockNames.erase(extraBrowserDockNames.begin() + at);
	extraBrowserDocks.erase(extraBrowserDocks.begin() + at);
}

void VYNBasic::ForgetExtraDocksSeparator()
{
	// The old one would be left over at the end of the menu.
	if (browserDockSeparator) {
		ui->menuDocks->removeAction(browserDockSeparator);
		browserDockSeparator->deleteLater();
	}
	// Cleared at once, since the action is deleted later from the event loop and must not be used
	// again.
	browserDockSeparator = nullptr;
}

void VYNBasic::ManageExtraBrowserDocks()
{
	// Only one manager window is kept: a second request brings the existing one to the front.
	if (extraBrowsers) {
		extraBrowsers->show();
		extraBrowsers->raise();
		return;
	}
	extraBrowsers = new VYNExtraBrowsers(this);
	extraBrowsers->show();
}
