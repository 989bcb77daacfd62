#pragma once

#include "shell/owned-thread.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class BrowserPanel;
class QDialog;
class QWidget;
class WhatsNewBrowserInitThread;
class WhatsNewInfoThread;
typedef struct config_data config_t;

// Platforms of one announcement; an entry without an "os" object is for all of them.
struct WhatsNewOsFlags {
	bool windows = false;
	bool macos = false;
	bool linuxOs = false;
	bool present = false;
};

// One announcement of the what's-new file.
struct WhatsNewEntry {
	std::string version;
	int beta = 0;
	int rc = 0;
	std::string url;
	int increment = 0;
	WhatsNewOsFlags os;
};

// The entries of a what's-new file (a JSON array of objects). On any error the error text says
// why and entries is left untouched.
void ParseWhatsNewEntries(const std::string &json, std::vector<WhatsNewEntry> &entries, std::string &error);

struct WhatsNewChoice {
	std::string url;
	int increment = 0;
};
// The last entry in the file for this program's version on this platform.
std::optional<WhatsNewChoice> ChooseWhatsNewEntry(const std::vector<WhatsNewEntry> &entries);

// Decides whether the file offers an announcement not shown yet. When it does, its increment is
// stored in General/InfoIncrement and global.ini saved at once, and its page is returned.
std::optional<QString> TakeNewWhatsNewUrl(config_t *global, const QString &text);

// The what's-new notice of the main window: the fetch of the what's-new file and the wait for
// the browser engine on worker threads it owns, and the window that shows the page.
class WhatsNewNotice : public QObject {
	Q_OBJECT

public:
	// panel gives the browser panel (null when there is none); closing whether the main window
	// is closing. global must outlive the notice.
	WhatsNewNotice(QWidget *mainWindow, config_t *global, std::function<BrowserPanel *()> panel,
		       std::function<bool()> closing);
	~WhatsNewNotice() override;

	// Start-up's fetch.
	void StartFetch();
	// The Help menu's entry: shows the current announcement again, unless a fetch runs or there is
	// no browser.
	void ShowAgain();
	// Ends a fetch under way early and waits for every worker; results that arrive later are
	// ignored. For the main window's shutdown.
	void WaitForThreads();

	WhatsNewInfoThread *FetchThread() const { return fetchThread.get(); }
	WhatsNewBrowserInitThread *BrowserInitThread() const { return initThread.get(); }

public slots:
	void HandleWhatsNewData(const QString &text);
	void ShowWhatsNewDialog(const QString &url);

private:
	QPointer<QWidget> mainWindow;
	config_t *global;
	std::function<BrowserPanel *()> panel;
	std::function<bool()> closing;
	OwnedThread<WhatsNewInfoThread> fetchThread;
	OwnedThread<WhatsNewBrowserInitThread> initThread;
	bool stopped = false;
};
