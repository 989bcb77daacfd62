#pragma once

#include <QStringList>

#include <string>

// Process-wide start-up state: the command-line flags and texts, the unclean-exit flag and the
// restart request that main carries out after the event loop.
struct LaunchState {
	bool multiInstance = false;
	bool verboseLog = false;
	bool unfilteredLog = false;
	bool safeMode = false;
	bool includedPluginsOnly = false;
	bool skipShutdownCheck = false;
	bool uncleanShutdown = false;
	bool alwaysOnTop = false;
	bool startStreaming = false;
	bool startRecording = false;
	bool startReplayBuffer = false;
	bool startVirtualCam = false;
	std::string startCollection;
	std::string startProfile;
	std::string startScene;
	bool minimizeToTray = false;
	bool studioMode = false;
	bool allowOpenGL = false;
	bool updaterDisabled = false;
	bool missingFilesCheckDisabled = false;
	bool steamLaunch = false;
	bool portableMode = false;

	bool restartRequested = false;
	bool restartSafeRequested = false;
	QStringList restartArguments;
};

// The one instance of the run.
LaunchState &Launch();
