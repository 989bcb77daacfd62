#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn-frontend-api.h>

#include <QAbstractListModel>
#include <QList>

#include <vector>

class SourceTree;

// The rows of the source list: the current scene's items, top item first, each shown group
// followed by its members.
class SourceTreeModel : public QAbstractListModel {
	Q_OBJECT

public:
	explicit SourceTreeModel(SourceTree *tree);
	~SourceTreeModel() override;

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;
	Qt::ItemFlags flags(const QModelIndex &index) const override;
	// The name typed into a row's editor renames its source, as one undo step.
	bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
	Qt::DropActions supportedDropActions() const override;

	// Empties the list and forgets that it held groups.
	void Clear();
	// Brings the row order in line with the engine's, moving rows where it can.
	void ReorderItems();
	// A new item of the current scene becomes the top row.
	void Add(VYNSceneItem item);
	// Selects the rows whose items the engine has selected, and only those.
	void SyncSelection();
	// The item of a row; null for -1 or a row out of range.
	VYNSceneItem Get(int idx) const;

	bool HasGroups() const { return hasGroups; }

	static void OnFrontendEvent(enum vyn_frontend_event event, void *param);

public slots:
	// Reads the rows again from the current scene.
	void Reload();

private:
	// Rows have no widgets of their own yet to notice that their item went; the model listens.
	void WatchRemoval(vyn_sceneitem_t *item);
	static void ItemGone(void *param, calldata_t *params);

	// The current scene's items by the list's rule: top-most first, shown groups' members
	// right below their group.
	static QList<VYNSceneItem> Collect(vyn_scene_t *scene);
	bool AnyGroups() const;

	SourceTree *tree;
	QList<VYNSceneItem> items;
	std::vector<VYNSignal> removalSignals;
	bool hasGroups = false;
};
