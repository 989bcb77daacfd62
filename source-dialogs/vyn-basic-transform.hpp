#pragma once

#include "shell/vyn-refs.hpp"

#include <QDialog>

#include <atomic>
#include <memory>
#include <string>

class QListWidgetItem;
class VYNBasic;
namespace Ui {
class VYNBasicTransform;
}

// Numeric editing of one scene item's transform and crop, applied at once. It follows the engine's
// selection and the program scene; closing it records one undo step for everything it changed.
class VYNBasicTransform : public QDialog {
	Q_OBJECT

public:
	VYNBasicTransform(vyn_sceneitem_t *item, VYNBasic *parent);
	~VYNBasicTransform() override;

	vyn_sceneitem_t *Item() const { return item; }

	// Engine alignment values of the alignment lists' rows, and back.
	static uint32_t AlignmentOfIndex(int index);
	static int IndexOfAlignment(uint32_t alignment);
	// The first selected item of the scene in its order, looking into groups that are not selected.
	static VYNSceneItem FirstSelectedItem(vyn_scene_t *scene);

public slots:
	void OnSceneChanged(QListWidgetItem *current, QListWidgetItem *prev);

private slots:
	void RefreshControls();
	void SetItemQt(VYNSceneItem newItem);
	void OnBoundsType(int index);
	void OnControlChanged();
	void OnCropChanged();

private:
	void HookScene(vyn_scene_t *scene);
	void RequestItem(vyn_sceneitem_t *newItem);
	void SetTitleFor(vyn_sceneitem_t *titled);

	static void OnItemTransform(void *data, calldata_t *params);
	static void OnItemRemove(void *data, calldata_t *params);
	static void OnItemSelect(void *data, calldata_t *params);
	static void OnItemDeselect(void *data, calldata_t *params);
	static void OnChannelChange(void *data, calldata_t *params);

	std::unique_ptr<Ui::VYNBasicTransform> ui;
	VYNBasic *main;
	VYNSceneItem item;
	// What the signal threads compare against; the reference above is the UI thread's.
	std::atomic<vyn_sceneitem_t *> watchedItem{nullptr};
	VYNSignal channelSignal;
	VYNSignal transformSignal;
	VYNSignal removeSignal;
	VYNSignal selectSignal;
	VYNSignal deselectSignal;
	std::string stateAtOpen;
	std::atomic<bool> applyingChange{false};
	bool loadingControls = false;
};
