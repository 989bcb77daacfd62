#include "harness/eventually.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/vyn-remux.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"

#include <standin/graphics-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ExitBasic : public VYNBasic {
public:
	config_t *global = nullptr;
	config_t *WindowGlobalConfig() const override { return global; }
};

// Quitting while the remux that follows a recording still runs: the window asks, as it does for
// the Remux window's own jobs.
struct AutoRemuxExitTest : ::testing::Test {
	TempRoot root;
	QTemporaryDir dir;
	std::unique_ptr<ExitBasic> main = std::make_unique<ExitBasic>();
	QString target;
	QPointer<VYNRemux> remux;

	void SetUp() override
	{
		config_open(&main->global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		main->show();
		const QString recording = dir.filePath("rec.mkv");
		ASSERT_TRUE(standin_make_media_file(recording.toUtf8().constData(), "matroska", 2.0,
						    STANDIN_MEDIA_VIDEO | STANDIN_MEDIA_AUDIO));
		target = dir.filePath("rec.mp4");
		// Slow enough that the job is still running whatever the machine does meanwhile.
		standin_set_remux_packet_delay(40);
		remux = new VYNRemux(dir.path().toUtf8().constData(), main.get(), true);
		remux->startAutomaticRemux(recording, target);
		ASSERT_EVENTUALLY(remux->Running() && QFileInfo::exists(target), 10000);
	}
	void TearDown() override
	{
		standin_set_remux_packet_delay(0);
		config_t *global = main->global;
		main.reset();
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
		Launch().restartRequested = false;
		QCoreApplication::sendPostedEvents();
	}
};

} // namespace

TEST_F(AutoRemuxExitTest, NoKeepsTheWindowAndTheJobRunsToTheWholeFile)
{
	ModalAnswerer answers;
	answers.press(QMessageBox::No);
	EXPECT_FALSE(main->close());
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, LocaleText("Remux.ExitUnfinishedTitle"));
	EXPECT_TRUE(main->isVisible());
	EXPECT_FALSE(main->Closing());

	standin_set_remux_packet_delay(0);
	ASSERT_EVENTUALLY(!remux || !remux->Running(), 20000);
	EXPECT_GT(QFileInfo(target).size(), 0);
	// Nothing runs any more, so nothing is asked.
	EXPECT_TRUE(main->close());
	EXPECT_EQ(answers.seen().size(), 1);
}

TEST_F(AutoRemuxExitTest, YesCutsTheJobAndLeavesNoPartialFile)
{
	ModalAnswerer answers;
	answers.press(QMessageBox::Yes);
	EXPECT_TRUE(main->close());
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, LocaleText("Remux.ExitUnfinishedTitle"));
	EXPECT_TRUE(main->Closing());
	// The cut job stops at its next packet and takes its partial file with it.
	ASSERT_EVENTUALLY(!QFileInfo::exists(target), 20000);
	EXPECT_FALSE(remux->Running());
}
