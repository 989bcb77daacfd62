/*
 * The check runs on the worker thread and its notice on the thread the object lives in;
 * noticeMutex, noticeOpen and noticeClosed join the two. The worker refreshes the branch list,
 * looks up the configured branch, waits for a notice if that fails, and then emits the result.
 * Setting abandoned ends the wait and suppresses the result.
 */
#include "shell/mac-update-thread.hpp"

#include "shell/http-request.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/signed-update-file.hpp"
#include "shell/update-branches.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <QWidget>

MacUpdateThread::MacUpdateThread(bool manual, config_t *global, UpdateBranchCache &branches, QWidget *mainWindow)
    : manual(manual), global(global), branches(branches), mainWindow(mainWindow)
{
}

MacUpdateThread::~MacUpdateThread()
{
	// Must come before wait(): the worker could otherwise be waiting for a notice that this
	// blocked thread can no longer show.
	Abandon();
	wait();
}

void MacUpdateThread::Abandon()
{
	abandoned = true;
	// Taking the mutex keeps the wake-up from being lost: the worker either sees the flag before
	// it sleeps or is already waiting when notified.
	std::lock_guard lock(noticeMutex);
	noticeClosed.notify_all();
}

void MacUpdateThread::run()
{
	SetHttpAbortFlag(&abandoned);
	try {
		QString branch = QStringLiteral("stable");

		std::string text;
		// When this yields nothing, the lookup below uses the branches already held.
		if (FetchSignedUpdateFile(global, "branches", "vyn-studio/updates/branches.json",
					  UpdateServiceFileUrl("/update_studio/branches.json"), &text))
			branches.ReplaceUpdateBranches(text);

		if (!LookUpConfiguredBranch(global, branches, branch)) {
			config_set_string(global, "General", "UpdateBranch", "stable");
			ShowNoticeAndWait(LocaleText("Updater.BranchNotFound.Title"),
					  LocaleText("Updater.BranchNotFound.Text"));
		}

		if (!abandoned)
			emit Result(branch, manual);
	} catch (const std::string &text) {
		blog(LOG_WARNING, "%s: %s", "run", text.c_str());
	} catch (const char *text) {
		blog(LOG_WARNING, "%s: %s", "run", text);
	}
	SetHttpAbortFlag(nullptr);
}

void MacUpdateThread::ShowNoticeAndWait(const QString &title, const QString &text)
{
	std::unique_lock lock(noticeMutex);
	if (abandoned)
		return;
	noticeOpen = true;
	// Queued to the thread this object lives in, since widgets must not be used from the worker.
	QMetaObject::invokeMethod(this, "infoMsg", Qt::QueuedConnection, Q_ARG(QString, title), Q_ARG(QString, text));
	noticeClosed.wait(lock, [this] { return !noticeOpen || abandoned; });
}

void MacUpdateThread::infoMsg(const QString &title, const QString &text)
{
	// The owner may delete the thread while the box runs its own event loop.
	QPointer<MacUpdateThread> self(this);
	InformationBox(mainWindow.data(), title, text);
	if (!self)
		return;

	std::lock_guard lock(noticeMutex);
	noticeOpen = false;
	noticeClosed.notify_all();
}
