#pragma once

#include "shell/vyn-refs.hpp"

#include <QHash>
#include <QListView>
#include <QStaticText>

class QSvgRenderer;

class SourceTreeItem;
class SourceTreeModel;
class SourceTreeRowWatch;

// The list of the current scene's items. Every row follows its item's notices; a row gets its
// SourceTreeItem widget once it is scrolled into view or asked for, so that a scene of many
// items costs widgets only for the rows that are seen.
class SourceTree : public QListView {
	Q_OBJECT

public:
	explicit SourceTree(QWidget *parent = nullptr);

	SourceTreeModel *GetStm() const;
	// The widget of a row, made now when it has none yet; null for a row out of range.
	SourceTreeItem *GetItemWidget(int row);
	// The widget of a row if it has one.
	SourceTreeItem *ExistingItemWidget(int row) const;
	// The height of a row whose widget is not made yet.
	int DefaultRowHeight() const;

	void SetIconsVisible(bool visible);
	bool IconsVisible() const { return iconsVisible; }
	// Rebuilds the rows so that their icons follow the current theme.
	void UpdateIcons();

	// Set while the tree itself reorders the scene, whose reorder notices it then ignores.
	bool IgnoreReorder() const { return ignoreReorder; }

	// Row upkeep, driven by the model: a new row is followed at once, its widget made when seen.
	void CreateRowWidget(int row, VYNSceneItem item);
	void ResetRowWidgets();
	void RefreshRowWidgets(bool force);
	// Rows about to leave the view let go of their items at once, not when the view deletes
	// their widgets later.
	void ReleaseRowWidgets(int first, int last);

	// Puts one row into or out of the view's selection; used when the engine's selection moves.
	void SetItemSelected(vyn_sceneitem_t *item, bool select);

	// Grouping is offered for top-level items of the current scene, ungrouping for groups.
	bool TopLevelItemsSelected() const;
	bool GroupsSelected() const;

	// Moves the selected rows to a row (-1: the empty space below the rows), above or below
	// it, into or out of groups, as one undo step; false when such a drop is refused.
	bool DropSelectedRows(int row, bool above);

	// The picture and hint shown while the current scene has no items.
	void LoadNoSourcesPicture();

	// The scene as it was before a grouping whose group is still being named.
	VYNData pendingGroupSnapshot;
	// Records the waiting grouping as one undo step named after the group.
	void FinishPendingGroup(const QString &name);

public slots:
	void ReorderItems();
	void RefreshItems();
	void Remove(VYNSceneItem item);
	// Starts naming a row, or ends a naming already under way; false when nothing started.
	bool Edit(int row);
	// Starts naming a new group; the grouping is recorded even when that cannot start.
	void NewGroupEdit(int row);
	void GroupSelectedItems();
	void UngroupSelectedGroups();
	void AddGroup();

protected:
	// The engine's selection follows the user's.
	void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
	void mouseDoubleClickEvent(QMouseEvent *event) override;
	void paintEvent(QPaintEvent *event) override;
	// Rows dragged within the tree, also into and out of groups, as one undo step per drop.
	void dropEvent(QDropEvent *event) override;
	// Rows coming into view get their widgets.
	void updateGeometries() override;
	void scrollContentsBy(int dx, int dy) override;

private:
	SourceTreeItem *MakeRowWidget(int row);
	void WatchRow(const VYNSceneItem &item);
	void FillVisibleRows();

	bool iconsVisible = true;
	bool ignoreReorder = false;
	int editorHeight = -1;
	int rowHeight = -1;
	bool filling = false;
	QHash<vyn_sceneitem_t *, SourceTreeRowWatch *> watches;
	bool textPrepared = false;
	QStaticText noSourcesText;
	QSvgRenderer *noSourcesPicture = nullptr;
};
