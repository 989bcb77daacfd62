/*
 * Registers the main window's hotkeys with the engine and turns presses into actions. InitHotkeys
 * hands over the translated key names and sets up the routing; after that a press goes from
 * RouteHotkeyToMainWindow to ProcessHotkey on the UI thread, which triggers the callback
 * registered in CreateHotkeys. The callbacks get the window as their data pointer, test its state
 * and then act. CreateHotkeys stores the ids in members, and UnregisterHotkeys gives them back.
 */
#include "main-window/vyn-basic.hpp"

#include "main-window/hotkey-bindings.hpp"

#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"
#include "outputs/basic-output-handler.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QByteArray>
#include <QMetaObject>

#include <array>
#include <string>
#include <utility>

namespace {

// Locale keys of the engine's key-name record, in its order; null entries stay empty.
constexpr std::array<const char *, 38> keyNameKeys = {
    "Hotkeys.Insert",
    "Hotkeys.Delete",
    "Hotkeys.Home",
    "Hotkeys.End",
    "Hotkeys.PageUp",
    "Hotkeys.PageDown",
    "Hotkeys.NumLock",
    "Hotkeys.ScrollLock",
    "Hotkeys.CapsLock",
    "Hotkeys.Backspace",
    "Hotkeys.Tab",
    "Hotkeys.Print",
    "Hotkeys.Pause",
    "Hotkeys.Left",
    "Hotkeys.Right",
    "Hotkeys.Up",
    "Hotkeys.Down",
    nullptr,
    nullptr,
    nullptr,
    "Hotkeys.Super",
    "Hotkeys.Menu",
    "Hotkeys.Space",
    "Hotkeys.NumpadNum",
    "Hotkeys.NumpadDivide",
    "Hotkeys.NumpadMultiply",
    "Hotkeys.NumpadSubtract",
    "Hotkeys.NumpadAdd",
    "Hotkeys.NumpadDecimal",
    "Hotkeys.AppleKeypadNum",
    "Hotkeys.AppleKeypadDivide",
    "Hotkeys.AppleKeypadMultiply",
    "Hotkeys.AppleKeypadSubtract",
    "Hotkeys.AppleKeypadAdd",
    "Hotkeys.AppleKeypadDecimal",
    "Hotkeys.AppleKeypadEqual",
    "Hotkeys.MouseButton",
    "Hotkeys.Escape",
};
// InitHotkeys fills the record as a plain array of pointers, so a field added to the record stops
// the build until this table grows too. The order is not checked and has to be kept by hand.
static_assert(sizeof(vyn_hotkeys_translations) == keyNameKeys.size() * sizeof(const char *));

std::string Text(const char *key)
{
	return LocaleText(key).toStdString();
}

VYNBasic *Main(void *data)
{
	// Valid because the registrations in CreateHotkeys pass this, a VYNBasic pointer, as data.
	return static_cast<VYNBasic *>(data);
}

// Acts on a press only, with the log line of the action.
bool Acts(bool condition, bool pressed, const char *logLine)
{
	// A release, or a press in the wrong state, returns false and logs nothing, so a log line
	// means the action follows. A null logLine acts without logging.
	if (!condition || !pressed)
		return false;
	if (logLine)
		blog(LOG_INFO, "%s", logLine);
	return true;
}

bool RecordingActive(VYNBasic *main)
{
	// The output handler may be null, which counts as not recording.
	return main->OutputHandler() && main->OutputHandler()->RecordingActive();
}

// A split the recording could not make says why in the status bar.
void ExplainNoSplit(VYNBasic *main)
{
	// The order matters: the paused flag is looked at just while a recording runs, and "not
	// enabled" is what remains when neither earlier reason holds.
	const char *key = !RecordingActive(main)       ? "Basic.Main.SplitFile.NotRecording"
			  : recordingPausedFlag.load() ? "Basic.Main.SplitFile.Paused"
						       : "Basic.Main.SplitFile.NotEnabled";
	blog(LOG_INFO, "Split Recording File hotkey: no split (%s)", key);
	// key points to a string literal, so it is still valid when the queued call runs. With main as
	// the context object, the call is dropped if the window is destroyed first.
	QMetaObject::invokeMethod(
	    main, [main, key] { main->ShowStatusBarMessage(LocaleText(key)); }, Qt::QueuedConnection);
}

void ShowPreviewDisplay(VYNBasic *main, bool on)
{
	// In preview program mode the display is left as it is.
	if (!main->IsPreviewProgramMode())
		main->SetPreviewDisplayShown(on);
}

void SetContextBarShown(VYNBasic *main, config_t *global, bool shown)
{
	// The config value, the container and the menu tick change together, so they agree whichever
	// way the bar was switched. The value is set in the config but not written to disk here.
	config_set_bool(global, "BasicWindow", "ShowContextToolbars", shown);
	main->ui->contextContainer->setVisible(shown);
	main->UpdateContextBar(true);
	main->ui->toggleContextBar->setChecked(shown);
}

} // namespace

void VYNBasic::InitHotkeys()
{
	ScopedProfile profile("VYNBasic::InitHotkeys");

	// The routed call names its argument type in Q_ARG, and a call queued between threads can copy
	// the argument only if that type is registered.
	qRegisterMetaType<vyn_hotkey_id>("vyn_hotkey_id");

	// The engine copies the texts; they only need to live through the call.
	std::array<std::string, keyNameKeys.size()> keyNames;
	vyn_hotkeys_translations record{};
	// Lets the loop write field i of the record from entry i of keyNameKeys. The record starts
	// zeroed, so fields 17 to 19, whose keys are null, stay null pointers.
	auto *entries = reinterpret_cast<const char **>(&record);
	for (size_t i = 0; i < keyNameKeys.size(); ++i) {
		if (!keyNameKeys[i])
			continue;
		keyNames[i] = Text(keyNameKeys[i]);
		// The pointer stays good because the array doesn't move and this string isn't changed
		// again before the call below.
		entries[i] = keyNames[i].c_str();
	}
	vyn_hotkeys_set_translations_s(&record, sizeof(record));

	vyn_hotkeys_set_audio_hotkeys_translations(Text("Mute").c_str(), Text("Unmute").c_str(),
						   Text("Push-to-mute").c_str(), Text("Push-to-talk").c_str());
	vyn_hotkeys_set_sceneitem_hotkeys_translations(Text("SceneItemShow").c_str(), Text("SceneItemHide").c_str());

	// These two calls belong together: the engine hands the press to the routing function, and the
	// registered callback runs when ProcessHotkey triggers it.
	vyn_hotkey_enable_callback_rerouting(true);
	vyn_hotkey_set_callback_routing_func(RouteHotkeyToMainWindow, this);
}

// AutoConnection queues the call when it comes from another thread and runs it at once on the
// window's own. ProcessHotkey is looked up by name at run time, so renaming it there but not here
// still compiles and then fails.
void VYNBasic::RouteHotkeyToMainWindow(void *data, vyn_hotkey_id id, bool pressed)
{
	// On the engine's hotkey thread: the callback runs on the UI thread, never here.
	QMetaObject::invokeMethod(static_cast<VYNBasic *>(data), "ProcessHotkey", Qt::AutoConnection,
				  Q_ARG(vyn_hotkey_id, id), Q_ARG(bool, pressed));
}

void VYNBasic::ProcessHotkey(vyn_hotkey_id id, bool pressed)
{
	vyn_hotkey_trigger_routed_callback(id, pressed);
}

void VYNBasic::CreateHotkeys()
{
	ScopedProfile profile("VYNBasic::CreateHotkeys");

	config_t *config = Config();

	// Registers two opposite actions under one id, with this as data for both, and then applies
	// their bindings from the config. The id has to be kept in a member for UnregisterHotkeys.
	// legacyName stays null except for the preview program pair.
	auto registerPair = [&](const char *name0, const char *key0, const char *name1, const char *key1,
				vyn_hotkey_active_func func0, vyn_hotkey_active_func func1,
				const char *legacyName = nullptr) {
		const vyn_hotkey_pair_id id = vyn_hotkey_pair_register_frontend(
		    name0, Text(key0).c_str(), name1, Text(key1).c_str(), func0, func1, this, this);
		ApplyPairBindings(config, id, name0, name1, legacyName);
		return id;
	};
	auto registerSingle = [&](const char *name, const char *key, vyn_hotkey_func func) {
		const vyn_hotkey_id id = vyn_hotkey_register_frontend(name, Text(key).c_str(), func, this);
		ApplySingleBindings(config, id, name);
		return id;
	};

	streamingHotkeys = registerPair(
	    "VYNBasic.StartStreaming", "Basic.Main.StartStreaming", "VYNBasic.StopStreaming",
	    "Basic.Main.StopStreaming",
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    // The pairs follow this pattern: the two halves test opposite states, and the return
		    // value tells the engine whether this half acted. Here a disabled stream button holds
		    // back both halves.
		    VYNBasic *main = Main(data);
		    if (!Acts(!main->StreamingActive() && main->ui->streamButton->isEnabled(), pressed,
			      "Starting stream due to hotkey"))
			    return false;
		    main->StartStreaming();
		    return true;
	    },
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(main->StreamingActive() && main->ui->streamButton->isEnabled(), pressed,
			      "Stopping stream due to hotkey"))
			    return false;
		    main->StopStreaming();
		    return true;
	    });

	forceStreamingStopHotkey = registerSingle("VYNBasic.ForceStopStreaming", "Basic.Main.ForceStopStreaming",
						  [](void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed) {
							  VYNBasic *main = Main(data);
							  // Unlike the normal stop, this ignores whether the stream button is
							  // enabled, so it still works while that button is disabled. The null
							  // log line means the press is not logged.
							  if (Acts(main->StreamingActive(), pressed, nullptr))
								  main->ForceStopStreaming();
						  });

	recordingHotkeys = registerPair(
	    "VYNBasic.StartRecording", "Basic.Main.StartRecording", "VYNBasic.StopRecording",
	    "Basic.Main.StopRecording",
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    // Both the output and the button must say "not recording", and the stop half needs
		    // both to say "recording". While one has changed and the other hasn't, neither half
		    // acts.
		    if (!Acts(!RecordingActive(main) && !main->ui->recordButton->isChecked(), pressed,
			      "Starting recording due to hotkey"))
			    return false;
		    main->StartRecording();
		    return true;
	    },
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(RecordingActive(main) && main->ui->recordButton->isChecked(), pressed,
			      "Stopping recording due to hotkey"))
			    return false;
		    main->StopRecording();
		    return true;
	    });

	pauseHotkeys = registerPair(
	    "VYNBasic.PauseRecording", "Basic.Main.PauseRecording", "VYNBasic.UnpauseRecording",
	    "Basic.Main.UnpauseRecording",
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    // The pause button may be null, in which case neither half acts. Its tick serves as
		    // the paused state.
		    if (!Acts(main->pauseButton && !main->pauseButton->isChecked(), pressed,
			      "Pausing recording due to hotkey"))
			    return false;
		    main->PauseRecording();
		    return true;
	    },
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(main->pauseButton && main->pauseButton->isChecked(), pressed,
			      "Unpausing recording due to hotkey"))
			    return false;
		    main->UnpauseRecording();
		    return true;
	    });

	splitFileHotkey = registerSingle("VYNBasic.SplitFile", "Basic.Main.SplitFile",
					 [](void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed) {
						 // The split is tried first, and the status bar gives a reason just when
						 // the call returns false.
						 if (pressed && !vyn_frontend_recording_split_file())
							 ExplainNoSplit(Main(data));
					 });

	replayBufHotkeys = registerPair(
	    "VYNBasic.StartReplayBuffer", "Basic.Main.StartReplayBuffer", "VYNBasic.StopReplayBuffer",
	    "Basic.Main.StopReplayBuffer",
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(!main->ReplayBufferActive(), pressed, "Starting replay buffer due to hotkey"))
			    return false;
		    main->StartReplayBuffer();
		    return true;
	    },
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(main->ReplayBufferActive(), pressed, "Stopping replay buffer due to hotkey"))
			    return false;
		    main->StopReplayBuffer();
		    return true;
	    });

	// Without a virtual camera the pair is not registered and vcamHotkeys keeps its earlier value,
	// which UnregisterHotkeys passes on all the same. That value therefore has to be the invalid
	// id.
	if (virtualCamAvailable) {
		vcamHotkeys = registerPair(
		    "VYNBasic.StartVirtualCam", "Basic.Main.StartVirtualCam", "VYNBasic.StopVirtualCam",
		    "Basic.Main.StopVirtualCam",
		    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
			    VYNBasic *main = Main(data);
			    if (!Acts(!main->VirtualCamActive(), pressed, "Starting virtual camera due to hotkey"))
				    return false;
			    main->StartVirtualCam();
			    return true;
		    },
		    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
			    VYNBasic *main = Main(data);
			    if (!Acts(main->VirtualCamActive(), pressed, "Stopping virtual camera due to hotkey"))
				    return false;
			    main->StopVirtualCam();
			    return true;
		    });
	}

	togglePreviewHotkeys = registerPair(
	    "VYNBasic.EnablePreview", "Basic.Main.PreviewConextMenu.Enable", "VYNBasic.DisablePreview",
	    "Basic.Main.Preview.Disable",
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    // The state tested is the display's own flag; ShowPreviewDisplay then decides whether
		    // the mode allows the change.
		    if (!Acts(!main->previewDisplayOn, pressed, "Enabling preview due to hotkey"))
			    return false;
		    ShowPreviewDisplay(main, true);
		    return true;
	    },
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(main->previewDisplayOn, pressed, "Disabling preview due to hotkey"))
			    return false;
		    ShowPreviewDisplay(main, false);
		    return true;
	    });

	// The name passed last is a former single hotkey's, handed to ApplyPairBindings along with the
	// two present names.
	togglePreviewProgramHotkeys = registerPair(
	    "VYNBasic.EnablePreviewProgram", "Basic.EnablePreviewProgramMode", "VYNBasic.DisablePreviewProgram",
	    "Basic.DisablePreviewProgramMode",
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(!main->studioModeOn, pressed, "Enabling preview program due to hotkey"))
			    return false;
		    main->SetPreviewProgramMode(true);
		    return true;
	    },
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(main->studioModeOn, pressed, "Disabling preview program due to hotkey"))
			    return false;
		    main->SetPreviewProgramMode(false);
		    return true;
	    },
	    "VYNBasic.TogglePreviewProgram");

	contextBarHotkeys = registerPair(
	    "VYNBasic.ShowContextBar", "Basic.Main.ShowContextBar", "VYNBasic.HideContextBar",
	    "Basic.Main.HideContextBar",
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    // isHidden() and isVisible() are not exact opposites: a container that is not hidden
		    // itself, inside a hidden window, is neither. In that case no half acts and the
		    // setting stays as it was.
		    if (!Acts(main->ui->contextContainer->isHidden(), pressed, "Showing Context Bar due to hotkey"))
			    return false;
		    SetContextBarShown(main, main->WindowGlobalConfig(), true);
		    return true;
	    },
	    [](void *data, vyn_hotkey_pair_id, vyn_hotkey_t *, bool pressed) {
		    VYNBasic *main = Main(data);
		    if (!Acts(main->ui->contextContainer->isVisible(), pressed, "Hiding Context Bar due to hotkey"))
			    return false;
		    SetContextBarShown(main, main->WindowGlobalConfig(), false);
		    return true;
	    });

	transitionHotkey = registerSingle(
	    "VYNBasic.Transition", "Transition", [](void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed) {
		    // Queued, so the callback returns to the engine before the transition starts. The
		    // method is found by its name at run time, as in the three hotkeys below, so a rename
		    // must be made in the string too.
		    if (pressed)
			    QMetaObject::invokeMethod(Main(data), "TransitionClicked", Qt::QueuedConnection);
	    });

	statsHotkey = registerSingle("VYNBasic.ResetStats", "Basic.Stats.ResetStats",
				     [](void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed) {
					     if (pressed)
						     QMetaObject::invokeMethod(Main(data), "ResetStatsHotkey",
									       Qt::QueuedConnection);
				     });

	screenshotHotkey = registerSingle(
	    "VYNBasic.Screenshot", "Screenshot", [](void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed) {
		    if (pressed)
			    QMetaObject::invokeMethod(Main(data), "Screenshot", Qt::QueuedConnection);
	    });

	sourceScreenshotHotkey = registerSingle(
	    "VYNBasic.SelectedSourceScreenshot", "Screenshot.SourceHotkey",
	    [](void *data, vyn_hotkey_id, vyn_hotkey_t *, bool pressed) {
		    if (pressed)
			    QMetaObject::invokeMethod(Main(data), "ScreenshotSelectedSource", Qt::QueuedConnection);
	    });
}

void VYNBasic::UnregisterHotkeys()
{
	// Ids go back to invalid, so a second call (profile switch, then the destructor) does nothing.
	auto pair = [](vyn_hotkey_pair_id &id) {
		vyn_hotkey_pair_unregister(std::exchange(id, VYN_INVALID_HOTKEY_PAIR_ID));
	};
	auto single = [](vyn_hotkey_id &id) { vyn_hotkey_unregister(std::exchange(id, VYN_INVALID_HOTKEY_ID)); };

	// Covers the ids that CreateHotkeys assigns. A new hotkey needs a line here as well, or it
	// stays registered with a pointer to this window after the window is gone.
	pair(streamingHotkeys);
	pair(recordingHotkeys);
	pair(pauseHotkeys);
	single(splitFileHotkey);
	pair(replayBufHotkeys);
	pair(vcamHotkeys);
	pair(togglePreviewHotkeys);
	pair(contextBarHotkeys);
	pair(togglePreviewProgramHotkeys);
	single(forceStreamingStopHotkey);
	single(transitionHotkey);
	single(statsHotkey);
	single(screenshotHotkey);
	single(sourceScreenshotHotkey);
}
