#include "main-window/vyn-basic.hpp"

#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

// Source list commands, source-type icons and nudging.

VYNSceneItem VYNBasic::SelectedSceneItem()
{
	return ui->sources->GetStm()->Get(GetSelectedSourceRow());
}

void VYNBasic::ReloadSourceList() {}

int VYNBasic::GetSelectedSourceRow()
{
	const QModelIndexList selected = ui->sources->selectionModel()->selectedIndexes();
	return selected.isEmpty() ? -1 : selected.first().row();
}

QIcon VYNBasic::GetSourceIcon(const char *) const
{
	return defaultIcon;
}

void VYNBasic::EditSceneItemName() {}

void VYNBasic::Nudge(int, int) {}

void VYNBasic::ResizeOutputSizeOfSource() {}

void VYNBasic::UpdateSourceActions() {}

void VYNBasic::OpenFilters(VYNSource) {}

void VYNBasic::on_actionInteract_triggered() {}

void VYNBasic::on_actionSourceProperties_triggered() {}

void VYNBasic::SetImageIcon(const QIcon &icon)
{
	imageIcon = icon;
}

void VYNBasic::SetColorIcon(const QIcon &icon)
{
	colorIcon = icon;
}

void VYNBasic::SetSlideshowIcon(const QIcon &icon)
{
	slideshowIcon = icon;
}

void VYNBasic::SetAudioInputIcon(const QIcon &icon)
{
	audioInputIcon = icon;
}

void VYNBasic::SetAudioOutputIcon(const QIcon &icon)
{
	audioOutputIcon = icon;
}

void VYNBasic::SetDesktopCapIcon(const QIcon &icon)
{
	desktopCapIcon = icon;
}

void VYNBasic::SetWindowCapIcon(const QIcon &icon)
{
	windowCapIcon = icon;
}

void VYNBasic::SetGameCapIcon(const QIcon &icon)
{
	gameCapIcon = icon;
}

void VYNBasic::SetCameraIcon(const QIcon &icon)
{
	cameraIcon = icon;
}

void VYNBasic::SetTextIcon(const QIcon &icon)
{
	textIcon = icon;
}

void VYNBasic::SetMediaIcon(const QIcon &icon)
{
	mediaIcon = icon;
}

void VYNBasic::SetBrowserIcon(const QIcon &icon)
{
	browserIcon = icon;
}

void VYNBasic::SetDefaultIcon(const QIcon &icon)
{
	defaultIcon = icon;
}

void VYNBasic::SetAudioProcessOutputIcon(const QIcon &icon)
{
	audioProcessOutputIcon = icon;
}
