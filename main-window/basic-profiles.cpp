/*
 * Finds, creates, copies, renames, removes, imports and exports profiles, which are folders
 * holding a basic.ini. EnumProfiles reads the disk each time, and name lookups and the choice of a
 * successor go through it. MakeProfile serves new, duplicate and rename: it prepares the folder
 * and its basic.ini completely, then updates the global configuration and swaps basicConfig. A
 * rename is a copy followed by deleting the old folder, so a failed copy must stop it. Account
 * data is saved before ProfileDir changes and loaded after.
 */
#include "main-window/basic-profiles.hpp"
#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/basic-collections.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "shell/config-save.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/global-config.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"
#include "shell/output-file-naming.hpp"
#include "ui_VYNBasic.h"
#include "wizard/auto-config.hpp"

#include <credential-store.hpp>

#include <util/base.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn-frontend-api.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace {

const char *const kSeparator = "------------------------------------------------";

// The files that travel with a profile on import and export, in copy order.
const char *const kProfileFiles[] = {"basic.ini", "service.json", "streamEncoder.json", "recordEncoder.json"};

// The absolute profiles folder; with a trailing "/" when asked. Empty when it cannot be made.
std::string ProfilesFolder(bool trailingSlash = true)
{
	// With the slash, a folder name can be appended directly, and MakeProfile can cut the prefix
	// off again by its length.
	char path[512];
	if (GetUserConfigPath(path, sizeof(path),
			      trailingSlash ? "vyn-studio/basic/profiles/" : "vyn-studio/basic/profiles") <= 0)
		return std::string();
	return path;
}

std::string LastComponent(const std::string &path)
{
	// "/cfg/profiles/Show" gives "Show", and a text without a slash comes back whole. A trailing
	// slash would give an empty result, so pass paths without one.
	const size_t slash = path.find_last_of('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the regular files of the current profile folder into newPath; false when the folder
// could not be listed or a file could not be copied (each failure is logged).
bool CopyProfile(const std::string &profiles, const char *currentFolder, const std::string &newPath)
{
	const std::string pattern = profiles + currentFolder + "/*";
	os_glob_info *glob = nullptr;
	if (os_glob(pattern.c_str(), 0, &glob) != 0) {
		blog(LOG_WARNING, "Failed to glob profile '%s'", currentFolder);
		return false;
	}

	bool copiedAll = true;
	for (size_t i = 0; i < glob->gl_pathc; i++) {
		const os_globent &entry = glob->gl_pathv[i];
		if (entry.directory)
			continue;
		const std::string target = newPath + "/" + LastComponent(entry.path);
		if (os_copyfile(entry.path, target.c_str()) != 0) {
			blog(LOG_WARNING, "CopyProfile: Failed to copy file %s to %s", entry.path, target.c_str());
			// One failed file does not end the loop: the rest is still copied, and the caller
			// decides whether a partial copy is acceptable.
			copiedAll = false;
		}
	}
	os_globfree(glob);
	return copiedAll;
}

// A copied profile keeps a working account: its secrets go with it.
bool CopyCredentials(const std::string &fromFolder, const std::string &toFolder)
{
	if (GetCredentialStore().CopyProfile(fromFolder, toFolder))
		return true;
	blog(LOG_WARNING, "CopyProfile: Failed to copy the account secrets of '%s' to '%s'", fromFolder.c_str(),
	     toFolder.c_str());
	return false;
}

// Deletes the regular files of a profile folder and the folder; sub-folders stay. Only a plain
// folder name below the profiles folder is touched, whatever the configuration holds.
void RemoveProfileFolder(const char *name, const char *folder)
{
	const std::string profiles = ProfilesFolder(false);
	if (profiles.empty()) {
		blog(LOG_WARNING, "Failed to get profiles config path");
		return;
	}
	// This check has to precede building the path, since an unfit name could lead the deletion
	// below outside the profiles folder.
	if (!IsSafeConfigPathName(folder)) {
		blog(LOG_WARNING, "Failed to get path for profile dir '%s'", folder);
		return;
	}

	const std::string path = profiles + "/" + folder;
	os_glob_info *glob = nullptr;
	if (os_glob((path + "/*").c_str(), 0, &glob) != 0) {
		blog(LOG_WARNING, "Failed to glob profile dir '%s'", folder);
		return;
	}
	for (size_t i = 0; i < glob->gl_pathc; i++)
		if (!glob->gl_pathv[i].directory)
			os_unlink(glob->gl_pathv[i].path);
	os_globfree(glob);

	// Removes the folder only if it is empty, so a sub-folder left by the loop above keeps it in
	// place. The secrets are deleted in either case.
	os_rmdir(path.c_str());
	// A removed profile leaves no secret behind.
	if (!GetCredentialStore().DeleteProfile(folder))
		blog(LOG_WARNING, "Failed to delete the account secrets of profile dir '%s'", folder);

	blog(LOG_INFO, "%s", kSeparator);
	blog(LOG_INFO, "Removed profile '%s' (%s)", name, folder);
	blog(LOG_INFO, "%s", kSeparator);
}

// A profile that could not be written: the user is told why, and nothing was switched.
void ShowProfileWriteFailure(QWidget *parent, bool rename, const std::string &cause)
{
	const QString title =
	    rename ? LocaleText("Basic.Main.RenameFailed.Title") : LocaleText("Basic.Main.ProfileWriteFailed.Title");
	const QString text =
	    rename ? LocaleText("Basic.Main.RenameFailed.Text") : LocaleText("Basic.Main.ProfileWriteFailed.Text");
	WarningBox(parent, title, text + "\n\n" + QString::fromStdString(cause));
}

} // namespace

void EnumProfiles(const std::function<bool(const char *, const char *)> &cb)
{
	char pattern[512];
	if (GetUserConfigPath(pattern, sizeof(pattern), "vyn-studio/basic/profiles/*") <= 0) {
		blog(LOG_WARNING, "Failed to get profiles config path");
		return;
	}

	os_glob_info *glob = nullptr;
	if (os_glob(pattern, 0, &glob) != 0) {
		blog(LOG_WARNING, "Failed to glob profiles");
		return;
	}

	for (size_t i = 0; i < glob->gl_pathc; i++) {
		const os_globent &entry = glob->gl_pathv[i];
		if (!entry.directory)
			continue;
		const std::string folder = LastComponent(entry.path);
		if (folder == "." || folder == "..")
			continue;

		ConfigHandle config;
		const std::string ini = std::string(entry.path) + "/basic.ini";
		// Opening with CONFIG_OPEN_EXISTING leaves out folders without a basic.ini instead of
		// creating the file in them.
		if (config.Open(ini.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
			continue;

		const char *name = config_get_string(config, "General", "Name");
		// A profile without a stored name is shown under its folder name. The text is copied
		// before Close, because the pointer belongs to the configuration.
		const std::string display = name ? name : folder;
		config.Close();

		// The path handed over belongs to the glob result, which is freed after the loop, so a
		// callback must copy what it wants to keep.
		if (!cb(display.c_str(), entry.path))
			break;
	}

	os_globfree(glob);
}

bool GetProfileDir(const char *findName, std::string &folder)
{
	bool found = false;
	EnumProfiles([&](const char *name, const char *path) {
		// The comparison is exact, so "Show" and "show" are different profiles. Returning false at
		// the first match ends the enumeration; without a match, folder keeps its former content.
		if (strcmp(name, findName) != 0)
			return true;
		found = true;
		folder = LastComponent(path);
		return false;
	});
	return found;
}

void VYNBasic::EmitFrontendEvent(int event)
{
	// Without a frontend API object the event is dropped, so callers can emit without checking.
	if (frontendApi)
		frontendApi->on_event(vyn_frontend_event(event));
}

bool VYNBasic::RequestProfileName(bool createNew, const QString &title, const QString &text, const char *initialText,
				  bool rename)
{
	config_t *global = GlobalConfig();
	bool wizard = config_get_bool(global, "Basic", "ConfigOnNewProfile");
	const QString initial = QString::fromUtf8(initialText ? initialText : "");

	// Asks until the name is neither empty nor taken; cancelling is the one way out without a
	// profile. When renaming, the unchanged old name counts as taken too, because that profile
	// still exists.
	std::string name;
	for (;;) {
		const bool accepted =
		    createNew ? NameDialog::PromptForNameWithOption(
				    this, title, text, name, LocaleText("AddProfile.WizardCheckbox"), wizard, initial)
			      : NameDialog::PromptForName(this, title, text, name, initial);
		if (!accepted)
			return false;

		if (name.empty()) {
			WarningBox(this, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
			continue;
		}
		std::string folder;
		if (GetProfileDir(name.c_str(), folder)) {
			WarningBox(this, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
			continue;
		}
		break;
	}

	return MakeProfile(name.c_str(), createNew, wizard, rename);
}

bool VYNBasic::MakeProfile(const char *name, bool createNew, bool wizard, bool rename)
{
	std::string folder;
	// Checked again although RequestProfileName did so, because NewProfile and DuplicateProfile
	// come here without a dialog.
	if (GetProfileDir(name, folder)) {
		blog(LOG_WARNING, "Profile '%s' exists", name);
		return false;
	}

	if (!MakeFileSafeName(name, folder)) {
		blog(LOG_WARNING, "Failed to create safe file name for '%s'", name);
		return false;
	}

	const std::string profiles = ProfilesFolder();
	if (profiles.empty()) {
		blog(LOG_WARNING, "Failed to get profiles config path");
		return false;
	}
	// The display name is free, but its folder may not be, so an unused path is looked up and the
	// prefix cut off again. With "/cfg/profiles/", 14 characters long, "/cfg/profiles/Show" yields
	// "Show".
	std::string unique = profiles + folder;
	FindClosestUnusedFileName(unique, nullptr);
	folder = unique.substr(profiles.size());

	config_t *global = GlobalConfig();
	if (createNew)
		config_set_bool(global, "Basic", "ConfigOnNewProfile", wizard);

	// Read now, because ProfileDir is overwritten further down while the copy still needs the old
	// folder.
	const std::string oldFolder = GlobalString(global, "ProfileDir");
	const std::string newPath = profiles + folder;
	if (os_mkdir(newPath.c_str()) < 0) {
		// errno is turned into text before logging, since a later call may overwrite it.
		const std::string cause = ErrnoText(errno);
		blog(LOG_WARNING, "Failed to create profile directory '%s': %s", folder.c_str(), cause.c_str());
		ShowProfileWriteFailure(this, rename, cause);
		return false;
	}

	// The account's secrets are filed under the profile folder that global.ini names, and a copy
	// takes what is on disk: save the account while the old folder is still current.
	Auth::Save();

	if (!createNew) {
		// What is copied is what is on disk: bring the file up to date with the live settings.
		SaveConfig(basicConfig, "basic.ini");
		// The secrets are copied only after the files succeeded. For a plain duplicate a failure
		// is logged and the profile is still made; a rename stops below.
		const bool copied =
		    CopyProfile(profiles, oldFolder.c_str(), newPath) && CopyCredentials(oldFolder, folder);
		// A rename deletes the old folder afterwards, so it must not go on with an incomplete copy.
		if (rename && !copied) {
			RemoveProfileFolder(name, folder.c_str());
			WarningBox(this, LocaleText("Basic.Main.RenameFailed.Title"),
				   LocaleText("Basic.Main.RenameFailed.Text"));
			return false;
		}
	}

	ConfigHandle config;
	const std::string ini = newPath + "/basic.ini";
	// For a new profile this creates the file; for a copy it opens the copied one, whose stored
	// name is then replaced by the new name.
	if (config.Open(ini.c_str(), CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS) {
		blog(LOG_ERROR, "Failed to open new config file '%s'", folder.c_str());
		if (rename)
			WarningBox(this, LocaleText("Basic.Main.RenameFailed.Title"),
				   LocaleText("Basic.Main.RenameFailed.Text"));
		return false;
	}
	// Written before anything switches to it: when the file cannot be written, nothing changes.
	config_set_string(config, "General", "Name", name);
	std::string cause;
	if (!SaveConfig(config, ini.c_str(), &cause)) {
		RemoveProfileFolder(name, folder.c_str());
		ShowProfileWriteFailure(this, rename, cause);
		return false;
	}

	// A rename sends no changing or changed event from here. Its caller reports PROFILE_RENAMED
	// once the old folder is dealt with.
	if (!rename)
		EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_CHANGING);

	config_set_string(global, "Basic", "Profile", name);
	config_set_string(global, "Basic", "ProfileDir", folder.c_str());

	// A new profile starts without an account, cookie manager or YouTube dock. A duplicate keeps
	// them and hands its configuration to DuplicateCurrentCookieProfile. A rename needs neither.
	if (createNew) {
		account.reset();
		DestroyPanelCookieManager();
		DeleteYouTubeAppDock();
	} else if (!rename) {
		DuplicateCurrentCookieProfile(config);
	}

	SaveConfig(basicConfig, "basic.ini");
	// Saved a second time so that anything DuplicateCurrentCookieProfile put into the
	// configuration reaches the disk.
	SaveConfig(config, ini.c_str());

	// The previous configuration closes when this function returns.
	std::swap(basicConfig, config);

	InitBasicConfigDefaults();
	InitEncoderDefaults();
	RefreshProfiles();

	// A copy has the same settings as the running profile, so video, service, outputs and hotkeys
	// can stay as they are.
	if (createNew)
		ResetForProfile();

	blog(LOG_INFO, "Created profile '%s' (%s, %s)", name, createNew ? "clean" : "duplicate", folder.c_str());
	blog(LOG_INFO, "%s", kSeparator);

	SaveConfig(global, "global.ini");
	UpdateTitleBar();
	UpdateVolumeControlsDecayRate();
	Auth::Load();

	if (createNew && wizard) {
		// exec blocks until the wizard closes, so listeners get the events below after it has
		// finished.
		AutoConfig autoConfig(this);
		autoConfig.exec();
	}

	if (!rename) {
		EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_LIST_CHANGED);
		EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_CHANGED);
	}
	return true;
}

bool VYNBasic::NewProfile(const QString &name)
{
	// The temporary byte array lives until the end of the full expression, so the pointer stays
	// valid for the whole call.
	return MakeProfile(name.toUtf8().constData(), true, false, false);
}

bool VYNBasic::DuplicateProfile(const QString &name)
{
	return MakeProfile(name.toUtf8().constData(), false, false, false);
}

void VYNBasic::DeleteProfile(const QString &profileName)
{
	const std::string name = profileName.toStdString();
	config_t *global = GlobalConfig();
	// The current profile cannot just be deleted from disk, as the program is using it. The other
	// path first switches to a different profile, here without asking the user.
	if (name == GlobalString(global, "Profile")) {
		on_actionRemoveProfile_triggered(true);
		return;
	}

	std::string folder;
	if (!GetProfileDir(name.c_str(), folder)) {
		blog(LOG_WARNING, "Profile '%s' not found", name.c_str());
		return;
	}

	RemoveProfileFolder(name.c_str(), folder.c_str());
	RefreshProfiles();
	SaveConfig(global, "global.ini");
	EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_LIST_CHANGED);
}

void VYNBasic::on_actionNewProfile_triggered()
{
	RequestProfileName(true, LocaleText("AddProfile.Title"), LocaleText("AddProfile.Text"), nullptr, false);
}

void VYNBasic::on_actionDupProfile_triggered()
{
	RequestProfileName(false, LocaleText("AddProfile.Title"), LocaleText("AddProfile.Text"), nullptr, false);
}

void VYNBasic::on_actionRenameProfile_triggered()
{
	config_t *global = GlobalConfig();
	// Both values must be read before RequestProfileName, which overwrites them with those of the
	// new profile on success.
	const std::string oldFolder = GlobalString(global, "ProfileDir");
	const std::string oldName = GlobalString(global, "Profile");

	if (!RequestProfileName(false, LocaleText("RenameProfile.Title"), LocaleText("AddProfile.Text"),
				oldName.c_str(), true))
		return;

	// Reached only when the copy is complete and already current. The menu is refreshed again
	// because MakeProfile filled it while the old folder still existed.
	RemoveProfileFolder(oldName.c_str(), oldFolder.c_str());
	RefreshProfiles();
	EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_RENAMED);
}

// Switches to another profile and then deletes the one that was current. A triggered signal from
// an action that is not checkable passes false here, so the user is asked; DeleteProfile passes
// true.
void VYNBasic::on_actionRemoveProfile_triggered(bool skipConfirmation)
{
	config_t *global = GlobalConfig();
	const std::string oldFolder = GlobalString(global, "ProfileDir");
	const std::string oldName = GlobalString(global, "Profile");

	std::string newName;
	std::string newPath;
	// Picks the first profile whose name differs from the current one. If there is none, newPath
	// stays empty and nothing is removed.
	EnumProfiles([&](const char *name, const char *path) {
		if (oldName == name)
			return true;
		newName = name;
		newPath = path;
		return false;
	});
	if (newPath.empty())
		return;

	if (!skipConfirmation) {
		const QString text = LocaleText("ConfirmRemove.Text").replace("%1", QString::fromStdString(oldName));
		if (QuestionBox(this, LocaleText("ConfirmRemove.Title"), text) == QMessageBox::No)
			return;
	}

	ConfigHandle config;
	const std::string ini = newPath + "/basic.ini";
	if (config.Open(ini.c_str(), CONFIG_OPEN_ALWAYS) != CONFIG_SUCCESS) {
		blog(LOG_ERROR, "ChangeProfile: Failed to load file '%s'", ini.c_str());
		return;
	}

	EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_CHANGING);
	// The account's secrets are filed under the profile folder that global.ini names.
	Auth::Save();
	const std::string newFolder = LastComponent(newPath);
	config_set_string(global, "Basic", "Profile", newName.c_str());
	config_set_string(global, "Basic", "ProfileDir", newFolder.c_str());

	QString listed;
	// The comparison needs the outgoing configuration, so it comes before the swap below.
	const bool needsRestart = NeedsRestartForProfile(basicConfig, config, listed);

	account.reset();
	// Unlike a plain switch, the cookies are deleted as well, since the profile they belong to is
	// going away.
	DeletePanelCookies();
	DestroyPanelCookieManager();

	std::swap(basicConfig, config);
	InitBasicConfigDefaults();
	InitEncoderDefaults();
	ResetForProfile();

	// Runs after the swap and reset, when the program already works with the new profile. The menu
	// is rebuilt next, so the removed entry disappears from it.
	RemoveProfileFolder(oldName.c_str(), oldFolder.c_str());
	RefreshProfiles();
	SaveConfig(global, "global.ini");

	blog(LOG_INFO, "Switched to profile '%s' (%s)", newName.c_str(), newFolder.c_str());
	blog(LOG_INFO, "%s", kSeparator);

	UpdateTitleBar();
	UpdateVolumeControlsDecayRate();
	Auth::Load();

	EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_LIST_CHANGED);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_PROFILE_CHANGED);

	if (needsRestart)
		PromptRestartForProfile(listed);
}

void VYNBasic::on_actionImportProfile_triggered()
{
	const std::string profiles = ProfilesFolder();
	if (profiles.empty()) {
		blog(LOG_WARNING, "Failed to get profile config path");
		return;
	}

	const QString dir = OpenDirectoryDialog(this, LocaleText("Basic.MainMenu.Profile.Import"), QDir::homePath());
	if (dir.isEmpty())
		return;

	// cleanPath drops a trailing slash, which would otherwise leave fileName empty:
	// "/home/me/Show/" becomes "/home/me/Show" and then "Show".
	const QString component = QFileInfo(QDir::cleanPath(dir)).fileName();
	const std::string folder = component.toStdString();
	if (!IsSafeConfigPathName(folder.c_str()))
		return;

	std::string existing;
	// Here the folder name is compared with the display names of existing profiles, which may
	// differ from their folder names.
	if (GetProfileDir(folder.c_str(), existing)) {
		WarningBox(this, LocaleText("Basic.MainMenu.Profile.Import"),
			   LocaleText("Basic.MainMenu.Profile.Exists"));
		return;
	}

	const std::string target = profiles + folder;
	if (os_mkdir(target.c_str()) < 0) {
		blog(LOG_WARNING, "Failed to create profile directory '%s'", folder.c_str());
		return;
	}

	const QString from = QDir::cleanPath(dir) + "/";
	const QString to = QString::fromStdString(target) + "/";
	// A file missing in the source is simply not copied. Without a basic.ini the new folder does
	// not show up in the menu, because EnumProfiles skips it.
	for (const char *file : kProfileFiles)
		QFile::copy(from + file, to + file);

	// The import adds a menu entry but does not switch to the profile.
	RefreshProfiles();
}

void VYNBasic::on_actionExportProfile_triggered()
{
	const std::string folder = GlobalString(GlobalConfig(), "ProfileDir");
	const std::string profiles = ProfilesFolder();
	if (profiles.empty()) {
		blog(LOG_WARNING, "Failed to get profile config path");
		return;
	}
	if (!IsSafeConfigPathName(folder.c_str()))
		return;

	const QString dir = OpenDirectoryDialog(this, LocaleText("Basic.MainMenu.Profile.Export"), QDir::homePath());
	if (dir.isEmpty())
		return;

	// The export goes into a sub-folder named after the profile folder: choosing "/home/me/out"
	// for "Show" writes to "/home/me/out/Show".
	const QString output = dir + "/" + QString::fromStdString(folder);
	QDir outputDir(output);
	if (!outputDir.exists()) {
		QDir().mkpath(output);
	} else {
		// QFile::copy does not overwrite, so files from an earlier export are removed first. This
		// also clears a file that the profile no longer has; other files in the folder stay.
		for (const char *file : kProfileFiles)
			if (outputDir.exists(file))
				outputDir.remove(file);
	}

	// Copies what is on disk, without saving the live settings first. Nothing is taken from the
	// credential store.
	const QString from = QString::fromStdString(profiles + folder) + "/";
	for (const char *file : kProfileFiles)
		QFile::copy(from + file, output + "/" + file);
}
