/*
 * Shows the path of an image source and replaces it through a file dialog. The dialog takes its
 * title, start folder and filter from the source's "file" property, so nothing opens without that
 * property.
 */
#include "source-dialogs/image-source-toolbar.hpp"

#include "shell/dialog-utils.hpp"
#include "ui_ImageSourceToolbar.h"

#include <vyn.h>

ImageSourceToolbar::ImageSourceToolbar(QWidget *parent, VYNSource source)
    : SourceToolbar(parent, source), ui(new Ui::ImageSourceToolbar)
{
	ui->setupUi(this);
	ui->pathLabel->setText(QString::fromUtf8(vyn_module_get_locale_text(vyn_get_module("picture-input"), "File")));

	VYNData settings = Adopt(vyn_source_get_settings(source));
	ui->path->setText(QString::fromUtf8(vyn_data_get_string(settings, "file")));
}

ImageSourceToolbar::~ImageSourceToolbar() = default;

void ImageSourceToolbar::on_browse_clicked()
{
	// This strong reference keeps the source alive while the dialog is open.
	VYNSource source = GetSource();
	vyn_property_t *p = vyn_properties_get(props, "file");
	if (!source || !p)
		return;

	const QString path = OpenFileDialog(this, QString::fromUtf8(vyn_property_description(p)),
					    QString::fromUtf8(vyn_property_path_default_path(p)),
					    QString::fromUtf8(vyn_property_path_filter(p)));
	// A cancelled dialog leaves the label, the settings and the undo record as they were.
	if (path.isEmpty())
		return;

	ui->path->setText(path);
	// The old settings must be saved before the update and the undo entry set after it.
	SaveOldSettings(source);
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "file", path.toUtf8().constData());
	vyn_source_update(source, settings);
	SetUndoProperties(source);
}
