#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"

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

} // namespace
