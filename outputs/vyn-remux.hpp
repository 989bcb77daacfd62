#pragma once

#include "outputs/remux-queue-model.hpp"
#include "shell/owned-thread.hpp"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <memory>

class RemuxWorker;
class QAbstractButton;
namespace Ui {
class VYNRemux;
}

// The remux dialog: recordings rewritten into another container, one after another, on a worker
// thread. In automatic mode it only shows the progress of one job and closes itself after it.
class VYNRemux : public QDialog {
	Q_OBJECT

public:
	VYNRemux(const char *recPath, QWidget *parent = nullptr, bool autoRemux = false);
	~VYNRemux() override;

	bool Running() const;
	// Ends the running job without asking, for a close that nobody may answer.
	void cutRemux();
	void startAutomaticRemux(const QString &inputPath, const QString &outputPath);

	RemuxQueueModel *queueModel() const { return entryModel; }
	// Folders below a dropped folder are walked off the UI thread; true while that runs.
	bool walkingDrop() const { return bool(dropWalker); }
	// Adds dropped files or folders as a drop on the window would.
	void addDroppedPaths(const QStringList &localPaths);

protected:
	void closeEvent(QCloseEvent *event) override;
	void dragEnterEvent(QDragEnterEvent *event) override;
	void dropEvent(QDropEvent *event) override;
	void reject() override;

signals:
	void remux(const QString &source, const QString &target);

public slots:
	void rowCountChanged(const QModelIndex &parent, int first, int last);
	void updateProgress(float percent);
	void remuxFinished(bool success);
	void beginRemux();
	bool stopRemux();
	void clearFinished();
	void clearAll();

private:
	void startNextJob();
	void updateButtons();
	void droppedFilesFound(const QStringList &files);
	QAbstractButton *button(int which) const;

	QPointer<RemuxQueueModel> entryModel;
	OwnedThread<> workerThread{new QThread};
	QPointer<RemuxWorker> worker;
	std::unique_ptr<Ui::VYNRemux> ui;
	bool automaticMode;
	QString automaticTarget;

	OwnedThread<> dropWalker;
	std::shared_ptr<std::atomic<bool>> dropCancelled;
};
