/*
 * Checks the dialogs that belong to the main window: when the settings open and what follows them,
 * which dialogs keep the window from being hidden, which folder the recordings action opens, and
 * how dialogs are closed. The window is a subclass that reads two config files in a temporary
 * root. Tests trigger the window's actions; an answerer replies to modal dialogs while they run,
 * and short spins of the event loop let timers and posted work run.
 */
#include "harness/eventually.hpp"
#include "harness/url-catcher.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/vyn-remux.hpp"
#include "shell/blocking-task.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Both overrides hand out pointers that the fixture opens after construction and closes after
// destruction, so they are null while the window is being built.
class DialogsBasic : public VYNBasic {
public:
	config_t *profile = nullptr;
	config_t *global = nullptr;
	config_t *Config() const override { return profile; }
	config_t *WindowGlobalConfig() const override { return global; }
};

struct ChildDialogsTest : ::testing::Test {
	TempRoot root;
	std::unique_ptr<DialogsBasic> main = std::make_unique<DialogsBasic>();

	void SetUp() override
	{
		config_open(&main->profile, root.userPath("basic.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		config_open(&main->global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		// Static, so TearDown has to put the longer delay back for other tests.
		VYNBasic::SetRetryDelayMs(20);
	}

	void TearDown() override
	{
		VYNBasic::SetRetryDelayMs(1000);
		BlockingWaitCount = 0;
		Launch().restartRequested = false;
		// Copied out because main.reset() destroys the object that holds them; the configs are
		// closed after it, as the window may still use them while it goes.
		config_t *profile = main->profile;
		config_t *global = main->global;
		main.reset();
		config_close(profile);
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
	}

	// Lets the event loop run for a while, as the user waiting would.
	static void Spin(int ms)
	{
		QElapsedTimer timer;
		timer.start();
		while (timer.elapsed() < ms)
			QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
	}

	// Runs the posted show/hide of the window.
	static void Settle() { Spin(10); }
};

} // namespace

TEST_F(ChildDialogsTest, SettingsWaitsForBlockingWorkAndOpensOnce)
{
	ModalAnswerer answerer;
	answerer.then([this](QWidget *dialog) {
		// A second request while it runs does nothing.
		main->ui->action_Settings->trigger();
		static_cast<QDialog *>(dialog)->reject();
	});

	// One piece of blocking work in progress: the request has to wait, and 100 ms covers about
	// five retries at 20 ms.
	BlockingWaitCount = 1;
	main->ui->action_Settings->trigger();
	Spin(100);
	EXPECT_TRUE(answerer.seen().isEmpty());

	BlockingWaitCount = 0;
	ASSERT_EVENTUALLY(answerer.seen().size() == 1, 10000);
	EXPECT_EQ(answerer.seen()[0].className, "VYNBasicSettings");
	// Time for a wrongly queued second dialog to show up.
	Spin(100);
	EXPECT_EQ(answerer.seen().size(), 1);
}

TEST_F(ChildDialogsTest, ControlsButtonOpensTheSettings)
{
	ModalAnswerer answerer;
	answerer.reject();
	main->ui->settingsButton->click();
	ASSERT_EVENTUALLY(answerer.seen().size() == 1, 10000);
	EXPECT_EQ(answerer.seen()[0].className, "VYNBasicSettings");
}

TEST_F(ChildDialogsTest, RestartQuestionFollowsTheSettingsDialogAndNoClearsTheRequest)
{
	ModalAnswerer answerer;
	// The request is made while the settings dialog is open, so the window finds it on return and
	// asks; the second answer meets that question.
	answerer
	    .then([](QWidget *dialog) {
		    Launch().restartRequested = true;
		    static_cast<QDialog *>(dialog)->reject();
	    })
	    .press(QMessageBox::No);

	main->ui->action_Settings->trigger();

	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[0].className, "VYNBasicSettings");
	EXPECT_EQ(answerer.seen()[1].className, "QMessageBox");
	EXPECT_FALSE(Launch().restartRequested);

	// Without a restart request nothing is asked.
	ModalAnswerer plain;
	plain.reject();
	main->ui->action_Settings->trigger();
	EXPECT_EQ(plain.seen().size(), 1);
}

TEST_F(ChildDialogsTest, ShowHideKeepsTheWindowWhileAModalDialogOrMessageBoxBelongsToIt)
{
	main->show();
	Settle();

	{
		// Modal though hidden: still blocks hiding.
		QDialog modal(main.get());
		modal.setWindowModality(Qt::WindowModal);
		main->ToggleShowHide();
		Settle();
		EXPECT_TRUE(main->isVisible());
	}
	{
		auto *box = new QMessageBox(QMessageBox::Information, "t", "x", QMessageBox::Ok, main.get());
		// Non-modal on purpose, so it is the message box itself and not its modality that blocks
		// hiding.
		box->setWindowModality(Qt::NonModal);
		box->show();
		main->ToggleShowHide();
		Settle();
		EXPECT_TRUE(main->isVisible());
		delete box;
	}

	// A non-modal dialog travels with the window to the tray and back.
	auto *tool = new QDialog(main.get());
	tool->setWindowModality(Qt::NonModal);
	tool->show();
	tool->move(120, 80);
	// Read back rather than taken as (120, 80), since the platform may place the window elsewhere.
	const QPoint at = tool->pos();

	main->ToggleShowHide();
	Settle();
	EXPECT_FALSE(main->isVisible());
	EXPECT_FALSE(tool->isVisible());
	EXPECT_FALSE(main->ui->preview->isVisible());
	EXPECT_TRUE(config_get_string(main->global, "BasicWindow", "geometry"));

	main->ToggleShowHide();
	Settle();
	EXPECT_TRUE(main->isVisible());
	EXPECT_TRUE(tool->isVisible());
	EXPECT_EQ(tool->pos(), at);
	EXPECT_TRUE(main->ui->previewDisabledWidget->isHidden());
}

TEST_F(ChildDialogsTest, RecordingsFolderAndRemuxFolderFollowTheOutputMode)
{
	// Takes the file URLs, so no file manager opens and the test can read what was asked for.
	UrlCatcher catcher({"file"});

	config_set_string(main->profile, "SimpleOutput", "FilePath", "/rec/simple");
	config_set_string(main->profile, "AdvOut", "RecFilePath", "/rec/standard");
	config_set_string(main->profile, "AdvOut", "FFFilePath", "/rec/ffmpeg");

	struct Row {
		const char *mode;
		const char *recType;
		const char *opened;
	};
	// The simple mode uses its own path; in the advanced mode RecType chooses between the two
	// others.
	const Row rows[] = {
	    {"Simple", "Standard", "/rec/simple"},
	    {"Advanced", "Standard", "/rec/standard"},
	    {"Advanced", "FFmpeg", "/rec/ffmpeg"},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.mode) + " " + row.recType);
		config_set_string(main->profile, "Output", "Mode", row.mode);
		config_set_string(main->profile, "AdvOut", "RecType", row.recType);
		catcher.opened.clear();
		main->ui->actionShow_Recordings->trigger();
		ASSERT_EQ(catcher.opened.size(), 1);
		EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(row.opened));
	}

	// A second click raises the dialog instead of making another.
	main->ui->actionRemux->trigger();
	main->ui->actionRemux->trigger();
	EXPECT_EQ(main->findChildren<VYNRemux *>().size(), 1);

	// Closing only hides it: the queue is still there when it is opened again.
	VYNRemux *remux = main->findChildren<VYNRemux *>().value(0);
	main->CloseDialogs();
	// Carries out pending deleteLater calls, so a dialog that deletes itself on closing would be
	// missing from the next count.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	ASSERT_EQ(main->findChildren<VYNRemux *>().size(), 1);
	EXPECT_FALSE(remux->isVisible());
	main->ui->actionRemux->trigger();
	EXPECT_EQ(main->findChildren<VYNRemux *>().value(0), remux);
	EXPECT_TRUE(remux->isVisible());
}

TEST_F(ChildDialogsTest, CloseDialogsClosesEveryDialogBelowTheWindow)
{
	auto *direct = new QDialog(main.get());
	// Its parent is the other dialog, not the window, so closing has to reach past direct
	// children.
	auto *nested = new QDialog(direct);
	direct->show();
	nested->show();

	main->CloseDialogs();

	EXPECT_FALSE(direct->isVisible());
	EXPECT_FALSE(nested->isVisible());
}
