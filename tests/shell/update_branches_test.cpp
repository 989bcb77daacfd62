/*
 * Checks how branch lists are parsed from JSON, held by an UpdateBranchCache and matched against
 * the configured UpdateBranch value. The parser tests pass strings straight to
 * ParseUpdateBranches, while the fixture tests write branches.json into a temporary home or hand
 * the cache a fetched text. Listings start with the stable branch, which isn't taken from the
 * file. The expected results keep only entries marked for macOS, so they hold on that platform
 * alone.
 */
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "shell/update-branches.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The empty default texts match what the parser gives for an entry without display_name or
// description.
UpdateBranch Branch(const char *name, bool enabled, bool visible, const char *display = "", const char *about = "")
{
	return {QString::fromUtf8(name), QString::fromUtf8(display), QString::fromUtf8(about), enabled, visible};
}

std::vector<QString> Names(const std::vector<UpdateBranch> &branches)
{
	std::vector<QString> names;
	for (const UpdateBranch &branch : branches)
		names.push_back(branch.name);
	return names;
}

class UpdateBranchesTest : public TempRootTest {
protected:
	void SetUp() override
	{
		QDir().mkpath(root.userPath("updates"));
		// CONFIG_OPEN_ALWAYS also opens a config whose file doesn't exist yet.
		config_open(&global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
	}
	void TearDown() override { config_close(global); }

	void WriteCache(const QByteArray &text)
	{
		// A failed ASSERT leaves only this helper, not the calling test, and compiles only because
		// the helper returns void.
		ASSERT_TRUE(TempRoot::writeFile(root.userPath("updates/branches.json"), text));
	}

	config_t *global = nullptr;
};

} // namespace

TEST(UpdateBranchParseTest, OnlyThisPlatformsEntriesBecomeBranchesWithDefaultsForMissingKeys)
{
	// A missing macos key counts as false, so no-platform is dropped along with win-only. The
	// nightly entry sets nothing else and comes out disabled, invisible and without texts.
	const std::string json = R"([
		{"name": "beta", "display_name": "Beta", "description": "Early builds", "enabled": true,
		 "visible": true, "windows": true, "macos": true},
		{"name": "win-only", "enabled": true, "visible": true, "windows": true, "macos": false},
		{"name": "nightly", "macos": true},
		{"name": "no-platform"}
	])";
	std::vector<UpdateBranch> branches;
	// Starts non-empty to show that a successful parse clears an old error.
	std::string error = "stale";
	ParseUpdateBranches(json, branches, error);
	EXPECT_EQ(error, "");
	const std::vector<UpdateBranch> expected{Branch("beta", true, true, "Beta", "Early builds"),
						 Branch("nightly", false, false)};
	EXPECT_EQ(branches, expected);
}

TEST(UpdateBranchParseTest, InvalidFilesGiveTheParsersErrorAndNoPartialList)
{
	// The cases are an object instead of an array, a bad element after a good one, wrong value
	// types, a missing closing bracket and empty text. In the second, beta is valid but must not
	// reach the output, so the list may only be replaced once the whole text has parsed.
	const char *const cases[] = {
	    R"({"name": "beta", "macos": true})",
	    R"([{"name": "beta", "macos": true}, 5])",
	    R"([{"name": "beta", "macos": "yes"}])",
	    R"([{"name": 7, "macos": true}])",
	    R"([{"name": "beta", "enabled": 1, "macos": true}])",
	    R"([{"name": "beta", "macos": true})",
	    "",
	};
	for (const char *json : cases) {
		SCOPED_TRACE(json);
		// The earlier content has to survive a failed parse.
		std::vector<UpdateBranch> branches{Branch("kept", true, true)};
		std::string error;
		ParseUpdateBranches(json, branches, error);
		EXPECT_FALSE(error.empty());
		EXPECT_EQ(Names(branches), std::vector<QString>{"kept"});
	}
}

TEST_F(UpdateBranchesTest, CachedFileProblemsListOnlyStable)
{
	// An unset file means none is written, which differs from an empty one: a missing file is
	// silent, an empty one is logged. A null warning means that no loading failure may be logged.
	struct Case {
		const char *what;
		std::optional<QByteArray> file;
		const char *warning;
	};
	const Case cases[] = {
	    {"missing", std::nullopt, nullptr},
	    {"empty", QByteArray(), "Loading branches from file failed: File empty."},
	    {"invalid", QByteArray("{\"name\": 1}"), "Loading branches from file failed: "},
	    {"only other platforms", QByteArray(R"([{"name": "beta", "windows": true}])"), nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Removes the previous row's file, since a row without one writes nothing over it.
		QFile::remove(root.userPath("updates/branches.json"));
		if (c.file)
			WriteCache(*c.file);
		LogCapture log;
		// Each row needs a new cache, because a cache reads the file only once.
		UpdateBranchCache cache;
		EXPECT_EQ(cache.ListUpdateBranches(), std::vector<UpdateBranch>{StableUpdateBranch()});
		if (c.warning)
			EXPECT_TRUE(log.contains(c.warning, LOG_WARNING));
		else
			EXPECT_FALSE(log.contains("Loading branches from file failed"));
	}
	EXPECT_EQ(StableUpdateBranch(), Branch("stable", true, true));
}

TEST_F(UpdateBranchesTest, CacheIsReadOnceThenOnlyReplacedByFetchedFiles)
{
	WriteCache(R"([{"name": "beta", "enabled": true, "visible": true, "macos": true}])");
	UpdateBranchCache cache;
	EXPECT_EQ(Names(cache.ListUpdateBranches()), (std::vector<QString>{"stable", "beta"}));

	// Later changes of the file are not read again.
	WriteCache(R"([{"name": "other", "macos": true}])");
	EXPECT_EQ(Names(cache.ListUpdateBranches()), (std::vector<QString>{"stable", "beta"}));

	{
		LogCapture log;
		cache.ReplaceUpdateBranches("not json");
		EXPECT_TRUE(log.contains("Reading branches JSON response failed: ", LOG_WARNING));
		EXPECT_EQ(Names(cache.ListUpdateBranches()), (std::vector<QString>{"stable", "beta"}));
	}

	cache.ReplaceUpdateBranches(R"([{"name": "nightly", "macos": true}, {"name": "rc", "macos": true}])");
	EXPECT_EQ(Names(cache.ListUpdateBranches()), (std::vector<QString>{"stable", "nightly", "rc"}));
	// An empty array is a valid list, so unlike the broken text above it does replace the old
	// branches, leaving just stable.
	cache.ReplaceUpdateBranches("[]");
	EXPECT_EQ(Names(cache.ListUpdateBranches()), std::vector<QString>{"stable"});

	// A fetched file before the first listing makes the cached one unneeded.
	UpdateBranchCache fresh;
	// The file on disk still lists "other" at this point. Its absence from the result shows that
	// the file was not read.
	fresh.ReplaceUpdateBranches(R"([{"name": "fetched", "macos": true}])");
	EXPECT_EQ(Names(fresh.ListUpdateBranches()), (std::vector<QString>{"stable", "fetched"}));
}

TEST_F(UpdateBranchesTest, ConfiguredBranchIsLookedUpExactly)
{
	UpdateBranchCache cache;
	// The beta entry has no visible key and is therefore invisible, yet it can still be
	// configured: the lookup depends on enabled, not on visible.
	cache.ReplaceUpdateBranches(R"([{"name": "beta", "enabled": true, "macos": true},
		{"name": "frozen", "enabled": false, "visible": true, "macos": true}])");

	struct Case {
		std::optional<const char *> configured;
		bool found;
		const char *branch;
	};
	// An unset value counts as found and means stable, but a value set to an empty text is an
	// unknown name. A disabled branch is found and still gives stable, so callers can tell it from
	// one that no longer exists. Names are case-sensitive: Beta doesn't match beta.
	const Case cases[] = {
	    {std::nullopt, true, "stable"}, {"stable", true, "stable"}, {"beta", true, "beta"},
	    {"frozen", true, "stable"},     {"Beta", false, "stable"},  {"", false, "stable"},
	    {"gone", false, "stable"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.configured.value_or("(not set)"));
		// Clears what the previous row set, so that a row without a value really has none.
		config_remove_value(global, "General", "UpdateBranch");
		if (c.configured)
			config_set_string(global, "General", "UpdateBranch", *c.configured);
		QString branch = "stable";
		EXPECT_EQ(LookUpConfiguredBranch(global, cache, branch), c.found);
		EXPECT_EQ(branch, c.branch);
	}
}
