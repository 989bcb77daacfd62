/*
 * Every capture request passes through Screenshot, which allows one at a time and refuses others
 * while pendingScreenshot is set.
 */
#include "main-window/vyn-basic.hpp"

#include "main-window/screenshot-obj.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

// Pictures of the program, a scene or a source, saved to the recording folder.

void VYNBasic::ScreenshotSaved(const std::string &path)
{
	// Stored before the event goes out, so a listener that reads the path finds the new picture.
	lastScreenshotPath = path;
	EmitFrontendEvent(VYN_FRONTEND_EVENT_SCREENSHOT_TAKEN);
}

void VYNBasic::Screenshot(VYNSource source)
{
	if (pendingScreenshot) {
		blog(LOG_WARNING, "Cannot take new screenshot, screenshot currently in progress");
		return;
	}
	pendingScreenshot = new ScreenshotObj(source, this);
}

void VYNBasic::ScreenshotSelectedSource()
{
	VYNSceneItem item = GetCurrentSceneItem();
	if (!item) {
		blog(LOG_INFO, "Could not take a source screenshot: no source selected");
		return;
	}
	Screenshot(VYNSource(vyn_sceneitem_get_source(item)));
}

void VYNBasic::ScreenshotProgram()
{
	Screenshot(GetProgramSource());
}

void VYNBasic::ScreenshotScene()
{
	Screenshot(GetCurrentSceneSource());
}

void VYNBasic::ShowStatusBarMessage(const QString &text)
{
	ui->statusbar->clearMessage();
	// The timeout is in milliseconds, so the text disappears after 10 seconds.
	ui->statusbar->showMessage(text, 10000);
}
