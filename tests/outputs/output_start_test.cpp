#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"

#include <vyn.h>

#include <QDir>
#include <QFile>

namespace {

// A start with the default collection makes its outputs without FFmpeg: the media module and
// its libraries wait for a media source, an output started or the output settings.
TEST_F(TempRootTest, AStudioStartMapsNoFFmpeg)
{
	// A returning user's start: no first-run wizard (it looks for hardware encoders).
	ASSERT_TRUE(QDir().mkpath(root.userPath()));
	QFile global(root.userPath("global.ini"));
	ASSERT_TRUE(global.open(QIODevice::WriteOnly));
	global.write(QByteArray("[General]\nLastVersion=") + QByteArray::number(LIBVYN_API_VER) + "\n");
	global.close();

	const StartedStudio studio = StartAndReadMaps(root);
	ASSERT_FALSE(studio.result.timedOut) << studio.result.err.toStdString();
	ASSERT_TRUE(studio.started) << LogTexts(root).toStdString();
	const QByteArray &maps = studio.maps;
	ASSERT_TRUE(maps.contains("libvyn.so")) << "the maps are those of the studio";
	for (const char *library : {"libvyn-media", "libavcodec", "libavformat", "libswscale"})
		EXPECT_FALSE(maps.contains(library)) << library;
	EXPECT_FALSE(LogTexts(root).contains("[media] FFmpeg module loaded"));
}

} // namespace
