#include "main-window/vyn-basic.hpp"

#include "ui_VYNBasic.h"

// Scene list commands and the undo/redo entry points.

void VYNBasic::AddScene(VYNSource)
{
	// Stub: replaced by the scene-list behaviour.
}

void VYNBasic::RemoveScene(VYNSource)
{
	// Stub: replaced by the scene-list behaviour.
}

void VYNBasic::EditSceneName() {}

void VYNBasic::SceneNameEdited(QWidget *) {}

void VYNBasic::RenameSources(VYNSource, QString, QString) {}

void VYNBasic::Screenshot(VYNSource) {}

void VYNBasic::ScreenshotSelectedSource() {}

void VYNBasic::UpdateEditMenu() {}

void VYNBasic::UpdateContextBarDeferred(bool force)
{
	QMetaObject::invokeMethod(this, "UpdateContextBar", Qt::QueuedConnection, Q_ARG(bool, force));
}

void VYNBasic::on_actionMainUndo_triggered()
{
	undo_s.undo();
}

void VYNBasic::on_actionMainRedo_triggered()
{
	undo_s.redo();
}

QIcon VYNBasic::GetSceneIcon() const
{
	return sceneIcon;
}

QIcon VYNBasic::GetGroupIcon() const
{
	return groupIcon;
}

void VYNBasic::SetSceneIcon(const QIcon &icon)
{
	sceneIcon = icon;
}

void VYNBasic::SetGroupIcon(const QIcon &icon)
{
	groupIcon = icon;
}
