#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"

#include <vyn.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <signal.h>

#include <chrono>
#include <thread>

namespace {

// A run without browser docks or sources never opens the web engine, nor the GL drivers that
// its pages share a context of.
TEST_F(TempRootTest, AStartWithoutPagesLoadsNoWebEngine)
{
	const StartedStudio studio = StartAndReadMaps(root);
	ASSERT_FALSE(studio.result.timedOut) << studio.result.err.toStdString();
	ASSERT_TRUE(studio.started) << LogTexts(root).toStdString();
	const QByteArray &maps = studio.maps;
	ASSERT_TRUE(maps.contains("libvyn.so")) << "the maps are those of the studio";
	for (const char *library : {"libQt6WebEngineCore", "libvyn-browser-web", "libGLX_mesa", "swrast_dri"})
		EXPECT_FALSE(maps.contains(library)) << library;
}

// The pictures the run has saved so far, by path.
QStringList SavedScreenshots(const TempRoot &root)
{
	static const QRegularExpression saved(QStringLiteral("Saved screenshot to '([^']+)'"));
	QStringList paths;
	for (auto match = saved.globalMatch(LogTexts(root)); match.hasNext();)
		paths << match.next().captured(1);
	return paths;
}

// A process that has ended stays a zombie until it is waited for.
bool Running(qint64 pid)
{
	QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
	if (!stat.open(QIODevice::ReadOnly))
		return false;
	const QByteArray line = stat.readAll();
	const qsizetype end = line.lastIndexOf(')');
	return end >= 0 && line.size() > end + 2 && line[end + 2] != 'Z';
}

bool Near(const QColor &a, const QColor &b)
{
	return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
	       std::abs(a.blue() - b.blue()) <= 3;
}

// The program's own start, without a window system, with a collection whose scene holds a local
// page: the page is drawn into the program (as its screenshots show) and the run ends cleanly.
TEST_F(TempRootTest, ACollectionWithAPageStartsOffscreenShowsThePageAndEndsCleanly)
{
	const QColor colour(32, 96, 224);
	const QString page = root.home() + "/overlay/page.html";
	ASSERT_TRUE(TempRoot::writeFile(page, "<html><body style=\"margin:0;background:" + colour.name().toUtf8() +
						  "\"></body></html>"));
	// A returning user's start: no first-run wizard.
	ASSERT_TRUE(TempRoot::writeFile(root.userPath("global.ini"),
					"[General]\nLastVersion=" + QByteArray::number(LIBVYN_API_VER) + "\n"));
	ASSERT_TRUE(TempRoot::writeFile(
	    root.userPath("basic/scenes/Untitled.json"),
	    R"({"sources":[{"id":"browser_source","name":"Page","settings":{"is_local_file":true,"local_file":")" +
		page.toUtf8() + R"(","width":1920,"height":1080}},
		{"id":"scene","name":"Scene","settings":{"items":[{"name":"Page","visible":true}]}}],
		"current_scene":"Scene","current_program_scene":"Scene"})"));
	const QString plugin = root.userPath("plugins/screenshot-series.plugin/Contents/MacOS");
	ASSERT_TRUE(QDir().mkpath(plugin) &&
		    QFile::copy(VYN_SCREENSHOT_SERIES_PLUGIN, plugin + "/screenshot-series.so"));

	ProgramRun run;
	run.home = root.home();
	run.env.insert("QT_QPA_PLATFORM", "offscreen");
	run.env.remove("DISPLAY");
	run.env.remove("WAYLAND_DISPLAY");
	// As in this executable's own options (asan-options.cpp): the web engine frees some of its
	// objects through a type of another size.
	if (run.env.contains("ASAN_OPTIONS"))
		run.env.insert("ASAN_OPTIONS", run.env.value("ASAN_OPTIONS") + ":new_delete_type_mismatch=0");
	bool shown = false;
	QColor last;
	run.whileRunning = [&](qint64 pid) {
		QSet<QString> looked;
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
		while (!shown && std::chrono::steady_clock::now() < deadline && Running(pid)) {
			for (const QString &path : SavedScreenshots(root)) {
				if (looked.contains(path))
					continue;
				looked.insert(path);
				const QImage image(path);
				if (image.isNull())
					continue;
				last = image.pixelColor(image.width() / 2, image.height() / 2);
				shown = shown || Near(last, colour);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		kill(pid_t(pid), SIGINT);
	};
	const ProgramResult result = RunProgram(run);
	const QString log = LogTexts(root);
	ASSERT_FALSE(result.timedOut) << result.err.toStdString();
	EXPECT_TRUE(shown) << "last picture " << last.name().toStdString() << "\n" << log.right(3000).toStdString();
	EXPECT_EQ(result.exitCode, 0) << result.err.right(3000).toStdString() << log.right(3000).toStdString();
	EXPECT_TRUE(log.contains("==== Shutting down")) << log.right(3000).toStdString();
}

} // namespace
