#pragma once

#include <QString>
#include <QThread>

class BrowserPanel;

// Waits until the browser engine has started, off the UI thread, then reports the page to show.
class WhatsNewBrowserInitThread : public QThread {
	Q_OBJECT

public:
	// panel must outlive the thread.
	WhatsNewBrowserInitThread(BrowserPanel *panel, const QString &url);
	~WhatsNewBrowserInitThread() override;

signals:
	void Result(const QString &url);

protected:
	void run() override;

private:
	BrowserPanel *panel;
	QString url;
};
