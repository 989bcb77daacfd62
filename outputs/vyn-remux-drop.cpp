#include "outputs/vyn-remux.hpp"

#include "outputs/remux-queue-model.hpp"
#include "shell/locale-text.hpp"

#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>

// Every remuxable file below a folder; links are not followed, so a link loop cannot trap the walk.
static QStringList WalkDroppedPaths(const QStringList &paths, const std::atomic<bool> &cancelled)
{
	static const QStringList filters = {
	    QStringLiteral("*.flv"), QStringLiteral("*.mp4"), QStringLiteral("*.mov"),
	    QStringLiteral("*.mkv"), QStringLiteral("*.ts"),  QStringLiteral("*.m3u8"),
	};
	QStringList files;
	for (const QString &path : paths) {
		const QFileInfo info(path);
		if (!info.isDir()) {
			files.append(info.canonicalFilePath());
			continue;
		}
		QDirIterator it(path, filters, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
				QDirIterator::Subdirectories);
		while (it.hasNext() && !cancelled.load())
			files.append(QFileInfo(it.next()).absoluteFilePath());
	}
	return files;
}

void VYNRemux::dragEnterEvent(QDragEnterEvent *event)
{
	if (event->mimeData()->hasUrls() && !Running() && !dropWalker)
		event->accept();
}

void VYNRemux::dropEvent(QDropEvent *event)
{
	QStringList paths;
	for (const QUrl &url : event->mimeData()->urls())
		paths.append(url.toLocalFile());
	addDroppedPaths(paths);
}

void VYNRemux::addDroppedPaths(const QStringList &localPaths)
{
	if (dropWalker)
		return;
	// Large folder trees are walked on their own thread so that the window keeps responding.
	auto cancelled = std::make_shared<std::atomic<bool>>(false);
	dropCancelled = cancelled;
	// The destructor waits for the walk, so the dialog outlives every call posted from it.
	dropWalker.reset(QThread::create([this, localPaths, cancelled]() {
		QStringList files = WalkDroppedPaths(localPaths, *cancelled);
		if (cancelled->load())
			return;
		QMetaObject::invokeMethod(
		    this, [this, files]() { droppedFilesFound(files); }, Qt::QueuedConnection);
	}));
	dropWalker->start();
}

void VYNRemux::droppedFilesFound(const QStringList &files)
{
	dropWalker.reset();
	if (files.isEmpty()) {
		QMessageBox box(QMessageBox::Information, LocaleText("Remux.NoFilesAddedTitle"),
				LocaleText("Remux.NoFilesAdded"), QMessageBox::Ok);
		box.exec();
		return;
	}
	if (automaticMode)
		return;
	const int last = entryModel->rowCount() - 1;
	entryModel->setData(entryModel->index(last, RemuxQueueModel::SourceColumn), files,
			    RemuxQueueModel::AddPathsRole);
}
