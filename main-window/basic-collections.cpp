/*
 * Lists, creates, duplicates, renames, removes, imports, exports and switches scene collections,
 * each a .json file in the scenes folder. The global values Basic/SceneCollection and
 * Basic/SceneCollectionFile say which one is current, and SaveProjectNow writes to the file they
 * name. Adding and switching therefore save the outgoing collection before these values change,
 * and a new name is set before the save that creates its file. The menu is rebuilt from the files
 * on disk, so RefreshSceneCollections comes after the save or load.
 */
#include "main-window/basic-collections.hpp"
#include "main-window/collection-name.hpp"
#include "frontend-api/vyn-studio-api.hpp"
#include "importers/vyn-importer.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/global-config.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"
#include "shell/output-file-naming.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <util/bmem.h>
#include <util/platform.h>
#include <vyn-data.h>
#include <vyn-frontend-api.h>
#include <vyn-object.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned int kMaxNameLength = 170;
const char *const kSeparator = "------------------------------------------------";

// The absolute scenes folder, ending in "/"; empty when it cannot be made.
std::string ScenesFolder()
{
	char path[512];
	if (GetUserConfigPath(path, sizeof(path), "vyn-studio/basic/scenes/") <= 0)
		return std::string();
	return path;
}

} // namespace

// The null check lets callers build a std::string from the result, which a null pointer would not
// allow. Code that needs the old text after a config_set_string copies it first, as the rename
// handler does.
const char *GlobalString(config_t *global, const char *name)
{
	const char *value = config_get_string(global, "Basic", name);
	return value ? value : "";
}

std::string ChosenMenuEntryPath(QObject *sender, config_t *global, const char *currentKey)
{
	auto *action = qobject_cast<QAction *>(sender);
	if (!action)
		return std::string();

	const std::string path = action->property("file_name").toString().toStdString();
	if (path.empty())
		return std::string();

	// Clicking a checkable action that is already checked unchecks it, so the current entry gets
	// its mark back here. The empty result then makes the caller leave everything as it is.
	if (action->text().toStdString() == GlobalString(global, currentKey)) {
		action->setChecked(true);
		return std::string();
	}
	return path;
}

// Both strings handed to cb live no longer than the call: the name belongs to one loop pass and
// the path to the glob result, freed at the end. A callback that wants to keep one must copy it.
void EnumSceneCollections(const std::function<bool(const char *, const char *)> &cb)
{
	char pattern[512];
	if (GetUserConfigPath(pattern, sizeof(pattern), "vyn-studio/basic/scenes/*.json") <= 0) {
		blog(LOG_WARNING, "Failed to get config path for scene collections");
		return;
	}

	os_glob_info *glob = nullptr;
	if (os_glob(pattern, 0, &glob) != 0) {
		blog(LOG_WARNING, "Failed to glob scene collections");
		return;
	}

	for (size_t i = 0; i < glob->gl_pathc; i++) {
		const os_globent &entry = glob->gl_pathv[i];
		if (entry.directory)
			continue;

		// Only the name: building every collection to list them would cost a load each.
		std::string name = ReadCollectionName(entry.path);
		// A file that yields no name is listed under its file name without the five characters of
		// ".json": "Show.json" becomes "Show". The glob pattern ensures that the suffix is there,
		// so the size cannot drop below zero.
		if (name.empty()) {
			name = QFileInfo(QString::fromUtf8(entry.path)).fileName().toStdString();
			name.resize(name.size() - 5);
		}

		// Leave the loop rather than return, so that the glob result is still freed when the
		// callback stops early.
		if (!cb(name.c_str(), entry.path))
			break;
	}

	os_globfree(glob);
}

bool SceneCollectionExists(const char *findName)
{
	bool found = false;
	// Returning false on the first match ends the listing, so the remaining files are not read for
	// their names.
	EnumSceneCollections([&](const char *name, const char *) {
		if (strcmp(name, findName) == 0) {
			found = true;
			return false;
		}
		return true;
	});
	return found;
}

// Asks again after an empty or taken name and gives up only when the prompt is cancelled. A given
// oldName selects the rename title and is offered as the starting text. Confirming it unchanged is
// refused as taken while a listed file still carries that name.
bool GetSceneCollectionName(QWidget *parent, std::string &name, std::string &file, const char *oldName)
{
	const QString title =
	    LocaleText(oldName ? "Basic.Main.RenameSceneCollection.Title" : "Basic.Main.AddSceneCollection.Title");
	const QString text = LocaleText("Basic.Main.AddSceneCollection.Text");

	for (;;) {
		if (!NameDialog::PromptForName(parent, title, text, name, QString::fromUtf8(oldName ? oldName : ""),
					       kMaxNameLength))
			return false;

		if (name.empty()) {
			WarningBox(parent, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
			continue;
		}
		if (SceneCollectionExists(name.c_str())) {
			WarningBox(parent, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
			continue;
		}
		break;
	}

	return GetUnusedSceneCollectionFile(name, file);
}

// A non-empty qname skips the prompt and its message boxes: a taken name or a failure to find a
// file name just returns false. Both ways leave before any event is sent or the configuration is
// touched.
bool VYNBasic::AddSceneCollection(bool create_new, const QString &qname)
{
	std::string name;
	std::string file;

	if (!qname.isEmpty()) {
		name = qname.toStdString();
		if (SceneCollectionExists(name.c_str()) || !GetUnusedSceneCollectionFile(name, file))
			return false;
	} else if (!GetSceneCollectionName(this, name, file)) {
		return false;
	}

	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGING);
	// The outgoing collection is saved while the configuration still names its file; after the two
	// settings below, the same call would write to the new file instead.
	SaveProjectNow();

	config_t *global = GlobalConfig();
	config_set_string(global, "Basic", "SceneCollection", name.c_str());
	config_set_string(global, "Basic", "SceneCollectionFile", file.c_str());

	// A duplicate keeps the scenes that are loaded and renews the source ids, so the copy does not
	// share them with the collection it came from.
	if (create_new)
		CreateDefaultScene(false);
	else
		vyn_reset_source_uuids();

	// This second save writes the new file. It has to come before the refresh, which finds
	// collections by their files.
	SaveProjectNow();
	RefreshSceneCollections();

	blog(LOG_INFO, "Added scene collection '%s' (%s, %s.json)", name.c_str(), create_new ? "clean" : "duplicate",
	     file.c_str());
	blog(LOG_INFO, "%s", kSeparator);

	UpdateTitleBar();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_LIST_CHANGED);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED);
	return true;
}

void VYNBasic::RefreshSceneCollections()
{
	QMenu *menu = ui->sceneCollectionMenu;
	// actions() returns a list of its own, so deleting actions inside the loop does not disturb
	// it. The "file_name" property marks the entries made below; the menu's fixed items lack it
	// and stay.
	for (QAction *action : menu->actions())
		if (action->property("file_name").isValid())
			delete action;

	const std::string current = GlobalString(GlobalConfig(), "SceneCollection");
	int count = 0;
	auto addEntry = [&](const char *name, const char *path) {
		auto *action = new QAction(QString::fromUtf8(name), this);
		action->setProperty("file_name", QString::fromUtf8(path));
		connect(action, &QAction::triggered, this, &VYNBasic::ChangeSceneCollection);
		action->setCheckable(true);
		action->setChecked(current == name);
		menu->addAction(action);
		count++;
		return true;
	};

	EnumSceneCollections(addEntry);

	// The current collection has not been written yet: write it even while saving is held.
	if (count == 0) {
		// The hold count is zero just for this one save and then gets its old value back: a count
		// of 2 is 2 again before the second listing.
		const int64_t held = saveHoldCount.exchange(0);
		SaveProjectNow();
		saveHoldCount = held;
		EnumSceneCollections(addEntry);
	}

	// Removing needs another collection to switch to, so the action is off while just one is
	// listed.
	ui->actionRemoveSceneCollection->setEnabled(count > 1);
	// Each refresh also turns the paste actions off, including one that follows a rename or an
	// import.
	ui->actionPasteFilters->setEnabled(false);
	ui->actionPasteRef->setEnabled(false);
	ui->actionPasteDup->setEnabled(false);
}

void VYNBasic::ChangeSceneCollection()
{
	config_t *global = GlobalConfig();
	// sender() is null outside a signal delivery, so a direct call of this slot ends here. The
	// path is a copy, which matters because RefreshSceneCollections deletes the action it was read
	// from.
	const std::string path = ChosenMenuEntryPath(sender(), global, "SceneCollection");
	if (path.empty())
		return;

	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGING);
	SaveProjectNow();
	// Nothing in this method sets the two Basic values; the menu refresh and the log line read
	// them again after Load.
	Load(path.c_str());
	RefreshSceneCollections();

	blog(LOG_INFO, "Switched to scene collection '%s' (%s.json)", GlobalString(global, "SceneCollection"),
	     GlobalString(global, "SceneCollectionFile"));
	blog(LOG_INFO, "%s", kSeparator);

	UpdateTitleBar();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED);
}

// Qt's setupUi connects slots of the form on_actionName_triggered by their names, so renaming this
// slot or its action in the form drops the connection without a compile error.
void VYNBasic::on_actionNewSceneCollection_triggered()
{
	AddSceneCollection(true);
}

void VYNBasic::on_actionDupSceneCollection_triggered()
{
	AddSceneCollection(false);
}

void VYNBasic::on_actionRenameSceneCollection_triggered()
{
	config_t *global = GlobalConfig();
	// Both old values are copied before the configuration changes: they are needed to undo a
	// failed rename and to find the old files.
	const std::string oldFile = SafeSceneCollectionFile(global);
	const std::string oldName = GlobalString(global, "SceneCollection");

	std::string name;
	std::string file;
	if (!GetSceneCollectionName(this, name, file, oldName.c_str()))
		return;

	const std::string folder = ScenesFolder();
	if (folder.empty()) {
		blog(LOG_WARNING, "Failed to get scene collection config path");
		return;
	}

	// A rename is a save under another name: the configuration is pointed at the new file first,
	// then the loaded collection is written there.
	config_set_string(global, "Basic", "SceneCollection", name.c_str());
	config_set_string(global, "Basic", "SceneCollectionFile", file.c_str());
	SaveProjectNow();

	// The old file goes only once the new one is on disk; otherwise the collection would be lost.
	const std::string newPath = folder + file + ".json";
	if (!os_file_exists(newPath.c_str())) {
		blog(LOG_WARNING, "Failed to write renamed scene collection '%s'", newPath.c_str());
		// Put the old name and file back, so that later saves go to the file that still exists.
		config_set_string(global, "Basic", "SceneCollection", oldName.c_str());
		config_set_string(global, "Basic", "SceneCollectionFile", oldFile.c_str());
		WarningBox(this, LocaleText("Basic.Main.RenameFailed.Title"),
			   LocaleText("Basic.Main.RenameFailed.Text"));
		return;
	}

	// The old name comes from the configuration: only a plain name inside the folder is deleted.
	if (IsSafeConfigPathName(oldFile.c_str())) {
		// For a file name "Old" this removes "Old.json" and its backup "Old.json.bak". Without the
		// check above passing, both stay on disk.
		const std::string oldPath = folder + oldFile + ".json";
		os_unlink(oldPath.c_str());
		os_unlink((oldPath + ".bak").c_str());
	}

	blog(LOG_INFO, "%s", kSeparator);
	blog(LOG_INFO, "Renamed scene collection to '%s' (%s.json)", name.c_str(), file.c_str());
	blog(LOG_INFO, "%s", kSeparator);

	UpdateTitleBar();
	RefreshSceneCollections();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_RENAMED);
}

void VYNBasic::on_actionRemoveSceneCollection_triggered()
{
	config_t *global = GlobalConfig();
	const std::string oldFile = SafeSceneCollectionFile(global);
	const std::string oldName = GlobalString(global, "SceneCollection");

	std::string newPath;
	// Takes the first listed collection with a different name as the one to switch to. If there is
	// none, the handler returns before asking, since the last collection cannot be removed.
	EnumSceneCollections([&](const char *name, const char *path) {
		if (oldName == name)
			return true;
		newPath = path;
		return false;
	});
	if (newPath.empty())
		return;

	const QString text = LocaleText("ConfirmRemove.Text").replace("%1", QString::fromStdString(oldName));
	if (QuestionBox(this, LocaleText("ConfirmRemove.Title"), text) == QMessageBox::No)
		return;

	const std::string folder = ScenesFolder();
	if (folder.empty()) {
		blog(LOG_WARNING, "Failed to get scene collection config path");
		return;
	}
	// The file name comes from the configuration: only a plain name inside the folder is moved.
	if (!IsSafeConfigPathName(oldFile.c_str())) {
		blog(LOG_WARNING, "Scene collection file name '%s' is not a plain file name", oldFile.c_str());
		return;
	}

	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGING);

	// Removing is a rename to ".json.bak", which the "*.json" listing no longer matches. There is
	// no SaveProjectNow between this and Load, because the configuration still names the old file
	// and a save would create it again.
	const std::string oldPath = folder + oldFile;
	os_rename((oldPath + ".json").c_str(), (oldPath + ".json.bak").c_str());

	Load(newPath.c_str());
	RefreshSceneCollections();

	blog(LOG_INFO, "Removed scene collection '%s' (%s.json), switched to '%s' (%s.json)", oldName.c_str(),
	     oldPath.c_str(), GlobalString(global, "SceneCollection"), GlobalString(global, "SceneCollectionFile"));
	blog(LOG_INFO, "%s", kSeparator);

	UpdateTitleBar();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_LIST_CHANGED);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED);
}

void VYNBasic::on_actionImportSceneCollection_triggered()
{
	VYNImporter importer(this);
	importer.exec();
	// The refresh runs however the dialog was closed, so files it added to the folder appear in
	// the menu.
	RefreshSceneCollections();
}

void VYNBasic::on_actionExportSceneCollection_triggered()
{
	// The export is made from the file on disk, not from the live scenes, so pending edits must be
	// written first.
	SaveProjectNow();

	const std::string folder = ScenesFolder();
	if (folder.empty()) {
		blog(LOG_WARNING, "Failed to get scene collection config path");
		return;
	}

	const std::string file = SafeSceneCollectionFile(GlobalConfig());
	const QString exportFile =
	    SaveFileDialog(this, LocaleText("Basic.MainMenu.SceneCollection.Export"),
			   QDir::homePath() + "/" + QString::fromStdString(file), "JSON Files (*.json)");
	if (exportFile.isEmpty())
		return;

	const std::string path = folder + file + ".json";
	VYNData collection = Adopt(vyn_data_create_from_json_file(path.c_str()));
	VYNDataArray sources = Adopt(vyn_data_get_array(collection, "sources"));
	if (!sources) {
		blog(LOG_WARNING, "No sources in exported scene collection");
		return;
	}
	vyn_data_erase(collection, "sources");

	std::vector<VYNData> items;
	const size_t count = vyn_data_array_count(sources);
	for (size_t i = 0; i < count; i++)
		items.emplace_back(Adopt(vyn_data_array_item(sources, i)));

	// Sorts by name without regard to case: "audio", "Camera", "mic". Names that differ in case
	// alone compare as equal, and std::sort promises no order between them.
	std::sort(items.begin(), items.end(), [](const VYNData &a, const VYNData &b) {
		return astrcmpi(vyn_data_get_string(a, "name"), vyn_data_get_string(b, "name")) < 0;
	});

	VYNDataArray sorted = Adopt(vyn_data_array_create());
	for (const VYNData &item : items)
		vyn_data_array_push_back(sorted, item);
	// The sorted array takes the place of the one erased above; the rest of the collection is
	// exported as it was read.
	vyn_data_set_array(collection, "sources", sorted);

	vyn_data_save_json_pretty_safe(collection, exportFile.toUtf8().constData(), "tmp", "bak");
}
