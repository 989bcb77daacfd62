#include "main-window/vyn-basic.hpp"

#include "source-dialogs/vyn-basic-transform.hpp"
#include "ui_VYNBasic.h"

#include <vyn.h>

#include <QListWidget>

// The opener of the edit-transform dialog; the dialog records its own undo step when it goes.

void VYNBasic::OpenEditTransform(VYNSceneItem item)
{
	if (!item)
		item = GetCurrentSceneItem();
	if (!item)
		return;
	if (transformDialog)
		transformDialog->close();
	auto *dialog = new VYNBasicTransform(item, this);
	transformDialog = dialog;
	connect(ui->scenes, &QListWidget::currentItemChanged, dialog, &VYNBasicTransform::OnSceneChanged);
	dialog->show();
	dialog->setAttribute(Qt::WA_DeleteOnClose, true);
}

void VYNBasic::on_actionEditTransform_triggered()
{
	VYNSceneItem item = GetCurrentSceneItem();
	if (item)
		OpenEditTransform(item);
}
