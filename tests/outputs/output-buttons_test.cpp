/*
 * Clicks the main window's record and stream buttons by slot name and checks what the user is
 * asked and whether an output starts or stops. The fixture opens a profile and a global
 * configuration under a temporary root, then gives the window a handler that only counts and keeps
 * a flag. A ModalAnswerer must exist, with its answers queued, before the click that opens a
 * dialog, because that click does not return until the dialog is answered.
 */
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/simple-output.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The profile comes from the test; no slots of its own, so no meta object of its own.
class ButtonsBasic : public VYNBasic {
public:
	config_t *profile = nullptr;
	config_t *global = nullptr;
	config_t *Config() const override { return profile; }
	config_t *WindowGlobalConfig() const override { return global; }
};

// Outputs that run at once and count their starts and stops.
class CountingHandler : public SimpleOutput {
public:
	using SimpleOutput::SimpleOutput;
	bool StartRecording() override
	{
		starts++;
		// Sets the flag and returns true in one step, so RecordingActive() already reports a
		// running recording when the next click arrives.
		return recordingActive = true;
	}
	void StopRecording(bool) override
	{
		stops++;
		recordingActive = false;
	}
	bool RecordingActive() const override { return recordingActive; }
	bool StreamingActive() const override { return streamingActive; }

	int starts = 0, stops = 0;
};

struct OutputButtonsTest : TempRootTest {
	void SetUp() override
	{
		const QByteArray ini = QFile::encodeName(root.userPath("basic.ini"));
		QDir().mkpath(root.userPath());
		ASSERT_EQ(config_open(&main.profile, ini.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		const QString recordings = root.home() + "/Movies";
		QDir().mkpath(recordings);
		config_set_string(main.profile, "SimpleOutput", "FilePath", recordings.toUtf8().constData());
		const QByteArray globalIni = QFile::encodeName(root.userPath("global.ini"));
		ASSERT_EQ(config_open(&main.global, globalIni.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		// The window takes ownership on the next line. This raw pointer is kept only to read the
		// counts and is valid until the handler is replaced in TearDown().
		handler = new CountingHandler(&main);
		main.ReplaceOutputHandler(std::unique_ptr<BasicOutputHandler>(handler));
	}
	void TearDown() override
	{
		main.hide();
		// The handler goes while both configurations are still open. The window itself is a
		// fixture member and is destroyed after this method, so its pointers are set to null once
		// the configurations are closed.
		main.ReplaceOutputHandler(nullptr);
		standin_reset();
		config_close(main.profile);
		config_close(main.global);
		main.profile = nullptr;
		main.global = nullptr;
	}

	ButtonsBasic main;
	CountingHandler *handler = nullptr;
};

} // namespace

TEST_F(OutputButtonsTest, RecordButtonAsksBeforeStoppingOnlyWhileTheWindowShows)
{
	config_set_bool(main.global, "BasicWindow", "WarnBeforeStoppingRecord", true);

	// Hidden (as from the tray): no question either way.
	QMetaObject::invokeMethod(&main, "on_recordButton_clicked");
	EXPECT_EQ(handler->starts, 1);
	QMetaObject::invokeMethod(&main, "on_recordButton_clicked");
	EXPECT_EQ(handler->stops, 1);

	// Starts another recording while the window is still hidden, so that the first click after
	// show() is a stop and has to ask.
	QMetaObject::invokeMethod(&main, "on_recordButton_clicked");
	main.show();
	{
		ModalAnswerer answers;
		answers.press(QMessageBox::No);
		QMetaObject::invokeMethod(&main, "on_recordButton_clicked");
		ASSERT_EQ(answers.seen().size(), 1);
		EXPECT_EQ(answers.seen()[0].title, "ConfirmStopRecord.Title");
	}
	EXPECT_EQ(handler->stops, 1) << "declined";
	EXPECT_TRUE(main.ui->recordButton->isChecked());
	{
		ModalAnswerer answers;
		answers.press(QMessageBox::Yes);
		QMetaObject::invokeMethod(&main, "on_recordButton_clicked");
	}
	EXPECT_EQ(handler->stops, 2);
}

TEST_F(OutputButtonsTest, AStreamWithoutServerSettingsAsksForThemAndDoesNotStart)
{
	main.show();
	// Invoking the slot does not toggle the button as a mouse click would. It is checked by hand,
	// or the later check that it is unchecked would prove nothing.
	main.ui->streamButton->setChecked(true);
	ModalAnswerer answers;
	// No sources yet: go on anyway, then cancel at the settings question.
	answers.pressText("Yes").pressText("Cancel");
	QMetaObject::invokeMethod(&main, "on_streamButton_clicked");
	ASSERT_FALSE(answers.seen().isEmpty());
	EXPECT_EQ(answers.seen().back().title, "Basic.Settings.Stream.MissingSettingAlert");
	EXPECT_FALSE(main.ui->streamButton->isChecked());
	EXPECT_FALSE(handler->StreamingActive());
}
