#include "harness/modal-answerer.hpp"
#include "shell/builtin-resources.hpp"

#include <standin/runtime-control.h>

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// A test that loads a language sets Qt's default locale, which orders and formats what later
// tests see; each test starts from the one the binary started with.
class DefaultLocaleKeeper : public ::testing::EmptyTestEventListener {
public:
	void OnTestEnd(const ::testing::TestInfo &) override { QLocale::setDefault(initial); }

private:
	const QLocale initial;
};

} // namespace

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
	// Tests get the stand-in browser panel, or none; the browser tests allow the real one.
	standin_allow_browser_module(false);
	// Pages share the application's GL contexts; this has to be known before the application.
	QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
	QApplication app(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	InstallModalGuard();
	::testing::UnitTest::GetInstance()->listeners().Append(new DefaultLocaleKeeper);
	return RUN_ALL_TESTS();
}
