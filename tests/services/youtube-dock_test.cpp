#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "services/youtube-app-dock.hpp"

#include <util/config-file.h>

#include <QFile>
#include <gtest/gtest.h>

#include <string>

namespace {

struct LegacyDocksTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray path = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&global, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
	}
	void TearDown() override { config_close(global); }

	const char *Stored() const { return config_get_string(global, "BasicWindow", "ExtraBrowserDocks"); }

	config_t *global = nullptr;
};

} // namespace

TEST_F(LegacyDocksTest, DocksOfTheOldStudioPagesGoOnceWithAWarning)
{
	const std::string stored =
	    R"([{"title": "Chat", "url": "https://studio.youtube.com/video/abc/livestreaming", "uuid": "1"}, )"
	    R"({"title": "Mine", "url": "https://example.com/video/", "uuid": "2"}, 7])";
	config_set_string(global, "BasicWindow", "ExtraBrowserDocks", stored.c_str());

	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	LogCapture log;
	YouTubeAppDock::RemoveLegacyYouTubeDocks(global, nullptr);
	EXPECT_TRUE(config_get_bool(global, "General", "YtDockCleanupDone"));
	EXPECT_STREQ(Stored(), R"([{"title":"Mine","url":"https://example.com/video/","uuid":"2"},7])");
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, "YouTube.DocksRemoval.Title");
	EXPECT_TRUE(log.contains("YT: found legacy url: https://studio.youtube.com/video/abc/livestreaming"));

	// Once per installation: a later legacy dock stays.
	config_set_string(global, "BasicWindow", "ExtraBrowserDocks", stored.c_str());
	YouTubeAppDock::RemoveLegacyYouTubeDocks(global, nullptr);
	EXPECT_EQ(std::string(Stored()), stored);
}

TEST_F(LegacyDocksTest, NothingToRemoveWritesNothingButCountsAsDone)
{
	for (const char *stored : {R"([{"title": "Mine", "url": "https://example.com/"}])", "not json", "{}"}) {
		config_set_bool(global, "General", "YtDockCleanupDone", false);
		config_set_string(global, "BasicWindow", "ExtraBrowserDocks", stored);
		YouTubeAppDock::RemoveLegacyYouTubeDocks(global, nullptr);
		EXPECT_STREQ(Stored(), stored);
		EXPECT_TRUE(config_get_bool(global, "General", "YtDockCleanupDone")) << stored;
	}
}
