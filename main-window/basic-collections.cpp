#include "main-window/basic-collections.hpp"
#include "main-window/vyn-basic.hpp"

// TODO(stage 1): stub bodies, replaced by the collection behaviour.
void EnumSceneCollections(const std::function<bool(const char *, const char *)> &) {}

bool SceneCollectionExists(const char *)
{
	return false;
}

bool GetSceneCollectionName(QWidget *, std::string &, std::string &, const char *)
{
	return false;
}

bool VYNBasic::AddSceneCollection(bool, const QString &)
{
	return false;
}

void VYNBasic::RefreshSceneCollections() {}
void VYNBasic::ChangeSceneCollection() {}
void VYNBasic::on_actionNewSceneCollection_triggered() {}
void VYNBasic::on_actionDupSceneCollection_triggered() {}
void VYNBasic::on_actionRenameSceneCollection_triggered() {}
void VYNBasic::on_actionRemoveSceneCollection_triggered() {}
void VYNBasic::on_actionImportSceneCollection_triggered() {}
void VYNBasic::on_actionExportSceneCollection_triggered() {}
