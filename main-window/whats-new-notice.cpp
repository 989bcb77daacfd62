/*
 * Finds the announcement for the running program version and shows it once in a browser dialog. A
 * fetch thread delivers JSON text to HandleWhatsNewData, which picks an entry, compares its
 * increment with the one kept in the global config, and starts a second thread that waits for the
 * browser. That thread's result opens the dialog. Both results arrive through queued connections,
 * so each handler checks again for shutdown and for a browser panel. WaitForThreads has to run
 * before the thread objects go away, and the destructor calls it.
 */
#include "main-window/whats-new-notice.hpp"

#include "shell/locale-text.hpp"
#include "shell/whats-new-browser-init-thread.hpp"
#include "shell/whats-new-info-thread.hpp"
#include "shell/config-save.hpp"

#include <browser-panel.hpp>
#include <util/base.h>
#include <util/config-file.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The version announcements are matched against.
constexpr int ProgramMajor = 30;
constexpr int ProgramMinor = 0;
constexpr int ProgramBeta = 0;
constexpr int ProgramRc = 0;

// InfoLastVersion of this version, and the lowest value that means the bookkeeping is set up.
constexpr uint64_t InfoVersionMark = 0x1E0000010000ULL;
constexpr uint64_t InfoVersionSetUp = 0x1E0000000000ULL;

using nlohmann::json;

// Throws the JSON library's own exception type, so the single catch in ParseWhatsNewEntries
// handles these checks and the library's errors alike.
[[noreturn]] void WrongType(const char *what, const json &value)
{
	throw json::type_error::create(302, std::string(what), &value);
}

// Numbers are 32-bit signed integers: booleans count as 0 or 1, fractions are cut off.
void ReadNumber(const json &object, const char *key, int &value)
{
	// A missing key leaves the caller's default in place, but a key holding null, a string or
	// another non-number throws.
	const auto it = object.find(key);
	if (it == object.end())
		return;
	if (it->is_boolean()) {
		value = it->get<bool>() ? 1 : 0;
	} else if (it->is_number_integer() || it->is_number_unsigned() || it->is_number_float()) {
		// Cutting goes toward zero: 2.9 becomes 2 and -2.9 becomes -2. The range is tested before
		// the cast, because converting an out-of-range double to int is undefined behavior.
		const double number = std::trunc(it->get<double>());
		if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()))
			WrongType("number out of range", *it);
		value = int(number);
	} else {
		WrongType("value must be a number", *it);
	}
}

// Same rule as ReadNumber for a missing key; a value the library cannot convert to T throws from
// get.
template <typename T> void ReadKey(const json &object, const char *key, T &value)
{
	const auto it = object.find(key);
	if (it != object.end())
		value = it->get<T>();
}

WhatsNewEntry ReadEntry(const json &object)
{
	if (!object.is_object())
		WrongType("entry must be an object", object);

	WhatsNewEntry entry;
	ReadKey(object, "version", entry.version);
	ReadNumber(object, "Beta", entry.beta);
	ReadNumber(object, "RC", entry.rc);
	ReadKey(object, "url", entry.url);
	ReadNumber(object, "increment", entry.increment);

	const auto os = object.find("os");
	// A null "os" counts as absent, so the entry is not limited by platform.
	if (os != object.end() && !os->is_null()) {
		if (!os->is_object())
			WrongType("os must be an object", *os);
		entry.os.present = true;
		ReadKey(*os, "windows", entry.os.windows);
		ReadKey(*os, "macos", entry.os.macos);
		ReadKey(*os, "linux", entry.os.linuxOs);
	}
	return entry;
}

} // namespace

// All or nothing: one bad entry rejects the whole list. On failure error is filled and entries
// keeps its former content; on success error is empty, which is how the caller tells the two
// apart.
void ParseWhatsNewEntries(const std::string &text, std::vector<WhatsNewEntry> &entries, std::string &error)
{
	try {
		const json root = json::parse(text);
		if (!root.is_array())
			WrongType("what's-new data must be an array", root);
		// Collected in a local list first, so an exception halfway through cannot leave entries
		// partly filled.
		std::vector<WhatsNewEntry> parsed;
		for (const json &object : root)
			parsed.push_back(ReadEntry(object));
		entries = std::move(parsed);
		error.clear();
	} catch (const json::exception &e) {
		error = e.what();
	}
}

// The last matching entry wins, since the loop does not stop at a match. No match gives an empty
// result.
std::optional<WhatsNewChoice> ChooseWhatsNewEntry(const std::vector<WhatsNewEntry> &entries)
{
	std::optional<WhatsNewChoice> choice;
	for (const WhatsNewEntry &entry : entries) {
		if (entry.os.present && !entry.os.macos)
			continue;
		int major = 0;
		int minor = 0;
		// Only the first two numbers are read, and a part that is missing stays 0: "30.0.2" and
		// "30" both give 30 and 0, while "30.1" does not match.
		std::sscanf(entry.version.c_str(), "%d.%d", &major, &minor);
		if (major == ProgramMajor && minor == ProgramMinor && entry.rc == ProgramRc &&
		    entry.beta == ProgramBeta)
			choice = WhatsNewChoice{entry.url, entry.increment};
	}
	return choice;
}

// Returns a URL only when the increment is higher than the recorded one, and records it in the
// same call. A second call with the same text therefore returns nothing.
std::optional<QString> TakeNewWhatsNewUrl(config_t *global, const QString &text)
{
	std::vector<WhatsNewEntry> entries;
	std::string error;
	ParseWhatsNewEntries(text.toStdString(), entries, error);
	if (!error.empty()) {
		blog(LOG_WARNING, "Parsing whatsnew data failed: %s", error.c_str());
		return std::nullopt;
	}

	const std::optional<WhatsNewChoice> choice = ChooseWhatsNewEntry(entries);
	// An increment of -1 marks an entry that is not to be offered.
	if (!choice || choice->increment == -1)
		return std::nullopt;

	// Without earlier bookkeeping shown stays -1, so an increment of 0 is already new. With 2
	// recorded, 2 is skipped and 3 is offered.
	int64_t shown = -1;
	if (config_get_uint(global, "General", "InfoLastVersion") >= InfoVersionSetUp) {
		shown = config_get_int(global, "General", "InfoIncrement");
	} else {
		config_set_int(global, "General", "InfoIncrement", -1);
		config_set_uint(global, "General", "InfoLastVersion", InfoVersionMark);
	}
	if (choice->increment <= shown)
		return std::nullopt;

	// Saved at once, so the next start does not offer the same announcement again.
	config_set_int(global, "General", "InfoIncrement", choice->increment);
	SaveConfig(global, "global.ini");
	return QString::fromStdString(choice->url);
}

// The panel and closing callbacks may be empty: no panel callback means no browser, and no closing
// callback means not closing.
WhatsNewNotice::WhatsNewNotice(QWidget *mainWindow, config_t *global, std::function<BrowserPanel *()> panel,
			       std::function<bool()> closing)
    : QObject(mainWindow), mainWindow(mainWindow), global(global), panel(std::move(panel)), closing(std::move(closing))
{
}

WhatsNewNotice::~WhatsNewNotice()
{
	WaitForThreads();
}

void WhatsNewNotice::StartFetch()
{
	if (stopped)
		return;
	fetchThread.reset(new WhatsNewInfoThread(global));
	connect(fetchThread.get(), &WhatsNewInfoThread::Result, this, &WhatsNewNotice::HandleWhatsNewData,
		Qt::QueuedConnection);
	fetchThread->start(QThread::InheritPriority);
}

void WhatsNewNotice::ShowAgain()
{
	// StartFetch replaces the thread object, and destroying a QThread that still runs aborts the
	// program.
	if (fetchThread && fetchThread->isRunning())
		return;
	if (!panel || !panel())
		return;
	// Resetting the record lets an increment of 0 or more pass the comparison again.
	config_set_int(global, "General", "InfoIncrement", -1);
	StartFetch();
}

void WhatsNewNotice::WaitForThreads()
{
	// Set before waiting, so a result still queued is ignored and no new fetch can start.
	stopped = true;
	if (fetchThread) {
		fetchThread->Abandon();
		fetchThread->wait();
	}
	if (initThread)
		initThread->wait();
	// Replaced browser threads are no longer held by initThread; they are found here as children
	// of this object.
	for (QThread *retired : findChildren<WhatsNewBrowserInitThread *>())
		retired->wait();
}

void WhatsNewNotice::HandleWhatsNewData(const QString &text)
{
	if (stopped || (closing && closing()))
		return;
	BrowserPanel *browser = panel ? panel() : nullptr;
	if (!browser)
		return;

	// Comes after the panel check because it records the increment; without a browser the
	// announcement stays unrecorded and can be offered later.
	const std::optional<QString> url = TakeNewWhatsNewUrl(global, text);
	if (!url)
		return;

	browser->InitBrowser();

	// A wait still under way finishes on its own and is then deleted; it shows nothing.
	if (initThread && initThread->isRunning()) {
		// Released instead of destroyed, as the thread is still running. The parent set below
		// keeps it within reach of WaitForThreads.
		WhatsNewBrowserInitThread *previous = initThread.release();
		disconnect(previous, nullptr, this, nullptr);
		previous->setParent(this);
		connect(previous, &QThread::finished, previous, &QObject::deleteLater);
	}
	initThread.reset(new WhatsNewBrowserInitThread(browser, *url));
	connect(initThread.get(), &WhatsNewBrowserInitThread::Result, this, &WhatsNewNotice::ShowWhatsNewDialog,
		Qt::QueuedConnection);
	initThread->start(QThread::InheritPriority);
}

void WhatsNewNotice::ShowWhatsNewDialog(const QString &url)
{
	if (stopped || (closing && closing()))
		return;
	BrowserPanel *browser = panel ? panel() : nullptr;
	if (!browser)
		return;

	auto *dialog = new QDialog(mainWindow.data());
	// Nothing keeps a pointer to the dialog, so it deletes itself when closed, taking the page and
	// button with it.
	dialog->setAttribute(Qt::WA_DeleteOnClose, true);
	dialog->setWindowTitle(QStringLiteral("What's New"));
	dialog->resize(700, 600);
	dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);

	BrowserWidget *page = browser->CreateWidget(nullptr, url.toStdString(), nullptr);
	if (!page) {
		delete dialog;
		return;
	}
	// The fixed title shows only until the page reports its own.
	connect(page, &BrowserWidget::titleChanged, dialog, &QDialog::setWindowTitle);

	auto *close = new QPushButton(LocaleText("Close"));
	connect(close, &QPushButton::clicked, dialog, &QDialog::accept);

	auto *buttons = new QHBoxLayout;
	buttons->addStretch();
	buttons->addWidget(close);
	buttons->addStretch();

	auto *layout = new QVBoxLayout(dialog);
	layout->addWidget(page);
	layout->addLayout(buttons);

	// Not modal, so the main window stays usable while the announcement is open.
	dialog->setModal(false);
	dialog->show();
}
