#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"

#include <standin-control.h>

#include <QDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Sets or unsets one environment variable for a scope.
class ScopedEnv {
public:
	ScopedEnv(const char *name, const char *value) : name(name)
	{
		if (qEnvironmentVariableIsSet(name))
			previous = qgetenv(name);
		// Null unsets the variable while "" sets it to an empty value; the table uses both.
		if (value)
			qputenv(name, value);
		else
			qunsetenv(name);
	}
	~ScopedEnv()
	{
		if (previous)
			qputenv(name, *previous);
		else
			qunsetenv(name);
	}

private:
	const char *name;
	// Stays empty when the variable was unset, which keeps that apart from a variable set to an
	// empty string, so the destructor can restore either state.
	std::optional<QByteArray> previous;
};

std::vector<std::string> SafeModules()
{
	const char *const *names = nullptr;
	const size_t count = standin_safe_modules(&names);
	return std::vector<std::string>(names, names + count);
}

std::vector<std::pair<std::string, std::string>> ModulePaths()
{
	const standin_module_path *paths = nullptr;
	const size_t count = standin_module_paths(&paths);
	std::vector<std::pair<std::string, std::string>> result;
	for (size_t i = 0; i < count; ++i)
		result.emplace_back(paths[i].bin_path, paths[i].data_path);
	return result;
}

bool Has(const std::vector<std::string> &list, const char *name)
{
	return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

TEST_F(TempRootTest, ModuleSourcesFollowSafeAndBundledOnlyModes)
{
	const std::string userPlugins =
	    QDir(root.configRoot()).filePath("vyn-studio/plugins/%module%.plugin").toStdString();
	const std::pair<std::string, std::string> userPath{userPlugins + "/Contents/MacOS",
							   userPlugins + "/Contents/Resources"};
	// The data path gains a "/%module%" suffix and the binary path is passed on as it is:
	// "/opt/data" becomes "/opt/data/%module%".
	const std::pair<std::string, std::string> envPath{"/opt/plugins", "/opt/data/%module%"};

	struct Case {
		bool safe;
		bool bundledOnly;
		bool portable;
		const char *pluginsPath;
		const char *dataPath;
		size_t allowed; // names on the allow-list; 0 means every module may load
		bool remoteControl;
		std::vector<std::pair<std::string, std::string>> paths;
	};
	// Bundled-only wins when both modes are on: row three expects 27 names, not 25. The
	// environment path needs both variables to be non-empty and comes before the user path, which
	// portable mode leaves out.
	const Case cases[] = {
	    {true, false, false, "/opt/plugins", "/opt/data", 25, false, {}},
	    {false, true, false, "/opt/plugins", "/opt/data", 27, true, {}},
	    {true, true, false, nullptr, nullptr, 27, true, {}},
	    {false, false, false, "/opt/plugins", "/opt/data", 0, true, {envPath, userPath}},
	    {false, false, false, nullptr, nullptr, 0, true, {userPath}},
	    {false, false, false, "/opt/plugins", nullptr, 0, true, {userPath}},
	    {false, false, false, nullptr, "/opt/data", 0, true, {userPath}},
	    {false, false, false, "", "/opt/data", 0, true, {userPath}},
	    {false, false, true, "/opt/plugins", "/opt/data", 0, true, {envPath}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "safe " << c.safe << " bundled " << c.bundledOnly << " portable "
						<< c.portable << " env " << (c.pluginsPath ? c.pluginsPath : "-")
						<< ", " << (c.dataPath ? c.dataPath : "-"));
		// Drops what the previous row recorded, which would otherwise mix with this row's paths.
		standin_reset();
		ScopedEnv plugins("VYN_PLUGINS_PATH", c.pluginsPath);
		ScopedEnv data("VYN_PLUGINS_DATA_PATH", c.dataPath);

		VYNBasic::AddModuleSources(c.safe, c.bundledOnly, c.portable);

		const std::vector<std::string> safe = SafeModules();
		EXPECT_EQ(safe.size(), c.allowed);
		if (c.allowed) {
			EXPECT_EQ(safe.front(), "vyn-ffmpeg");
			EXPECT_TRUE(Has(safe, "vyn-browser"));
			EXPECT_EQ(Has(safe, "vyn-websocket"), c.remoteControl);
			EXPECT_EQ(Has(safe, "frontend-kit"), c.remoteControl);
		}
		EXPECT_EQ(ModulePaths(), c.paths);
	}
	standin_reset();
}
