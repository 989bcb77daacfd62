/*
 * Holds the actions around logs, the About window, update checks and restarting. An upload goes
 * from SendLogFile, which reads the log and starts a thread to post it, to one of two finishing
 * slots, which open a dialog with the returned address or show an error. The log menu is disabled
 * in between, so the menu cannot start a second upload meanwhile. The upload thread and the patron
 * text thread are held by members that WaitForHelpRequests clears.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/log-file.hpp"
#include "shell/message-boxes.hpp"
#include "shell/remote-text-thread.hpp"
#include "shell/service-address.hpp"
#include "shell/vyn-about.hpp"
#include "shell/vyn-log-reply.hpp"
#include "shell/web-addresses.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <util/bmem.h>
#include <util/platform.h>
#include <vyn-data.h>
#include <vyn-engine.h>

#include <QDesktopServices>
#include <QUrl>

namespace {

// Our sentence first; the transfer's own text only as its reason.
void ShowUploadError(QWidget *parent, const QString &error)
{
	const QString reason = error.isEmpty() ? LocaleText("LogReturnDialog.ErrorUploadingLog.EmptyReply") : error;
	CriticalBox(parent, LocaleText("LogReturnDialog.ErrorUploadingLog"),
		    LocaleText("LogReturnDialog.ErrorUploadingLog.Text").arg(reason));
}

} // namespace

// The window owns the thread from here on, and one set earlier is destroyed.
void VYNBasic::SetPatronJsonThread(RemoteTextThread *thread)
{
	patronJsonThread.reset(thread);
}

void VYNBasic::UpdatePatronJson(const QString &text, const QString &error)
{
	// A failed request keeps the text from an earlier successful one.
	if (!error.isEmpty())
		return;
	patronJson = text.toUtf8();
}

void VYNBasic::WaitForHelpRequests()
{
	patronJsonThread.reset();
	logUploadThread.reset();
}

void VYNBasic::on_actionShowAbout_triggered()
{
	// The old window deletes itself on closing, so there is one About window at a time and no
	// explicit delete.
	if (about)
		about->close();
	about = new VYNAbout(this);
	about->setAttribute(Qt::WA_DeleteOnClose, true);
	about->show();
}

void VYNBasic::SendLogFile(const char *subdir, const char *file, bool crash)
{
	// The upload entries are greyed then; a call from elsewhere must not send to nowhere either.
	if (!IsServiceAddressSet(ServiceAddress::WebSite))
		return;
	char folder[512];
	if (GetUserConfigPath(folder, sizeof(folder), subdir) <= 0)
		return;
	std::string path = folder;
	path += "/";
	// Appending a null pointer to a std::string is undefined, so a missing name adds nothing.
	path += file ? file : "";

	char *contents = os_quick_read_utf8_file(path.c_str());
	if (!contents) {
		blog(LOG_WARNING, "Failed to read log file %s", path.c_str());
		return;
	}
	std::string log = contents;
	// The buffer comes from the engine's allocator and has to go back through bfree, not free or
	// delete; the text has been copied by then.
	bfree(contents);
	if (log.empty())
		return;

	// Disabled only after the last early return, because the finishing slots are what enables it
	// again. A return added below this line would leave the menu grey.
	ui->menuLogFiles->setEnabled(false);

	std::string body = "VYN ";
	body += vyn_get_version_string();
	body += " log file uploaded at ";
	body += CurrentDateTimeString();
	body += "\n\n";
	body += log;

	auto *thread = new RemoteTextThread(WebSiteAddress("/logs/upload").toStdString(), "text/plain", body, 0);
	logUploadThread.reset(thread);
	// Connected before start(), so that even a very quick reply finds its slot.
	if (crash)
		connect(thread, &RemoteTextThread::Result, this, &VYNBasic::crashUploadFinished);
	else
		connect(thread, &RemoteTextThread::Result, this, &VYNBasic::logUploadFinished);
	thread->start();
}

void VYNBasic::logUploadFinished(const QString &text, const QString &error)
{
	ui->menuLogFiles->setEnabled(true);
	// The reply text decides: if there is any, the dialog opens. With both strings empty,
	// ShowUploadError gives its own empty-reply reason.
	if (!text.isEmpty())
		openLogDialog(text, false);
	else
		ShowUploadError(this, error);
}

void VYNBasic::crashUploadFinished(const QString &text, const QString &error)
{
	ui->menuLogFiles->setEnabled(true);
	if (!text.isEmpty())
		openLogDialog(text, true);
	else
		ShowUploadError(this, error);
}

void VYNBasic::openLogDialog(const QString &text, bool crash)
{
	QString url;
	// A reply that is not valid JSON leaves the address empty, and the dialog opens all the same.
	// The address is copied into a QString before the parsed reply goes out of scope.
	if (VYNData reply = Adopt(vyn_data_create_from_json(text.toUtf8().constData())))
		url = QString::fromUtf8(vyn_data_get_string(reply, "url"));
	VYNLogReply dialog(this, url, crash);
	dialog.exec();
}

void VYNBasic::OpenUserFolder(const char *name)
{
	char path[512];
	if (GetUserConfigPath(path, sizeof(path), name) <= 0)
		return;
	QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(path)));
}

void VYNBasic::on_actionShowLogs_triggered()
{
	OpenUserFolder("vyn-studio/logs");
}

void VYNBasic::on_actionUploadCurrentLog_triggered()
{
	SendLogFile("vyn-studio/logs", CurrentLogFileName(), false);
}

void VYNBasic::on_actionUploadLastLog_triggered()
{
	SendLogFile("vyn-studio/logs", LastLogFileName(), false);
}

void VYNBasic::on_actionShowCrashLogs_triggered()
{
	OpenUserFolder("vyn-studio/crashes");
}

void VYNBasic::on_actionUploadLastCrashLog_triggered()
{
	SendLogFile("vyn-studio/crashes", LastCrashLogFileName(), true);
}

void VYNBasic::on_actionCheckForUpdates_triggered()
{
	CheckForUpdates(true);
}

void VYNBasic::on_actionRepair_triggered() {}

void VYNBasic::on_actionRestartSafe_triggered()
{
	LaunchState &launch = Launch();
	const QMessageBox::StandardButton button = QuestionBox(
	    this, LocaleText("Restart"), LocaleText(launch.safeMode ? "SafeMode.RestartNormal" : "SafeMode.Restart"));
	if (button != QMessageBox::Yes)
		return;
	// Exactly one flag becomes true: from safe mode the normal restart, otherwise the safe one.
	// They are set before close(), so the shutdown it begins can already see them. Any answer but
	// Yes leaves both untouched.
	launch.restartRequested = launch.safeMode;
	launch.restartSafeRequested = !launch.safeMode;
	close();
}
