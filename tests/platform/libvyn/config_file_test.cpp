#include "harness/temp-root.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <locale>
#include <string>
#include <thread>
#include <vector>

namespace {

class ConfigFileTest : public TempRootTest {
protected:
	void SetUp() override
	{
		standin_reset();
		path = (root.configRoot() + "/global.ini").toStdString();
	}
	void TearDown() override
	{
		// Null in tests that opened nothing; config_close accepts that.
		config_close(cfg);
		standin_reset();
	}

	config_t *openAlways()
	{
		config_close(cfg);
		// Cleared before the new open, so that a failed one cannot leave the closed handle for
		// TearDown to close again.
		cfg = nullptr;
		EXPECT_EQ(config_open(&cfg, path.c_str(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		return cfg;
	}
	std::string fileText(const std::string &p) const
	{
		return TempRoot::readFile(QString::fromStdString(p)).toStdString();
	}

	std::string path;
	config_t *cfg = nullptr;
};

TEST_F(ConfigFileTest, DefaultsStayApartFromUserValuesAndAreNotWritten)
{
	openAlways();
	config_set_default_string(cfg, "General", "Theme", "Yami");
	config_set_default_int(cfg, "General", "MaxLogs", 10);
	config_set_default_bool(cfg, "General", "Confirm", true);
	config_set_int(cfg, "General", "MaxLogs", 3);

	EXPECT_STREQ(config_get_string(cfg, "General", "Theme"), "Yami");
	EXPECT_EQ(config_get_int(cfg, "General", "MaxLogs"), 3);
	EXPECT_TRUE(config_get_bool(cfg, "General", "Confirm"));
	EXPECT_FALSE(config_has_user_value(cfg, "General", "Theme"));
	EXPECT_TRUE(config_has_user_value(cfg, "General", "MaxLogs"));
	EXPECT_EQ(config_get_string(cfg, "General", "Missing"), nullptr);
	EXPECT_EQ(config_get_int(cfg, "Nowhere", "Missing"), 0);

	// Removing the user value uncovers the default again.
	EXPECT_TRUE(config_remove_value(cfg, "General", "MaxLogs"));
	// Only the default is left by now, and a default does not count as a value to remove.
	EXPECT_FALSE(config_remove_value(cfg, "General", "MaxLogs"));
	EXPECT_EQ(config_get_int(cfg, "General", "MaxLogs"), 10);
	config_set_int(cfg, "General", "MaxLogs", 4);

	ASSERT_EQ(config_save(cfg), CONFIG_SUCCESS);
	// Theme and Confirm exist only as defaults and are missing here. MaxLogs is written because it
	// was given a user value again after the removal.
	EXPECT_EQ(fileText(path), "[General]\nMaxLogs=4\n");

	openAlways();
	// Defaults belong to the handle, not the file, so a fresh handle knows none until they are set
	// again.
	EXPECT_EQ(config_get_string(cfg, "General", "Theme"), nullptr);
	EXPECT_EQ(config_get_int(cfg, "General", "MaxLogs"), 4);
}

// Number format with a decimal comma and dots between groups of three, so 1234567.5 would print as
// 1.234.567,5. The grouping string is one character of value 3, not the digit. Code that formats
// through the global locale would write 11.76 as 11,76 and the file would not read back.
struct CommaDecimal : std::numpunct<char> {
	char do_decimal_point() const override { return ','; }
	char do_thousands_sep() const override { return '.'; }
	std::string do_grouping() const override { return "\3"; }
};

TEST_F(ConfigFileTest, ValuesRoundTripExactlyWhateverTheLocale)
{
	// The locale object takes ownership of the facet, so nothing deletes it here.
	const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
	openAlways();
	config_set_double(cfg, "Video", "Snap", 11.76);
	config_set_double(cfg, "Video", "Decay", 8.57);
	// A third has no finite decimal form; it needs up to 17 significant digits in the file to come
	// back as the same double.
	config_set_double(cfg, "Video", "Third", 1.0 / 3.0);
	config_set_int(cfg, "Video", "Min", INT64_MIN);
	config_set_uint(cfg, "Video", "Max", UINT64_MAX);
	config_set_bool(cfg, "Video", "On", true);
	// A null text is stored as an empty one: the key is written as "Format=" and reads back as ""
	// and not as null.
	config_set_string(cfg, "Video", "Format", nullptr);
	config_set_string(cfg, "Video", "Name", " padded text ");
	ASSERT_EQ(config_save(cfg), CONFIG_SUCCESS);
	// Restored between writing and reading, so the file made under the comma locale is read under
	// the ordinary one.
	std::locale::global(previous);

	const std::string text = fileText(path);
	EXPECT_NE(text.find("Snap=11.76\n"), std::string::npos) << text;
	EXPECT_NE(text.find("Decay=8.57\n"), std::string::npos) << text;
	EXPECT_NE(text.find("Max=18446744073709551615\n"), std::string::npos) << text;
	EXPECT_NE(text.find("Format=\n"), std::string::npos) << text;

	openAlways();
	EXPECT_EQ(config_get_double(cfg, "Video", "Snap"), 11.76);
	EXPECT_EQ(config_get_double(cfg, "Video", "Decay"), 8.57);
	EXPECT_EQ(config_get_double(cfg, "Video", "Third"), 1.0 / 3.0);
	EXPECT_EQ(config_get_int(cfg, "Video", "Min"), INT64_MIN);
	EXPECT_EQ(config_get_uint(cfg, "Video", "Max"), UINT64_MAX);
	EXPECT_TRUE(config_get_bool(cfg, "Video", "On"));
	EXPECT_STREQ(config_get_string(cfg, "Video", "Format"), "");
	EXPECT_STREQ(config_get_string(cfg, "Video", "Name"), " padded text ");
}

TEST_F(ConfigFileTest, ReadsIniTextSectionsInFileOrder)
{
	// The text mixes a byte order mark, CRLF line ends, both comment signs, blank lines and a
	// section that appears twice.
	ASSERT_TRUE(TempRoot::writeFile(QString::fromStdString(path),
					"\xEF\xBB\xBF; comment\r\n[en-US]\r\nName=English\r\n\r\n[de-DE]\r\n"
					"Name=Deutsch\r\n# other comment\r\nflag=TRUE\r\none=1\r\nzero=0\r\n[en-US]\r\n"
					"Extra=a=b\r\n"));
	ASSERT_EQ(config_open(&cfg, path.c_str(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	// Three headers but two sections: the second [en-US] adds its keys to the first, which keeps
	// its place.
	ASSERT_EQ(config_num_sections(cfg), 2u);
	EXPECT_STREQ(config_get_section(cfg, 0), "en-US");
	EXPECT_STREQ(config_get_section(cfg, 1), "de-DE");
	EXPECT_EQ(config_get_section(cfg, 2), nullptr);
	EXPECT_STREQ(config_get_string(cfg, "en-US", "Name"), "English");
	// The first '=' ends the key and later ones belong to the value.
	EXPECT_STREQ(config_get_string(cfg, "en-US", "Extra"), "a=b");
	EXPECT_STREQ(config_get_string(cfg, "de-DE", "Name"), "Deutsch");
	EXPECT_TRUE(config_get_bool(cfg, "de-DE", "flag"));
	EXPECT_TRUE(config_get_bool(cfg, "de-DE", "one"));
	EXPECT_FALSE(config_get_bool(cfg, "de-DE", "zero"));
	EXPECT_EQ(config_get_string(cfg, "de-DE", "name"), nullptr) << "keys are case-sensitive";
}

TEST_F(ConfigFileTest, OpenModes)
{
	// A pointer that is neither null nor valid shows that a failed open overwrites it with null.
	config_t *missing = reinterpret_cast<config_t *>(1);
	EXPECT_EQ(config_open(&missing, path.c_str(), CONFIG_OPEN_EXISTING), CONFIG_FILENOTFOUND);
	EXPECT_EQ(missing, nullptr);

	openAlways();
	EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "nothing is written before a save";

	config_t *dir = nullptr;
	// The path names a directory. Even the mode that accepts a missing file reports this as an
	// error instead of giving an empty configuration.
	EXPECT_EQ(config_open(&dir, root.configRoot().toUtf8().constData(), CONFIG_OPEN_ALWAYS), CONFIG_ERROR);
	EXPECT_EQ(dir, nullptr);
}

TEST_F(ConfigFileTest, RefusesUnsafeKeysAndFlattensLineBreaksWithWarnings)
{
	standin_log_capture_begin(LOG_WARNING);
	openAlways();
	for (const char *key : {"a=b", "[x", "y]", "line\nbreak"})
		config_set_string(cfg, "Hotkeys", key, "1");
	// A line break in a value is not refused like one in a key; it becomes a space, so the entry
	// stays on one line.
	config_set_string(cfg, "Hotkeys", "Text", "first\nsecond");
	ASSERT_EQ(config_save(cfg), CONFIG_SUCCESS);

	EXPECT_EQ(fileText(path), "[Hotkeys]\nText=first second\n");
	const standin_log_line *lines = nullptr;
	const size_t count = standin_log_lines(&lines);
	// Four refused keys and one flattened value, a warning for each.
	ASSERT_EQ(count, 5u);
	for (size_t i = 0; i < count; i++) {
		EXPECT_EQ(lines[i].level, LOG_WARNING);
		// Searching backwards from position 0 can match only at the start, so this tests the
		// prefix.
		EXPECT_EQ(std::string(lines[i].text).rfind("[standin] ", 0), 0u) << lines[i].text;
	}
}

TEST_F(ConfigFileTest, SafeSaveKeepsBackupAndLeavesOriginalOnFailure)
{
	const QString qpath = QString::fromStdString(path);
	ASSERT_TRUE(TempRoot::writeFile(qpath, "[General]\nOld=1\n"));
	ASSERT_EQ(config_open(&cfg, path.c_str(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	config_set_int(cfg, "General", "New", 2);

	// The extensions are given without a dot: the new text goes through global.ini.tmp, and the
	// previous file stays as global.ini.bak.
	ASSERT_EQ(config_save_safe(cfg, "tmp", "bak"), CONFIG_SUCCESS);
	EXPECT_EQ(fileText(path), "[General]\nOld=1\nNew=2\n");
	EXPECT_EQ(fileText(path + ".bak"), "[General]\nOld=1\n");
	EXPECT_FALSE(QFile::exists(qpath + ".tmp"));

	// Without a backup extension no backup is touched.
	config_set_int(cfg, "General", "New", 3);
	ASSERT_EQ(config_save_safe(cfg, "tmp", nullptr), CONFIG_SUCCESS);
	// The backup still dates from the first save; had this save renewed it, it would hold New=2.
	EXPECT_EQ(fileText(path + ".bak"), "[General]\nOld=1\n");

	// Injected failure: nothing on disk changes.
	config_set_int(cfg, "General", "New", 4);
	// The whole root is covered, so the target, the temporary file and the backup are all
	// affected.
	standin_fail_writes_under(root.configRoot().toUtf8().constData());
	EXPECT_NE(config_save_safe(cfg, "tmp", "bak"), CONFIG_SUCCESS);
	EXPECT_NE(config_save(cfg), CONFIG_SUCCESS);
	// The handle already holds 4, while the file keeps the 3 of the last successful save.
	EXPECT_EQ(fileText(path), "[General]\nOld=1\nNew=3\n");
	EXPECT_EQ(fileText(path + ".bak"), "[General]\nOld=1\n");
	EXPECT_FALSE(QFile::exists(qpath + ".tmp"));
	// Lifted so that the next failure comes from the file system itself.
	standin_clear_write_failures();

	// A real failure: the temporary file cannot be created.
	ASSERT_TRUE(QDir().mkpath(qpath + ".tmp"));
	// A directory now occupies the temporary file's name, so the save stops before it touches the
	// target or the backup.
	EXPECT_EQ(config_save_safe(cfg, "tmp", "bak"), CONFIG_ERROR);
	EXPECT_EQ(fileText(path), "[General]\nOld=1\nNew=3\n");
	EXPECT_EQ(fileText(path + ".bak"), "[General]\nOld=1\n");
}

TEST_F(ConfigFileTest, IsSafeToUseFromSeveralThreads)
{
	openAlways();
	config_set_default_int(cfg, "Shared", "Counter", 7);
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; t++)
		threads.emplace_back([this, t] {
			const std::string section = "Thread" + std::to_string(t);
			for (int i = 0; i < 200; i++) {
				const std::string key = "Key" + std::to_string(i);
				config_set_int(cfg, section.c_str(), key.c_str(), i);
				// All eight threads write this one key, so its final value depends on timing; the
				// end of the test asks only that it exists.
				config_set_string(cfg, "Shared", "Last", section.c_str());
				EXPECT_EQ(config_get_int(cfg, section.c_str(), key.c_str()), i);
				EXPECT_EQ(config_get_int(cfg, "Shared", "Counter"), 7);
				// True for i = 0, 50, 100 and 150: four saves a thread, 32 in all, sharing one
				// temporary name while other threads keep writing.
				if (i % 50 == 0) {
					EXPECT_EQ(config_save_safe(cfg, "tmp", nullptr), CONFIG_SUCCESS);
				}
			}
		});
	for (auto &thread : threads)
		thread.join();
	// The saves made inside the threads may each have caught a partial state; this one follows the
	// joins and holds every value.
	ASSERT_EQ(config_save_safe(cfg, "tmp", nullptr), CONFIG_SUCCESS);

	openAlways();
	for (int t = 0; t < 8; t++) {
		const std::string section = "Thread" + std::to_string(t);
		EXPECT_EQ(config_get_int(cfg, section.c_str(), "Key199"), 199);
	}
	EXPECT_NE(config_get_string(cfg, "Shared", "Last"), nullptr);
}

TEST_F(ConfigFileTest, NullHandlesAreHarmless)
{
	config_close(nullptr);
	EXPECT_EQ(config_open(nullptr, path.c_str(), CONFIG_OPEN_ALWAYS), CONFIG_ERROR);
	EXPECT_EQ(config_save(nullptr), CONFIG_ERROR);
	EXPECT_EQ(config_save_safe(nullptr, "tmp", "bak"), CONFIG_ERROR);
	config_set_string(nullptr, "a", "b", "c");
	config_set_default_double(nullptr, "a", "b", 1.0);
	EXPECT_EQ(config_get_string(nullptr, "a", "b"), nullptr);
	EXPECT_EQ(config_get_double(nullptr, "a", "b"), 0.0);
	EXPECT_FALSE(config_has_user_value(nullptr, "a", "b"));
	EXPECT_FALSE(config_remove_value(nullptr, "a", "b"));
	EXPECT_EQ(config_num_sections(nullptr), 0u);
	openAlways();
	EXPECT_EQ(config_get_string(cfg, nullptr, "b"), nullptr);
	config_set_string(cfg, nullptr, "b", "c");
	// The value with a null section was dropped and did not create a section either.
	EXPECT_EQ(config_num_sections(cfg), 0u);
}

} // namespace
