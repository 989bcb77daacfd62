#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/global-config.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"

#include <util/bmem.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QThread>

#include <nlohmann/json.hpp>

#include <algorithm>

// Scene collections, profiles and saving. The lists are read from the configuration folders:
// a collection is a ".json" file of the scenes folder named by its "name", a profile a folder
// of the profiles folder whose basic.ini names it.

namespace {

QString UserFolder(const char *name)
{
	char path[512];
	if (GetUserConfigPath(path, sizeof(path), name) <= 0)
		return QString();
	return QString::fromUtf8(path);
}

config_t *Global()
{
	return App() ? App()->GetGlobalConfig() : nullptr;
}

char *CopyGlobal(const char *section, const char *key)
{
	const char *value = Global() ? config_get_string(Global(), section, key) : nullptr;
	return value ? bstrdup(value) : nullptr;
}

// Triggers the menu entry of that name, as a click on it would.
void TriggerMenuEntry(QMenu *menu, const char *name)
{
	if (!name)
		return;
	const QString text = QString::fromUtf8(name);
	for (QAction *action : menu->actions()) {
		if (!action->isSeparator() && action->text() == text) {
			action->trigger();
			return;
		}
	}
}

template <typename Fn> void OnUiThread(QObject *target, Fn fn)
{
	QMetaObject::invokeMethod(target, fn,
				  QThread::currentThread() == target->thread() ? Qt::DirectConnection
									       : Qt::BlockingQueuedConnection);
}

} // namespace

void VYNStudioAPI::vyn_frontend_get_scene_collections(std::vector<std::string> &names)
{
	QDir folder(UserFolder("vyn-studio/basic/scenes"));
	const QStringList files = folder.entryList({"*.json"}, QDir::Files, QDir::Name);
	for (const QString &file : files) {
		QFile in(folder.filePath(file));
		if (!in.open(QIODevice::ReadOnly))
			continue;
		const nlohmann::json document = nlohmann::json::parse(in.readAll().toStdString(), nullptr, false);
		if (!document.is_object() || !document.contains("name") || !document["name"].is_string())
			continue;
		names.push_back(document["name"].get<std::string>());
	}
}

char *VYNStudioAPI::vyn_frontend_get_current_scene_collection()
{
	return CopyGlobal("Basic", "SceneCollection");
}

void VYNStudioAPI::vyn_frontend_set_current_scene_collection(const char *collection)
{
	if (!main || !collection)
		return;
	const std::string name = collection;
	OnUiThread(main, [this, name] { TriggerMenuEntry(main->ui->sceneCollectionMenu, name.c_str()); });
}

bool VYNStudioAPI::vyn_frontend_add_scene_collection(const char *name)
{
	if (!main || !name || !*name)
		return false;
	bool added = false;
	const QString text = QString::fromUtf8(name);
	OnUiThread(main, [this, text, &added] { added = main->AddSceneCollection(true, text); });
	return added;
}

void VYNStudioAPI::vyn_frontend_get_profiles(std::vector<std::string> &names)
{
	QDir folder(UserFolder("vyn-studio/basic/profiles"));
	const QStringList profiles = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
	for (const QString &profile : profiles) {
		const QByteArray ini = QFile::encodeName(folder.filePath(profile + "/basic.ini"));
		config_t *config = nullptr;
		if (config_open(&config, ini.constData(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
			continue;
		const char *name = config_get_string(config, "General", "Name");
		if (name)
			names.emplace_back(name);
		config_close(config);
	}
}

char *VYNStudioAPI::vyn_frontend_get_current_profile()
{
	return CopyGlobal("Basic", "Profile");
}

char *VYNStudioAPI::vyn_frontend_get_current_profile_path()
{
	char path[512];
	if (!main || main->GetProfilePath(path, sizeof(path), "") <= 0)
		return nullptr;
	return bstrdup(path);
}

void VYNStudioAPI::vyn_frontend_set_current_profile(const char *profile)
{
	if (!main || !profile)
		return;
	const std::string name = profile;
	OnUiThread(main, [this, name] { TriggerMenuEntry(main->ui->profileMenu, name.c_str()); });
}

void VYNStudioAPI::vyn_frontend_create_profile(const char *name)
{
	if (main && name && *name)
		QMetaObject::invokeMethod(main, "NewProfile", Q_ARG(QString, QString::fromUtf8(name)));
}

void VYNStudioAPI::vyn_frontend_duplicate_profile(const char *name)
{
	if (main && name && *name)
		QMetaObject::invokeMethod(main, "DuplicateProfile", Q_ARG(QString, QString::fromUtf8(name)));
}

void VYNStudioAPI::vyn_frontend_delete_profile(const char *profile)
{
	if (main && profile && *profile)
		QMetaObject::invokeMethod(main, "DeleteProfile", Q_ARG(QString, QString::fromUtf8(profile)));
}

void VYNStudioAPI::vyn_frontend_save()
{
	if (main)
		QMetaObject::invokeMethod(main, "SaveProject");
}

void VYNStudioAPI::vyn_frontend_defer_save_begin()
{
	if (main)
		QMetaObject::invokeMethod(main, "DeferSaveBegin");
}

void VYNStudioAPI::vyn_frontend_defer_save_end()
{
	if (main)
		QMetaObject::invokeMethod(main, "DeferSaveEnd");
}
