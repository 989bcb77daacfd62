#pragma once

#include "shell/app-locale.hpp"
#include "shell/global-config.hpp"
#include "shell/vyn-main-window.hpp"

#include <QApplication>
#include <QPalette>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

class QSocketNotifier;
typedef struct os_inhibit_info os_inhibit_t;
typedef struct profiler_name_store profiler_name_store_t;

// A function queued to the UI thread by name ("VoidFunc"), for VYNApp::Exec.
using VoidFunc = std::function<void()>;
Q_DECLARE_METATYPE(VoidFunc)

// An open section of the engine's profiler, closed once by Stop or at destruction.
class ScopedProfile {
public:
	explicit ScopedProfile(const char *name);
	~ScopedProfile();
	ScopedProfile(const ScopedProfile &) = delete;
	ScopedProfile &operator=(const ScopedProfile &) = delete;

	void Stop();

private:
	const char *name;
	bool active = true;
};

// The hotkey focus flags of General/HotkeyFocusType: whether engine hotkeys take presses from
// the system while the application is active and while it is not. Letter case is ignored.
struct HotkeyFocusFlags {
	// Also known as hotkeysWhileActive and hotkeysWhileInactive.
	bool whileActive = true;
	bool whileInactive = true;

	static HotkeyFocusFlags FromConfig(config_t *globalConfig);
	// What the engine's background presses are set to in this application state.
	bool BackgroundPresses(Qt::ApplicationState state) const
	{
		return state == Qt::ApplicationActive ? whileActive : whileInactive;
	}
};

// Counted users of one engine sleep inhibitor: active exactly while the count is above 0.
class SleepBlock {
public:
	explicit SleepBlock(const char *reason);
	~SleepBlock();
	SleepBlock(const SleepBlock &) = delete;
	SleepBlock &operator=(const SleepBlock &) = delete;

	void Begin();
	void End();
	int Count() const { return count; }

private:
	os_inhibit_t *inhibitor = nullptr;
	int count = 0; // also known as sleepBlockCount
};

// The program's one application object: global configuration, locale, theme state, the hotkey
// focus flags, sleep inhibition and the SIGINT channel. It starts the engine, creates the main
// window and shuts the engine down when it goes.
class VYNApp : public QApplication {
	Q_OBJECT

public:
	VYNApp(int &argc, char **argv, profiler_name_store_t *profilerNames);
	~VYNApp() override;

	// User folders, global.ini, locale, theme and the current profile's defaults. Throws a
	// failure text.
	void AppInit();
	// Starts the engine and creates the main window; false when the engine does not start.
	bool VYNInit();

	config_t *GetGlobalConfig() const { return globalConfig.Get(); }
	AppLocale &GetLocale() { return appLocale; }
	const char *GetLocaleCode() const { return appLocale.Code().c_str(); }
	bool IsThemeDark() const { return darkTheme; }
	const std::string &GetThemeId() const { return themeId; }
	VYNMainWindow *GetMainWindow() const { return currentMainWindow.data(); }
	// A stop signal came before the main window existed: the start ends without loading.
	bool StartupCancelled() const { return startupCancelled; }
	// A stop signal came at any time: the run ends as a close of the main window would end it.
	bool StopRequested() const { return stopRequested; }
	const QPalette &GetSystemPalette() const { return systemPalette; }

	bool HotkeysEnabledInFocus() const { return hotkeyFocus.whileActive; }
	// Re-reads General/HotkeyFocusType; with resetState applies the flag of the current state.
	void UpdateHotkeyFocusSetting(bool resetState = true);
	// Background presses off, for editing bindings.
	void DisableHotkeys();

	void BeginSleepBlock();
	void EndSleepBlock();

	// Empty when Video/Renderer is "Direct3D 11", else the OpenGL module's file name.
	std::string GetRenderModule() const;

	bool notify(QObject *receiver, QEvent *event) override;

	// Themes (vyn-app-theme.cpp). A theme is "themes/<name>.qss", in the user's vyn-studio
	// folder first, else among the bundle's data files.
	// Installs the application style and applies General/CurrentTheme3, falling back to "System".
	bool LoadInitialTheme();
	// The name becomes the current theme name even when no file is found (then false).
	bool ApplyTheme(const QString &name, const QString &path = QString());
	// The given path when not empty, else the theme file found by name, else empty after an
	// error box.
	QString FindThemeFile(const QString &name, const QString &path) const;
	// The parent's file after applying its palette over the default one; empty when missing.
	QString ApplyParentTheme(const QString &parent);
	// Applies the file's palette blocks to the application palette.
	void ReadThemePalette(const QString &path);
	// Sets one role's solid colour (low 24 bits) in group 0, 1 or 2, else in all three.
	static void AddExtraThemeColor(QPalette &palette, int group, const char *name, uint32_t color);

public slots:
	void Exec(VoidFunc func);
	void ProcessSigInt();

signals:
	void StyleChanged();

private:
	void ApplyHotkeyFocusState(Qt::ApplicationState state);
	// One step of a stop: dismisses the top modal box, or closes the main window once no box is
	// on the stack and the window has started; the next step follows shortly, until the end.
	void ContinueStop();

	std::string themeId;
	bool darkTheme = true;
	GlobalConfig globalConfig; // also known as globalConfigHandle
	// Holds localeTexts, localeCode and translationHooks.
	AppLocale appLocale;
	QPointer<VYNMainWindow> currentMainWindow;
	profiler_name_store_t *profilerNames = nullptr;
	bool engineStarted = false;
	SleepBlock sleepBlocker{"VYN Video/audio"};
	HotkeyFocusFlags hotkeyFocus;
	QPalette systemPalette;
	QSocketNotifier *sigintWatcher = nullptr;
	bool startupCancelled = false;
	bool stopRequested = false;
	bool mainWindowStarted = false;
	bool stopCloseStarted = false;
};

// The application object of the run; null before it exists.
inline VYNApp *App()
{
	return qobject_cast<VYNApp *>(QCoreApplication::instance());
}

// The SIGINT handler: one byte on the application's socket pair while that pair is open, nothing
// otherwise.
void HandleSigInt(int signal);

// Engine UI tasks (also known as ui_task_handler): run task(param) on the UI thread; with wait the calling thread
// blocks until it has run (at once when called on the UI thread).
void UiTaskHandler(void (*task)(void *), void *param, bool wait);
// The same for any target with a slot Exec(VoidFunc).
void PostUiTask(QObject *target, void (*task)(void *), void *param, bool wait);

// The engine's version text, with the name of the platform the program runs on when withPlatform.
std::string GetAppVersionString(bool withPlatform = true);
// The graphics module for a Video/Renderer value: none for "Direct3D 11" (any letter case).
std::string RenderModuleName(const char *renderer);
bool IsPortableMode();
bool IsUpdaterDisabled();
bool IsMissingFilesCheckDisabled();
const char *InputAudioSourceId();
const char *OutputAudioSourceId();
