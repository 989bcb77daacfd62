#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class QTableView;
class EditWidget;

// Extra docks open web pages only: http and https addresses with a host.

// The rows of the extra-docks manager: one per dock of the main window, then a spare row for a
// new one. Edits reach the docks on Apply.
class ExtraBrowsersModel : public QAbstractTableModel {
	Q_OBJECT

public:
	struct Item {
		int dockIndex; // in the main window's lists; -1 until the dock exists
		QString title;
		QString url;
	};

	explicit ExtraBrowsersModel(QObject *parent = nullptr);

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	int columnCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;
	QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
	Qt::ItemFlags flags(const QModelIndex &index) const override;

	void Reset();
	void AddDeleteButton(int row);
	void DeleteItem();
	void AddNewItem();
	void Apply();

	// The editor's text from the model; whether a trimmed edit was stored.
	void RestoreText(EditWidget *edit);
	bool CommitText(EditWidget *edit);

	QTableView *Table() const { return table; }
	const QList<Item> &Items() const { return items; }
	const QList<int> &RemovedDocks() const { return removedDocks; }
	const QString &NewTitle() const { return newTitle; }
	const QString &NewUrl() const { return newUrl; }

public slots:
	void Init();

private:
	// Whether the main window's dock changed.
	bool UpdateDock(const Item &item);
	QString CurrentText(int row, int column) const;

	QList<Item> items;
	QList<int> removedDocks;
	QString newTitle;
	QString newUrl;
	QTableView *table = nullptr;
};
