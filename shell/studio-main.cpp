#include "shell/studio-main.hpp"

#include "shell/builtin-resources.hpp"
#include "shell/global-config.hpp"
#include "shell/http-request.hpp"
#include "shell/launch-state.hpp"
#include "shell/log-file.hpp"
#include "shell/message-boxes.hpp"
#include "shell/platform.hpp"
#include "shell/profile-upgrades.hpp"
#include "shell/profiler-data.hpp"
#include "shell/vyn-app-sigint.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-permissions.hpp"
#include "shell/volume-accessible-factory.hpp"
#include "widgets/button-accessible-interface.hpp"
#include "widgets/source-tree-accessible.hpp"
#include "shell/vyn-translator.hpp"

#include <vyn.h>

#include <QAccessible>
#include <QFontDatabase>
#include <QProcess>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

bool InstallSignalHandlers()
{
	signal(SIGPIPE, SIG_IGN);
	// Over a file-size limit a write fails with EFBIG and the safe write keeps the old file.
	signal(SIGXFSZ, SIG_IGN);

	// A stop that comes before the application object exists waits in the socket for its loop.
	OpenSigIntSockets();
	struct sigaction action = {};
	action.sa_handler = HandleSigInt;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;
	// A logout, a closed terminal or a service manager's stop ends the run as the user's close would.
	for (int stop : {SIGINT, SIGTERM, SIGHUP})
		sigaction(stop, &action, nullptr);

	// Every thread started from here on inherits the block, so a write to a closed connection
	// gives an error instead of ending the process.
	sigset_t pipeOnly;
	sigemptyset(&pipeOnly);
	sigaddset(&pipeOnly, SIGPIPE);
	const int result = pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
	if (result != 0) {
		fprintf(stderr, "pthread_sigmask: %s\n", strerror(result));
		return false;
	}
	return true;
}

uint32_t MaxLogs(VYNApp &app)
{
	return MaxLogsSetting(app.GetGlobalConfig());
}

void LogCommandLine(int argc, char *argv[])
{
	if (argc < 2)
		return;
	std::string joined;
	for (int i = 1; i < argc; i++) {
		if (i > 1)
			joined += ' ';
		joined += argv[i];
	}
	blog(LOG_INFO, "Command Line Arguments: %s", joined.c_str());
}

// Steps 12 to 25 of the start: the application is set up, the engine and the main window start
// and the event loop runs. Returns the exit code; ranLoop tells whether a restart may follow.
int RunApplication(VYNApp &app, std::unique_ptr<VYNTranslator> &translator, SafeModeMarker &marker,
		   std::fstream &logFile, ScopedProfile &runSection, int argc, char *argv[], bool &mayRestart)
{
	LaunchState &launch = Launch();

	// After the application object installed Qt's interfaces: the last factory is asked first.
	QAccessible::installFactory(VolumeAccessibleFactory);
	QAccessible::installFactory(ButtonAccessibleInterface::Factory);
	QAccessible::installFactory(SourceTreeAccessible::Factory);

	for (const char *font :
	     {":/fonts/OpenSans-Regular.ttf", ":/fonts/OpenSans-Bold.ttf", ":/fonts/OpenSans-Italic.ttf"})
		QFontDatabase::addApplicationFont(QString::fromLatin1(font));

	app.AppInit();

	RemoveOldestDatedFile("vyn-studio/profiler_data", MaxLogs(app));

	translator = std::make_unique<VYNTranslator>();
	app.installTranslator(translator.get());

	bool otherInstance = false;
	DetectRunningInstance(otherInstance);

	if (!otherInstance) {
		marker.TakeOver();
		StartLogFile(logFile, MaxLogs(app));
		RemoveStaleSaveFiles();
	} else if (launch.multiInstance) {
		StartLogFile(logFile, MaxLogs(app));
		blog(LOG_INFO, "User enabled --multi flag and is now running multiple instances of VYN.");
	} else {
		if (!AskLaunchSecondInstance() || app.StartupCancelled())
			return 0;
		StartLogFile(logFile, MaxLogs(app));
		blog(LOG_WARNING, "================================");
		blog(LOG_WARNING, "Warning: VYN is already running!");
		blog(LOG_WARNING, "================================");
		blog(LOG_WARNING, "User is now running multiple instances of VYN!");
		// The marker belongs to the instance that runs; it says nothing about an unclean exit.
		launch.uncleanShutdown = false;
	}

	if (launch.uncleanShutdown) {
		blog(LOG_WARNING, "[Safe Mode] Unclean shutdown detected!");
		if (!launch.safeMode) {
			launch.safeMode = AskLaunchSafeMode();
			if (app.StartupCancelled())
				return 0;
			if (launch.safeMode)
				blog(LOG_INFO, "[Safe Mode] User has launched in Safe Mode.");
			else
				blog(LOG_WARNING, "[Safe Mode] User elected to launch normally.");
		}
	}

	qInstallMessageHandler(QtMessageToLog);

	const MacPermissionStatus audio = CheckMacPermission(MacPermission::Microphone, false);
	const MacPermissionStatus video = CheckMacPermission(MacPermission::Camera, false);
	const MacPermissionStatus accessibility = CheckMacPermission(MacPermission::Accessibility, false);
	const MacPermissionStatus capture = CheckMacPermission(MacPermission::ScreenCapture, false);
	VYNPermissions::ShowAtStartup(app.GetGlobalConfig(), capture, video, audio, accessibility);

	LogCommandLine(argc, argv);

	if (app.StartupCancelled() || !app.VYNInit())
		return 0;

	mayRestart = true;
	runSection.Stop();
	return app.exec();
}

} // namespace

int StudioMain(int argc, char *argv[])
{
	if (!InstallSignalHandlers())
		return 1;

	KeepDefaultLogHandler();
	vyn_set_cmdline_args(argc, argv);

	LaunchState &launch = Launch();
	switch (ParseLaunchOptions(argc, argv, launch)) {
	case LaunchOptionsResult::Help:
		fputs(HelpText().c_str(), stdout);
		return 0;
	case LaunchOptionsResult::Version:
		fputs(VersionText().c_str(), stdout);
		return 0;
	case LaunchOptionsResult::Run:
		break;
	}

	SafeModeMarker marker;
	if (!launch.skipShutdownCheck && marker.CheckAndCreate())
		launch.uncleanShutdown = true;

	UpgradeProfiles();

	std::fstream logFile;
	InitHttpGlobal();

	ProfilerNameStoreGuard nameStore{profiler_name_store_create()};
	profiler_start();
	ProfilerGuard profiler{true};
	profile_register_root("run_program_init", 0);
	auto runSection = std::make_unique<ScopedProfile>("run_program_init");

	QCoreApplication::addLibraryPath(QStringLiteral("."));
	InitBuiltinResources();
	InstallApplicationClass();
	EnsureMultithreaded();

	int exitCode = 0;
	if (!IsRunningFromBundle()) {
		blog(LOG_ERROR,
		     "VYN cannot be run as a standalone binary on macOS. Run the Application bundle instead.");
		exitCode = -1;
	} else {
		qputenv("QT_NO_SUBTRACTOPAQUESIBLINGS", "1");

		auto app = std::make_unique<VYNApp>(argc, argv, nameStore.store);
		std::unique_ptr<VYNTranslator> translator;
		bool mayRestart = false;
		try {
			exitCode =
			    RunApplication(*app, translator, marker, logFile, *runSection, argc, argv, mayRestart);
		} catch (const char *error) {
			blog(LOG_ERROR, "%s", error);
			if (app->StopRequested()) {
				// The box that failed was dismissed by a stop signal: the run ends as asked.
				exitCode = 0;
			} else {
				ErrorBox(nullptr, "%s", error);
				exitCode = -1;
				mayRestart = true;
			}
		}

		translator.reset();
		if (mayRestart && (launch.restartRequested || launch.restartSafeRequested))
			launch.restartArguments =
			    RestartArguments(QCoreApplication::arguments(), launch.restartSafeRequested);
		else
			launch.restartRequested = launch.restartSafeRequested = false;
		app.reset();
	}

	runSection.reset();
	FinishProfiler(profiler);
	ReleaseProfilerNameStore(nameStore);

	marker.Finish();

	blog(LOG_INFO, "Number of memory leaks: %ld", bnum_allocs());
	base_set_log_handler(nullptr, nullptr);

	if ((launch.restartRequested || launch.restartSafeRequested) && !launch.restartArguments.isEmpty()) {
		QStringList arguments = launch.restartArguments;
		const QString program = arguments.takeFirst();
		QProcess::startDetached(program, arguments);
	}

	return exitCode;
}
