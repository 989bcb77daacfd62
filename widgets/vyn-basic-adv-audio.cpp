/*
 * Lists audio sources in a dialog, one row each, sorted by name. The vector controls owns the rows
 * in display order and the map rowsBySource finds a row by its source, so both must change
 * together. Rows come from enumerating the engine's sources or from its global signals, whose
 * callbacks pass the source on to a slot. showInactive decides which sources are listed and which
 * pair of signals is heard. RebuildGrid replaces the grid object, so a pointer to it must not be
 * kept across calls.
 */
#include "widgets/vyn-basic-adv-audio.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "widgets/vyn-adv-audio-ctrl.hpp"

#include "ui_VYNAdvAudio.h"

#include <util/config-file.h>
#include <vyn-audio-controls.h>
#include <vyn.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr uint32_t audioOutputFlag = 2;

bool IsAudioSource(vyn_source_t *source)
{
	return (vyn_source_get_output_flags(source) & audioOutputFlag) != 0;
}

} // namespace

VYNBasicAdvAudio::VYNBasicAdvAudio(QWidget *parent)
    : QDialog(parent), sourceAddedSignal(vyn_get_signal_handler(), "source_activate", OnSourceAdded, this),
      sourceRemovedSignal(vyn_get_signal_handler(), "source_deactivate", OnSourceRemoved, this), ui(new Ui::VYNAdvAudio)
{
	ui->setupUi(this);
	grid = ui->mainLayout;

	// The form holds locale keys; the texts are looked up here so they do not depend on a translator.
	setWindowTitle(LocaleText("Basic.AdvAudio"));
	for (auto [label, key] :
	     std::initializer_list<std::pair<QLabel *, const char *>>{{ui->label, "Basic.AdvAudio.Name"},
								      {ui->label_7, "Basic.Stats.Status"},
								      {ui->label_9, "Basic.AdvAudio.Volume"},
								      {ui->label_3, "Basic.AdvAudio.Mono"},
								      {ui->label_2, "Basic.AdvAudio.Balance"},
								      {ui->label_4, "Basic.AdvAudio.SyncOffset"},
								      {ui->label_6, "Basic.AdvAudio.Monitoring"},
								      {ui->label_5, "Basic.AdvAudio.AudioTracks"}})
		label->setText(LocaleText(key));
	ui->activeOnly->setText(LocaleText("Basic.AdvAudio.ActiveOnly"));
	ui->closeButton->setText(LocaleText("Close"));

	// Without monitoring the rows put their tracks in the monitoring column: so does the header.
	if (!vyn_audio_monitoring_available())
		PlaceHeader();

	// Rows are made further down and read this setting themselves.
	if (config_get_int(VYNBasic::GlobalConfig(), "BasicWindow", "AdvAudioVolumeType") == 1)
		ui->usePercent->setChecked(true);

	VYNEventFilter *shortcutFilter = CreateShortcutFilter();
	shortcutFilter->setParent(this);
	installEventFilter(shortcutFilter);

	// While collecting is set, AddRow only files the rows. The single RebuildGrid afterwards
	// places them all, which saves a rebuild for each source that sorts into the middle.
	collecting = true;
	vyn_enum_sources(CollectAudioSource, this);
	collecting = false;
	RebuildGrid();

	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	setAttribute(Qt::WA_DeleteOnClose, true);
}

VYNBasicAdvAudio::~VYNBasicAdvAudio()
{
	// The rows have no QObject parent, so the dialog has to delete them itself.
	for (VYNAdvAudioCtrl *row : controls)
		delete row;
	controls.clear();
	rowsBySource.clear();

	if (auto *main = qobject_cast<VYNBasic *>(parent()))
		main->SaveProject();
}

VYNAdvAudioCtrl *VYNBasicAdvAudio::RowOf(vyn_source_t *source) const
{
	auto found = rowsBySource.find(source);
	return found == rowsBySource.end() ? nullptr : found->second;
}

// Returns true for skipped sources as well as added ones, so that a skipped one does not end the
// enumeration.
bool VYNBasicAdvAudio::CollectAudioSource(void *param, vyn_source_t *source)
{
	auto *dialog = static_cast<VYNBasicAdvAudio *>(param);
	if (!IsAudioSource(source))
		return true;
	if (!dialog->showInactive && !vyn_source_active(source))
		return true;
	dialog->AddRow(source);
	return true;
}

void VYNBasicAdvAudio::OnSourceAdded(void *data, calldata_t *params)
{
	// Held in a VYNSource rather than passed as a raw pointer, since the slot may run later on the
	// dialog's thread.
	VYNSource source(static_cast<vyn_source_t *>(calldata_get_data(params, "source")));
	if (source)
		QMetaObject::invokeMethod(static_cast<VYNBasicAdvAudio *>(data), "SourceAdded",
					  Q_ARG(VYNSource, source));
}

void VYNBasicAdvAudio::OnSourceRemoved(void *data, calldata_t *params)
{
	VYNSource source(static_cast<vyn_source_t *>(calldata_get_data(params, "source")));
	if (source)
		QMetaObject::invokeMethod(static_cast<VYNBasicAdvAudio *>(data), "SourceRemoved",
					  Q_ARG(VYNSource, source));
}

void VYNBasicAdvAudio::InsertByLocaleName(std::vector<VYNAdvAudioCtrl *> &rows, VYNAdvAudioCtrl *row)
{
	// The list is kept sorted, so the first greater name is found by halving.
	const QString name = row->objectName();
	// Equal names go after those already there. With Cam and Mic in the list, Desk goes in before
	// Mic.
	auto place = std::upper_bound(rows.begin(), rows.end(), name, [](const QString &key, VYNAdvAudioCtrl *other) {
		return QString::localeAwareCompare(key, other->objectName()) < 0;
	});
	rows.insert(place, row);
}

// Returns false for a source that has no audio output or already has a row, so an enumeration can
// run again over a partly filled list.
bool VYNBasicAdvAudio::AddRow(vyn_source_t *source)
{
	if (!IsAudioSource(source) || rowsBySource.count(source) != 0)
		return false;

	auto *row = new VYNAdvAudioCtrl(grid, source);
	InsertByLocaleName(controls, row);
	rowsBySource.emplace(source, row);

	if (collecting)
		return true;
	// A row that sorts last fits on a new line at the end. Anywhere else the lines below would
	// have to move, so the grid is rebuilt.
	if (controls.back() == row) {
		row->AddToGrid(grid);
		// Only once placed: showing a widget without a parent would open it as a window.
		row->ShowIcon(showVisible);
	} else {
		RebuildGrid();
	}
	return true;
}

// The row must be in controls, as erasing at end() is undefined. The map entry goes first, while
// GetSource can still be called.
void VYNBasicAdvAudio::DeleteRow(VYNAdvAudioCtrl *row)
{
	rowsBySource.erase(row->GetSource());
	controls.erase(std::find(controls.begin(), controls.end(), row));
	delete row;
}

void VYNBasicAdvAudio::SourceAdded(VYNSource source)
{
	AddRow(source);
}

void VYNBasicAdvAudio::SourceRemoved(VYNSource source)
{
	if (!IsAudioSource(source))
		return;
	if (VYNAdvAudioCtrl *row = RowOf(source))
		DeleteRow(row);
}

void VYNBasicAdvAudio::PlaceHeader()
{
	const bool monitoring = vyn_audio_monitoring_available();
	QWidget *headers[] = {ui->label_8, ui->label, ui->label_7, ui->widget, ui->label_3, ui->label_2, ui->label_4};
	int column = 0;
	for (QWidget *header : headers)
		grid->addWidget(header, 0, column++);
	if (monitoring)
		grid->addWidget(ui->label_6, 0, column++);
	else
		grid->removeWidget(ui->label_6);
	ui->label_6->setVisible(monitoring);
	grid->addWidget(ui->label_5, 0, column);
}

void VYNBasicAdvAudio::RebuildGrid()
{
	// A fresh grid each time, so that lines of rows that moved or went do not pile up.
	const int horizontal = grid->horizontalSpacing();
	// Deleting a layout leaves its widgets alive, so header and rows can be placed again. The
	// spacing has to be read before this.
	delete grid;
	grid = new QGridLayout;
	grid->setObjectName("mainLayout");
	grid->setVerticalSpacing(4);
	grid->setHorizontalSpacing(horizontal);
	// Inserted before anything is placed, so that the grid belongs to the dialog and gives added
	// widgets a parent, which ShowIcon relies on.
	ui->verticalLayout->insertLayout(0, grid);
	ui->mainLayout = grid;

	PlaceHeader();
	for (VYNAdvAudioCtrl *row : controls) {
		row->AddToGrid(grid);
		row->ShowIcon(showVisible);
	}
}

void VYNBasicAdvAudio::ConnectSources(const char *added, const char *removed)
{
	signal_handler_t *handler = vyn_get_signal_handler();
	sourceAddedSignal = VYNSignal(handler, added, OnSourceAdded, this);
	sourceRemovedSignal = VYNSignal(handler, removed, OnSourceRemoved, this);
}

// Listing inactive sources means following creation and removal; otherwise activation and
// deactivation decide which rows exist.
void VYNBasicAdvAudio::SetInactiveShown(bool show)
{
	if (show == showInactive)
		return;

	showInactive = show;
	sourceAddedSignal.Disconnect();
	sourceRemovedSignal.Disconnect();

	if (show) {
		ConnectSources("source_create", "source_remove");
		collecting = true;
		// Sources that already have a row are turned down by AddRow, so this adds just the missing
		// ones.
		vyn_enum_sources(CollectAudioSource, this);
		collecting = false;
		RebuildGrid();
		SetIconsVisible(showVisible);
	} else {
		ConnectSources("source_activate", "source_deactivate");
		// Stable, so the remaining rows keep their name order. Active A, inactive B and active C
		// become A, C, B, with gone pointing at B.
		auto gone = std::stable_partition(controls.begin(), controls.end(), [](VYNAdvAudioCtrl *row) {
			return vyn_source_active(row->GetSource());
		});
		for (auto it = gone; it != controls.end(); ++it) {
			rowsBySource.erase((*it)->GetSource());
			delete *it;
		}
		controls.erase(gone, controls.end());
	}
}

void VYNBasicAdvAudio::on_usePercent_toggled(bool checked)
{
	const int type = checked ? 1 : 0;
	for (VYNAdvAudioCtrl *row : controls)
		row->ShowVolumeEditor(type);
	config_set_int(VYNBasic::GlobalConfig(), "BasicWindow", "AdvAudioVolumeType", type);
}

void VYNBasicAdvAudio::on_activeOnly_toggled(bool checked)
{
	SetInactiveShown(!checked);
}

void VYNBasicAdvAudio::SetIconsVisible(bool visible)
{
	// Remembered because AddRow and RebuildGrid apply it to rows placed later.
	showVisible = visible;
	ui->label_8->setVisible(visible);
	for (VYNAdvAudioCtrl *row : controls)
		row->ShowIcon(visible);
}
