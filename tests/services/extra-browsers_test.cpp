/*
 * Drives the manager for extra browser docks from typed cell to stored configuration. Edits go
 * through an EditWidget into the ExtraBrowsersModel, which only collects them; Apply then changes
 * the main window's docks, its menu and the config. The model's last row is a spare one that
 * becomes an item once it has both a title and an address. The tests also cover key handling in
 * the cell editors, the script given to certain Twitch pages, and stored lists that cannot be
 * read.
 */
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/browser-dock.hpp"
#include "services/extra-browsers-del-button.hpp"
#include "services/extra-browsers-delegate.hpp"
#include "services/extra-browsers-edit-widget.hpp"
#include "services/extra-browsers-model.hpp"
#include "services/vyn-extra-browsers.hpp"
#include "ui_VYNBasic.h"

#include <standin/fake-browser-panel.hpp>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

struct ExtraBrowsersTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray path = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&global, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		browserPanelInterface = &panel;
		// The odd width and height make halving inexact, so the centring check also covers
		// rounding.
		main->move(100, 80);
		main->resize(1001, 701);
	}
	void TearDown() override
	{
		// The dialog goes first, while the docks its model refers to still exist. If no manager
		// was opened the pointer is null, and deleting it does nothing.
		delete main->ExtraBrowsersDialog();
		main->ClearExtraBrowserDocks();
		browserPanelInterface = nullptr;
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	void AddDocks(std::initializer_list<const char *> titles)
	{
		for (const char *title : titles)
			main->AddExtraBrowserDock(title, QString("https://%1.example/").arg(title), QString(), false);
	}
	ExtraBrowsersModel *OpenManager()
	{
		main->ManageExtraBrowserDocks();
		QCoreApplication::sendPostedEvents(); // the delete buttons come with a queued call
		return main->ExtraBrowsersDialog()->Model();
	}
	// Types into a cell as the cell's editor would, then commits.
	static bool Type(ExtraBrowsersModel *model, int row, int column, const QString &text, QString *left = nullptr)
	{
		// The editor has no parent and is never shown, so the model's commit is tested without the
		// view. The text is read back through left afterwards, because a refused commit may have
		// replaced it.
		EditWidget edit(nullptr, model->index(row, column));
		edit.setText(text);
		const bool stored = model->CommitText(&edit);
		if (left)
			*left = edit.text();
		return stored;
	}
	static void Delete(ExtraBrowsersModel *model, int row)
	{
		auto *button = qobject_cast<DelButton *>(model->Table()->indexWidget(model->index(row, 2)));
		// A failed ASSERT leaves only this helper; the calling test goes on with the row still
		// there.
		ASSERT_TRUE(button) << row;
		button->click();
	}
	QStringList MenuTexts() const
	{
		QStringList texts;
		for (QAction *action : main->ui->menuDocks->actions())
			texts << (action->isSeparator() ? "|" : action->text());
		return texts;
	}
	static std::string Script(QDockWidget *dock)
	{
		// The static_cast relies on extra docks being BrowserDock objects. The result is the last
		// startup script, or an empty string if the page got none.
		auto *page = qobject_cast<FakeBrowserWidget *>(static_cast<BrowserDock *>(dock)->Widget());
		return page && !page->GetRecord()->startupScripts.empty() ? page->GetRecord()->startupScripts.back()
									  : std::string();
	}

	config_t *global = nullptr;
	FakeBrowserPanel panel;
	std::unique_ptr<VYNBasic> main;
};

} // namespace

TEST_F(ExtraBrowsersTest, ApplyRenamesAddsAndRemovesHighestFirst)
{
	AddDocks({"D0", "D1", "D2", "D3", "D4"});
	const QString uuid1 = main->ExtraBrowserDock(1)->property("uuid").toString();
	// Declared before the listening object, so the connections end before this list is destroyed.
	// Names are captured by value at the start, because by the time the signal comes a dock may
	// have been renamed and is already being torn down.
	QStringList destroyed;
	QObject listening; // the docks left over go after this test
	for (size_t i = 0; i < main->ExtraBrowserDockCount(); i++) {
		QDockWidget *dock = main->ExtraBrowserDock(i);
		const QString name = dock->windowTitle();
		QObject::connect(dock, &QObject::destroyed, &listening, [&destroyed, name] { destroyed << name; });
	}

	ExtraBrowsersModel *model = OpenManager();
	QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
	// Five docks and the spare row.
	EXPECT_EQ(model->rowCount(), 6);
	EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "URL");

	ASSERT_TRUE(Type(model, 1, 0, "Renamed"));
	ASSERT_TRUE(Type(model, 5, 0, "New"));
	EXPECT_EQ(model->rowCount(), 6) << "a title alone makes no row";
	ASSERT_TRUE(Type(model, 5, 1, "https://new.example/"));
	EXPECT_EQ(model->rowCount(), 7) << "the spare row became an item and a new spare row follows";
	ASSERT_TRUE(model->Table()->indexWidget(model->index(5, 2))) << "the new row has its delete button";

	// The rows start as D0, Renamed, D2, D3, D4, New. Every deletion moves the later rows up, so
	// D2 is in row 1 by the time it is deleted.
	Delete(model, 3); // D3
	Delete(model, 0); // D0
	Delete(model, 1); // D2, now in row 1
	// The list holds dock indexes in ascending order, not the rows 3, 0 and 1 that were clicked.
	// The docks still exist at this point; only Apply removes them.
	EXPECT_EQ(model->RemovedDocks(), (QList<int>{0, 2, 3}));

	model->Apply();
	// Removing the highest index first keeps the lower ones valid: taking dock 0 away first would
	// shift D2 and D3 down by one.
	EXPECT_EQ(destroyed, (QStringList{"D3", "D2", "D0"}));
	EXPECT_EQ(main->ExtraBrowserDockNames(), (std::vector<QString>{"Renamed", "D4", "New"}));
	EXPECT_EQ(main->ExtraBrowserDockUrl(2), "https://new.example/");

	QDockWidget *renamed = main->ExtraBrowserDock(0);
	EXPECT_EQ(renamed->objectName(), "Renamed_extraBrowser");
	EXPECT_EQ(renamed->toggleViewAction()->text(), "Renamed");
	// An unchanged identifier shows that the dock was renamed in place and not replaced by a new
	// one.
	EXPECT_EQ(renamed->property("uuid").toString(), uuid1);
	// A BrowserDock restores its own title when shown, so a rename that set only the window title
	// would be undone here.
	renamed->show();
	EXPECT_EQ(renamed->windowTitle(), "Renamed") << "the dock's own title follows too";

	QDockWidget *added = main->ExtraBrowserDock(2);
	EXPECT_TRUE(added->isFloating());
	EXPECT_FALSE(added->isHidden());
	EXPECT_EQ(added->size(), QSize(460, 600))
	    << "a new dock opens at a usable size, not as narrow as the dock area made it";
	// Halves are rounded away from zero. With the main window at 100,80 sized 1001x701 and the
	// dock at 460x600, x is 100 + 501 - 230 = 371 and y is 80 + 351 - 300 = 131.
	auto half = [](int v) { return int(std::lround(v / 2.0)); };
	EXPECT_EQ(added->pos(), main->pos() + QPoint(half(main->width()), half(main->height())) -
				    QPoint(half(added->width()), half(added->height())));
	EXPECT_EQ(added->property("uuid").toString().size(), 32);
	EXPECT_EQ(MenuTexts().mid(MenuTexts().size() - 4), (QStringList{"|", "Renamed", "D4", "New"}));
	EXPECT_EQ(model->Items().size(), 3) << "rows are numbered afresh";
	// The new dock's item now carries its real position, so a second Apply would address the right
	// dock.
	EXPECT_EQ(model->Items()[2].dockIndex, 2);
}

TEST_F(ExtraBrowsersTest, TheSeparatorComesBackAfterTheLastDockWentAway)
{
	AddDocks({"Only"});
	ExtraBrowsersModel *model = OpenManager();
	// This empties the list, so the separator that sets the extra docks apart in the menu has to
	// go with the last dock.
	Delete(model, 0);
	model->Apply();
	EXPECT_TRUE(main->ExtraBrowserDockCount() == 0);
	EXPECT_FALSE(MenuTexts().endsWith("|")) << "no separator is left over";

	// With no docks left, row 0 is the spare row.
	ASSERT_TRUE(Type(model, 0, 0, "Again"));
	ASSERT_TRUE(Type(model, 0, 1, "https://again.example/"));
	model->Apply();
	EXPECT_EQ(MenuTexts().mid(MenuTexts().size() - 2), (QStringList{"|", "Again"}));
}

TEST_F(ExtraBrowsersTest, CommitTextTrimsAndRefusesEmptyAndDuplicateEntries)
{
	// Rows 0 and 1 are Chat and Alerts, row 2 is the spare one. A refused duplicate puts the
	// stored title back into the editor, while a refused empty text stays as typed. Duplicates are
	// found regardless of case, but a row is not compared with itself, so "CHAT" may replace
	// "Chat". An empty address is refused in an item but accepted in the spare row, where nothing
	// has been entered yet.
	struct Case {
		const char *name;
		int row;
		int column;
		QString typed;
		bool stored;
		QString left; // the editor's text afterwards
		QString title0, url0, newTitle, newUrl;
	} cases[] = {
	    {"trimmed", 0, 0, "  Stage  ", true, "  Stage  ", "Stage", "https://Chat.example/", "", ""},
	    {"empty title", 0, 0, "   ", false, "   ", "Chat", "https://Chat.example/", "", ""},
	    {"empty url", 0, 1, "", false, "", "Chat", "https://Chat.example/", "", ""},
	    {"duplicate", 0, 0, "ALERTS", false, "Chat", "Chat", "https://Chat.example/", "", ""},
	    {"case only", 0, 0, "CHAT", true, "CHAT", "CHAT", "https://Chat.example/", "", ""},
	    {"url", 0, 1, " http://other.example/x ", true, " http://other.example/x ", "Chat",
	     "http://other.example/x", "", ""},
	    {"local page", 0, 1, "file:///home/me/overlay.html", true, "file:///home/me/overlay.html", "Chat",
	     "file:///home/me/overlay.html", "", ""},
	    {"spare title", 2, 0, "New", true, "New", "Chat", "https://Chat.example/", "New", ""},
	    {"spare duplicate", 2, 0, "alerts", false, "", "Chat", "https://Chat.example/", "", ""},
	    {"spare empty url", 2, 1, "", true, "", "Chat", "https://Chat.example/", "", ""},
	};
	AddDocks({"Chat", "Alerts"});
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Every case gets its own model, built from the same two docks. Nothing is applied, so a
		// change made in one case never reaches the next. The model is declared after the table
		// and therefore destroyed before it.
		QTableView table;
		ExtraBrowsersModel model(&table);
		QString left;
		EXPECT_EQ(Type(&model, c.row, c.column, c.typed, &left), c.stored);
		EXPECT_EQ(left, c.left);
		EXPECT_EQ(model.Items()[0].title, c.title0);
		EXPECT_EQ(model.Items()[0].url, c.url0);
		EXPECT_EQ(model.NewTitle(), c.newTitle);
		EXPECT_EQ(model.NewUrl(), c.newUrl);
		// No case fills both cells of the spare row, so the row count never grows.
		EXPECT_EQ(model.rowCount(), 3);
	}
}

TEST_F(ExtraBrowsersTest, ASpareRowWithoutAddressCreatesNothing)
{
	AddDocks({"Chat"});
	ExtraBrowsersModel *model = OpenManager();
	ASSERT_TRUE(Type(model, 1, 0, "Pending"));
	model->Apply();
	EXPECT_EQ(main->ExtraBrowserDockCount(), 1u);
	EXPECT_EQ(model->NewTitle(), "Pending") << "the typed title stays in the spare row";
	// The title must also be visible in the table, not just held by the model.
	EXPECT_EQ(model->data(model->index(1, 0), Qt::DisplayRole).toString(), "Pending");
}

TEST_F(ExtraBrowsersTest, TabAndBacktabMoveBetweenCells)
{
	AddDocks({"Chat", "Alerts"});
	ExtraBrowsersModel *model = OpenManager();
	QTableView *table = model->Table();
	auto *delegate = qobject_cast<ExtraBrowsersDelegate *>(table->itemDelegateForColumn(0));
	ASSERT_TRUE(delegate);
	// The keys walk through the two text columns and skip the one with the delete buttons: Tab
	// goes from (0,1) to (1,0) and Backtab the other way. At the first and the last text cell the
	// position stays where it is.
	struct Case {
		Qt::Key key;
		QPoint from; // (row, column)
		QPoint to;
	} cases[] = {
	    {Qt::Key_Tab, {0, 0}, {0, 1}},     {Qt::Key_Tab, {0, 1}, {1, 0}},     {Qt::Key_Tab, {2, 0}, {2, 1}},
	    {Qt::Key_Tab, {2, 1}, {2, 1}},     {Qt::Key_Backtab, {1, 1}, {1, 0}}, {Qt::Key_Backtab, {1, 0}, {0, 1}},
	    {Qt::Key_Backtab, {0, 0}, {0, 0}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.key << " " << c.from.x() << "," << c.from.y());
		const QModelIndex from = model->index(c.from.x(), c.from.y());
		table->selectionModel()->setCurrentIndex(from, QItemSelectionModel::Clear);
		// The cell's editor opens as soon as it becomes current.
		EditWidget *editor = nullptr;
		// Editors closed in earlier rounds can still be children of the table until their deletion
		// is processed, so the index and the visibility together pick the open one. isVisibleTo()
		// works even though the table itself may not be on screen.
		for (EditWidget *open : table->findChildren<EditWidget *>())
			if (open->index == from && open->isVisibleTo(table))
				editor = open;
		ASSERT_TRUE(editor);
		// Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
		// set.
		QKeyEvent press(QEvent::KeyPress, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
		// The spy is attached after the editor opened and to the delegate of the starting column,
		// so it counts only the commit caused by this key.
		QSignalSpy commits(table->itemDelegateForColumn(c.from.y()), &QAbstractItemDelegate::commitData);
		EXPECT_TRUE(QCoreApplication::sendEvent(editor, &press)) << "the key is taken";
		EXPECT_EQ(commits.size(), 1) << "the unchanged text is committed";
		EXPECT_EQ(table->currentIndex(), model->index(c.to.x(), c.to.y()));
	}

	// Escape puts the stored text back and leaves the key to the view.
	const QModelIndex title = model->index(0, 0);
	// Created without a parent, the editor belongs to the test, which has to delete it.
	std::unique_ptr<QWidget> editor(delegate->createEditor(nullptr, QStyleOptionViewItem(), title));
	auto *edit = qobject_cast<QLineEdit *>(editor.get());
	edit->setText("half typed");
	QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
	QCoreApplication::sendEvent(edit, &escape);
	EXPECT_EQ(edit->text(), "Chat");
}

TEST_F(ExtraBrowsersTest, TwitchDashboardPopOutsGetTheirChannelsReferrer)
{
	struct Case {
		const char *url;
		std::string script;
	} cases[] = {
	    {"https://www.twitch.tv/popout/evening/dashboard/live/stats",
	     "Object.defineProperty(document, 'referrer', { get: () => "
	     "'https://www.twitch.tv/evening/dashboard/live'});"},
	    {"https://www.twitch.tv/popout/it's/dashboard/live/feed",
	     "Object.defineProperty(document, 'referrer', { get: () => "
	     "'https://www.twitch.tv/it\\'s/dashboard/live'});"},
	    {"https://www.twitch.tv/popout/evening/chat", ""},
	    {"https://example.com/popout/evening/dashboard/live", ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.url);
		main->AddExtraBrowserDock("Dock", c.url, QString(), false);
		// A new dock is appended, so the last index is the one just added.
		EXPECT_EQ(Script(main->ExtraBrowserDock(main->ExtraBrowserDockCount() - 1)), c.script);
		main->ClearExtraBrowserDocks();
	}
}

TEST_F(ExtraBrowsersTest, AStoredDockOfALocalPageOpensItAndIsKept)
{
	const size_t before = panel.Widgets().size();
	main->AddExtraBrowserDock("Local", "file:///home/me/overlay.html", QString(), false);
	// The page is created as soon as the dock is added, for a file address just as for a web
	// address.
	EXPECT_EQ(panel.Widgets().size(), before + 1);
	ASSERT_EQ(main->ExtraBrowserDockCount(), 1u);
	main->SaveExtraBrowserDocks();
	EXPECT_NE(std::string(config_get_string(global, "BasicWindow", "ExtraBrowserDocks"))
		      .find("file:///home/me/overlay.html"),
		  std::string::npos);
}

TEST_F(ExtraBrowsersTest, AnUnreadableStoredListIsKeptUntilTheDocksChange)
{
	// The text starts like a valid list but breaks off, so parsing it fails as a whole and not
	// even the first dock is loaded.
	config_set_string(global, "BasicWindow", "ExtraBrowserDocks", "[{\"title\": \"Chat\", broken");
	LogCapture log;
	main->LoadExtraBrowserDocks();
	EXPECT_TRUE(log.contains("The custom browser docks could not be read", LOG_WARNING));
	EXPECT_TRUE(main->ExtraBrowserDockCount() == 0);

	// There are no docks now, so an ordinary save would write "[]" over the text that could not be
	// read.
	main->SaveExtraBrowserDocks();
	EXPECT_STREQ(config_get_string(global, "BasicWindow", "ExtraBrowserDocks"), "[{\"title\": \"Chat\", broken");

	// Opening and applying without a change still keeps it.
	ExtraBrowsersModel *model = OpenManager();
	model->Apply();
	main->SaveExtraBrowserDocks();
	EXPECT_STREQ(config_get_string(global, "BasicWindow", "ExtraBrowserDocks"), "[{\"title\": \"Chat\", broken");

	// The first real change ends the protection: from here on the list in memory replaces the
	// unreadable text.
	ASSERT_TRUE(Type(model, 0, 0, "Fresh"));
	ASSERT_TRUE(Type(model, 0, 1, "https://fresh.example/"));
	model->Apply();
	main->SaveExtraBrowserDocks();
	const std::string stored = config_get_string(global, "BasicWindow", "ExtraBrowserDocks");
	// rfind with position 0 matches only at the very start, which makes it a prefix test. The
	// comparison stops before the identifier, because that is generated anew on each run.
	EXPECT_EQ(stored.rfind(R"([{"title": "Fresh", "url": "https://fresh.example/", "uuid": ")", 0), 0u) << stored;
}

TEST_F(ExtraBrowsersTest, ClosingTheManagerApplies)
{
	AddDocks({"Chat"});
	ExtraBrowsersModel *model = OpenManager();
	ASSERT_TRUE(Type(model, 0, 0, "Talk"));
	QPointer<VYNExtraBrowsers> dialog = main->ExtraBrowsersDialog();
	// Nothing calls Apply here, so the new name can only come from closing the dialog.
	dialog->close();
	EXPECT_EQ(main->ExtraBrowserDockName(0), "Talk");
	// The closed dialog is deleted through a deferred delete event, which has to be delivered by
	// hand because no event loop is running.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(dialog.isNull());
}

// What the file on disk holds, as the next start would read it after a crash.
std::string StoredOnDisk(const TempRoot &root)
{
	// A second config handle reads the file itself; the fixture's own handle would also show
	// values that were never written.
	config_t *file = nullptr;
	if (config_open(&file, QFile::encodeName(root.userPath("global.ini")).constData(), CONFIG_OPEN_EXISTING) !=
	    CONFIG_SUCCESS)
		return "(no file)";
	const char *text = config_get_string(file, "BasicWindow", "ExtraBrowserDocks");
	// The text is copied before the handle is closed, because the returned pointer belongs to the
	// config.
	const std::string stored = text ? text : "(none)";
	config_close(file);
	return stored;
}

TEST_F(ExtraBrowsersTest, EveryChangeToTheListIsWrittenAtOnce)
{
	// The folder must exist for the writes to reach the disk.
	ASSERT_TRUE(QDir().mkpath(QFileInfo(root.userPath("global.ini")).path()));
	ExtraBrowsersModel *model = OpenManager();
	// The steps build on each other and all work on row 0, which is the spare row only in the
	// first one. A null expectation means that the list must be empty afterwards.
	const struct {
		const char *change;
		std::function<void()> edit;
		const char *stored;
	} steps[] = {
	    {"added",
	     [&] {
		     ASSERT_TRUE(Type(model, 0, 0, "Chat"));
		     ASSERT_TRUE(Type(model, 0, 1, "https://chat.example/"));
	     },
	     R"("title": "Chat", "url": "https://chat.example/")"},
	    {"renamed", [&] { ASSERT_TRUE(Type(model, 0, 0, "Talk")); },
	     R"("title": "Talk", "url": "https://chat.example/")"},
	    {"moved", [&] { ASSERT_TRUE(Type(model, 0, 1, "file:///home/me/panel.html")); },
	     R"("title": "Talk", "url": "file:///home/me/panel.html")"},
	    {"removed", [&] { Delete(model, 0); }, nullptr},
	};
	for (const auto &step : steps) {
		SCOPED_TRACE(step.change);
		step.edit();
		// There is deliberately no SaveExtraBrowserDocks() call: Apply alone has to bring the
		// change to the disk.
		model->Apply();
		const std::string stored = StoredOnDisk(root);
		if (step.stored)
			EXPECT_NE(stored.find(step.stored), std::string::npos) << stored;
		else
			EXPECT_EQ(stored, "[]");
	}
}
