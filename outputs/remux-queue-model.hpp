#pragma once

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QList>

enum RemuxEntryState : qint32 { Empty, Ready, Pending, Running, Done, BadPath, Error };
Q_DECLARE_METATYPE(RemuxEntryState)

struct RemuxQueueItem {
	RemuxEntryState state = Empty;
	QString source;
	QString target;
};

// The files waiting to be remuxed; one trailing empty row takes new sources while idle.
class RemuxQueueModel : public QAbstractTableModel {
	Q_OBJECT

public:
	enum Column { StateColumn, SourceColumn, TargetColumn };
	enum Role { EntryStateRole = Qt::UserRole, AddPathsRole };

	explicit RemuxQueueModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	int columnCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
	Qt::ItemFlags flags(const QModelIndex &index) const override;
	bool setData(const QModelIndex &index, const QVariant &value, int role) override;

	void refreshEntry(int row);
	QFileInfoList existingTargets() const;
	void removeDoneEntries();
	void removeAllEntries();
	void startBatch();
	void endBatch();
	bool takeNextPending(QString &source, QString &target);
	void markRunningEntry(bool success);

	bool hasState(RemuxEntryState state) const;
	bool batchActive() const { return batchRunning; }
	int entryCount() const { return int(queue.size()); }
	const RemuxQueueItem &entry(int row) const { return queue[row]; }

	bool automaticMode = false;

private:
	void removeEntry(int row);

	QList<RemuxQueueItem> queue;
	bool batchRunning = false;
};

// The target itself when no file is there, else the first "name (N).ext" that is free, so that an
// automatic remux never overwrites a file.
QString UnusedRemuxTarget(const QString &target);
