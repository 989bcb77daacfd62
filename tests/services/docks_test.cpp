/*
 * Checks the close warning of docks and how a BrowserDock treats its page. The warning is queued
 * and remembered in the global config, while the browser panel's version decides whether a page is
 * told to close. That version is cached beyond a single dock, so the fixture and the version test
 * call ForgetPanelVersion() before relying on it.
 */
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/browser-dock.hpp"

#include <standin/fake-browser-panel.hpp>
#include <standin/runtime-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct DockTest : TempRootTest {
	void SetUp() override
	{
		ASSERT_TRUE(QDir().mkpath(root.userPath()));
		const QByteArray path = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&global, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		BrowserDock::ForgetPanelVersion();
	}
	void TearDown() override
	{
		BrowserDock::ForgetPanelVersion();
		standin_set_browser_version(3);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	// Closes the dock and lets the queued warning run; tells how many boxes came.
	static int CloseAndCount(QDockWidget &dock, std::function<void(QWidget *)> answer)
	{
		ModalAnswerer answerer;
		answerer.then(std::move(answer)).ifShown();
		// The dock is shown on every call because the previous close left it hidden.
		dock.show();
		dock.close();
		EXPECT_TRUE(dock.isHidden());
		// The warning only appears once the event loop runs, so the boxes must be counted after
		// this line.
		QCoreApplication::processEvents();
		return int(answerer.seen().size());
	}

	static void PressOk(QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click(); }

	config_t *global = nullptr;
	std::unique_ptr<VYNBasic> main;
};

} // namespace

TEST_F(DockTest, TheCloseWarningComesUntilItIsToldNotTo)
{
	VYNDock dock("Sources");
	EXPECT_EQ(CloseAndCount(dock, PressOk), 1);
	EXPECT_EQ(CloseAndCount(dock, PressOk), 1) << "the box was left with the check box clear";
	EXPECT_FALSE(config_get_bool(global, "General", "WarnedAboutClosingDocks"));

	EXPECT_EQ(CloseAndCount(dock,
				[](QWidget *w) {
					auto *box = qobject_cast<QMessageBox *>(w);
					box->checkBox()->setChecked(true);
					PressOk(w);
				}),
		  1);
	EXPECT_TRUE(config_get_bool(global, "General", "WarnedAboutClosingDocks"));
	// The flag is looked up in the file as well, which shows that it was saved at once and not
	// just set in memory.
	EXPECT_TRUE(TempRoot::readFile(root.userPath("global.ini")).contains("WarnedAboutClosingDocks=true"));

	VYNDock other("Mixer");
	EXPECT_EQ(CloseAndCount(other, PressOk), 0) << "set once, for every dock";
}

TEST_F(DockTest, ThePageIsClosedWithItsDockOnlyFromPanelVersionTwo)
{
	// Turns the close warning off, so that no modal box gets in the way of the closes below.
	config_set_bool(global, "General", "WarnedAboutClosingDocks", true);
	struct Case {
		int version;
		int closeCalls;
	} cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}};
	// Each dock is closed twice, so from version 2 on the page gets two close calls, and below
	// that none.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		BrowserDock::ForgetPanelVersion();
		standin_set_browser_version(c.version);
		const size_t lookups = standin_module_lookup_count("vyn-browser", "vyn_browser_qcef_version_export");

		BrowserDock dock("Chat");
		auto *page = new FakeBrowserWidget(nullptr, "https://chat.example/", nullptr);
		const auto record = page->GetRecord();
		dock.SetWidget(page);
		dock.show();
		dock.close();
		// Asking again would show up in the count: version 1 changed to 2 would give one call
		// instead of none, and 3 changed to 1 would give one instead of two.
		standin_set_browser_version(c.version == 1 ? 2 : 1); // asked once: a change is not seen
		dock.show();
		dock.close();
		EXPECT_EQ(record->closeBrowserCalls, c.closeCalls);
		EXPECT_EQ(standin_module_lookup_count("vyn-browser", "vyn_browser_qcef_version_export") - lookups, 1u);
	}
}

TEST_F(DockTest, ABrowserDockOwnsItsPageAndKeepsItsTitle)
{
	auto dock = std::make_unique<BrowserDock>("Stream Chat");
	QPointer<FakeBrowserWidget> first = new FakeBrowserWidget(nullptr, "https://a.example/", nullptr);
	QPointer<FakeBrowserWidget> second = new FakeBrowserWidget(nullptr, "https://b.example/", nullptr);
	// The dock deletes the page it replaces, so setting the same page twice must not count as a
	// replacement.
	dock->SetWidget(first);
	dock->SetWidget(first);
	EXPECT_FALSE(first.isNull()) << "setting the same page again keeps it";
	dock->SetWidget(second);
	EXPECT_TRUE(first.isNull());
	EXPECT_EQ(dock->widget(), second.data());

	// Showing the dock puts back the title it was constructed with, whatever was set in between.
	dock->setWindowTitle("Something else");
	dock->show();
	EXPECT_EQ(dock->windowTitle(), "Stream Chat");

	dock.reset();
	EXPECT_TRUE(second.isNull());
}
