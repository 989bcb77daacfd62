#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn-frontend-api.h>

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>

class SourceTree;

// The rows of the source list: the current scene's items, top item first, each shown group
// followed by its members. Rows are drawn by their SourceTreeItem widgets.
class SourceTreeModel : public QAbstractListModel {
	Q_OBJECT

public:
	explicit SourceTreeModel(SourceTree *tree);
	~SourceTreeModel() override;

	int rowCount(const QModelIndex &parent = QModelIndex()) const override;
	QVariant data(const QModelIndex &index, int role) const override;
	Qt::ItemFlags flags(const QModelIndex &index) const override;
	Qt::DropActions supportedDropActions() const override;

	// Empties the list and forgets that it held groups.
	void Clear();
	// Brings the row order in line with the engine's, moving rows where it can.
	void ReorderItems();
	// A new item of the current scene becomes the top row.
	void Add(VYNSceneItem item);
	// Takes an item's row out of the list, and a group's member rows with it.
	void RemoveItem(vyn_sceneitem_t *item);
	// Moves one row; the view's drop places rows one at a time.
	void MoveRow(int from, int to);
	// Takes rows out of the list without touching their items.
	void DropRows(int first, int last);
	// Selects the rows whose items the engine has selected, and only those.
	void SyncSelection();
	// The item of a row; null for -1 or a row out of range.
	VYNSceneItem Get(int idx) const;
	// The row of an item; -1 when the list does not show it.
	int RowOf(vyn_sceneitem_t *item) const;

	// An expanded group's members appear right below its row; a collapsed group's go.
	void ShowGroupMembers(vyn_sceneitem_t *group);
	void HideGroupMembers(vyn_sceneitem_t *group);

	bool HasGroups() const { return hasGroups; }
	// Recomputes whether any row is a group; on a change, and when asked, every row widget
	// takes its kind again.
	void RefreshHasGroups(bool refreshWidgets);
	void UpdateHasGroups() { hasGroups = AnyGroups(); }

	// The first group name that no source has yet.
	static QString NextGroupName();
	// A new empty group at the top of the current scene, whose naming starts at once.
	void AddEmptyGroup();
	// Puts the rows' items (rows in ascending order) into a new group, named next; the undo
	// step is made once the naming ends.
	void GroupRows(const QModelIndexList &indexes);
	// Dissolves the groups on these rows, as one undo step.
	void UngroupRows(const QModelIndexList &indexes);

	static void OnFrontendEvent(enum vyn_frontend_event event, void *param);

public slots:
	// Reads the rows again from the current scene.
	void Reload();

private:
	// The current scene's items by the list's rule: top-most first, shown groups' members
	// right below their group.
	static QList<VYNSceneItem> Collect(vyn_scene_t *scene);
	bool AnyGroups() const;
	void IndexRows(int first, int last);
	void ForgetRows(int first, int last);

	SourceTree *tree;
	QList<VYNSceneItem> items;
	// Where each item's row is now; the view keeps these up to date through moves.
	QHash<vyn_sceneitem_t *, QPersistentModelIndex> rows;
	bool hasGroups = false;
};
