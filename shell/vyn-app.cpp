/*
 * Sets up and tears down the application object. The constructor connects the SIGINT socket, the
 * shortcut filter and the application-wide event filter. The destructor detaches the callbacks
 * first and shuts the engine down last, if it was started.
 */
#include "shell/vyn-app.hpp"

#include "shell/message-box-title-fit.hpp"
#include "shell/platform.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-app-sigint.hpp"

#include <vyn.h>

#include <QIcon>
#include <QSocketNotifier>

#include <clocale>

VYNApp::VYNApp(int &argc, char **argv, profiler_name_store_t *profilerNames)
    : QApplication(argc, argv), profilerNames(profilerNames)
{
	// QApplication may take the locale from the environment; "C" keeps the point as decimal sign
	// in C number conversions.
	if (!setlocale(LC_NUMERIC, "C"))
		blog(LOG_WARNING, "Failed to set LC_NUMERIC to C locale");

	const int readSocket = OpenSigIntSockets();
	if (readSocket >= 0) {
		sigintWatcher = new QSocketNotifier(readSocket, QSocketNotifier::Read, this);
		connect(sigintWatcher, &QSocketNotifier::activated, this, &VYNApp::ProcessSigInt);
	}

	systemPalette = palette();
	SetShortcutFilterFocusSource([this]() { return hotkeyFocus.whileActive; });

	setDesktopFileName(QStringLiteral(VYN_BUNDLE_ID));
	// Windows without an icon of their own (start-up questions, the log viewer) show the program's.
	setWindowIcon(QIcon(QStringLiteral(":/res/images/vyn.png")));
	installEventFilter(new MessageBoxTitleFit(this));
}

VYNApp::~VYNApp()
{
	// The callback holds this object's pointer, so it must go before the object does.
	SetShortcutFilterFocusSource(nullptr);
	// The notifier goes before its descriptor is closed, so it does not watch a closed one.
	delete sigintWatcher;
	sigintWatcher = nullptr;
	CloseSigIntSockets();

	config_t *config = globalConfig.Get();
	if (config && config_get_bool(config, "Video", "DisableOSXVSync") &&
	    config_get_bool(config, "Video", "ResetOSXVSyncOnExit"))
		SetWindowServerVSync(true);

	if (engineStarted)
		vyn_shutdown();
}

std::string VYNApp::GetRenderModule() const
{
	return RenderModuleName(config_get_string(globalConfig.Get(), "Video", "Renderer"));
}
