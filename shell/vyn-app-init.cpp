/*
 * Brings the application up in two stages. AppInit prepares configuration, locale, theme and
 * profile folders, and throws a string literal when a required step fails. VYNInit then starts the
 * engine, and creates and starts the main window. It must come second, because it uses the locale
 * code and the global configuration.
 */
#include "shell/vyn-app.hpp"

#include "shell/global-config.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/platform.hpp"
#include "shell/vyn-refs.hpp"

#include <vyn.h>

#include <QtGlobal>

namespace {

constexpr size_t kPathSize = 512;

} // namespace

void VYNApp::AppInit()
{
	ScopedProfile section("VYNApp::AppInit");

	CreateUserDirectories();

	if (!globalConfig.Open())
		throw "Failed to initialize global config";

	if (!appLocale.InitLocale(globalConfig.Get()))
		throw "Failed to load locale";

	if (!LoadInitialTheme())
		throw "Failed to load theme";

	const QByteArray untitled = LocaleText("Untitled").toUtf8();
	GlobalConfig::SetProfileDefaults(globalConfig.Get(), untitled.constData());

	if (config_get_bool(globalConfig.Get(), "Video", "DisableOSXVSync"))
		SetWindowServerVSync(false);

	// The flags are just stored here, as the engine is not running yet; VYNInit applies them at
	// its end.
	UpdateHotkeyFocusSetting(false);

	InitProfileDirectories(untitled.constData());
}

bool VYNApp::VYNInit()
{
	ScopedProfile section("VYNApp::VYNInit");

	qRegisterMetaType<VoidFunc>("VoidFunc");
	setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);

	char path[kPathSize];
	if (GetUserConfigPath(path, sizeof(path), "vyn-studio/plugin_config") <= 0)
		return false;
	if (!vyn_startup(GetLocaleCode(), path, profilerNames))
		return false;

	// Set at once, so that the destructor shuts the engine down even when a later step throws.
	engineStarted = true;
	vyn_set_ui_task_handler(UiTaskHandler);

	const bool browserHWAccel = config_get_bool(globalConfig.Get(), "General", "BrowserHWAccel");
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_bool(settings, "BrowserHWAccel", browserHWAccel);
	vyn_apply_private_data(settings);

	blog(LOG_INFO, "Current Date/Time: %s", CurrentDateTimeString().c_str());
	blog(LOG_INFO, "Browser Hardware Acceleration: %s", browserHWAccel ? "true" : "false");
	blog(LOG_INFO, "Qt Version: %s (runtime), %s (compiled)", qVersion(), QT_VERSION_STR);
	blog(LOG_INFO, "Portable mode: %s", IsPortableMode() ? "true" : "false");

	if (Launch().safeMode)
		blog(LOG_WARNING, "Safe Mode enabled.");
	else if (Launch().includedPluginsOnly)
		blog(LOG_WARNING, "Third-party plugins disabled.");

	// The program ends when the main window is destroyed, through the connection below, not when
	// the last visible window closes.
	setQuitOnLastWindowClosed(false);

	VYNMainWindow *window = CreateMainWindow();
	currentMainWindow = window;
	window->setAttribute(Qt::WA_DeleteOnClose, true);
	connect(window, &QObject::destroyed, this, &QCoreApplication::quit);
	try {
		window->VYNInit();
	} catch (...) {
		// The engine goes down with this object: nothing of the window may outlive it.
		delete window;
		throw;
	}
	// From here on a requested stop may close the window; before, it just dismisses boxes.
	mainWindowStarted = true;

	connect(this, &QGuiApplication::applicationStateChanged, this, &VYNApp::ApplyHotkeyFocusState,
		Qt::DirectConnection);
	// The signal reports changes only, so the present state is applied by hand.
	ApplyHotkeyFocusState(applicationState());
	return true;
}
