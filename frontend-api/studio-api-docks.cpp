#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/vyn-basic.hpp"
#include "preview/saved-projector-info.hpp"
#include "services/vyn-dock.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QThread>

#include <cstring>

// Docks, menus, projectors and the source dialogs.

namespace {

// Projector type of a plug-in's request by its name, in any letter case; anything else asks for
// the preview.
int ProjectorType(const char *type)
{
	static const struct {
		const char *name;
		int type;
	} types[] = {{"Source", 0}, {"Scene", 1}, {"StudioProgram", 3}, {"Multiview", 4}};
	const QString requested = QString::fromUtf8(type ? type : "");
	for (const auto &entry : types) {
		if (requested.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
			return entry.type;
	}
	return 2;
}

} // namespace

void *VYNStudioAPI::vyn_frontend_add_tools_menu_qaction(const char *name)
{
	if (!main)
		return nullptr;
	main->ui->menuTools->setEnabled(true);
	return main->ui->menuTools->addAction(QString::fromUtf8(name));
}

void VYNStudioAPI::vyn_frontend_add_tools_menu_item(const char *name, vyn_frontend_cb callback, void *private_data)
{
	if (!main || !callback)
		return;
	main->ui->menuTools->setEnabled(true);
	QAction *action = main->ui->menuTools->addAction(QString::fromUtf8(name));
	QObject::connect(action, &QAction::triggered, action, [callback, private_data] { callback(private_data); });
}

void *VYNStudioAPI::vyn_frontend_add_dock(void *dock)
{
	if (!main || !dock)
		return nullptr;
	return main->AddOldDockWidget(static_cast<QDockWidget *>(dock));
}

bool VYNStudioAPI::vyn_frontend_add_dock_by_id(const char *id, const char *title, void *widget)
{
	if (!main || !id || !*id || !widget)
		return false;
	const QString name = QString::fromUtf8(id);
	if (main->IsDockObjectNameUsed(name)) {
		blog(LOG_WARNING, "Dock id '%s' is already in use", id);
		return false;
	}
	auto *dock = new VYNDock(main);
	dock->setObjectName(name);
	dock->setWindowTitle(QString::fromUtf8(title ? title : id));
	dock->setWidget(static_cast<QWidget *>(widget));
	dock->setFloating(true);
	dock->setVisible(false);
	main->AddDockWidget(dock, Qt::RightDockWidgetArea);
	return true;
}

void VYNStudioAPI::vyn_frontend_remove_dock(const char *id)
{
	if (main && id)
		main->RemoveDockWidget(QString::fromUtf8(id));
}

bool VYNStudioAPI::vyn_frontend_add_custom_qdock(const char *id, void *dock)
{
	if (!main || !id || !*id || !dock)
		return false;
	const QString name = QString::fromUtf8(id);
	if (main->IsDockObjectNameUsed(name)) {
		blog(LOG_WARNING, "Dock id '%s' is already in use", id);
		return false;
	}
	auto *custom = static_cast<QDockWidget *>(dock);
	custom->setObjectName(name);
	main->AddCustomDockWidget(custom);
	return true;
}

void VYNStudioAPI::vyn_frontend_open_projector(const char *type, int monitor, const char *geometry, const char *name)
{
	if (!main)
		return;
	SavedProjectorInfo info;
	info.type = ProjectorType(type);
	info.monitor = monitor;
	info.geometry = geometry ? geometry : "";
	info.name = name ? name : "";
	// Blocks until the window is open; on the UI thread it opens at once.
	SavedProjectorInfo *record = &info;
	QMetaObject::invokeMethod(main, "OpenSavedProjector",
				  QThread::currentThread() == main->thread() ? Qt::DirectConnection
									     : Qt::BlockingQueuedConnection,
				  Q_ARG(SavedProjectorInfo *, record));
}

void VYNStudioAPI::vyn_frontend_open_source_properties(vyn_source_t *source)
{
	if (!main || !source)
		return;
	VYNBasic *window = main;
	VYNSource ref(source);
	QMetaObject::invokeMethod(window, [window, ref]() { window->CreatePropertiesWindow(ref); });
}

void VYNStudioAPI::vyn_frontend_open_source_filters(vyn_source_t *source)
{
	if (main)
		QMetaObject::invokeMethod(main, "OpenFilters", Q_ARG(VYNSource, VYNSource(source)));
}

void VYNStudioAPI::vyn_frontend_open_source_interaction(vyn_source_t *source)
{
	if (!main || !source)
		return;
	VYNBasic *window = main;
	VYNSource ref(source);
	QMetaObject::invokeMethod(window, [window, ref]() { window->OpenInteraction(ref); });
}

void VYNStudioAPI::vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *item)
{
	if (!main || !item)
		return;
	VYNBasic *window = main;
	VYNSceneItem ref(item);
	QMetaObject::invokeMethod(window, [window, ref]() { window->OpenEditTransform(ref); });
}
