#pragma once

#include <QStringList>

#include <string>

struct LaunchState;

// The program's whole run: start-up, event loop, shutdown and restart. Returns the exit code.
int StudioMain(int argc, char *argv[]);

// True when arg equals the long form or, when one is given, the short form (exact, case-sensitive).
bool MatchesOption(const char *arg, const char *longForm, const char *shortForm = nullptr);

enum class LaunchOptionsResult {
	Run,
	Help,
	Version,
};

// Reads argv[1] to argv[argc - 1] into state: the first matching option wins, unknown arguments
// are ignored, an option with a text takes the next argument (nothing when there is none) and the
// last text wins. Stops at --help/-h or --version/-V.
LaunchOptionsResult ParseLaunchOptions(int argc, const char *const argv[], LaunchState &state);

// The help text, every line ending in "\n".
std::string HelpText();
// "VYN Studio - <engine version>\n".
std::string VersionText();

// The command line of a restarted program from this run's (program path first): the start-up
// choices the user may have changed during the run (--profile, --collection and --scene with
// their texts, the four --start options) are dropped; safe appends "--safe-mode", otherwise every
// "--safe-mode" is removed.
QStringList RestartArguments(const QStringList &arguments, bool safe);

// The empty file "vyn-studio/safe_mode" that marks a running instance; found at start, it means
// that the last run did not end through the stop sequence.
class SafeModeMarker {
public:
	// Looks for the marker and creates it (with its folder) when it is missing. Returns whether
	// it was found.
	bool CheckAndCreate();
	// This run is the only instance: whatever marker is there at its end is this run's to delete,
	// also one left by an unclean run when this run skipped the check.
	void TakeOver() { owned = true; }
	// Deletes the marker when this run owns it; a second instance, with or without --multi,
	// leaves the marker of the instance that runs alongside.
	void Finish();

	bool Owned() const { return owned; }
	static std::string Path();

private:
	bool exists = false;
	bool owned = false;
};

// The second-instance question: true when the user chose to launch anyway.
bool AskLaunchSecondInstance();
// The safe-mode offer after an unclean exit: true when the user chose safe mode.
bool AskLaunchSafeMode();
