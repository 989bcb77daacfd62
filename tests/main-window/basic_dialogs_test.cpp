/*
 * Triggers two menu actions of a main window in a temporary root and checks the log viewer and the
 * permissions dialog they open.
 */
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/vyn-log-viewer.hpp"
#include "shell/vyn-permissions.hpp"
#include "ui_VYNBasic.h"

#include <vyn-frontend-api.h>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct BasicDialogsTest : ::testing::Test {
	// Declared before the window, so it is in place when the window is built and outlives it.
	TempRoot root;
	std::unique_ptr<VYNBasic> main = std::make_unique<VYNBasic>();

	void TearDown() override
	{
		// The viewers are top-level windows; one left over could be counted by the next test.
		for (QWidget *w : QApplication::topLevelWidgets())
			if (qobject_cast<VYNLogViewer *>(w))
				delete w;
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	static int OpenLogViewers()
	{
		int count = 0;
		for (QWidget *w : QApplication::topLevelWidgets())
			if (qobject_cast<VYNLogViewer *>(w) && w->isVisible())
				++count;
		return count;
	}
};

} // namespace

TEST_F(BasicDialogsTest, LogMenuOpensOneViewerAndRaisesItAgain)
{
	main->ui->actionViewCurrentLog->trigger();
	EXPECT_EQ(OpenLogViewers(), 1);
	main->ui->actionViewCurrentLog->trigger();
	EXPECT_EQ(OpenLogViewers(), 1);
}

TEST_F(BasicDialogsTest, PermissionsMenuShowsTheDialog)
{
	// The rejection is set up first, as a modal dialog would hold the trigger call.
	ModalAnswerer answerer;
	answerer.reject();
	main->ui->actionShowMacPermissions->trigger();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].className, "VYNPermissions");
}
