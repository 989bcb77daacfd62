/*
 * Opens a source's settings in a small window of its own, and puts sources into the current scene
 * after asking for a name. The property editor gets UpdateSettings as its callback, which passes
 * the settings on to the source, so the Close button has nothing to commit. The adding half
 * proposes a name, asks again until the answer fits the kind of source, and then shows an existing
 * scene, makes a group or creates a source. A null result can mean a cancelled prompt as well as a
 * failed creation.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"
#include "source-dialogs/vyn-basic-source-select.hpp"
#include "source-dialogs/vyn-properties-view.hpp"

#include <util/base.h>
#include <util/bmem.h>
#include <vyn.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <cstring>
#include <string>

// A plain properties window over the generic property editor, and adding a source by name.

namespace {

void UpdateSettings(vyn_source_t *object, vyn_data_t *, vyn_data_t *settings)
{
	vyn_source_update(object, settings);
}

} // namespace

void VYNBasic::CreatePropertiesWindow(vyn_source_t *source)
{
	if (!source)
		return;
	// The UUID is the key because it stays the same when the source is renamed, while the title is
	// built from the name.
	const QString uuid = QString::fromUtf8(vyn_source_get_uuid(source));
	// A second request raises the window already open for the object.
	for (QDialog *open : findChildren<QDialog *>(QStringLiteral("VYNBasicProperties"))) {
		if (open->property("source_uuid").toString() == uuid) {
			open->raise();
			open->activateWindow();
			return;
		}
	}

	auto *window = new QDialog(this);
	// The search above goes by this object name and the property below; without either, a second
	// request would open a second window.
	window->setObjectName(QStringLiteral("VYNBasicProperties"));
	window->setProperty("source_uuid", uuid);
	window->setAttribute(Qt::WA_DeleteOnClose);
	window->setWindowTitle(
	    LocaleText("Basic.PropertiesWindow").arg(QString::fromUtf8(vyn_source_get_name(source))));

	VYNData settings = Adopt(vyn_source_get_settings(source));
	auto *view = new VYNPropertiesView(settings, source, vyn_source_properties, UpdateSettings, nullptr);
	auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
	connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);

	// Adding the view to this layout makes the window its parent, so the view is deleted together
	// with the window.
	auto *layout = new QVBoxLayout(window);
	layout->addWidget(view, 1);
	layout->addWidget(buttons);
	window->resize(600, 420);
	window->show();
}

VYNSource VYNBasic::AddSourceByName(const char *id)
{
	VYNScene scene = GetCurrentScene();
	if (!scene)
		return nullptr;
	const bool group = strcmp(id, "group") == 0;
	const bool existingScene = strcmp(id, "scene") == 0;
	const char *displayName = group           ? "Group"
				  : existingScene ? vyn_source_get_name(GetCurrentSceneSource())
						  : vyn_source_get_display_name(id);
	// The returned string is allocated and must go back through bfree, so it is copied into a
	// QString first.
	char *unique = MakeUniqueSourceName(displayName ? displayName : id, "%s %d");
	// A unique name is one that no scene has yet, so it would be a useless proposal when an
	// existing scene is wanted.
	const QString proposal = existingScene ? QString() : QString::fromUtf8(unique);
	bfree(unique);

	std::string name;
	for (;;) {
		if (!NameDialog::PromptForName(this, LocaleText("Basic.SourceSelect"),
					       LocaleText("Basic.Main.Source.Name"), name, proposal))
			return nullptr;
		if (name.empty()) {
			WarningBox(this, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
			continue;
		}
		// One lookup serves two opposite rules: an existing scene must be found under the name, a
		// new source must find it free.
		VYNSource taken = Adopt(vyn_get_source_by_name(name.c_str()));
		if (existingScene) {
			if (vyn_scene_from_source(taken) && !vyn_source_is_group(taken)) {
				vyn_scene_add(scene, taken);
				return taken;
			}
			WarningBox(this, LocaleText("Basic.SourceSelect"), LocaleText("Basic.Main.Source.NoSuchScene"));
			continue;
		}
		if (!taken)
			break;
		WarningBox(this, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
	}

	// The group is created inside the scene, so it needs no vyn_scene_add of its own.
	if (group) {
		vyn_sceneitem_t *item = vyn_scene_add_group(scene, name.c_str());
		return item ? VYNSource(vyn_sceneitem_get_source(item)) : nullptr;
	}
	VYNSource created = Adopt(vyn_source_create(id, name.c_str(), nullptr, nullptr));
	if (!created || vyn_obj_invalid(created)) {
		blog(LOG_WARNING, "Could not create source '%s' of type '%s'", name.c_str(), id);
		WarningBox(this, LocaleText("Basic.SourceSelect"), LocaleText("Basic.Main.Source.CreateFailed"));
		return nullptr;
	}
	vyn_scene_add(scene, created);
	return created;
}
