#pragma once

#include "shell/vyn-refs.hpp"

#include <QDialog>
#include <QModelIndex>
#include <QPointer>

#include <memory>

class QListWidget;
class QListWidgetItem;
class QMenu;
class VYNBasic;
class VYNPropertiesView;
class VYNQTDisplay;
namespace Ui {
class VYNBasicFilters;
}

// The modeless editor of one source's filters: the asynchronous (or audio) and the effect filters
// in two lists, the source live above the selected filter's settings.
class VYNBasicFilters : public QDialog {
	Q_OBJECT

public:
	VYNBasicFilters(QWidget *parent, vyn_source_t *source);
	~VYNBasicFilters() override;

	void ShowWindow();
	void ReloadFilterLists();
	void ShowFilterProperties(int row, bool asyncList);
	void ShowPropertiesPane(bool show);
	void ShowListContextMenu(const QPoint &pos, bool asyncList);
	static void DrawSourcePreview(void *data, uint32_t cx, uint32_t cy);

	// Filter edits (basic-filters-edits.cpp).
	QMenu *BuildAddFilterMenu(bool asyncList);
	void AddNewFilter(const char *typeId);
	bool ConfirmFilterRemoval(vyn_source_t *filter);
	void delete_filter(vyn_source_t *filter);
	void BeginFilterRename(QListWidgetItem *item, bool asyncList);
	void FilterNameEdited(QWidget *editor, QListWidget *list);
	void DuplicateFilterItem(QListWidgetItem *item);

	vyn_source_t *Source() const { return source; }
	QListWidget *AsyncList() const;
	QListWidget *EffectList() const;
	VYNPropertiesView *View() const;

public slots:
	void AddFilter(VYNSource filter, bool focus);
	void AddFilter(VYNSource filter);
	void RemoveFilter(VYNSource filter);
	void ReorderFilters();
	void RenameAsyncFilter();
	void RenameEffectFilter();
	void ResetFilters();

	void on_addAsyncFilter_clicked();
	void on_removeAsyncFilter_clicked();
	void on_moveAsyncFilterUp_clicked();
	void on_moveAsyncFilterDown_clicked();
	void on_asyncFilters_currentRowChanged(int row);
	void on_asyncFilters_customContextMenuRequested(const QPoint &pos);
	void on_asyncFilters_GotFocus();

	void on_addEffectFilter_clicked();
	void on_removeEffectFilter_clicked();
	void on_moveEffectFilterUp_clicked();
	void on_moveEffectFilterDown_clicked();
	void on_effectFilters_currentRowChanged(int row);
	void on_effectFilters_customContextMenuRequested(const QPoint &pos);
	void on_effectFilters_GotFocus();

	void on_actionRemoveFilter_triggered();
	void on_actionMoveUp_triggered();
	void on_actionMoveDown_triggered();
	void on_actionRenameFilter_triggered();

	void CopyFilter();
	void PasteFilter();
	void FiltersMoved(const QModelIndex &srcParent, int srcIdxStart, int srcIdxEnd, const QModelIndex &dstParent,
			  int dstIdx);

protected:
	void closeEvent(QCloseEvent *event) override;
	bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
	static void OnFilterAdd(void *data, calldata_t *params);
	static void OnFilterRemove(void *data, calldata_t *params);
	static void OnReorderFilters(void *data, calldata_t *params);
	static void OnSourceRemove(void *data, calldata_t *params);
	static void OnSourceRename(void *data, calldata_t *params);
	static void OnFilterUpdateProperties(void *data, calldata_t *params);

	void LayoutByOutputFlags();
	QListWidget *ListOf(bool asyncList) const;
	bool IsAsyncFilter(vyn_source_t *filter) const;
	VYNSource FilterOfRow(bool asyncList, int row) const;
	VYNSource CurrentFilter(bool asyncList) const;
	void MoveFilterRow(QListWidget *list, vyn_source_t *filter, int target);
	void SetupFilterRow(QListWidget *list, QListWidgetItem *item, vyn_source_t *filter);
	void RemoveCurrent(bool asyncList);
	void MoveCurrent(bool asyncList, bool up);
	void RunAddMenu(bool asyncList);
	void DropView();

	VYNBasic *main;
	std::unique_ptr<Ui::VYNBasicFilters> ui;
	VYNSource source;
	QPointer<VYNPropertiesView> view;

	VYNSignal addSignal;
	VYNSignal removeSignal;
	VYNSignal reorderSignal;
	VYNSignal removeSourceSignal;
	VYNSignal renameSourceSignal;
	VYNSignal updatePropertiesSignal;

	bool lastFocusAsync = false;
	int noPreviewTopMargin = 13;
	bool renameInProgress = false;
	bool previewCallbackAdded = false;
};

// Property-view callbacks for a filter's settings: every edit of a burst applies live with undo
// recording off; the end of the burst turns it on and records one entry.
void FilterChangeUndoRedo(vyn_source_t *filter, vyn_data_t *before, vyn_data_t *after);
void ApplyFilterSettingsLive(vyn_source_t *filter, vyn_data_t *settings);
// Turns the main window's undo recording on again when a live edit turned it off and its burst
// never ended (the filter or its view went first).
void EndOpenFilterEditBurst();
