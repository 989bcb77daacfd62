#include "main-window/update-checker.hpp"
#include "main-window/vyn-basic.hpp"
#include "main-window/whats-new-notice.hpp"
#include "shell/service-address.hpp"
#include "shell/update-branches.hpp"

#include "ui_VYNBasic.h"

void VYNBasic::CheckForUpdates(bool manual)
{
	config_t *global = GlobalConfig();
	// Without an update host the entry stays greyed with its reason; nothing is asked.
	if (!global || !IsServiceAddressSet(ServiceAddress::UpdateHost))
		return;
	if (!updateChecker)
		updateChecker = new UpdateChecker(this, ui->actionCheckForUpdates, global, AppUpdateBranches());
	updateChecker->CheckForUpdates(manual);
}

void VYNBasic::StartWhatsNewFetch(BrowserPanel *browser)
{
	config_t *global = GlobalConfig();
	if (!global || !browser || !IsServiceAddressSet(ServiceAddress::UpdateHost))
		return;
	if (!whatsNewNotice)
		whatsNewNotice = new WhatsNewNotice(
		    this, global, [browser] { return browser; }, [this] { return closing; });
	whatsNewNotice->StartFetch();
}

void VYNBasic::WaitForUpdateThreads()
{
	if (updateChecker)
		updateChecker->WaitForThread();
	if (whatsNewNotice)
		whatsNewNotice->WaitForThreads();
}

void VYNBasic::on_actionShowWhatsNew_triggered()
{
	// Without start-up's fetch there is no browser panel to show the page in.
	if (whatsNewNotice)
		whatsNewNotice->ShowAgain();
}

void VYNBasic::updateCheckFinished()
{
	ui->actionCheckForUpdates->setEnabled(true);
	ui->actionRepair->setEnabled(true);
}
