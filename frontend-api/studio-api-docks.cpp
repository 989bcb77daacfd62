/*
 * Lets plug-ins add entries to the Tools menu, add and remove docks, and open projectors and
 * source dialogs. Widget work is wrapped in lambdas run through RunOnUiThread, which returns after
 * they have finished; that is why they can write results into the caller's local variables. Docks
 * are told apart by object name, which is checked in the same UI-thread step that adds the dock,
 * so two plug-ins cannot both claim one id in between. The source dialogs are different: they are
 * only handed over and may open after the call returns.
 */
#include "frontend-api/studio-api-ui-thread.hpp"
#include "frontend-api/vyn-studio-api.hpp"

#include "main-window/vyn-basic.hpp"
#include "preview/saved-projector-info.hpp"
#include "services/vyn-dock.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <util/bmem.h>
#include <util/platform.h>

#include <QAction>
#include <QDockWidget>
#include <QMenu>

#include <cstring>

// Docks, menus, projectors and the source dialogs. Menus and docks are widgets: a plug-in's
// thread waits while the UI thread builds them.

using studio_api::DirectOrBlocking;
using studio_api::RunOnUiThread;

namespace {

// Projector type of a plug-in's request by its name, in any letter case; anything else asks for
// the preview.
int ProjectorType(const char *type)
{
	static const struct {
		const char *name;
		int type;
	} types[] = {{"Source", 0}, {"Scene", 1}, {"StudioProgram", 3}, {"Multiview", 4}};
	// "scene" gives 1 and "MULTIVIEW" gives 4; null turns into an empty name, matches no entry and
	// ends at 2.
	const QString requested = QString::fromUtf8(type ? type : "");
	for (const auto &entry : types) {
		if (requested.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
			return entry.type;
	}
	return 2;
}

// Format string taking the id as its one argument, shared by the two functions that add a dock
// under a given id.
const char *const usedDockIdWarning = "Dock id '%s' already used!  Duplicate library?";

} // namespace

void *VYNStudioAPI::vyn_frontend_add_tools_menu_qaction(const char *name)
{
	if (!main || !name)
		return nullptr;
	QAction *action = nullptr;
	const QString text = QString::fromUtf8(name);
	RunOnUiThread(main, [this, text, &action] {
		main->ToolsMenu()->setEnabled(true);
		// The menu owns the new action; the plug-in gets a plain pointer to it and must not delete
		// it as its own.
		action = main->ToolsMenu()->addAction(text);
	});
	return action;
}

void VYNStudioAPI::vyn_frontend_add_tools_menu_item(const char *name, vyn_frontend_cb callback, void *private_data)
{
	if (!main || !name || !callback)
		return;
	const QString text = QString::fromUtf8(name);
	RunOnUiThread(main, [this, text, callback, private_data] {
		main->ToolsMenu()->setEnabled(true);
		QAction *action = main->ToolsMenu()->addAction(text);
		// With the action as context, the connection ends when the action is destroyed. Until then
		// private_data must stay valid, since each trigger passes it to the callback.
		QObject::connect(
		    action, &QAction::triggered, action, [callback, private_data] { callback(private_data); },
		    Qt::DirectConnection);
	});
}

void *VYNStudioAPI::vyn_frontend_add_dock(void *dock)
{
	if (!main || !dock)
		return nullptr;
	// The void pointer must have been made from a QDockWidget pointer: the cast cannot check the
	// type or adjust the address of another base.
	auto *widget = static_cast<QDockWidget *>(dock);
	QAction *action = nullptr;
	RunOnUiThread(main, [this, widget, &action] {
		if (widget->objectName().isEmpty() || main->IsDockObjectNameUsed(widget->objectName())) {
			blog(LOG_WARNING, "The object name of the added dock is empty or already used, "
					  "a temporary one will be set to avoid conflicts");
			// The UUID makes the replacement name unique, but it differs on each run, so the name
			// cannot be used to recognise the dock later.
			char *uuid = os_generate_uuid();
			widget->setObjectName(QString::fromUtf8(uuid) + "_oldExtraDock");
			bfree(uuid);
		}
		action = main->AddOldDockWidget(widget);
	});
	return action;
}

bool VYNStudioAPI::vyn_frontend_add_dock_by_id(const char *id, const char *title, void *widget)
{
	// The id is tested first: a used id is refused with its warning whatever else came along.
	if (!main || !id)
		return false;
	bool added = false;
	const QString name = QString::fromUtf8(id);
	const QString caption = QString::fromUtf8(title ? title : "");
	// The raw id pointer may be captured because the caller, and with it the string, waits until
	// the lambda is done.
	RunOnUiThread(main, [this, id, name, caption, widget, &added] {
		if (main->IsDockObjectNameUsed(name)) {
			blog(LOG_WARNING, usedDockIdWarning, id);
			return;
		}
		if (!widget)
			return;
		auto *dock = new VYNDock(main);
		// The dock becomes the widget's parent and from here on deletes it. On the earlier returns
		// the widget is untouched and stays with the plug-in.
		dock->setWidget(static_cast<QWidget *>(widget));
		dock->setWindowTitle(caption);
		// This is the name that later additions are checked against and that
		// vyn_frontend_remove_dock passes to the window.
		dock->setObjectName(name);
		main->AddDockWidget(dock, Qt::RightDockWidgetArea);
		dock->setFloating(true);
		// The dock starts floating but hidden, so adding it does not leave a new window on the
		// screen.
		dock->setVisible(false);
		added = true;
	});
	return added;
}

void VYNStudioAPI::vyn_frontend_remove_dock(const char *id)
{
	if (!main || !id)
		return;
	const QString name = QString::fromUtf8(id);
	RunOnUiThread(main, [this, name] { main->RemoveDockWidget(name); });
}

bool VYNStudioAPI::vyn_frontend_add_custom_qdock(const char *id, void *dock)
{
	if (!main || !id)
		return false;
	bool added = false;
	const QString name = QString::fromUtf8(id);
	RunOnUiThread(main, [this, id, name, dock, &added] {
		if (main->IsDockObjectNameUsed(name)) {
			blog(LOG_WARNING, usedDockIdWarning, id);
			return;
		}
		if (!dock)
			return;
		auto *custom = static_cast<QDockWidget *>(dock);
		// The plug-in's own dock is used as it is, without a VYNDock around it; only its object
		// name is replaced by the id.
		custom->setObjectName(name);
		main->AddCustomDockWidget(custom);
		added = true;
	});
	return added;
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
	// The API has no argument for staying on top, so the request leaves both flags off.
	info.alwaysOnTop = false;
	info.alwaysOnTopOverridden = false;
	// The record lives on this stack: the slot has finished with it before we return.
	SavedProjectorInfo *record = &info;
	QMetaObject::invokeMethod(main, "OpenSavedProjector", DirectOrBlocking(main),
				  Q_ARG(SavedProjectorInfo *, record));
}

// The dialogs take their own reference for the call; the plug-in keeps its own.
void VYNStudioAPI::vyn_frontend_open_source_properties(vyn_source_t *source)
{
	// A queued call stores a copy of the VYNSource argument, which keeps the source alive until
	// the slot has run, even if the plug-in releases its own reference meanwhile.
	if (main && source)
		QMetaObject::invokeMethod(main, "OpenProperties", Q_ARG(VYNSource, VYNSource(source)));
}

void VYNStudioAPI::vyn_frontend_open_source_filters(vyn_source_t *source)
{
	if (main && source)
		QMetaObject::invokeMethod(main, "OpenFilters", Q_ARG(VYNSource, VYNSource(source)));
}

void VYNStudioAPI::vyn_frontend_open_source_interaction(vyn_source_t *source)
{
	if (main && source)
		QMetaObject::invokeMethod(main, "OpenInteraction", Q_ARG(VYNSource, VYNSource(source)));
}

void VYNStudioAPI::vyn_frontend_open_sceneitem_edit_transform(vyn_sceneitem_t *item)
{
	if (main && item)
		QMetaObject::invokeMethod(main, "OpenEditTransform", Q_ARG(VYNSceneItem, VYNSceneItem(item)));
}
