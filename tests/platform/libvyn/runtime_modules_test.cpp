#include "harness/log-capture.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A plug-in folder laid out as "<root>/%module%.plugin/{bin,data}", the built test plug-ins
// copied into it under the given module names, plus one file that is no library at all.
class RuntimeModulesTest : public ::testing::Test {
protected:
	// Runs even when a failed ASSERT ends a test early. The first test has already called
	// vyn_shutdown itself, so a second call has to be harmless.
	void TearDown() override
	{
		vyn_shutdown();
		standin_reset();
	}

	QString addPlugin(const QString &variant, const QString &name)
	{
		const QString bin = dir.path() + "/" + name + ".plugin/bin";
		QDir().mkpath(bin);
		QDir().mkpath(dir.path() + "/" + name + ".plugin/data");
		const QString target = bin + "/" + name + ".so";
		// QFile::copy does not overwrite, so a module name can be used once per test. EXPECT is
		// used because ASSERT needs a function returning void.
		EXPECT_TRUE(QFile::copy(QString(VYN_TEST_PLUGIN_DIR) + "/plugin_" + variant + ".so", target));
		return target;
	}

	void addBrokenPlugin(const QString &name)
	{
		const QString bin = dir.path() + "/" + name + ".plugin/bin";
		QDir().mkpath(bin);
		QFile f(bin + "/" + name + ".so");
		ASSERT_TRUE(f.open(QIODevice::WriteOnly));
		f.write("not a shared library");
	}

	void addPath()
	{
		const std::string root = dir.path().toStdString();
		// %module% stands for the module's name: for alpha the data path becomes
		// "<root>/alpha.plugin/data".
		vyn_add_module_path((root + "/%module%.plugin/bin").c_str(), (root + "/%module%.plugin/data").c_str());
	}

	std::vector<std::string> loadAll()
	{
		vyn_module_failure_info info{};
		vyn_load_all_modules2(&info);
		std::vector<std::string> failed;
		// The names are copied into strings because the list is freed before returning.
		for (size_t i = 0; i < info.count; ++i)
			failed.emplace_back(info.failed_modules[i]);
		// The list ends with a null after its count entries. With no failures this reads element
		// 0, so the list must exist even when empty.
		EXPECT_EQ(info.failed_modules[info.count], nullptr);
		vyn_module_failure_info_free(&info);
		return failed;
	}

	static std::vector<std::string> callOrder()
	{
		const char *const *calls = nullptr;
		const size_t n = standin_module_call_order(&calls);
		return {calls, calls + n};
	}

	// Deleted with the fixture, after TearDown, so the library files are still on disk during
	// vyn_shutdown.
	QTemporaryDir dir;
};

std::vector<std::string> pluginLines(const LogCapture &log)
{
	std::vector<std::string> out;
	for (const auto &t : log.texts())
		if (t.starts_with("test-plugin: "))
			out.push_back(t.substr(13));
	return out;
}

} // namespace

TEST_F(RuntimeModulesTest, PluginsFromTheModulePathsLoadInOrderAndFailuresAreListed)
{
	addPlugin("ok", "alpha");
	addPlugin("fails", "beta");
	addPlugin("noentry", "gamma");
	addBrokenPlugin("delta");
	// Only alpha gets a data file, which is why its load line ends in file=found and beta's in
	// file=missing.
	QFile data(dir.path() + "/alpha.plugin/data/plugin-data.txt");
	ASSERT_TRUE(data.open(QIODevice::WriteOnly));
	data.close();
	addPath();

	LogCapture log;
	ASSERT_TRUE(vyn_startup("en-US", nullptr, nullptr));
	// Read after startup and compared after shutdown, so whatever loading and lookups allocate in
	// between must be released by then.
	const long before = bnum_allocs();
	EXPECT_EQ(loadAll(), (std::vector<std::string>{"beta", "delta", "gamma"}));
	vyn_log_loaded_modules();
	vyn_post_load_modules();

	vyn_module_t *alpha = vyn_get_module("alpha");
	ASSERT_NE(alpha, nullptr);
	EXPECT_EQ(vyn_get_module("beta"), nullptr);
	EXPECT_EQ(vyn_get_module("gamma"), nullptr);
	const std::string dataPath = dir.path().toStdString() + "/alpha.plugin/data";
	EXPECT_EQ(std::string(vyn_get_module_data_path(alpha)), dataPath);
	ASSERT_NE(vyn_get_module_lib(alpha), nullptr);
	auto post = reinterpret_cast<void (*)()>(os_dlsym(vyn_get_module_lib(alpha), "vyn_module_post_load"));
	EXPECT_NE(post, nullptr);
	// The one counted lookup is the os_dlsym above; vyn_post_load_modules ran alpha's hook without
	// adding to the count.
	EXPECT_EQ(standin_module_lookup_count("alpha", "vyn_module_post_load"), 1u);

	vyn_shutdown();
	EXPECT_EQ(vyn_get_module("alpha"), nullptr);
	// beta's load code ran before it failed, so it logs a load line but neither post_load nor
	// unload. gamma and delta never log.
	EXPECT_EQ(pluginLines(log), (std::vector<std::string>{"load alpha data=" + dataPath + " file=found",
							      "load beta data=" + dir.path().toStdString() +
								  "/beta.plugin/data file=missing",
							      "post_load alpha", "unload alpha"}));
	EXPECT_EQ(callOrder(), (std::vector<std::string>{"load_all", "load alpha", "load beta", "log_loaded",
							 "post_load_all", "post_load alpha", "unload alpha"}));
	EXPECT_EQ(bnum_allocs(), before);
}

TEST_F(RuntimeModulesTest, PluginsInAFlatFolderAreNamedAfterTheirFiles)
{
	const QString bin = dir.path() + "/flat";
	QDir().mkpath(bin);
	ASSERT_TRUE(QFile::copy(QString(VYN_TEST_PLUGIN_DIR) + "/plugin_ok.so", bin + "/epsilon.so"));
	// The bin path has no %module%, so the name comes from the file: epsilon.so gives epsilon,
	// which then fills the data path.
	vyn_add_module_path(bin.toUtf8().constData(), (dir.path() + "/share/%module%").toUtf8().constData());
	EXPECT_TRUE(loadAll().empty());
	vyn_module_t *m = vyn_get_module("epsilon");
	ASSERT_NE(m, nullptr);
	EXPECT_EQ(std::string(vyn_get_module_data_path(m)), dir.path().toStdString() + "/share/epsilon");

	const standin_module_path *paths = nullptr;
	ASSERT_EQ(standin_module_paths(&paths), 1u);
	EXPECT_EQ(std::string(paths[0].bin_path), bin.toStdString());
}

TEST_F(RuntimeModulesTest, SafeModeLoadsOnlyTheAllowedModules)
{
	addPlugin("ok", "alpha");
	addPlugin("fails", "beta");
	addPath();
	vyn_add_safe_module("vyn-browser");
	vyn_add_safe_module("beta");
	const char *failures[] = {"picture-input", "vyn-browser", nullptr};
	// Starting at the second entry leaves picture-input out, so only vyn-browser is scripted to
	// fail.
	standin_set_module_load_failures(failures + 1);

	LogCapture log;
	// alpha is missing here too: a module kept off by the list is not reported as a failure.
	EXPECT_EQ(loadAll(), (std::vector<std::string>{"vyn-browser", "beta"}));
	EXPECT_EQ(vyn_get_module("alpha"), nullptr) << "not on the safe list";
	EXPECT_EQ(vyn_get_module("mac-grab"), nullptr) << "built-in modules obey the list too";
	EXPECT_EQ(vyn_get_module("vyn-browser"), nullptr) << "scripted to fail";
	EXPECT_EQ(pluginLines(log).size(), 1u) << "only beta was tried";

	const char *const *names = nullptr;
	ASSERT_EQ(standin_safe_modules(&names), 2u);
	EXPECT_STREQ(names[0], "vyn-browser");
	EXPECT_STREQ(names[1], "beta");
}

TEST_F(RuntimeModulesTest, BuiltInModulesAnswerLookupsTextsAndBrowserExports)
{
	vyn_module_t *grab = vyn_get_module("mac-grab");
	ASSERT_NE(grab, nullptr);
	EXPECT_STREQ(vyn_module_get_locale_text(grab, "WindowUtils.Window"), "Window");
	EXPECT_STREQ(vyn_module_get_locale_text(grab, "No.Such.Key"), "No.Such.Key");
	EXPECT_STREQ(vyn_module_get_locale_text(nullptr, "Key"), "Key");
	EXPECT_EQ(vyn_get_module("win-grab"), nullptr);

	// Key and translation alternate, and a null ends the list.
	const char *texts[] = {"Window", "Fenster", nullptr};
	standin_register_module("win-grab", nullptr, texts);
	EXPECT_STREQ(vyn_module_get_locale_text(vyn_get_module("win-grab"), "Window"), "Fenster");

	void *lib = vyn_get_module_lib(vyn_get_module("vyn-browser"));
	ASSERT_NE(lib, nullptr);
	auto create = reinterpret_cast<void *(*)()>(os_dlsym(lib, "vyn_browser_create_qcef"));
	auto version = reinterpret_cast<int (*)()>(os_dlsym(lib, "vyn_browser_qcef_version_export"));
	ASSERT_NE(create, nullptr);
	ASSERT_NE(version, nullptr);
	EXPECT_EQ(os_dlsym(lib, "no_such_symbol"), nullptr);
	// The function pointers are fetched once, yet the same pointers return the new panel and
	// version after the setters below.
	EXPECT_EQ(create(), nullptr);
	EXPECT_EQ(version(), 3);
	int panel = 0;
	standin_set_browser_panel(&panel);
	standin_set_browser_version(2);
	EXPECT_EQ(create(), &panel);
	EXPECT_EQ(version(), 2);
	os_dlsym(lib, "vyn_browser_create_qcef");
	// This counts the first lookup and the repeated one above; a lookup that finds nothing is
	// counted as well.
	EXPECT_EQ(standin_module_lookup_count("vyn-browser", "vyn_browser_create_qcef"), 2u);
	EXPECT_EQ(standin_module_lookup_count("vyn-browser", "no_such_symbol"), 1u);

	const char *fail[] = {"picture-input", nullptr};
	standin_set_module_load_failures(fail);
	EXPECT_EQ(loadAll(), (std::vector<std::string>{"picture-input"}));
	EXPECT_EQ(vyn_get_module("picture-input"), nullptr);
	EXPECT_NE(vyn_get_module("mac-grab"), nullptr);
}
