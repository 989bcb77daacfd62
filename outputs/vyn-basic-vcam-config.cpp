/*
 * Edits a private copy of the camera settings and hands it out only when OK is pressed. The type
 * box drives the dialog: each change of it refills the second box with scenes, sources or a
 * disabled placeholder, and works out again whether a restart is needed. UpdateConfig then reads
 * both boxes and emits exactly one of the two signals.
 */
#include "outputs/vyn-basic-vcam-config.hpp"

#include "shell/locale-text.hpp"
#include "ui_VYNBasicVCamConfig.h"

#include <util/bmem.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> VideoSourceNames()
{
	std::vector<std::string> names;
	// The callback returns true even for a skipped source, because false would end the enumeration
	// early.
	vyn_enum_sources(
	    [](void *param, vyn_source_t *source) {
		    auto *list = static_cast<std::vector<std::string> *>(param);
		    if (vyn_source_removed(source) || !(vyn_source_get_output_flags(source) & VYN_SOURCE_VIDEO))
			    return true;
		    const char *name = vyn_source_get_name(source);
		    list->emplace_back(name ? name : "");
		    return true;
	    },
	    &names);
	// Byte order, not locale order: "Cam" before "audio".
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

VYNBasicVCamConfig::VYNBasicVCamConfig(const VCamConfig &config_, bool cameraRunning_, QWidget *parent)
    : QDialog(parent), config(config_), cameraRunning(cameraRunning_), runningType(config_.type),
      ui(new Ui::VYNBasicVCamConfig)
{
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	ui->setupUi(this);

	ui->outputType->addItem(LocaleText("Basic.VCam.OutputType.Program"), int(ProgramView));
	ui->outputType->addItem(LocaleText("StudioMode.Preview"), int(PreviewOutput));
	ui->outputType->addItem(LocaleText("Basic.Scene"), int(SceneOutput));
	ui->outputType->addItem(LocaleText("Basic.Main.Source"), int(SourceOutput));
	// A type that is not in the list gives index -1, which leaves nothing selected; ChosenType
	// then answers InternalOutput.
	ui->outputType->setCurrentIndex(ui->outputType->findData(config.type));

	// Called by hand because the signal is connected only afterwards, so the selection above does
	// not fill the second box.
	OutputTypeChanged();
	connect(ui->outputType, &QComboBox::currentIndexChanged, this, &VYNBasicVCamConfig::OutputTypeChanged);
	connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &VYNBasicVCamConfig::UpdateConfig);
}

VYNBasicVCamConfig::~VYNBasicVCamConfig() = default;

int VYNBasicVCamConfig::ChosenType() const
{
	const QVariant data = ui->outputType->currentData();
	return data.isValid() ? data.toInt() : InternalOutput;
}

// Without a match, such as for a deleted scene, the first entry of a filled box stays current.
static void SelectText(QComboBox *box, const std::string &text)
{
	const int index = box->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
	if (index >= 0)
		box->setCurrentIndex(index);
}

void VYNBasicVCamConfig::OutputTypeChanged()
{
	const int type = ChosenType();
	QComboBox *selection = ui->outputSelection;
	selection->setEnabled(true);
	selection->clear();

	switch (type) {
	case SceneOutput: {
		char **names = vyn_frontend_get_scene_names();
		for (char **name = names; name && *name; ++name)
			selection->addItem(QString::fromUtf8(*name));
		bfree(names);
		SelectText(selection, config.scene);
		break;
	}
	case SourceOutput:
		for (const std::string &name : VideoSourceNames())
			selection->addItem(QString::fromStdString(name));
		SelectText(selection, config.source);
		break;
	default:
		selection->setEnabled(false);
		selection->addItem(LocaleText("Basic.VCam.OutputSelection.NoSelection"));
		break;
	}

	// Going from program to scene gives true != false, a restart; going from scene to source gives
	// false != false, none. With the camera off the flag stays false.
	if (cameraRunning) {
		// Only a switch between the program and a view of the camera's own needs a new start.
		needsRestart = (runningType == ProgramView) != (type == ProgramView);
		ui->warningLabel->setVisible(needsRestart);
	}
}

void VYNBasicVCamConfig::UpdateConfig()
{
	const int type = ChosenType();
	// This range test depends on the numeric order of the output types; a type outside it emits no
	// signal.
	if (type < SceneOutput || type > PreviewOutput)
		return;
	// Only the name belonging to the chosen type is replaced, so the other one keeps its earlier
	// value.
	if (type == SceneOutput)
		config.scene = ui->outputSelection->currentText().toStdString();
	else if (type == SourceOutput)
		config.source = ui->outputSelection->currentText().toStdString();
	config.type = type;

	if (needsRestart)
		emit AcceptedAndRestart(config);
	else
		emit Accepted(config);
}
