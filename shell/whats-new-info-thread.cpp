/*
 * Fetches the signed what's-new file on a worker thread and emits its text unless the fetch failed
 * or was abandoned; a thrown string is logged and ends the run without a result.
 */
#include "shell/whats-new-info-thread.hpp"

#include "shell/http-request.hpp"
#include "shell/signed-update-file.hpp"

#include <util/base.h>

WhatsNewInfoThread::WhatsNewInfoThread(config_t *global) : global(global) {}

WhatsNewInfoThread::~WhatsNewInfoThread()
{
	// Set before the wait, so that a transfer under way is cut short instead of being waited out.
	Abandon();
	wait();
}

void WhatsNewInfoThread::run()
{
	SetHttpAbortFlag(&abandoned);
	try {
		std::string text;
		if (FetchSignedUpdateFile(global, "whatsnew", "vyn-studio/updates/whatsnew.json",
					  UpdateServiceFileUrl("/update_studio/whatsnew.json"), &text) &&
		    !abandoned)
			emit Result(QString::fromUtf8(text.data(), qsizetype(text.size())));
	} catch (const std::string &text) {
		blog(LOG_WARNING, "%s: %s", "run", text.c_str());
	} catch (const char *text) {
		blog(LOG_WARNING, "%s: %s", "run", text);
	}
	SetHttpAbortFlag(nullptr);
}
