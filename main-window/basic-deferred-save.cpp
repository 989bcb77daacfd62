#include "main-window/vyn-basic.hpp"

#include "shell/global-config.hpp"
#include "shell/vyn-app.hpp"

#include <util/base.h>

#include <QMetaObject>

#include <cstdio>

namespace {

// The absolute path of the current collection file; empty when it cannot be built.
std::string CurrentCollectionPath(config_t *global)
{
	const std::string file = SafeSceneCollectionFile(global);
	if (file.empty())
		return {};

	char relative[1024];
	int len = std::snprintf(relative, sizeof(relative), "vyn-studio/basic/scenes/%s.json", file.c_str());
	if (len <= 0 || size_t(len) >= sizeof(relative))
		return {};

	char absolute[1024];
	if (GetUserConfigPath(absolute, sizeof(absolute), relative) <= 0)
		return {};
	return absolute;
}

} // namespace

void VYNBasic::DeferSaveBegin()
{
	saveHoldCount.fetch_add(1);
}

void VYNBasic::DeferSaveEnd()
{
	// An unpaired end (from a plug-in) must not take the counter below zero: saving would then
	// stay off for the rest of the run.
	int64_t before = saveHoldCount.load();
	do {
		if (before <= 0) {
			blog(LOG_WARNING, "Unpaired end of a deferred save ignored");
			return;
		}
	} while (!saveHoldCount.compare_exchange_weak(before, before - 1));

	if (before == 1 && saveHoldCount.load() == 0) {
		collectionDirty = true;
		QMetaObject::invokeMethod(this, "SaveProjectDeferred", Qt::QueuedConnection);
	}
}

void VYNBasic::SaveProject()
{
	if (saveHoldCount.load() != 0)
		return;

	collectionDirty = true;
	QMetaObject::invokeMethod(this, "SaveProjectDeferred", Qt::QueuedConnection);
}

void VYNBasic::SaveProjectDeferred()
{
	if (saveHoldCount.load() != 0 || !collectionDirty)
		return;

	collectionDirty = false;
	std::string path = CurrentCollectionPath(CollectionGlobalConfig());
	if (!path.empty())
		Save(path.c_str());
}

void VYNBasic::SaveProjectNow()
{
	if (saveHoldCount.load() != 0)
		return;

	collectionDirty = false;
	std::string path = CurrentCollectionPath(CollectionGlobalConfig());
	if (!path.empty())
		Save(path.c_str());
}
