/*
 * Waits on a worker thread for the browser to start, then emits the stored address; destruction
 * blocks until run() has returned.
 */
#include "shell/whats-new-browser-init-thread.hpp"

#include <browser-panel.hpp>

WhatsNewBrowserInitThread::WhatsNewBrowserInitThread(BrowserPanel *panel, const QString &url) : panel(panel), url(url)
{
}

WhatsNewBrowserInitThread::~WhatsNewBrowserInitThread()
{
	wait();
}

void WhatsNewBrowserInitThread::run()
{
	if (panel)
		panel->WaitForBrowserInit();
	emit Result(url);
}
