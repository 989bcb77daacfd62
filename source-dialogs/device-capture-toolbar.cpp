/*
 * Toggles a capture device through the source's "activate" procedure. The active member mirrors
 * what the button shows: it starts from the settings and flips with each click that finds the
 * source alive. The source is held weakly, so the toolbar does not keep it from going away.
 */
#include "source-dialogs/device-capture-toolbar.hpp"

#include "ui_DeviceSelectToolbar.h"

#include <vyn.h>

DeviceCaptureToolbar::DeviceCaptureToolbar(QWidget *parent, VYNSource source)
    : QWidget(parent), weakSource(GetWeakRef(source)), ui(new Ui::DeviceSelectToolbar)
{
	ui->setupUi(this);
	// The form also serves the combo toolbars; this one needs just the button. The pointers are
	// cleared because the widgets are gone.
	delete ui->deviceLabel;
	delete ui->device;
	ui->deviceLabel = nullptr;
	ui->device = nullptr;

	VYNData settings = Adopt(vyn_source_get_settings(source));
	active = vyn_data_get_bool(settings, "active");

	if (vyn_module_t *module = vyn_get_module("win-camgrab")) {
		activateText = vyn_module_get_locale_text(module, "Activate");
		deactivateText = vyn_module_get_locale_text(module, "Deactivate");
		ui->activateButton->setText(QString::fromUtf8(active ? deactivateText : activateText));
	}
}

DeviceCaptureToolbar::~DeviceCaptureToolbar() = default;

void DeviceCaptureToolbar::on_activateButton_clicked()
{
	VYNSource source = GetSource();
	if (!source)
		return;

	VYNData settings = Adopt(vyn_source_get_settings(source));
	// Read before the flip, to compare with what the button showed. If the button was inactive but
	// the settings say active, the click changes the text to deactivateText and calls nothing.
	const bool settingsActive = vyn_data_get_bool(settings, "active");
	const bool wasActive = active;
	active = !active;
	const char *text = active ? deactivateText : activateText;
	ui->activateButton->setText(text ? QString::fromUtf8(text) : QString());

	// When the settings disagree with the button only the text catches up.
	if (settingsActive != wasActive)
		return;
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_bool(&cd, "active", active);
	proc_handler_call(vyn_source_get_proc_handler(source), "activate", &cd);
	calldata_free(&cd);
}
