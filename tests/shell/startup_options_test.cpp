/*
 * Pins down the command line: which flag sets which field, how text options consume their value,
 * when parsing ends, what the help prints and which arguments survive a restart. Most tests go
 * through one helper that parses a short list into a fresh state and returns it with the result.
 * The restart tests work on plain string lists and mirror the parser's rule that a text option
 * takes the next argument whatever it looks like.
 */
#include "shell/launch-state.hpp"
#include "shell/studio-main.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
	LaunchOptionsResult result;
	LaunchState state;
};

Parsed Parse(std::vector<const char *> args)
{
	// The program name goes first, as in a real argv, so the tests list only the options
	// themselves.
	args.insert(args.begin(), "vyn-studio");
	Parsed parsed{LaunchOptionsResult::Run, LaunchState()};
	parsed.result = ParseLaunchOptions(int(args.size()), args.data(), parsed.state);
	return parsed;
}

TEST(StartupOptionsTest, EveryFlagSetsItsField)
{
	struct Case {
		const char *arg;
		bool LaunchState::*field;
	};
	// "--multi" and "-m" appear twice because each sets two fields, and a case checks only one.
	const Case cases[] = {
	    {"--multi", &LaunchState::multiInstance},
	    {"-m", &LaunchState::multiInstance},
	    {"--multi", &LaunchState::skipShutdownCheck},
	    {"-m", &LaunchState::skipShutdownCheck},
	    {"--verbose", &LaunchState::verboseLog},
	    {"--safe-mode", &LaunchState::safeMode},
	    {"--only-bundled-plugins", &LaunchState::includedPluginsOnly},
	    {"--disable-shutdown-check", &LaunchState::skipShutdownCheck},
	    {"--always-on-top", &LaunchState::alwaysOnTop},
	    {"--unfiltered_log", &LaunchState::unfilteredLog},
	    {"--startstreaming", &LaunchState::startStreaming},
	    {"--startrecording", &LaunchState::startRecording},
	    {"--startreplaybuffer", &LaunchState::startReplayBuffer},
	    {"--startvirtualcam", &LaunchState::startVirtualCam},
	    {"--minimize-to-tray", &LaunchState::minimizeToTray},
	    {"--studio-mode", &LaunchState::studioMode},
	    {"--allow-opengl", &LaunchState::allowOpenGL},
	    {"--disable-updater", &LaunchState::updaterDisabled},
	    {"--disable-missing-files-check", &LaunchState::missingFilesCheckDisabled},
	    {"--steam", &LaunchState::steamLaunch},
	};
	for (const Case &c : cases) {
		Parsed parsed = Parse({c.arg});
		EXPECT_EQ(parsed.result, LaunchOptionsResult::Run) << c.arg;
		EXPECT_TRUE(parsed.state.*(c.field)) << c.arg;
	}

	// Only --multi also skips the shutdown check; nothing sets the portable flag.
	Parsed verbose = Parse({"--verbose", "--disable-shutdown-check"});
	EXPECT_FALSE(verbose.state.multiInstance);
	EXPECT_FALSE(verbose.state.portableMode);
}

TEST(StartupOptionsTest, TextOptionsTakeTheNextArgumentAndTheLastOneWins)
{
	Parsed parsed =
	    Parse({"--collection", "First", "--profile", "Stream", "--collection", "Second", "--scene", "Intro"});
	EXPECT_EQ(parsed.state.startCollection, "Second");
	EXPECT_EQ(parsed.state.startProfile, "Stream");
	EXPECT_EQ(parsed.state.startScene, "Intro");

	// The value is taken unseen, so "--verbose" becomes the name of the collection and does not
	// work as a flag.
	Parsed swallowed = Parse({"--collection", "--verbose"});
	EXPECT_EQ(swallowed.state.startCollection, "--verbose");
	EXPECT_FALSE(swallowed.state.verboseLog);

	// With no argument left to take, the option has no effect and the scene stays empty.
	Parsed last = Parse({"--scene"});
	EXPECT_TRUE(last.state.startScene.empty());

	// A text that looks like --help is only a name.
	EXPECT_EQ(Parse({"--profile", "--help"}).result, LaunchOptionsResult::Run);
}

TEST(StartupOptionsTest, UnknownAndMiscasedArgumentsAreIgnored)
{
	// Matching is exact in case and in full: "--multi=1" is not "--multi", and "-v" is not the
	// "-V" that asks for the version.
	Parsed parsed = Parse({"--Verbose", "-M", "--multi=1", "file.json", "-v", "--HELP"});
	EXPECT_EQ(parsed.result, LaunchOptionsResult::Run);
	EXPECT_FALSE(parsed.state.verboseLog);
	EXPECT_FALSE(parsed.state.multiInstance);
	EXPECT_FALSE(parsed.state.skipShutdownCheck);
}

TEST(StartupOptionsTest, HelpAndVersionInBothFormsEndTheParse)
{
	EXPECT_EQ(Parse({"--help"}).result, LaunchOptionsResult::Help);
	EXPECT_EQ(Parse({"-h"}).result, LaunchOptionsResult::Help);
	EXPECT_EQ(Parse({"--version"}).result, LaunchOptionsResult::Version);
	EXPECT_EQ(Parse({"-V"}).result, LaunchOptionsResult::Version);

	// Arguments are read from left to right and the parse stops at "-V". What came before it is
	// kept, so verbose is set, while "--help" and "--multi" are not reached.
	Parsed first = Parse({"--verbose", "-V", "--help", "--multi"});
	EXPECT_EQ(first.result, LaunchOptionsResult::Version);
	EXPECT_TRUE(first.state.verboseLog);
	EXPECT_FALSE(first.state.multiInstance) << "nothing after the first of them is read";

	EXPECT_TRUE(MatchesOption("-h", "--help", "-h"));
	// Without a short form as third argument, only the long one can match; a null argument matches
	// nothing.
	EXPECT_FALSE(MatchesOption("-h", "--help"));
	EXPECT_FALSE(MatchesOption(nullptr, "--help", "-h"));
}

TEST(StartupOptionsTest, HelpTextHasItsLinesInOrder)
{
	const std::string text = HelpText();
	std::vector<std::string> lines;
	// After the loop, start is the position behind the last newline. It equals the text's length
	// only if no unfinished line remains.
	size_t start = 0;
	for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
		lines.push_back(text.substr(start, end - start));
	EXPECT_EQ(start, text.size()) << "every line ends in a newline";

	ASSERT_EQ(lines.size(), 28u);
	EXPECT_EQ(lines.front(), "--help, -h: Get list of available commands.");
	EXPECT_EQ(lines[15],
		  "--safe-mode: Run in Safe Mode (disables third-party plugins, scripting, and WebSockets).");
	EXPECT_EQ(lines[26], "");
	EXPECT_EQ(lines.back(), "--version, -V: Get current version.");
	int empty = 0;
	for (const std::string &line : lines)
		empty += line.empty();
	// Of the 28 lines, 8 are blank separators, which leaves 20 with text. A new option changes
	// these counts and may shift the fixed positions above.
	EXPECT_EQ(empty, 8);
}

// Options that describe how to run are kept, while chosen names and start actions are dropped. The
// program path stays in first place in each case.
TEST(StartupOptionsTest, RestartKeepsTheCommandLineButNotTheOneShotChoices)
{
	struct Case {
		QStringList arguments;
		bool safe;
		QStringList expected;
	};
	const QString program = "/bundle/vyn-studio";
	const std::vector<Case> cases = {
	    {{program, "--verbose", "--multi"}, false, {program, "--verbose", "--multi"}},
	    // From safe mode back to normal: every --safe-mode goes.
	    {{program, "--safe-mode", "--verbose", "--safe-mode"}, false, {program, "--verbose"}},
	    // A safe restart appends one even when the list already holds one.
	    {{program, "--safe-mode"}, true, {program, "--safe-mode", "--safe-mode"}},
	    {{program}, true, {program, "--safe-mode"}},
	    // What the user may have changed during the run is not applied again.
	    {{program, "--profile", "Stream", "--collection", "Show", "--scene", "Intro", "--startstreaming",
	      "--startrecording", "--startreplaybuffer", "--startvirtualcam", "--studio-mode"},
	     false,
	     {program, "--studio-mode"}},
	    // A text goes with its option, whatever it looks like; an option at the end goes alone.
	    {{program, "--collection", "--verbose", "--steam", "--scene"}, false, {program, "--steam"}},
	};
	// In the last case "--verbose" goes because it is the value of "--collection", not a flag of
	// its own, and the final "--scene" has no value to take along, so only "--steam" remains.
	for (const Case &c : cases)
		EXPECT_EQ(RestartArguments(c.arguments, c.safe), c.expected) << c.arguments.join(' ').toStdString();
}

} // namespace
