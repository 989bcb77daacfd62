/*
 * Holds the remux queue as a table and moves each entry through its states. setData adds, changes
 * or removes entries, and refreshEntry then checks the source and proposes a target. startBatch
 * turns Ready into Pending, takeNextPending hands out one entry as Running, and markRunningEntry
 * records its result before the next is taken; endBatch returns what is left to Ready. Outside a
 * batch the view shows one empty row after the last entry, which is not in the queue.
 */
#include "outputs/remux-queue-model.hpp"

#include "shell/locale-text.hpp"

#include <QApplication>
#include <QDir>
#include <QStyle>

int RemuxQueueModel::rowCount(const QModelIndex &) const
{
	// With 3 entries this gives 4 rows, or 3 while a batch runs.
	return int(queue.size()) + (batchRunning ? 0 : 1);
}

int RemuxQueueModel::columnCount(const QModelIndex &) const
{
	return 3;
}

QVariant RemuxQueueModel::data(const QModelIndex &index, int role) const
{
	// The trailing empty row passes the view's own checks but has no entry, so it must be stopped
	// here.
	if (!index.isValid() || index.row() < 0 || index.row() >= queue.size())
		return QVariant();
	const RemuxQueueItem &item = queue[index.row()];
	if (role == EntryStateRole)
		return int(item.state);
	if (role == Qt::DecorationRole && index.column() == StateColumn) {
		QStyle *style = QApplication::style();
		switch (item.state) {
		case Running:
			return style->standardIcon(QStyle::SP_ArrowRight);
		case Done:
			return style->standardIcon(QStyle::SP_DialogApplyButton);
		case BadPath:
			return style->standardIcon(QStyle::SP_MessageBoxWarning);
		case Error:
			return style->standardIcon(QStyle::SP_DialogCancelButton);
		default:
			return QVariant();
		}
	}
	if (role == Qt::DisplayRole) {
		if (index.column() == SourceColumn)
			return item.source;
		if (index.column() == TargetColumn)
			return item.target;
	}
	return QVariant();
}

QVariant RemuxQueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
		return QVariant();
	if (section == SourceColumn)
		return LocaleText("Remux.SourceFile");
	if (section == TargetColumn)
		return LocaleText("Remux.TargetFile");
	if (section == StateColumn)
		return QString();
	return QVariant();
}

Qt::ItemFlags RemuxQueueModel::flags(const QModelIndex &index) const
{
	Qt::ItemFlags result = QAbstractTableModel::flags(index);
	if (index.column() == SourceColumn)
		result |= Qt::ItemIsEditable;
	else if (index.column() == TargetColumn && index.row() != queue.size())
		result |= Qt::ItemIsEditable;
	return result;
}

void RemuxQueueModel::removeEntry(int row)
{
	beginRemoveRows(QModelIndex(), row, row);
	queue.removeAt(row);
	endRemoveRows();
}

bool RemuxQueueModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
	const int row = index.row();
	const bool isEntry = row >= 0 && row < queue.size();
	// A list of paths: an empty one removes the entry, otherwise the first path replaces the row's
	// source and the others become new entries. With a, b and c on row 1 of 3, row 1 becomes a,
	// then b and c go in at rows 1 and 2 and a moves to row 3.
	if (role == AddPathsRole) {
		QStringList paths = value.toStringList();
		if (paths.isEmpty()) {
			if (isEntry)
				removeEntry(row);
			return false;
		}
		if (isEntry) {
			queue[row].source = paths.takeFirst();
			refreshEntry(row);
		}
		if (!paths.isEmpty()) {
			// On the empty row this is the end of the queue; a row of -1 becomes 0.
			const int at = std::clamp(row, 0, int(queue.size()));
			beginInsertRows(QModelIndex(), at, at + int(paths.size()) - 1);
			for (int i = 0; i < paths.size(); i++)
				queue.insert(at + i, RemuxQueueItem{Empty, paths[i], QString()});
			endInsertRows();
			// Refreshed only after endInsertRows, since refreshEntry emits dataChanged for rows
			// the view must already know.
			for (int i = 0; i < paths.size(); i++)
				refreshEntry(at + i);
		}
		return true;
	}

	QString text = value.toString();
	// QVariant's toString gives an empty text for a list unless it holds exactly one string; the
	// browse button sends its target as such a list.
	if (value.typeId() == QMetaType::QStringList && value.toStringList().size() == 1)
		text = value.toStringList().first();

	if (row == queue.size()) {
		if (text.isEmpty())
			return false;
		// The new row sits where the trailing empty row was; the empty row moves one down.
		beginInsertRows(QModelIndex(), row + 1, row + 1);
		queue.append(RemuxQueueItem{Empty, text, QString()});
		endInsertRows();
		refreshEntry(row);
		return true;
	}
	if (!isEntry)
		return false;
	if (index.column() == TargetColumn && !text.isEmpty()) {
		// Writing onto the file being read would destroy it.
		if (QFileInfo(text).absoluteFilePath() == QFileInfo(queue[row].source).absoluteFilePath())
			return false;
		queue[row].target = text;
		emit dataChanged(index, index);
		return true;
	}
	if (index.column() == SourceColumn) {
		// Emptying the source text removes the whole entry, target included.
		if (text.isEmpty()) {
			removeEntry(row);
			return false;
		}
		queue[row].source = text;
		refreshEntry(row);
		return true;
	}
	return false;
}

// Recomputes state and target from the source. A missing file or a folder becomes BadPath and
// keeps its former target.
void RemuxQueueModel::refreshEntry(int row)
{
	RemuxQueueItem &item = queue[row];
	if (item.source.isEmpty()) {
		item.state = Empty;
		return;
	}
	item.source = QDir::toNativeSeparators(item.source);
	const QFileInfo file(item.source);
	item.state = file.exists() && !file.isDir() ? Ready : BadPath;

	const QString suffix = file.suffix();
	const bool keepsContainer = suffix.contains(QStringLiteral("mov"), Qt::CaseInsensitive) ||
				    suffix.contains(QStringLiteral("mp4"), Qt::CaseInsensitive);
	// clip.mkv becomes clip.mp4, but clip.mov becomes clip.remuxed.mov, since a file that keeps
	// its extension would otherwise be written onto itself.
	const QString extension = keepsContainer ? QStringLiteral(".remuxed.") + suffix : QStringLiteral(".mp4");
	if (item.state == Ready) {
		item.target =
		    QDir::toNativeSeparators(file.path() + QStringLiteral("/") + file.completeBaseName() + extension);
		// An entry added during a batch joins it at once.
		if (batchRunning)
			item.state = Pending;
	}
	emit dataChanged(index(row, StateColumn), index(row, TargetColumn));
}

// Looks at Ready entries only, so it has to be asked before startBatch makes them Pending.
QFileInfoList RemuxQueueModel::existingTargets() const
{
	QFileInfoList list;
	for (const RemuxQueueItem &item : queue) {
		if (item.state != Ready)
			continue;
		const QFileInfo target(item.target);
		if (target.exists())
			list.append(target);
	}
	return list;
}

void RemuxQueueModel::removeDoneEntries()
{
	// Goes backwards, so a removal does not shift the rows still to be visited.
	for (int row = int(queue.size()) - 1; row >= 0; row--) {
		if (queue[row].state == Done)
			removeEntry(row);
	}
}

void RemuxQueueModel::removeAllEntries()
{
	// An empty queue would announce a removal from row 0 to row -1, which is not a valid range.
	if (queue.isEmpty())
		return;
	beginRemoveRows(QModelIndex(), 0, int(queue.size()) - 1);
	queue.clear();
	endRemoveRows();
}

void RemuxQueueModel::startBatch()
{
	for (RemuxQueueItem &item : queue) {
		if (item.state == Ready)
			item.state = Pending;
	}
	// The flag changes between the two calls because rowCount depends on it: the empty row must
	// disappear exactly while its removal is announced.
	beginRemoveRows(QModelIndex(), int(queue.size()), int(queue.size()));
	batchRunning = true;
	endRemoveRows();
	if (!queue.isEmpty())
		emit dataChanged(index(0, StateColumn), index(int(queue.size()) - 1, StateColumn));
}

void RemuxQueueModel::endBatch()
{
	// Finished and failed entries keep their state; only those never started can be run again.
	for (RemuxQueueItem &item : queue) {
		if (item.state == Pending)
			item.state = Ready;
	}
	// The empty row always comes back so that the row count and the notifications agree.
	if (batchRunning) {
		beginInsertRows(QModelIndex(), int(queue.size()), int(queue.size()));
		batchRunning = false;
		endInsertRows();
	}
	emit dataChanged(index(0, StateColumn), index(rowCount() - 1, StateColumn));
}

// Marks the first waiting entry as Running before it returns, so the next call cannot hand out the
// same one. False means that nothing is left, and source and target are then untouched.
bool RemuxQueueModel::takeNextPending(QString &source, QString &target)
{
	for (int row = 0; row < queue.size(); row++) {
		RemuxQueueItem &item = queue[row];
		if (item.state != Pending)
			continue;
		item.state = Running;
		source = item.source;
		target = item.target;
		emit dataChanged(index(row, StateColumn), index(row, StateColumn));
		return true;
	}
	return false;
}

// Applies to the first Running row, so a result must be recorded before another entry is taken.
void RemuxQueueModel::markRunningEntry(bool success)
{
	for (int row = 0; row < queue.size(); row++) {
		if (queue[row].state != Running)
			continue;
		queue[row].state = success ? Done : Error;
		emit dataChanged(index(row, StateColumn), index(row, StateColumn));
		return;
	}
}

bool RemuxQueueModel::hasState(RemuxEntryState state) const
{
	for (const RemuxQueueItem &item : queue) {
		if (item.state == state)
			return true;
	}
	return false;
}

QString UnusedRemuxTarget(const QString &target)
{
	if (!QFileInfo::exists(target))
		return target;
	const QFileInfo file(target);
	const QString suffix = file.suffix();
	// The extra 1 removes the dot before the suffix.
	const QString stem = suffix.isEmpty() ? target : target.left(target.size() - suffix.size() - 1);
	for (int n = 2;; n++) {
		QString candidate = stem + QStringLiteral(" (%1)").arg(n);
		if (!suffix.isEmpty())
			candidate += QStringLiteral(".") + suffix;
		if (!QFileInfo::exists(candidate))
			return candidate;
	}
}
