#pragma once

#include "shell/vyn-refs.hpp"

#include <QDialog>

#include <memory>
#include <unordered_map>
#include <vector>

class QGridLayout;
class VYNAdvAudioCtrl;
namespace Ui {
class VYNAdvAudio;
}

// The advanced audio properties dialog: one row per audio source, in name order, either of the
// active sources or of all of them.
class VYNBasicAdvAudio : public QDialog {
	Q_OBJECT

public:
	explicit VYNBasicAdvAudio(QWidget *parent = nullptr);
	~VYNBasicAdvAudio() override;

	void SetIconsVisible(bool visible);
	bool IconsVisible() const { return showVisible; }
	void SetInactiveShown(bool show);

	const std::vector<VYNAdvAudioCtrl *> &Rows() const { return controls; }
	// The row of a source, or null.
	VYNAdvAudioCtrl *RowOf(vyn_source_t *source) const;
	Ui::VYNAdvAudio *Form() const { return ui.get(); }
	QGridLayout *Grid() const { return grid; }

	// The sorted insertion: after every row whose name does not compare greater.
	static void InsertByLocaleName(std::vector<VYNAdvAudioCtrl *> &rows, VYNAdvAudioCtrl *row);

public slots:
	void SourceAdded(VYNSource source);
	void SourceRemoved(VYNSource source);
	void on_usePercent_toggled(bool checked);
	void on_activeOnly_toggled(bool checked);

private:
	static bool CollectAudioSource(void *param, vyn_source_t *source);
	static void OnSourceAdded(void *data, calldata_t *params);
	static void OnSourceRemoved(void *data, calldata_t *params);

	// Makes the row; false when the source is no audio source or already listed.
	bool AddRow(vyn_source_t *source);
	void DeleteRow(VYNAdvAudioCtrl *row);
	void ConnectSources(const char *added, const char *removed);
	// Lays every row out again below the header, in list order.
	void RebuildGrid();
	void PlaceHeader();

	VYNSignal sourceAddedSignal;
	VYNSignal sourceRemovedSignal;
	bool showInactive = false;
	bool showVisible = true;
	std::vector<VYNAdvAudioCtrl *> controls;
	// Beside the list, so that finding a source's row does not walk it.
	std::unordered_map<vyn_source_t *, VYNAdvAudioCtrl *> rowsBySource;
	std::unique_ptr<Ui::VYNAdvAudio> ui;
	QGridLayout *grid = nullptr;
	// Set while an enumeration adds rows, which are laid out once at its end.
	bool collecting = false;
};
