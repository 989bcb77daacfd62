#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"

#include <QIcon>
#include <QImage>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

using TrayImageTest = TempRootTest;

// The tray starts with the image it shows whenever no output runs, not another one until the
// first output has come and gone.
TEST_F(TrayImageTest, TheFirstTrayImageIsTheIdleOne)
{
	VYNBasic main;
	main.SystemTrayInit();
	ASSERT_TRUE(main.TrayIcon());
	const QImage idle = QIcon(":/res/images/vyn_macos.svg").pixmap(32, 32).toImage();
	ASSERT_FALSE(idle.isNull());
	EXPECT_EQ(main.TrayIcon()->icon().pixmap(32, 32).toImage(), idle);
}
