#pragma once

#include "shell/vyn-refs.hpp"

#include <QObject>

#include <array>
#include <atomic>

class SourceTree;
class SourceTreeItem;

// Follows the engine notices of one row's item, whether or not the row has its widget yet:
// removal, selection and reordering change the list, the rest goes to the row's widget.
class SourceTreeRowWatch : public QObject {
	Q_OBJECT

public:
	SourceTreeRowWatch(SourceTree *tree, VYNSceneItem item);
	~SourceTreeRowWatch() override;

	// Also known as ConnectItemSignals. Connects to the notices of the item's scene, again when that scene changed
	// (an item moved into or out of a group).
	void Follow();

	VYNSceneItem SceneItem() const { return sceneitem; }
	// The scene the item was shown in; an item taken out of it no longer knows.
	VYNSource SceneSource() const { return GetStrongRef(sceneSource); }

public slots:
	void Clear();
	void VisibilityChanged(bool visible);
	void LockedChanged(bool locked);
	void Renamed(QString name);
	void Select();
	void Deselect();

private slots:
	// The item's source went: the row stops following it and the list is read again.
	void SourceRemoved();

private:
	SourceTreeItem *Widget() const;
	// Also known as DisconnectItemSignals.
	void Disconnect();

	static void OnSceneRemove(void *data, calldata_t *cd);
	static void OnItemRemove(void *data, calldata_t *cd);
	static void OnItemVisible(void *data, calldata_t *cd);
	static void OnItemLocked(void *data, calldata_t *cd);
	static void OnItemSelect(void *data, calldata_t *cd);
	static void OnItemDeselect(void *data, calldata_t *cd);
	static void OnGroupReorder(void *data, calldata_t *cd);
	static void OnRename(void *data, calldata_t *cd);
	static void OnSourceRemove(void *data, calldata_t *cd);
	// Whether a notice's "item" is this row's item; engine threads compare against this copy.
	bool IsOwnItem(calldata_t *cd) const;

	SourceTree *tree;
	VYNSceneItem sceneitem;
	VYNWeakSource sceneSource;
	vyn_scene_t *followedScene = nullptr;
	bool followedGroup = false;
	// The item as the engine callbacks see it: cleared before the reference is dropped.
	std::atomic<vyn_sceneitem_t *> watched{nullptr};
	std::array<VYNSignal, 9> sigs;
};
