/*
 * Follows the window's hotkeys from their stored bindings to their effect. Bindings are JSON
 * strings in the Hotkeys section of the profile; CreateHotkeys registers the hotkeys with them,
 * and FrontendHotkeys reads the registry back for comparison. A press goes in on the engine's
 * hotkey thread and takes effect only when the UI thread handles its posted events, a sequence
 * that Press wraps. The tests that press hotkeys call InitHotkeys and CreateHotkeys first, then
 * judge the result by widgets, log lines and output state.
 */
#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "outputs/basic-output-handler.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// A window over a profile and a global.ini of the test's own.
class HotkeyBasic : public VYNBasic {
public:
	// This class neither opens nor closes the two handles. HotkeysTest opens them just after
	// construction, so they are null while the constructor runs, and closes them once the window
	// is gone.
	config_t *profile = nullptr;
	config_t *global = nullptr;
	config_t *Config() const override { return profile; }
	config_t *WindowGlobalConfig() const override { return global; }
};

// A copy of what the registry held at the time, so it stays readable after the hotkey has been
// unregistered.
struct Registered {
	vyn_hotkey_id id;
	std::string description;
	std::string firstKey; // name of the first binding's key, empty without bindings
	size_t bindings;
};

// Keyed by name, so two hotkeys registered under one name would show up as a single entry. Hotkeys
// with another kind of registerer are skipped.
std::map<std::string, Registered> FrontendHotkeys()
{
	std::map<std::string, Registered> found;
	// The callback is a plain function pointer and can capture nothing, so the map travels through
	// the data argument. Returning true moves on to the next hotkey, for skipped ones as well.
	vyn_enum_hotkeys(
	    [](void *data, vyn_hotkey_id id, vyn_hotkey_t *key) {
		    if (vyn_hotkey_get_registerer_type(key) != VYN_HOTKEY_REGISTERER_FRONTEND)
			    return true;
		    // The bindings are read from the hotkey's saved form, an array of objects whose "key"
		    // field holds the key name.
		    VYNDataArray saved = Adopt(vyn_hotkey_save(id));
		    Registered entry{id, vyn_hotkey_get_description(key), {}, vyn_data_array_count(saved)};
		    // Item 0 exists only when there is at least one binding; otherwise firstKey stays
		    // empty.
		    if (entry.bindings) {
			    VYNData first = Adopt(vyn_data_array_item(saved, 0));
			    entry.firstKey = vyn_data_get_string(first, "key");
		    }
		    (*static_cast<std::map<std::string, Registered> *>(data))[vyn_hotkey_get_name(key)] = entry;
		    return true;
	    },
	    &found);
	return found;
}

// Binding("VYN_KEY_A") gives {"bindings":[{"key":"VYN_KEY_A"}]}. The key goes in unescaped, so it
// must not contain quotes or backslashes.
std::string Binding(const char *key)
{
	return std::string(R"({"bindings":[{"key":")") + key + R"("}]})";
}

struct HotkeysTest : ::testing::Test {
	TempRoot root;
	// Initialised from root, so it has to be declared after it.
	QString profilePath = root.userPath("basic/profiles/Untitled/basic.ini");
	std::unique_ptr<HotkeyBasic> main;

	void SetUp() override
	{
		// The folder has to exist before config_open can create basic.ini in it.
		QDir().mkpath(QFileInfo(profilePath).path());
		main = std::make_unique<HotkeyBasic>();
		ASSERT_EQ(config_open(&main->profile, profilePath.toUtf8().constData(), CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
		config_open(&main->global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
	}

	void TearDown() override
	{
		// The handles are members of the window, so they are copied out before the reset destroys
		// it. Closing comes after the reset so that the window does not outlive the files it
		// points to.
		config_t *profile = main->profile;
		config_t *global = main->global;
		main.reset();
		config_close(profile);
		config_close(global);
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
	}

	// at() throws for a name that is not registered, so a misspelled or missing hotkey fails the
	// test instead of pressing nothing. The registry is read afresh on each call.
	vyn_hotkey_id Id(const char *name) { return FrontendHotkeys().at(name).id; }

	// A press as a key would make it: on the engine's hotkey thread, then the UI thread's turn.
	void Press(const char *name, bool pressed = true)
	{
		standin_press_hotkey(Id(name), pressed, STANDIN_HOTKEY);
		QCoreApplication::sendPostedEvents();
	}
};

} // namespace

TEST_F(HotkeysTest, RegistersEveryHotkeyWithItsStoredBindingsAndUnregistersThemAll)
{
	struct Row {
		const char *name;
		const char *descriptionKey;
	};
	const Row rows[] = {
	    {"VYNBasic.StartStreaming", "Basic.Main.StartStreaming"},
	    {"VYNBasic.StopStreaming", "Basic.Main.StopStreaming"},
	    {"VYNBasic.ForceStopStreaming", "Basic.Main.ForceStopStreaming"},
	    {"VYNBasic.StartRecording", "Basic.Main.StartRecording"},
	    {"VYNBasic.StopRecording", "Basic.Main.StopRecording"},
	    {"VYNBasic.PauseRecording", "Basic.Main.PauseRecording"},
	    {"VYNBasic.UnpauseRecording", "Basic.Main.UnpauseRecording"},
	    {"VYNBasic.SplitFile", "Basic.Main.SplitFile"},
	    {"VYNBasic.StartReplayBuffer", "Basic.Main.StartReplayBuffer"},
	    {"VYNBasic.StopReplayBuffer", "Basic.Main.StopReplayBuffer"},
	    {"VYNBasic.StartVirtualCam", "Basic.Main.StartVirtualCam"},
	    {"VYNBasic.StopVirtualCam", "Basic.Main.StopVirtualCam"},
	    {"VYNBasic.EnablePreview", "Basic.Main.PreviewConextMenu.Enable"},
	    {"VYNBasic.DisablePreview", "Basic.Main.Preview.Disable"},
	    {"VYNBasic.EnablePreviewProgram", "Basic.EnablePreviewProgramMode"},
	    {"VYNBasic.DisablePreviewProgram", "Basic.DisablePreviewProgramMode"},
	    {"VYNBasic.ShowContextBar", "Basic.Main.ShowContextBar"},
	    {"VYNBasic.HideContextBar", "Basic.Main.HideContextBar"},
	    {"VYNBasic.Transition", "Transition"},
	    {"VYNBasic.ResetStats", "Basic.Stats.ResetStats"},
	    {"VYNBasic.Screenshot", "Screenshot"},
	    {"VYNBasic.SelectedSourceScreenshot", "Screenshot.SourceHotkey"},
	};
	// A key per hotkey, so a binding landing on the wrong hotkey shows.
	const char *keys[] = {"VYN_KEY_A", "VYN_KEY_B", "VYN_KEY_C", "VYN_KEY_D", "VYN_KEY_E", "VYN_KEY_F",
			      "VYN_KEY_G", "VYN_KEY_H", "VYN_KEY_I", "VYN_KEY_J", "VYN_KEY_K", "VYN_KEY_L",
			      "VYN_KEY_M", "VYN_KEY_N", "VYN_KEY_O", "VYN_KEY_P", "VYN_KEY_Q", "VYN_KEY_R",
			      "VYN_KEY_S", "VYN_KEY_T", "VYN_KEY_U", "VYN_KEY_V"};
	// Rows and keys are paired by index: row 0 gets VYN_KEY_A and row 21 gets VYN_KEY_V. A row
	// added without a key stops the build instead of reading past the end of keys.
	static_assert(std::size(keys) == std::size(rows));
	// Written before CreateHotkeys so that the bindings are there when it registers.
	// VYNBasic.Screenshot first gets a valid binding here and has it replaced by the broken text
	// below.
	for (size_t i = 0; i < std::size(rows); ++i)
		config_set_string(main->profile, "Hotkeys", rows[i].name, Binding(keys[i]).c_str());
	// Text that is not JSON loads as no bindings.
	config_set_string(main->profile, "Hotkeys", "VYNBasic.Screenshot", "{\"bindings\": [");

	// Has to come before CreateHotkeys, since this flag decides whether the virtual camera pair is
	// registered.
	main->SetVirtualCamAvailable(true);
	main->InitHotkeys();
	main->CreateHotkeys();

	std::map<std::string, Registered> found = FrontendHotkeys();
	// Comparing the sizes also catches a frontend hotkey that is registered but not listed in
	// rows; the loop alone would miss it.
	EXPECT_EQ(found.size(), std::size(rows));
	for (size_t i = 0; i < std::size(rows); ++i) {
		SCOPED_TRACE(rows[i].name);
		ASSERT_TRUE(found.count(rows[i].name));
		const Registered &hotkey = found.at(rows[i].name);
		EXPECT_EQ(hotkey.description, LocaleText(rows[i].descriptionKey).toStdString());
		// The broken text must cost this hotkey its binding only: it is still registered with its
		// description, and the rows around it keep theirs.
		if (std::string(rows[i].name) == "VYNBasic.Screenshot") {
			EXPECT_EQ(hotkey.bindings, 0u);
		} else {
			EXPECT_EQ(hotkey.bindings, 1u);
			EXPECT_EQ(hotkey.firstKey, keys[i]);
		}
	}

	// Emptying the registry is also what lets CreateHotkeys run a second time below and be counted
	// from zero.
	main->UnregisterHotkeys();
	EXPECT_TRUE(FrontendHotkeys().empty());

	// Without a virtual camera its pair is never made.
	main->SetVirtualCamAvailable(false);
	// Registering again on the same window has to work; with the pair left out, 22 rows become 20
	// hotkeys.
	main->CreateHotkeys();
	found = FrontendHotkeys();
	EXPECT_EQ(found.size(), std::size(rows) - 2);
	EXPECT_FALSE(found.count("VYNBasic.StartVirtualCam"));
	EXPECT_FALSE(found.count("VYNBasic.StopVirtualCam"));
}

TEST_F(HotkeysTest, LegacyStudioModeBindingMovesToBothHalvesAndIsSaved)
{
	// The old setting was one toggle, while there are now two hotkeys, one to enable and one to
	// disable. Giving both the same key keeps that key working as a toggle.
	config_set_string(main->profile, "Hotkeys", "VYNBasic.TogglePreviewProgram", Binding("VYN_KEY_F5").c_str());
	// Puts the old name on disk first; otherwise its absence from the file at the end would prove
	// nothing.
	config_save(main->profile);

	main->CreateHotkeys();

	std::map<std::string, Registered> found = FrontendHotkeys();
	EXPECT_EQ(found.at("VYNBasic.EnablePreviewProgram").firstKey, "VYN_KEY_F5");
	EXPECT_EQ(found.at("VYNBasic.DisablePreviewProgram").firstKey, "VYN_KEY_F5");
	// Null means that the entry is gone, which an empty string would not show.
	EXPECT_EQ(config_get_string(main->profile, "Hotkeys", "VYNBasic.TogglePreviewProgram"), nullptr);

	// The test does not save after CreateHotkeys, so what the file holds now was written by the
	// move itself.
	const QByteArray saved = TempRoot::readFile(profilePath);
	EXPECT_FALSE(saved.contains("TogglePreviewProgram")) << saved.toStdString();
	EXPECT_TRUE(saved.contains("VYNBasic.EnablePreviewProgram")) << saved.toStdString();
	EXPECT_TRUE(saved.contains("VYNBasic.DisablePreviewProgram")) << saved.toStdString();
}

TEST_F(HotkeysTest, PressOnTheHotkeyThreadRunsItsCallbackOnTheUiThread)
{
	main->InitHotkeys();
	main->CreateHotkeys();
	main->show();

	// Any hotkey of the program, not only the window's own, is routed.
	struct Seen {
		// Written by the callback through a raw pointer to this local, which is why the hotkey is
		// unregistered before the test returns.
		QThread *thread = nullptr;
		int calls = 0;
	} seen;
	vyn_hotkey_id own = vyn_hotkey_register_frontend(
	    "test.Own", "own",
	    [](void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed) {
		    // Ignoring releases makes calls a count of presses.
		    if (!pressed)
			    return;
		    auto *s = static_cast<Seen *>(data);
		    s->thread = QThread::currentThread();
		    ++s->calls;
	    },
	    &seen);
	// Calls standin_press_hotkey directly instead of Press, which would deliver the event at once
	// and hide the moment in between that is checked here.
	standin_press_hotkey(own, true, STANDIN_HOTKEY);
	EXPECT_EQ(seen.calls, 0);

	LogCapture log;
	standin_press_hotkey(Id("VYNBasic.DisablePreview"), true, STANDIN_HOTKEY);
	// Nothing has run on the hotkey thread.
	EXPECT_TRUE(main->PreviewDisplayOn());
	EXPECT_FALSE(log.contains("due to hotkey"));

	// One pass delivers both waiting presses, the test's own hotkey and VYNBasic.DisablePreview.
	QCoreApplication::sendPostedEvents();
	EXPECT_EQ(seen.calls, 1);
	// The application object lives on the UI thread, so its thread is the one the callback must
	// have seen.
	EXPECT_EQ(seen.thread, QCoreApplication::instance()->thread());
	EXPECT_FALSE(main->PreviewDisplayOn());
	// The preview and the widget shown in its place have to swap; checking only one of them would
	// let both be visible or both be hidden.
	EXPECT_TRUE(main->ui->preview->isHidden());
	EXPECT_FALSE(main->ui->previewDisabledWidget->isHidden());
	EXPECT_TRUE(log.contains("Disabling preview due to hotkey", LOG_INFO));

	// From here on nothing may reach seen, which goes out of scope with the test.
	vyn_hotkey_unregister(own);
}

TEST_F(HotkeysTest, HotkeysActOnlyOnPressesWhoseConditionHolds)
{
	main->InitHotkeys();
	main->CreateHotkeys();
	main->show();

	// setUp brings the window into a state, the hotkey is then pressed or released, and after
	// judges the state it leaves. With a null logLine, no line containing "due to hotkey" may
	// appear.
	struct Row {
		const char *what;
		std::function<void(HotkeyBasic &)> setUp;
		const char *hotkey;
		bool pressed;
		const char *logLine; // null: nothing may happen
		std::function<bool(HotkeyBasic &)> after;
	};
	auto always = [](HotkeyBasic &) { return true; };
	const Row rows[] = {
	    {"start stream with the button disabled", [](HotkeyBasic &m) { m.ui->streamButton->setEnabled(false); },
	     "VYNBasic.StartStreaming", true, nullptr, always},
	    {"stop stream without a stream", [](HotkeyBasic &) {}, "VYNBasic.StopStreaming", true, nullptr, always},
	    {"force stop without a stream", [](HotkeyBasic &) {}, "VYNBasic.ForceStopStreaming", true, nullptr, always},
	    {"start recording while the button is checked",
	     [](HotkeyBasic &m) {
		     // A button that is not checkable ignores setChecked(true), so it is made checkable
		     // first. It stays so for the later rows, and the loop unchecks it.
		     m.ui->recordButton->setCheckable(true);
		     m.ui->recordButton->setChecked(true);
	     },
	     "VYNBasic.StartRecording", true, nullptr, always},
	    {"stop recording without a recording", [](HotkeyBasic &) {}, "VYNBasic.StopRecording", true, nullptr,
	     always},
	    {"pause without a pause button", [](HotkeyBasic &) {}, "VYNBasic.PauseRecording", true, nullptr, always},
	    {"unpause without a pause button", [](HotkeyBasic &) {}, "VYNBasic.UnpauseRecording", true, nullptr,
	     always},
	    {"stop replay buffer without one", [](HotkeyBasic &) {}, "VYNBasic.StopReplayBuffer", true, nullptr,
	     always},
	    {"enable preview while it is on", [](HotkeyBasic &) {}, "VYNBasic.EnablePreview", true, nullptr,
	     [](HotkeyBasic &m) { return m.PreviewDisplayOn(); }},
	    {"disable preview on release", [](HotkeyBasic &) {}, "VYNBasic.DisablePreview", false, nullptr,
	     [](HotkeyBasic &m) { return m.PreviewDisplayOn(); }},
	    {"enable preview in studio mode logs but changes nothing",
	     [](HotkeyBasic &m) {
		     // With the preview off, the hotkey gets as far as its log line, but studio mode keeps
		     // the display from coming on. The row after this one is the same press without studio
		     // mode, and there the display does come on.
		     m.SetPreviewDisplayShown(false);
		     m.SetStudioModeFlag(true);
	     },
	     "VYNBasic.EnablePreview", true, "Enabling preview due to hotkey",
	     [](HotkeyBasic &m) { return !m.PreviewDisplayOn(); }},
	    {"enable preview", [](HotkeyBasic &m) { m.SetPreviewDisplayShown(false); }, "VYNBasic.EnablePreview", true,
	     "Enabling preview due to hotkey",
	     [](HotkeyBasic &m) { return m.PreviewDisplayOn() && !m.ui->preview->isHidden(); }},
	    {"studio mode on while on", [](HotkeyBasic &m) { m.SetStudioModeFlag(true); },
	     "VYNBasic.EnablePreviewProgram", true, nullptr, always},
	    {"studio mode off while off", [](HotkeyBasic &) {}, "VYNBasic.DisablePreviewProgram", true, nullptr,
	     always},
	    {"show context bar while shown", [](HotkeyBasic &m) { m.ui->contextContainer->setVisible(true); },
	     "VYNBasic.ShowContextBar", true, nullptr, always},
	    {"show context bar", [](HotkeyBasic &m) { m.ui->contextContainer->setVisible(false); },
	     "VYNBasic.ShowContextBar", true, "Showing Context Bar due to hotkey",
	     [](HotkeyBasic &m) {
		     // Three things have to change together: the bar itself, its menu toggle and the
		     // setting stored in the global configuration.
		     return m.ui->contextContainer->isVisible() && m.ui->toggleContextBar->isChecked() &&
			    config_get_bool(m.global, "BasicWindow", "ShowContextToolbars");
	     }},
	    {"hide context bar", [](HotkeyBasic &m) { m.ui->contextContainer->setVisible(true); },
	     "VYNBasic.HideContextBar", true, "Hiding Context Bar due to hotkey",
	     [](HotkeyBasic &m) {
		     // The row before leaves the toggle checked and the setting true, so finding both
		     // false here shows that this press changed them.
		     return m.ui->contextContainer->isHidden() && !m.ui->toggleContextBar->isChecked() &&
			    !config_get_bool(m.global, "BasicWindow", "ShowContextToolbars");
	     }},
	};

	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// The rows share one window, so what they change is put back before each. The context bar
		// is missing here because the rows that depend on it set it themselves.
		main->SetPreviewDisplayShown(true);
		main->SetStudioModeFlag(false);
		main->ui->streamButton->setEnabled(true);
		main->ui->recordButton->setChecked(false);
		row.setUp(*main);

		// Made anew for each row, and after setUp, so that lines from earlier rows or from the
		// preparation do not count.
		LogCapture log;
		Press(row.hotkey, row.pressed);
		if (row.logLine)
			EXPECT_TRUE(log.contains(row.logLine, LOG_INFO));
		else
			EXPECT_FALSE(log.contains("due to hotkey"));
		EXPECT_TRUE(row.after(*main));
	}
}

TEST_F(HotkeysTest, SplitFileWithoutASplittableRecordingSaysWhyInTheStatusBar)
{
	main->InitHotkeys();
	main->CreateHotkeys();
	main->show();
	LogCapture log;
	Press("VYNBasic.SplitFile");
	QCoreApplication::sendPostedEvents();
	// The text key itself is expected, since this fixture loads no locale.
	EXPECT_EQ(main->ui->statusbar->CurrentMessage(), QString("Basic.Main.SplitFile.NotRecording"));
	EXPECT_TRUE(log.contains("Split Recording File hotkey: no split", LOG_INFO));
	// A release asks nothing.
	main->ui->statusbar->clearMessage();
	// The bar was cleared just before, so a message found afterwards could only come from the
	// release.
	Press("VYNBasic.SplitFile", false);
	QCoreApplication::sendPostedEvents();
	EXPECT_TRUE(main->ui->statusbar->CurrentMessage().isEmpty());
}

TEST_F(HotkeysTest, PauseHotkeysPauseAndResumeARunningRecording)
{
	const QString recordings = root.home() + "/Movies";
	ASSERT_TRUE(QDir().mkpath(recordings));
	// Has to be filled in before ResetOutputs, so that the outputs are set up from these values.
	// The recordings folder is created above for the same reason.
	config_t *p = main->profile;
	config_set_string(p, "Output", "Mode", "Simple");
	config_set_string(p, "SimpleOutput", "FilePath", recordings.toUtf8().constData());
	config_set_string(p, "SimpleOutput", "RecFormat2", "mkv");
	config_set_string(p, "SimpleOutput", "StreamEncoder", "x264");
	config_set_string(p, "SimpleOutput", "RecEncoder", "x264");
	config_set_string(p, "SimpleOutput", "RecQuality", "Small");
	config_set_string(p, "SimpleOutput", "StreamAudioEncoder", "aac");
	config_set_string(p, "SimpleOutput", "RecAudioEncoder", "aac");
	config_set_int(p, "SimpleOutput", "VBitrate", 500);
	config_set_int(p, "SimpleOutput", "ABitrate", 160);
	// Zero-initialised, so the fields not named below are zero. Base and output size are equal, so
	// the picture needs no scaling.
	vyn_video_info ovi{};
	ovi.fps_num = 30;
	ovi.fps_den = 1;
	ovi.base_width = ovi.output_width = 320;
	ovi.base_height = ovi.output_height = 180;
	ovi.output_format = VIDEO_FORMAT_NV12;
	ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);

	main->InitHotkeys();
	main->CreateHotkeys();
	// The order matters: hotkeys first, then the outputs, then the recording that runs on them.
	main->ResetOutputs();
	main->StartRecording();
	// The comma expression first lets asynchronous work finish and then tests the condition, each
	// time it is evaluated. The extra parentheses keep the macro from taking the comma as an
	// argument separator.
	ASSERT_EVENTUALLY((standin_wait_async(), main->PauseButton() != nullptr), 10000);
	// Fetched once the pause button exists, when the recording is up. It belongs to the output
	// handler and is not released here.
	vyn_output_t *output = main->OutputHandler()->recordOutput;

	LogCapture log;
	Press("VYNBasic.PauseRecording");
	// The output and the button are checked separately, since either could change without the
	// other.
	EXPECT_TRUE(vyn_output_paused(output));
	EXPECT_TRUE(main->PauseButton()->isChecked());
	EXPECT_TRUE(log.contains("Pausing recording due to hotkey", LOG_INFO));
	// Already paused: a second press does nothing.
	Press("VYNBasic.PauseRecording");
	// The count covers the whole capture, so 1 means that the second press added no line.
	EXPECT_EQ(log.count("Pausing recording due to hotkey"), 1u);

	Press("VYNBasic.UnpauseRecording");
	EXPECT_FALSE(vyn_output_paused(output));
	EXPECT_FALSE(main->PauseButton()->isChecked());
	EXPECT_TRUE(log.contains("Unpausing recording due to hotkey", LOG_INFO));
	Press("VYNBasic.UnpauseRecording");
	EXPECT_EQ(log.count("Unpausing recording due to hotkey"), 1u);

	// Stopping also runs asynchronously, so the test waits for its end; TearDown would otherwise
	// destroy the window during a running recording.
	main->StopRecording();
	ASSERT_EVENTUALLY((standin_wait_async(), !main->OutputHandler()->RecordingActive()), 10000);
}
