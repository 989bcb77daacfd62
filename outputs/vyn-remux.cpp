/*
 * Drives a queue of remux jobs from the UI thread while a worker object does the work on its own
 * thread. beginRemux opens a batch and startNextJob emits remux for one entry; the worker's
 * remuxFinished signal marks that entry and calls startNextJob again until nothing is pending. An
 * automatic job skips the queue and ends in a delayed close. Both threads share the worker's
 * progressLock, which guards its stop flag and last reported progress. Closing the dialog by any
 * route passes through stopRemux, which may refuse.
 */
#include "outputs/vyn-remux.hpp"

#include "main-window/vyn-basic.hpp"
#include "outputs/remux-entry-path-item-delegate.hpp"
#include "outputs/remux-queue-model.hpp"
#include "outputs/remux-worker.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"

#include "ui_VYNRemux.h"

#include <QCloseEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

VYNRemux::VYNRemux(const char *recPath, QWidget *parent, bool autoRemux)
    : QDialog(parent), entryModel(new RemuxQueueModel(this)), worker(new RemuxWorker), ui(new Ui::VYNRemux),
      automaticMode(autoRemux)
{
	ui->setupUi(this);
	setAcceptDrops(true);
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

	ui->progressBar->setVisible(false);
	// Both buttons stay off until a row arrives and updateButtons finds something in the queue.
	button(QDialogButtonBox::Ok)->setEnabled(false);
	button(QDialogButtonBox::RestoreDefaults)->setEnabled(false);
	if (automaticMode) {
		resize(280, 40);
		ui->tableView->hide();
		ui->buttonBox->hide();
		ui->label->hide();
		// Nothing keeps a handle to an automatic dialog; it goes once its job has ended.
		setAttribute(Qt::WA_DeleteOnClose);
	}
	ui->progressBar->setMinimum(0);
	// The bar counts tenths of a percent, matching the factor in updateProgress.
	ui->progressBar->setMaximum(1000);
	ui->progressBar->setValue(0);

	const QString folder = QString::fromUtf8(recPath ? recPath : "");
	ui->tableView->setModel(entryModel);
	ui->tableView->setItemDelegateForColumn(RemuxQueueModel::SourceColumn,
						new RemuxEntryPathItemDelegate(false, folder, this));
	ui->tableView->setItemDelegateForColumn(RemuxQueueModel::TargetColumn,
						new RemuxEntryPathItemDelegate(true, folder, this));
	ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
	ui->tableView->horizontalHeader()->setSectionResizeMode(RemuxQueueModel::StateColumn, QHeaderView::Fixed);
	// A cell opens for editing as soon as it becomes current, without a double click.
	ui->tableView->setEditTriggers(QAbstractItemView::CurrentChanged);
	ui->tableView->setTextElideMode(Qt::ElideMiddle);
	ui->tableView->setWordWrap(false);

	VYNEventFilter *shortcuts = CreateShortcutFilter();
	shortcuts->setParent(this);
	installEventFilter(shortcuts);

	button(QDialogButtonBox::Ok)->setText(LocaleText("Remux.Remux"));
	button(QDialogButtonBox::Reset)->setText(LocaleText("Remux.ClearFinished"));
	button(QDialogButtonBox::RestoreDefaults)->setText(LocaleText("Remux.ClearAll"));
	button(QDialogButtonBox::Reset)->setEnabled(false);
	connect(button(QDialogButtonBox::Ok), &QAbstractButton::clicked, this, &VYNRemux::beginRemux);
	connect(button(QDialogButtonBox::Reset), &QAbstractButton::clicked, this, &VYNRemux::clearFinished);
	connect(button(QDialogButtonBox::RestoreDefaults), &QAbstractButton::clicked, this, &VYNRemux::clearAll);
	connect(button(QDialogButtonBox::Close), &QAbstractButton::clicked, this, &VYNRemux::close);

	// Connected before the thread starts, which then sees the connections complete.
	worker->moveToThread(workerThread.get());
	connect(worker, &RemuxWorker::updateProgress, this, &VYNRemux::updateProgress);
	connect(worker, &RemuxWorker::remuxFinished, this, &VYNRemux::remuxFinished);
	// The worker has no parent, since an object with one cannot change threads; the end of its
	// thread is what deletes it.
	connect(workerThread.get(), &QThread::finished, worker, &QObject::deleteLater);
	// Sender and receiver live on different threads, so this call is queued: emitting remux
	// returns at once and the job runs on the worker thread.
	connect(this, &VYNRemux::remux, worker, &RemuxWorker::remux);
	workerThread->start(QThread::InheritPriority);
	connect(entryModel, &QAbstractItemModel::rowsInserted, this, &VYNRemux::rowCountChanged);
	connect(entryModel, &QAbstractItemModel::rowsRemoved, this, &VYNRemux::rowCountChanged);

	// The selection waits for the event loop, by which time the dialog may be closing, hence the
	// guarded pointer.
	QPointer<QTableView> view = ui->tableView;
	QMetaObject::invokeMethod(
	    this,
	    [view]() {
		    if (view && view->model())
			    view->setCurrentIndex(view->model()->index(0, RemuxQueueModel::SourceColumn));
	    },
	    Qt::QueuedConnection);
}

VYNRemux::~VYNRemux()
{
	// Being destroyed (at shutdown or after an automatic job) ends the job instead of waiting
	// for a whole file: it stops at its next progress report.
	if (worker)
		worker->cancel();
	workerThread.reset();
	// The flag is set before the thread is released, so the walk stops at the next file instead of
	// finishing a large tree.
	if (dropWalker) {
		dropCancelled->store(true);
		dropWalker.reset();
	}
}

QAbstractButton *VYNRemux::button(int which) const
{
	return ui->buttonBox->button(QDialogButtonBox::StandardButton(which));
}

// The guarded pointer turns null once the worker is deleted, which counts as not running.
bool VYNRemux::Running() const
{
	return worker && worker->isWorking();
}

void VYNRemux::rowCountChanged(const QModelIndex &, int, int)
{
	updateButtons();
}

void VYNRemux::updateButtons()
{
	// The last row is the one that takes new paths, so one row means an empty queue and three rows
	// mean two entries.
	if (entryModel->rowCount() < 2) {
		button(QDialogButtonBox::Ok)->setEnabled(false);
		button(QDialogButtonBox::RestoreDefaults)->setEnabled(false);
		button(QDialogButtonBox::Reset)->setEnabled(false);
		return;
	}
	button(QDialogButtonBox::Ok)->setEnabled(true);
	button(QDialogButtonBox::RestoreDefaults)->setEnabled(true);
	button(QDialogButtonBox::Reset)->setEnabled(entryModel->hasState(Done));
}

void VYNRemux::updateProgress(float percent)
{
	// The fraction is cut off, not rounded: 42.57 percent gives 425 of 1000.
	ui->progressBar->setValue(int(percent * 10));
}

void VYNRemux::beginRemux()
{
	// While a batch runs the button is Stop; between two jobs there is nothing to stop.
	if (entryModel->batchActive() || Running()) {
		stopRemux();
		return;
	}

	// The question comes before any state changes, so an answer other than Yes leaves the queue
	// and buttons as they were.
	const QFileInfoList existing = entryModel->existingTargets();
	if (!existing.isEmpty()) {
		QString text = LocaleText("Remux.FileExists") + QStringLiteral("\n\n");
		for (const QFileInfo &file : existing)
			text += file.canonicalFilePath() + QStringLiteral("\n");
		if (QuestionBox(this, LocaleText("Remux.FileExistsTitle"), text, QMessageBox::Yes | QMessageBox::No,
				QMessageBox::NoButton) != QMessageBox::Yes)
			return;
	}

	entryModel->startBatch();
	ui->progressBar->setVisible(true);
	button(QDialogButtonBox::Ok)->setText(LocaleText("Remux.Stop"));
	setAcceptDrops(false);
	startNextJob();
}

// Starts one job and returns before it is done, or closes the batch when no entry is pending. It
// is called again from remuxFinished, not in a loop.
void VYNRemux::startNextJob()
{
	{
		// Each job starts from zero progress; the worker takes the same lock when it reports.
		std::lock_guard lock(worker->progressLock);
		worker->lastReported = 0.0f;
	}
	QString source, target;
	if (entryModel->takeNextPending(source, target)) {
		emit remux(source, target);
		return;
	}

	entryModel->automaticMode = automaticMode;
	entryModel->endBatch();
	if (!automaticMode) {
		// A single failed entry is enough to choose the error text for the whole batch.
		InformationBox(this, LocaleText("Remux.FinishedTitle"),
			       LocaleText(entryModel->hasState(Error) ? "Remux.FinishedError" : "Remux.Finished"));
	}
	ui->progressBar->setVisible(automaticMode);
	button(QDialogButtonBox::Ok)->setText(LocaleText("Remux.Remux"));
	updateButtons();
	setAcceptDrops(true);
}

// Arrives queued on the UI thread, so it may touch the widgets and the model directly.
void VYNRemux::remuxFinished(bool success)
{
	button(QDialogButtonBox::Ok)->setEnabled(true);
	entryModel->markRunningEntry(success);
	// An automatic job has no successor, so this path returns without startNextJob. The close
	// three seconds later also deletes the dialog, through the attribute set in the constructor.
	if (automaticMode && !automaticTarget.isEmpty()) {
		QTimer::singleShot(3000, this, &VYNRemux::close);
		if (VYNBasic *main = VYNBasic::Get())
			main->ShowStatusBarMessage(LocaleText("Basic.StatusBar.AutoRemuxedTo").arg(automaticTarget));
		return;
	}
	startNextJob();
}

// Clears the same flag as a Yes in stopRemux and returns without waiting for the job to end.
void VYNRemux::cutRemux()
{
	if (!Running())
		return;
	std::lock_guard lock(worker->progressLock);
	worker->working = false;
}

// Returns true when the caller may go on: no job was running, or the user agreed to stop it. True
// does not mean that the job has already ended, only that it was told to.
bool VYNRemux::stopRemux()
{
	if (!Running())
		return true;
	bool stop;
	{
		// Holding the lock pauses the job at its next progress report until the user answers.
		std::lock_guard lock(worker->progressLock);
		QMessageBox box(QMessageBox::Critical, LocaleText("Remux.ExitUnfinishedTitle"),
				LocaleText("Remux.ExitUnfinished"), QMessageBox::Yes | QMessageBox::No);
		box.setDefaultButton(QMessageBox::No);
		stop = box.exec() == QMessageBox::Yes;
		// Still under the lock, so the worker sees the answer before it can continue.
		if (stop)
			worker->working = false;
	}
	return stop;
}

void VYNRemux::clearFinished()
{
	entryModel->removeDoneEntries();
}

void VYNRemux::clearAll()
{
	entryModel->removeAllEntries();
}

// The base handler calls reject on a visible dialog, so stopRemux is reached a second time on this
// path.
void VYNRemux::closeEvent(QCloseEvent *event)
{
	if (!stopRemux()) {
		event->ignore();
		return;
	}
	QDialog::closeEvent(event);
}

// Escape comes here without a close event, so the running job has to be checked here as well.
void VYNRemux::reject()
{
	if (stopRemux())
		QDialog::reject();
}

void VYNRemux::startAutomaticRemux(const QString &inputPath, const QString &outputPath)
{
	if (inputPath.isEmpty() || outputPath.isEmpty() || !automaticMode)
		return;
	ui->progressBar->setVisible(true);
	// A filled target is what tells remuxFinished that the job did not come from the queue.
	automaticTarget = outputPath;
	emit remux(inputPath, outputPath);
}
