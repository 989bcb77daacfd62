#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"

#include <QFile>

#include <signal.h>

namespace {

// A run without browser docks or sources never opens the web engine, nor the GL drivers that
// its pages share a context of.
TEST_F(TempRootTest, AStartWithoutPagesLoadsNoWebEngine)
{
	QByteArray maps;
	bool started = false;
	ProgramRun run;
	run.home = root.home();
	run.whileRunning = [&](qint64 pid) {
		started = WaitForLog(root, "==== Startup complete", 1, 60000);
		QFile file(QStringLiteral("/proc/%1/maps").arg(pid));
		if (file.open(QIODevice::ReadOnly))
			maps = file.readAll();
		kill(pid_t(pid), SIGINT);
	};
	const ProgramResult result = RunProgram(run);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	ASSERT_TRUE(started) << LogTexts(root).toStdString();
	ASSERT_TRUE(maps.contains("libvyn.so")) << "the maps are those of the studio";
	for (const char *library : {"libQt6WebEngineCore", "libvyn-browser-web", "libGLX_mesa", "swrast_dri"})
		EXPECT_FALSE(maps.contains(library)) << library;
}

} // namespace
