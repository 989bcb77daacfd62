#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// One candidate collection file of the import dialog.
struct ImporterEntry {
	QString path;
	QString program;
	QString name;
	bool selected = false;
	bool empty = false;
};

enum class ImporterColumn : int {
	Selected = 0,
	Name = 1,
	Path = 2,
	Program = 3,
};

// The import dialog's rows: one per candidate file, plus an empty last row that takes new paths.
class ImporterModel : public QAbstractTableModel {
	Q_OBJECT

public:
	enum Roles {
		PathListRole = Qt::UserRole + 1,
		AutoPathRole = Qt::UserRole + 2,
		EmptyRole = Qt::UserRole + 3,
	};

	explicit ImporterModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	int columnCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
	bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
	QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
	Qt::ItemFlags flags(const QModelIndex &index) const override;

	// Asks the registry again which program wrote the row's file and what it calls the collection.
	void DetectEntry(int row);

	const QList<ImporterEntry> &entries() const { return options; }

private:
	void SetPathList(int row, QStringList paths);

	QList<ImporterEntry> options;
};
