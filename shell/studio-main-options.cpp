/*
 * Turns the command line into launch state and builds the command line for a restart. Parsing
 * tries an argument against a flag table, the options that take a text, a second flag table and
 * last help and version, which end the parse and leave the printing to the caller. The restart
 * filter reads the same text-option table to know which arguments come in pairs, so an option
 * added there is parsed and also dropped on restart.
 */
#include "shell/studio-main.hpp"

#include "shell/launch-state.hpp"
#include "shell/vyn-app.hpp"

#include <cstring>

namespace {

// One on/off option. The member pointers let a single loop set whichever LaunchState field the row
// names; shortForm and alsoFlag may be null.
struct FlagOption {
	const char *longForm;
	const char *shortForm;
	bool LaunchState::*flag;
	// A second field set by the same option: "-m" turns on multiInstance and skipShutdownCheck, so
	// StudioMain neither looks for the safe-mode marker nor creates it.
	bool LaunchState::*alsoFlag;
};

struct TextOption {
	const char *longForm;
	std::string LaunchState::*text;
};

// In table order; the first match wins.
const FlagOption kFlagOptionsBeforeTexts[] = {
    {"--multi", "-m", &LaunchState::multiInstance, &LaunchState::skipShutdownCheck},
    {"--verbose", nullptr, &LaunchState::verboseLog, nullptr},
    {"--safe-mode", nullptr, &LaunchState::safeMode, nullptr},
    {"--only-bundled-plugins", nullptr, &LaunchState::includedPluginsOnly, nullptr},
    {"--disable-shutdown-check", nullptr, &LaunchState::skipShutdownCheck, nullptr},
    {"--always-on-top", nullptr, &LaunchState::alwaysOnTop, nullptr},
    {"--unfiltered_log", nullptr, &LaunchState::unfilteredLog, nullptr},
    {"--startstreaming", nullptr, &LaunchState::startStreaming, nullptr},
    {"--startrecording", nullptr, &LaunchState::startRecording, nullptr},
    {"--startreplaybuffer", nullptr, &LaunchState::startReplayBuffer, nullptr},
    {"--startvirtualcam", nullptr, &LaunchState::startVirtualCam, nullptr},
};

const TextOption kTextOptions[] = {
    {"--collection", &LaunchState::startCollection},
    {"--profile", &LaunchState::startProfile},
    {"--scene", &LaunchState::startScene},
};

const FlagOption kFlagOptionsAfterTexts[] = {
    {"--minimize-to-tray", nullptr, &LaunchState::minimizeToTray, nullptr},
    {"--studio-mode", nullptr, &LaunchState::studioMode, nullptr},
    {"--allow-opengl", nullptr, &LaunchState::allowOpenGL, nullptr},
    {"--disable-updater", nullptr, &LaunchState::updaterDisabled, nullptr},
    {"--disable-missing-files-check", nullptr, &LaunchState::missingFilesCheckDisabled, nullptr},
    {"--steam", nullptr, &LaunchState::steamLaunch, nullptr},
};

// Fields are only set to true here, so a repeated option changes nothing and a later one cannot
// undo it.
bool ApplyFlag(const FlagOption *begin, const FlagOption *end, const char *arg, LaunchState &state)
{
	for (const FlagOption *option = begin; option != end; option++) {
		if (!MatchesOption(arg, option->longForm, option->shortForm))
			continue;
		state.*(option->flag) = true;
		if (option->alsoFlag)
			state.*(option->alsoFlag) = true;
		return true;
	}
	return false;
}

const char *const kHelpLines[] = {
    "--help, -h: Get list of available commands.",
    "",
    "--startstreaming: Automatically start streaming.",
    "--startrecording: Automatically start recording.",
    "--startreplaybuffer: Start replay buffer.",
    "--startvirtualcam: Start virtual camera (if available).",
    "",
    "--collection <string>: Use specific scene collection.",
    "--profile <string>: Use specific profile.",
    "--scene <string>: Start with specific scene.",
    "",
    "--studio-mode: Enable studio mode.",
    "--minimize-to-tray: Minimize to system tray.",
    "--multi, -m: Don't warn when launching multiple instances.",
    "",
    "--safe-mode: Run in Safe Mode (disables third-party plugins, scripting, and WebSockets).",
    "--only-bundled-plugins: Only load included (first-party) plugins",
    "--disable-shutdown-check: Disable unclean shutdown detection.",
    "--verbose: Make log more verbose.",
    "--always-on-top: Start in 'always on top' mode.",
    "",
    "--unfiltered_log: Make log unfiltered.",
    "",
    "--disable-updater: Disable built-in updater (Windows/Mac only)",
    "",
    "--disable-missing-files-check: Disable the missing files dialog which can appear on startup.",
    "",
    "--version, -V: Get current version.",
};

// Start-up choices that the user can change during a run: a restart keeps what was changed.
const char *const kOneShotOptions[] = {
    "--startstreaming",
    "--startrecording",
    "--startreplaybuffer",
    "--startvirtualcam",
};

} // namespace

bool MatchesOption(const char *arg, const char *longForm, const char *shortForm)
{
	if (!arg)
		return false;
	// Whole strings are compared, so "--scene=Intro" does not match "--scene". A null form matches
	// nothing.
	return (longForm && strcmp(arg, longForm) == 0) || (shortForm && strcmp(arg, shortForm) == 0);
}

LaunchOptionsResult ParseLaunchOptions(int argc, const char *const argv[], LaunchState &state)
{
	// argv[0] is the program path; with an argc of 0 or 1 the state stays untouched and the result
	// is Run.
	for (int i = 1; i < argc; i++) {
		const char *arg = argv[i];
		if (ApplyFlag(std::begin(kFlagOptionsBeforeTexts), std::end(kFlagOptionsBeforeTexts), arg, state))
			continue;

		bool matchedText = false;
		for (const TextOption &option : kTextOptions) {
			if (!MatchesOption(arg, option.longForm))
				continue;
			matchedText = true;
			// The next argument is the text whatever it looks like: "--scene --multi" sets the
			// scene to "--multi" and no flag, because ++i steps past it. When nothing follows, any
			// text stored earlier stays.
			if (i + 1 < argc)
				state.*(option.text) = argv[++i];
			break;
		}
		if (matchedText)
			continue;

		if (ApplyFlag(std::begin(kFlagOptionsAfterTexts), std::end(kFlagOptionsAfterTexts), arg, state))
			continue;
		// Fields set by earlier arguments stay set when the parse ends here; later arguments are
		// not looked at.
		if (MatchesOption(arg, "--help", "-h"))
			return LaunchOptionsResult::Help;
		if (MatchesOption(arg, "--version", "-V"))
			return LaunchOptionsResult::Version;
	}
	return LaunchOptionsResult::Run;
}

std::string HelpText()
{
	std::string text;
	for (const char *line : kHelpLines) {
		text += line;
		text += '\n';
	}
	return text;
}

std::string VersionText()
{
	return "VYN Studio - " + GetAppVersionString(false) + "\n";
}

// For example, {"app", "--profile", "A", "--verbose", "--startrecording"} with safe gives {"app",
// "--verbose", "--safe-mode"}.
QStringList RestartArguments(const QStringList &arguments, bool safe)
{
	QStringList result;
	for (qsizetype i = 0; i < arguments.size(); i++) {
		const QString &arg = arguments[i];
		// The program path is copied without matching; StudioMain takes this first entry off again
		// as the program to start.
		if (i == 0) {
			result.append(arg);
			continue;
		}

		bool isText = false;
		for (const TextOption &option : kTextOptions)
			isText = isText || arg == QLatin1String(option.longForm);
		// The text must go too, or it would stand alone in the new command line. If the option
		// comes last, i passes the end and the loop stops.
		if (isText) {
			i++; // its text goes with it
			continue;
		}

		bool oneShot = false;
		for (const char *option : kOneShotOptions)
			oneShot = oneShot || arg == QLatin1String(option);
		// With safe set, an earlier "--safe-mode" stays and a second is appended; parsing then
		// just sets the same flag twice.
		if (oneShot || (!safe && arg == QLatin1String("--safe-mode")))
			continue;
		result.append(arg);
	}
	if (safe)
		result.append(QStringLiteral("--safe-mode"));
	return result;
}
