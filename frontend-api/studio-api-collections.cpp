/*
 * Answers plug-in requests about scene collections, profiles and project saving. The current names
 * are read from the global configuration, while a switch triggers the matching menu entry on the
 * UI thread, so it takes the same path as a click. Adding a collection waits for the window's
 * answer; creating, duplicating or deleting a profile is handed over by slot name and gives no
 * result.
 */
#include "frontend-api/studio-api-ui-thread.hpp"
#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/basic-collections.hpp"
#include "main-window/basic-profiles.hpp"
#include "main-window/vyn-basic.hpp"
#include "ui_VYNBasic.h"

#include <util/bmem.h>
#include <util/config-file.h>

#include <QAction>
#include <QMenu>

#include <string>

// Scene collections, profiles and saving.

using studio_api::DirectOrBlocking;
using studio_api::RunOnUiThread;

namespace {

// The copy comes from bstrdup, so the caller frees it with bfree; null means no configuration or
// no such value.
char *CopyGlobal(const char *section, const char *key)
{
	config_t *global = VYNBasic::GlobalConfig();
	const char *value = global ? config_get_string(global, section, key) : nullptr;
	return value ? bstrdup(value) : nullptr;
}

// Triggers the first collection or profile entry showing exactly that name, as a click would;
// the other entries of the menu carry no "file_name" and are never matched.
void TriggerMenuEntry(QMenu *menu, const QString &name)
{
	const QList<QAction *> actions = menu->actions();
	for (QAction *action : actions) {
		if (!action->property("file_name").isValid())
			continue;
		if (action->text() == name) {
			action->activate(QAction::Trigger);
			// The triggered handler may change the menu, so the copied action pointers are not
			// touched again.
			return;
		}
	}
}

} // namespace

void VYNStudioAPI::vyn_frontend_get_scene_collections(std::vector<std::string> &names)
{
	// Names are appended; whatever the vector already holds stays in front.
	EnumSceneCollections([&names](const char *name, const char *) {
		names.emplace_back(name ? name : "");
		return true;
	});
}

char *VYNStudioAPI::vyn_frontend_get_current_scene_collection()
{
	return CopyGlobal("Basic", "SceneCollection");
}

void VYNStudioAPI::vyn_frontend_set_current_scene_collection(const char *collection)
{
	if (!main)
		return;
	// Null becomes an empty name; a name that matches no entry leaves the current collection as it
	// is.
	const QString name = QString::fromUtf8(collection ? collection : "");
	RunOnUiThread(main, [this, name] { TriggerMenuEntry(main->SceneCollectionMenu(), name); });
}

bool VYNStudioAPI::vyn_frontend_add_scene_collection(const char *name)
{
	if (!main || !name)
		return false;
	bool added = false;
	// The result can be collected because the call is direct or blocking; a plainly queued call
	// could not fill it. It stays false if the slot cannot be invoked.
	QMetaObject::invokeMethod(main, "AddSceneCollection", DirectOrBlocking(main), Q_RETURN_ARG(bool, added),
				  Q_ARG(bool, true), Q_ARG(QString, QString::fromUtf8(name)));
	return added;
}

void VYNStudioAPI::vyn_frontend_get_profiles(std::vector<std::string> &names)
{
	EnumProfiles([&names](const char *name, const char *) {
		names.emplace_back(name ? name : "");
		return true;
	});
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
	// Byte 511 of the 512 is forced to zero, so bstrdup stops inside the buffer even if a long
	// path filled it.
	path[sizeof(path) - 1] = 0;
	return bstrdup(path);
}

void VYNStudioAPI::vyn_frontend_set_current_profile(const char *profile)
{
	if (!main)
		return;
	const QString name = QString::fromUtf8(profile ? profile : "");
	RunOnUiThread(main, [this, name] { TriggerMenuEntry(main->ProfileMenu(), name); });
}

void VYNStudioAPI::vyn_frontend_create_profile(const char *name)
{
	// From another thread this is queued with a copy of the name, so it may return before the
	// profile exists.
	if (main && name)
		QMetaObject::invokeMethod(main, "NewProfile", Q_ARG(QString, QString::fromUtf8(name)));
}

void VYNStudioAPI::vyn_frontend_duplicate_profile(const char *name)
{
	if (main && name)
		QMetaObject::invokeMethod(main, "DuplicateProfile", Q_ARG(QString, QString::fromUtf8(name)));
}

void VYNStudioAPI::vyn_frontend_delete_profile(const char *profile)
{
	if (main && profile)
		QMetaObject::invokeMethod(main, "DeleteProfile", Q_ARG(QString, QString::fromUtf8(profile)));
}

void VYNStudioAPI::vyn_frontend_save()
{
	if (main)
		RunOnUiThread(main, [this] { main->SaveProject(); });
}

void VYNStudioAPI::vyn_frontend_defer_save_begin()
{
	// Queued calls from one thread keep their order, so a begin posted before its end also runs
	// before it.
	if (main)
		QMetaObject::invokeMethod(main, "DeferSaveBegin");
}

void VYNStudioAPI::vyn_frontend_defer_save_end()
{
	if (main)
		QMetaObject::invokeMethod(main, "DeferSaveEnd");
}
