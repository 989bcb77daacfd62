#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>

enum MissingFilesState : int {
	Missing = 0,
	Found = 1,
	Replaced = 2,
	Cleared = 3,
};

struct MissingFileEntry {
	MissingFilesState state = Missing;
	QString source;
	QString originalPath;
	QString newPath;
};

// The missing-files dialog's rows: one per file of the engine's list, with the user's decision.
class MissingFilesModel : public QAbstractTableModel {
	Q_OBJECT

public:
	// (missing path, source name): inserts a row after the given one.
	static constexpr int InsertRole = Qt::UserRole + 1;

	explicit MissingFilesModel(QObject *parent = nullptr);

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	int columnCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
	bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
	QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
	Qt::ItemFlags flags(const QModelIndex &index) const override;

	// Sets every still missing file that lies, under its own name, in the folder of `path`.
	// Unless quiet, asks once at the first hit whether to go on.
	void SearchSiblingFiles(QList<MissingFileEntry> files, const QString &path, bool quiet);

	const QList<MissingFileEntry> &entries() const { return files; }
	int FoundCount() const;

	QIcon warningIcon;

private:
	QList<MissingFileEntry> files;
	bool searchEnabled = true;
};
