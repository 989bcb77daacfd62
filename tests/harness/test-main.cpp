#include "harness/modal-answerer.hpp"
#include "shell/builtin-resources.hpp"

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary gets one application object, so widget tests and event loops work.
int main(int argc, char *argv[])
{
	if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
		qputenv("QT_QPA_PLATFORM", "offscreen");
	InitBuiltinResources();
	QApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	InstallModalGuard();
	return RUN_ALL_TESTS();
}
