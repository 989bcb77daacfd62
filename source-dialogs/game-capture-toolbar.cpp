/*
 * Offers a capture mode and a window, and shows the window controls just for the mode whose value
 * is "window". The constructor fills both combos from the source's properties and current
 * settings. Later selections go through ApplyString, which writes a single key between the two
 * undo calls. If the module is not loaded, the combos stay empty.
 */
#include "source-dialogs/game-capture-toolbar.hpp"

#include "shell/dialog-utils.hpp"
#include "source-dialogs/combo-select-toolbar.hpp"
#include "ui_GameCaptureToolbar.h"

#include <vyn.h>

GameCaptureToolbar::GameCaptureToolbar(QWidget *parent, VYNSource source)
    : SourceToolbar(parent, source), ui(new Ui::GameCaptureToolbar)
{
	ui->setupUi(this);

	vyn_module_t *module = vyn_get_module("win-grab");
	if (!module)
		return;
	ui->modeLabel->setText(QString::fromUtf8(vyn_module_get_locale_text(module, "Mode")));
	ui->windowLabel->setText(QString::fromUtf8(vyn_module_get_locale_text(module, "WindowCapture.Window")));

	// Has to live until both combos are filled, since mode and window point to strings taken from
	// it.
	VYNData settings = Adopt(vyn_source_get_settings(source));
	const char *mode = vyn_data_get_string(settings, "capture_mode");
	const char *window = vyn_data_get_string(settings, "window");

	{
		// Blocked so that filling the combo does not write to the source.
		QSignalBlocker blocker(ui->mode);
		vyn_property_t *p = vyn_properties_get(props, "capture_mode");
		const int index = p ? AddListItemsToCombo(ui->mode, p, mode ? mode : "", false) : -1;
		// A value that is not in the list gives -1, which leaves the combo without a selection.
		ui->mode->setCurrentIndex(index);
	}
	{
		QSignalBlocker blocker(ui->window);
		vyn_property_t *p = vyn_properties_get(props, "window");
		const int index = p ? AddListItemsToCombo(ui->window, p, window ? window : "", false) : -1;
		ui->window->setCurrentIndex(index);
		// An index other than -1 implies that p is not null.
		if (index != -1 && vyn_property_list_item_disabled(p, size_t(index)))
			SetComboItemEnabled(ui->window, index, false);
	}
	UpdateWindowVisibility();
}

GameCaptureToolbar::~GameCaptureToolbar() = default;

void GameCaptureToolbar::UpdateWindowVisibility()
{
	// Compares the stored value, not the translated text of the row. With no selection the data is
	// an empty string, and the window controls are hidden.
	const bool show = ui->mode->currentData().toString() == "window";
	ui->windowLabel->setVisible(show);
	ui->window->setVisible(show);
}

void GameCaptureToolbar::ApplyString(const char *name, const QString &value)
{
	VYNSource source = GetSource();
	if (!source)
		return;
	SaveOldSettings(source);
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, name, value.toUtf8().constData());
	vyn_source_update(source, settings);
	SetUndoProperties(source);
}

void GameCaptureToolbar::on_mode_currentIndexChanged(int index)
{
	if (index == -1 || !GetSource())
		return;
	ApplyString("capture_mode", ui->mode->itemData(index).toString());
	UpdateWindowVisibility();
}

void GameCaptureToolbar::on_window_currentIndexChanged(int index)
{
	// Index -1 means no selection, for which there is no value to write. ApplyString checks the
	// source itself.
	if (index == -1)
		return;
	ApplyString("window", ui->window->itemData(index).toString());
}
