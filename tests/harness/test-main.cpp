#include "harness/modal-answerer.hpp"
#include "shell/builtin-resources.hpp"

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets one application object, so widget tests and event loops work.
int main(int argc, char *argv[])
{
	if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
		qputenv("QT_QPA_PLATFORM", "offscreen");
	// No test reaches the desktop's keyring or other session services: a test that needs a
	// session bus starts its own and hands it to its children in VYN_TEST_SESSION_BUS.
	const QByteArray bus = qgetenv("VYN_TEST_SESSION_BUS");
	qputenv("DBUS_SESSION_BUS_ADDRESS", bus.isEmpty() ? QByteArray("unix:path=/nonexistent/vyn-test-bus") : bus);
	InitBuiltinResources();
	QApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	InstallModalGuard();
	return RUN_ALL_TESTS();
}
