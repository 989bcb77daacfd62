/*
 * Answers menu entries by opening web pages and local folders with the desktop's own programs.
 * Page addresses come from helper functions, and an empty one opens nothing.
 * ApplyHelpEntryAddresses pairs the entries with the service they depend on.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/service-address.hpp"
#include "shell/web-addresses.hpp"
#include "ui_VYNBasic.h"

#include <vyn-engine.h>

#include <QDesktopServices>
#include <QUrl>

namespace {

void OpenWebPage(const QString &address)
{
	if (address.isEmpty())
		return;
	QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

} // namespace

void VYNBasic::ApplyHelpEntryAddresses()
{
	// Reasons are tool tips of the menus' entries, so the menus show them.
	ui->menuBasic_MainMenu_Help->setToolTipsVisible(true);
	ui->menuLogFiles->setToolTipsVisible(true);
	ui->menuCrashLogs->setToolTipsVisible(true);

	// Several entries share one service, so what ApplyServiceAddress does for WebSite reaches all
	// six of its entries.
	const struct {
		QAction *action;
		ServiceAddress service;
	} entries[] = {
	    {ui->actionHelpPortal, ServiceAddress::WebSite},
	    {ui->actionWebsite, ServiceAddress::WebSite},
	    {ui->actionDiscord, ServiceAddress::WebSite},
	    {ui->actionUploadCurrentLog, ServiceAddress::WebSite},
	    {ui->actionUploadLastLog, ServiceAddress::WebSite},
	    {ui->actionUploadLastCrashLog, ServiceAddress::WebSite},
	    {ui->actionReleaseNotes, ServiceAddress::SourceRepository},
	    {ui->actionCheckForUpdates, ServiceAddress::UpdateHost},
	    {ui->actionShowWhatsNew, ServiceAddress::UpdateHost},
	};
	for (const auto &entry : entries)
		ApplyServiceAddress(entry.action, entry.service);
}

void VYNBasic::on_actionHelpPortal_triggered()
{
	OpenWebPage(WebSiteAddress("/help"));
}

void VYNBasic::on_actionWebsite_triggered()
{
	OpenWebPage(WebSiteAddress(""));
}

void VYNBasic::on_actionDiscord_triggered()
{
	OpenWebPage(WebSiteAddress("/discord"));
}

void VYNBasic::on_actionReleaseNotes_triggered()
{
	const QString releases = SourceRepositoryAddress("/releases/tag");
	// Tested before joining, since an empty address plus "/" and the version would no longer be
	// empty and would pass the check in OpenWebPage. With version 1.2.3 the address ends in
	// "/releases/tag/1.2.3".
	if (releases.isEmpty())
		return;
	OpenWebPage(QStringLiteral("%1/%2").arg(releases, QString::fromUtf8(vyn_get_version_string())));
}

void VYNBasic::on_actionShowSettingsFolder_triggered()
{
	OpenUserFolder("vyn-studio");
}

void VYNBasic::on_actionShowProfileFolder_triggered()
{
	char path[512];
	// path is not initialised, so it may be read just when the call reports a positive length.
	if (GetProfilePath(path, sizeof(path), "") <= 0)
		return;
	QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path)));
}
