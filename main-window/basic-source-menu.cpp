/*
 * Builds the context menu shared by the source list and the preview, and the Add menu of source
 * types. The two context menu slots turn a click into a row number for CreateSourcePopupMenu,
 * which has the menu built, runs it and deletes it. Row -1 means no item and yields the general
 * entries alone. Item entries depend on the output flags of the row's source, and each Add entry
 * ends in AddSourceOfType with its type id.
 */
#include "main-window/vyn-basic.hpp"

#include "preview/vyn-basic-preview.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasic.h"
#include "widgets/color-select.hpp"
#include "widgets/source-tree-model.hpp"

#include <util/base.h>
#include <vyn.h>

#include <QAction>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QWidgetAction>

#include <cstring>

// The source context menu of the source list and the preview, and the Add menu of source types.

namespace {

// Below this the engine refuses a canvas.
constexpr int32_t MinimumCanvasSide = 32;

} // namespace

// The caller deletes the returned menu. The preview flag only puts the preview's own entries in
// front; the rest is the same for both places.
QMenu *VYNBasic::BuildSourcePopupMenu(int row, bool preview)
{
	// These submenus are created without a parent, and addMenu does not take ownership, so
	// deleting the popup leaves them behind. The ones from the previous build are freed here. The
	// colour widget and its action go before the colour menu, which is their parent.
	delete previewProjectorMenu.data();
	delete sourceProjectorMenu.data();
	delete scaleFilteringMenu.data();
	delete blendingMethodMenu.data();
	delete blendingModeMenu.data();
	delete colorSelect.data();
	delete colorWidgetAction.data();
	delete colorMenu.data();
	delete deinterlaceMenu.data();

	auto *popup = new QMenu(this);

	if (preview) {
		QAction *enable =
		    popup->addAction(LocaleText("Basic.Main.PreviewConextMenu.Enable"), this, &VYNBasic::TogglePreview);
		enable->setCheckable(true);
		vyn_display_t *display = ui->preview->GetDisplay();
		enable->setChecked(display && vyn_display_enabled(display));
		enable->setEnabled(!studioModeOn.load());

		popup->addAction(ui->actionLockPreview);
		popup->addMenu(ui->scalingMenu);

		previewProjectorMenu = new QMenu(LocaleText("PreviewProjector"));
		AddProjectorMenuMonitors(previewProjectorMenu, this, SLOT(OpenPreviewProjector()));
		popup->addMenu(previewProjectorMenu);
		popup->addAction(LocaleText("PreviewWindow"), this, &VYNBasic::OpenPreviewWindow);
		popup->addAction(LocaleText("Screenshot.Preview"), this, &VYNBasic::ScreenshotScene);
		popup->addSeparator();
	}

	QMenu *addMenu = BuildAddSourceMenu();
	if (addMenu)
		popup->addMenu(addMenu);

	if (ui->sources->TopLevelItemsSelected()) {
		popup->addSeparator();
		popup->addAction(LocaleText("Basic.Main.GroupItems"), ui->sources, &SourceTree::GroupSelectedItems);
	} else if (ui->sources->GroupsSelected()) {
		popup->addSeparator();
		popup->addAction(LocaleText("Basic.Main.Ungroup"), ui->sources, &SourceTree::UngroupSelectedGroups);
	}

	popup->addSeparator();
	popup->addAction(ui->actionCopySource);
	popup->addAction(ui->actionPasteRef);
	popup->addAction(ui->actionPasteDup);
	popup->addSeparator();
	popup->addSeparator();
	popup->addAction(ui->actionCopyFilters);
	popup->addAction(ui->actionPasteFilters);
	popup->addSeparator();

	VYNSceneItem item = row >= 0 ? ui->sources->GetStm()->Get(row) : VYNSceneItem();
	// Everything below needs an item, so a click on empty space ends with the menu built so far.
	if (!item)
		return popup;

	vyn_source_t *source = vyn_sceneitem_get_source(item);
	const uint32_t flags = vyn_source_get_output_flags(source);
	const bool video = (flags & VYN_SOURCE_VIDEO) != 0;

	if (addMenu)
		popup->addSeparator();

	colorMenu = new QMenu(LocaleText("ChangeBG"));
	auto *colorAction = new QWidgetAction(colorMenu);
	auto *select = new ColorSelect(colorMenu);
	colorWidgetAction = colorAction;
	colorSelect = select;
	popup->addMenu(FillBackgroundColorMenu(colorMenu, colorAction, select, item));
	popup->addAction(renameSourceAction);
	popup->addAction(ui->actionRemoveSource);
	popup->addSeparator();
	popup->addMenu(ui->orderMenu);
	if (video)
		popup->addMenu(ui->transformMenu);
	popup->addSeparator();

	if (flags & VYN_SOURCE_AUDIO) {
		QAction *hide = popup->addAction(LocaleText("HideMixer"), this, &VYNBasic::ToggleHideMixer);
		hide->setCheckable(true);
		// The mark comes from the source's private settings, not from those of the scene item.
		VYNData settings = Adopt(vyn_source_get_private_settings(source));
		hide->setChecked(vyn_data_get_bool(settings, "mixer_hidden"));
		popup->addSeparator();
	}

	if (video) {
		QAction *resize =
		    popup->addAction(LocaleText("ResizeOutputSizeOfSource"), this, &VYNBasic::ResizeOutputSizeOfSource);
		const auto width = int32_t(vyn_source_get_width(source));
		const auto height = int32_t(vyn_source_get_height(source));
		// A source of 31 by 1080 keeps this greyed out, as does active video. The upper limit is
		// checked only when the command runs.
		resize->setEnabled(!vyn_video_active() && width >= MinimumCanvasSide && height >= MinimumCanvasSide);

		scaleFilteringMenu = new QMenu(LocaleText("ScaleFiltering"));
		popup->addMenu(FillScaleFilteringMenu(scaleFilteringMenu, item));
		blendingModeMenu = new QMenu(LocaleText("BlendingMode"));
		popup->addMenu(FillBlendingModeMenu(blendingModeMenu, item));
		blendingMethodMenu = new QMenu(LocaleText("BlendingMethod"));
		popup->addMenu(FillBlendingMethodMenu(blendingMethodMenu, item));
		// Compares with the whole mask, so having only part of its bits is not enough.
		if ((flags & VYN_SOURCE_ASYNC_VIDEO) == VYN_SOURCE_ASYNC_VIDEO) {
			deinterlaceMenu = new QMenu(LocaleText("Deinterlacing"));
			popup->addMenu(FillDeinterlacingMenu(deinterlaceMenu, source));
		}

		popup->addSeparator();
		for (bool visible : {true, false}) {
			QMenu *transitions = CreateVisibilityTransitionMenu(visible);
			// setParent without flags would reset the window type and the menu would no longer be
			// a popup. The new parent also frees it together with the popup.
			transitions->setParent(popup, transitions->windowFlags());
			popup->addMenu(transitions);
		}
		popup->addSeparator();

		sourceProjectorMenu = new QMenu(LocaleText("SourceProjector"));
		AddProjectorMenuMonitors(sourceProjectorMenu, this, SLOT(OpenSourceProjector()));
		popup->addMenu(sourceProjectorMenu);
		popup->addAction(LocaleText("SourceWindow"), this, &VYNBasic::OpenSourceWindow);
		popup->addAction(LocaleText("Screenshot.Source"), this, &VYNBasic::ScreenshotSelectedSource);
	}

	popup->addSeparator();
	if (flags & VYN_SOURCE_INTERACTION)
		popup->addAction(LocaleText("Interact"), this, &VYNBasic::on_actionInteract_triggered);
	// The lambda drops the checked argument of triggered and lets OpenFilters fall back to the
	// current item.
	popup->addAction(LocaleText("Filters"), this, [this]() { OpenFilters(); });
	QAction *properties =
	    popup->addAction(LocaleText("Properties"), this, &VYNBasic::on_actionSourceProperties_triggered);
	properties->setEnabled(vyn_source_configurable(source));
	return popup;
}

void VYNBasic::CreateSourcePopupMenu(int row, bool preview)
{
	QMenu *popup = BuildSourcePopupMenu(row, preview);
	// exec blocks until the menu closes, which is why the menu can be deleted right after it.
	popup->exec(QCursor::pos());
	delete popup;
}

void VYNBasic::on_sources_customContextMenuRequested(const QPoint &pos)
{
	if (ui->scenes->count() == 0)
		return;
	const QModelIndex index = ui->sources->indexAt(pos);
	// A click below the last row has no valid index and becomes -1.
	CreateSourcePopupMenu(index.isValid() ? index.row() : -1, false);
}

void VYNBasic::on_preview_customContextMenuRequested()
{
	// The preview has no rows to hit, so the first selected row stands for the click.
	CreateSourcePopupMenu(GetSelectedSourceRow(), true);
}

// Keeps the menu sorted by name, ignoring case: with Audio and Image present, Color stops at Image
// and goes in before it.
void VYNBasic::AddSourceTypeAction(QMenu *menu, const char *id, const QString &name)
{
	// The action outlives this call, so it keeps its own copy of the id instead of the caller's
	// pointer.
	const std::string type = id;
	auto *action = new QAction(name, menu);
	action->setIcon(type == "scene" ? GetSceneIcon() : GetSourceIcon(id));
	connect(action, &QAction::triggered, this, [this, type]() { AddSourceOfType(type.c_str()); });

	QAction *before = nullptr;
	for (QAction *existing : menu->actions()) {
		if (existing->text().compare(name, Qt::CaseInsensitive) >= 0) {
			before = existing;
			break;
		}
	}
	// With no later name found, before is null and insertAction appends at the end.
	menu->insertAction(before, action);
}

// Returns null when no source type can be offered; otherwise the caller gets a menu to run or to
// add to its own.
QMenu *VYNBasic::BuildAddSourceMenu()
{
	auto *menu = new QMenu(LocaleText("Add"), this);
	auto *deprecated = new QMenu(LocaleText("Deprecated"), menu);
	bool offered = false;
	bool anyDeprecated = false;

	const char *id = nullptr;
	const char *unversioned = nullptr;
	for (size_t i = 0; vyn_enum_input_types2(i, &id, &unversioned); i++) {
		const uint32_t flags = vyn_get_source_output_flags(id);
		if (flags & VYN_SOURCE_CAP_DISABLED)
			continue;
		const char *displayName = vyn_source_get_display_name(id);
		const QString name = QString::fromUtf8(displayName ? displayName : id);
		// Flags and display name are asked with the full id, but the action carries the
		// unversioned one where there is one.
		const char *type = unversioned ? unversioned : id;
		if (flags & VYN_SOURCE_DEPRECATED) {
			AddSourceTypeAction(deprecated, type, name);
			anyDeprecated = true;
		} else {
			AddSourceTypeAction(menu, type, name);
		}
		offered = true;
	}

	// Sorted in among the types, so it has to come before the separator and Group, which would
	// otherwise take part in the name comparison.
	AddSourceTypeAction(menu, "scene", LocaleText("Basic.Scene"));
	menu->addSeparator();
	menu->addAction(GetGroupIcon(), LocaleText("Group"), this, [this]() { AddSourceOfType("group"); });

	// The unused submenu is a child of menu and would stay with it until menu is deleted.
	if (!anyDeprecated)
		delete deprecated;
	if (!offered) {
		delete menu;
		return nullptr;
	}
	if (anyDeprecated) {
		menu->addSeparator();
		menu->addMenu(deprecated);
	}
	return menu;
}

void VYNBasic::ShowAddSourceMenu(const QPoint &pos)
{
	VYNScene scene = GetCurrentScene();
	// Without a scene there is nowhere to put a source, so a help text is shown in place of the
	// menu.
	if (!scene) {
		InformationBox(this, LocaleText("Basic.Main.AddSourceHelp.Title"),
			       LocaleText("Basic.Main.AddSourceHelp.Text"));
		return;
	}
	QMenu *menu = BuildAddSourceMenu();
	if (!menu)
		return;
	menu->exec(pos);
	delete menu;
}

void VYNBasic::on_actionAddSource_triggered()
{
	ShowAddSourceMenu(QCursor::pos());
}
