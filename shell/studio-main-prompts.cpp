/*
 * Keeps a marker file for the length of a run and asks the two start-up questions. CheckAndCreate
 * runs before other instances are looked for, so TakeOver may still change the ownership
 * afterwards, and Finish goes by ownership alone.
 */
#include "shell/studio-main.hpp"

#include "shell/locale-text.hpp"

#include <util/bmem.h>
#include <util/platform.h>

#include <QMessageBox>
#include <QPushButton>

std::string SafeModeMarker::Path()
{
	char *path = os_get_config_path_ptr("vyn-studio/safe_mode");
	std::string result = path ? path : "";
	// The path is allocated for the caller, so it is freed once the string holds a copy.
	bfree(path);
	return result;
}

bool SafeModeMarker::CheckAndCreate()
{
	const std::string path = Path();
	if (path.empty())
		return false;
	if (os_file_exists(path.c_str())) {
		// owned stays false: until TakeOver, a found marker may belong to another running instance
		// and must survive Finish.
		exists = true;
		return true;
	}

	// On a first run the folder does not exist yet; without it the marker is never written and
	// a crash of that run goes unnoticed.
	char *folder = os_get_config_path_ptr("vyn-studio");
	if (folder)
		os_mkdirs(folder);
	bfree(folder);

	exists = os_quick_write_utf8_file(path.c_str(), "", 0, false);
	// After a failed write this run owns nothing, so Finish leaves the disk alone unless TakeOver
	// came in between.
	owned = exists;
	return false;
}

void SafeModeMarker::Finish()
{
	if (!owned)
		return;
	const std::string path = Path();
	if (!path.empty())
		os_unlink(path.c_str());
	owned = false;
	exists = false;
}

bool AskLaunchSecondInstance()
{
	QMessageBox box(QMessageBox::Question, LocaleText("AlreadyRunning.Title"), LocaleText("AlreadyRunning.Text"),
			QMessageBox::NoButton);
	QPushButton *launch = box.addButton(LocaleText("AlreadyRunning.LaunchAnyway"), QMessageBox::YesRole);
	QPushButton *cancel = box.addButton(LocaleText("Cancel"), QMessageBox::NoRole);
	box.setDefaultButton(cancel);
	box.exec();
	// A box dismissed without a click on launch counts as a no.
	return box.clickedButton() == launch;
}

bool AskLaunchSafeMode()
{
	QMessageBox box(QMessageBox::Warning, LocaleText("AutoSafeMode.Title"), LocaleText("AutoSafeMode.Text"),
			QMessageBox::NoButton);
	QPushButton *safe = box.addButton(LocaleText("AutoSafeMode.LaunchSafe"), QMessageBox::AcceptRole);
	QPushButton *normal = box.addButton(LocaleText("AutoSafeMode.LaunchNormal"), QMessageBox::RejectRole);
	box.setDefaultButton(normal);
	box.exec();
	return box.clickedButton() == safe;
}
