#include "harness/temp-root.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <dlfcn.h>
#include <unistd.h>
#include <cstring>

namespace {

class PlatformTest : public TempRootTest {
protected:
	void SetUp() override { standin_reset(); }
	void TearDown() override { standin_reset(); }

	std::string home() const { return root.home().toStdString(); }
	// Takes ownership of text from the os_ functions: copies it, then frees it with bfree. Null
	// becomes "<null>", since a std::string can't be built from a null pointer, and a failed call
	// then shows up as a readable mismatch.
	static std::string take(char *text)
	{
		std::string copy = text ? text : "<null>";
		bfree(text);
		return copy;
	}
};

TEST_F(PlatformTest, ConfigPathFollowsXdgThenHomeThenControl)
{
	char buf[512];
	const std::string xdg = root.configRoot().toStdString();
	// The result is the length of the text without its terminator.
	EXPECT_EQ(os_get_config_path(buf, sizeof(buf), "vyn-studio/global.ini"),
		  int((xdg + "/vyn-studio/global.ini").size()));
	EXPECT_EQ(std::string(buf), xdg + "/vyn-studio/global.ini");

	// An empty variable counts as unset, so the path falls back to .config under the home folder.
	qputenv("XDG_CONFIG_HOME", "");
	EXPECT_EQ(take(os_get_config_path_ptr("vyn-studio")), home() + "/.config/vyn-studio");

	// A root set through the control wins over the home folder. Setting it to null removes it, and
	// only then is the environment variable below tried.
	standin_set_config_root("/tmp/elsewhere");
	EXPECT_EQ(take(os_get_config_path_ptr("vyn-studio")), "/tmp/elsewhere/vyn-studio");
	standin_set_config_root(nullptr);

	qputenv("VYN_STANDIN_CONFIG_ROOT", "/tmp/process-root");
	EXPECT_EQ(take(os_get_config_path_ptr("vyn-studio")), "/tmp/process-root/vyn-studio");
	qunsetenv("VYN_STANDIN_CONFIG_ROOT");

	// Too small for the text and its terminator.
	const std::string expected = home() + "/.config/x";
	char small[64];
	ASSERT_LT(expected.size(), sizeof(small));
	// A buffer of exactly the text's length has no room for the terminator and gives -1; one more
	// byte is enough.
	EXPECT_EQ(os_get_config_path(small, expected.size(), "x"), -1);
	EXPECT_EQ(os_get_config_path(small, expected.size() + 1, "x"), int(expected.size()));
	EXPECT_EQ(os_get_config_path(nullptr, 10, "x"), -1);
}

TEST_F(PlatformTest, BundleRootComesFromTheControlElseTheEnvironment)
{
	EXPECT_EQ(std::string(standin_get_bundle_root()), root.bundlePath().toStdString());
	standin_set_bundle_root("/tmp/other.app");
	EXPECT_STREQ(standin_get_bundle_root(), "/tmp/other.app");
	// The reset drops only the value set by the control, so the bundle path of the temporary root
	// shows again.
	standin_reset();
	EXPECT_EQ(std::string(standin_get_bundle_root()), root.bundlePath().toStdString());
}

TEST_F(PlatformTest, DirectoriesAndFileWrappers)
{
	const std::string base = home() + "/work";
	// The parent folders don't exist yet. os_mkdir makes a single level and fails, while os_mkdirs
	// makes the whole chain.
	EXPECT_EQ(os_mkdir((base + "/a/b").c_str()), MKDIR_ERROR);
	EXPECT_EQ(os_mkdirs((base + "/a/b").c_str()), MKDIR_SUCCESS);
	EXPECT_EQ(os_mkdirs((base + "/a/b").c_str()), MKDIR_EXISTS);
	EXPECT_EQ(os_mkdir((base + "/c").c_str()), MKDIR_SUCCESS);
	EXPECT_EQ(os_mkdir((base + "/c").c_str()), MKDIR_EXISTS);

	const std::string one = base + "/one.json", two = base + "/two.json";
	ASSERT_TRUE(os_quick_write_utf8_file(one.c_str(), "1", 1, false));
	ASSERT_TRUE(os_quick_write_utf8_file(two.c_str(), "2", 1, false));
	EXPECT_NE(os_copyfile(one.c_str(), two.c_str()), 0) << "copy never replaces";
	EXPECT_EQ(os_copyfile(one.c_str(), (base + "/three.json").c_str()), 0);
	EXPECT_EQ(os_rename(one.c_str(), two.c_str()), 0) << "rename replaces";
	EXPECT_FALSE(os_file_exists(one.c_str()));
	EXPECT_EQ(take(os_quick_read_utf8_file(two.c_str())), "1");

	// Folders are read in no fixed order, so the names go into a set. The comparison also shows
	// that "." and ".." are not listed, and that one.json is gone after the rename.
	std::set<std::string> names;
	os_dir_t *dir = os_opendir(base.c_str());
	ASSERT_NE(dir, nullptr);
	while (os_dirent *entry = os_readdir(dir))
		names.insert(std::string(entry->d_name) + (entry->directory ? "/" : ""));
	os_closedir(dir);
	EXPECT_EQ(names, (std::set<std::string>{"a/", "c/", "two.json", "three.json"}));

	os_glob_info *glob = nullptr;
	ASSERT_EQ(os_glob((base + "/*.json").c_str(), 0, &glob), 0);
	std::set<std::string> found;
	for (size_t i = 0; i < glob->gl_pathc; i++) {
		EXPECT_FALSE(glob->gl_pathv[i].directory);
		found.insert(glob->gl_pathv[i].path);
	}
	os_globfree(glob);
	EXPECT_EQ(found, (std::set<std::string>{base + "/two.json", base + "/three.json"}));
	// A pattern without matches is a success with zero paths, and its result still has to be
	// freed.
	ASSERT_EQ(os_glob((base + "/*.none").c_str(), 0, &glob), 0);
	EXPECT_EQ(glob->gl_pathc, 0u);
	os_globfree(glob);

	EXPECT_EQ(os_unlink((base + "/three.json").c_str()), 0);
	EXPECT_NE(os_unlink((base + "/three.json").c_str()), 0);
	EXPECT_EQ(os_rmdir((base + "/c").c_str()), 0);
	EXPECT_EQ(os_opendir((base + "/c").c_str()), nullptr);
	// Null is accepted by both calls: reading gives no entry and closing does nothing.
	EXPECT_EQ(os_readdir(nullptr), nullptr);
	os_closedir(nullptr);
}

TEST_F(PlatformTest, QuickWriteAndReadKeepBytesButDropTheMarker)
{
	const std::string path = home() + "/text.txt";
	// The length is in bytes: 5 + 2 + 6 = 13. The last argument asks for the UTF-8 marker, three
	// bytes in front of the text, which reading removes again. The line ending is kept as it is.
	ASSERT_TRUE(os_quick_write_utf8_file(path.c_str(), "first\r\nsecond", 13, true));
	// The literal is split because the f of "first" is a hex digit and would be read as part of
	// the \xBF escape.
	EXPECT_EQ(TempRoot::readFile(QString::fromStdString(path)), QByteArray("\xEF\xBB\xBF"
									       "first\r\nsecond"));
	EXPECT_EQ(take(os_quick_read_utf8_file(path.c_str())), "first\r\nsecond");

	ASSERT_TRUE(os_quick_write_utf8_file(path.c_str(), "", 0, false));
	// An empty file reads as an empty string, not as null. Null is left for failures, such as a
	// missing file or a folder.
	EXPECT_EQ(take(os_quick_read_utf8_file(path.c_str())), "");
	EXPECT_EQ(os_quick_read_utf8_file((path + ".missing").c_str()), nullptr);
	EXPECT_EQ(os_quick_read_utf8_file(home().c_str()), nullptr);

	ASSERT_TRUE(os_quick_write_utf8_file(path.c_str(), "keep", 4, false));
	// From here writes below the home folder fail. The old content must survive, so a failed write
	// may not empty the file first.
	standin_fail_writes_under(home().c_str());
	EXPECT_FALSE(os_quick_write_utf8_file(path.c_str(), "lost", 4, false));
	EXPECT_EQ(take(os_quick_read_utf8_file(path.c_str())), "keep");
}

TEST_F(PlatformTest, AbsolutePathIsLexical)
{
	char cwd[1024];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	const std::string here = cwd;
	// None of these paths has to exist, because the text alone is worked on. "/a/b/../c/./d" loses
	// "b" to the ".." and becomes "/a/c/d"; at the root ".." has nothing to remove. Relative paths
	// start from the current folder.
	const struct {
		const char *in;
		std::string out;
	} cases[] = {
	    {"/a/b/../c/./d", "/a/c/d"},
	    {"//a///b/", "/a/b"},
	    {"/..", "/"},
	    {"./not/there/file.txt", here + "/not/there/file.txt"},
	    {"x/../y", here + "/y"},
	};
	for (const auto &c : cases) {
		char buf[1024];
		EXPECT_EQ(os_get_abs_path(c.in, buf, sizeof(buf)), c.out.size()) << c.in;
		EXPECT_EQ(std::string(buf), c.out) << c.in;
	}
	char tiny[4];
	// Seven characters and a terminator don't fit into four bytes. Failure is 0 here, unlike the
	// -1 of os_get_config_path.
	EXPECT_EQ(os_get_abs_path("/abcdef", tiny, sizeof(tiny)), 0u);
	EXPECT_EQ(os_get_abs_path("", tiny, sizeof(tiny)), 0u);
}

TEST_F(PlatformTest, FormattedFileNameExpandsEverySpecifier)
{
	// 2024-03-05 14:07:09 UTC, shown one hour east of UTC.
	standin_set_wall_time(1709647629, 3600);
	const struct {
		const char *format;
		const char *name;
	} cases[] = {
	    {"%CCYY-%MM-%DD %hh-%mm-%ss", "2024-03-05_15-07-09"},
	    {"%YY%%", "24%"},
	    {"%a %A %b %B", "Tue_Tuesday_Mar_March"},
	    {"%d %H %I %m %M %p %S %y %Y", "05_15_03_03_07_PM_09_24_2024"},
	    {"%s", "1709647629"},
	    {"%z %Z", "+0100_UTC+0100"},
	    {"%FPS %CRES %ORES %VF", "30_1920x1080_1280x720_NV12"},
	    {"rec/%CCYY/%q name", "rec/2024/%q_name"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(take(os_generate_formatted_filename("mkv", false, c.format)), std::string(c.name) + ".mkv")
		    << c.format;
	EXPECT_EQ(take(os_generate_formatted_filename("mp4", true, "%hh %mm")), "15 07.mp4");
	// Without an extension no dot is added either. A null format gives null.
	EXPECT_EQ(take(os_generate_formatted_filename(nullptr, true, "plain")), "plain");
	EXPECT_EQ(os_generate_formatted_filename("mp4", true, nullptr), nullptr);
}

TEST_F(PlatformTest, NameInsideFolderStaysBelowTheFolderWhicheverSeparator)
{
	// Both kinds of slash separate parts, and empty, "." and ".." parts are dropped. A ".." does
	// not cancel the part before it: "a/./../b\c.mkv" keeps its "a" and becomes "a/b/c.mkv". If
	// nothing is left, the name is "_".
	const struct {
		const char *name, *inside;
	} cases[] = {{"../../x.mkv", "x.mkv"},
		     {"..\\..\\x.mkv", "x.mkv"},
		     {"/tmp/x.mkv", "tmp/x.mkv"},
		     {"a/./../b\\c.mkv", "a/b/c.mkv"},
		     {"..", "_"},
		     {"", "_"},
		     {"rec//2024/x y.mkv", "rec/2024/x y.mkv"}};
	for (const auto &c : cases)
		EXPECT_EQ(take(os_name_inside_folder(c.name)), c.inside) << c.name;
	EXPECT_EQ(take(os_name_inside_folder(nullptr)), "_");
}

TEST_F(PlatformTest, ClockControls)
{
	standin_clock_set_ns(1000);
	EXPECT_EQ(os_gettime_ns(), 1000u);
	standin_clock_advance_ns(5000000000ull);
	// 1000 + 5000000000 = 5000001000.
	EXPECT_EQ(os_gettime_ns(), 5000001000ull);
	standin_clock_use_real(true);
	const uint64_t a = os_gettime_ns();
	os_sleep_ms(1);
	EXPECT_GT(os_gettime_ns(), a);
	// Back on the controlled clock, time moves only when a test moves it, so even a sleep leaves
	// the value unchanged.
	standin_clock_use_real(false);
	const uint64_t frozen = os_gettime_ns();
	os_sleep_ms(1);
	EXPECT_EQ(os_gettime_ns(), frozen);
}

TEST_F(PlatformTest, UuidsAreWellFormedAndSeedable)
{
	standin_seed_uuids(42);
	const std::string a = take(os_generate_uuid()), b = take(os_generate_uuid());
	// The same seed starts the same sequence again, so both values repeat in order.
	standin_seed_uuids(42);
	EXPECT_EQ(take(os_generate_uuid()), a);
	EXPECT_EQ(take(os_generate_uuid()), b);
	EXPECT_NE(a, b);
	ASSERT_EQ(a.size(), 36u);
	for (size_t i : {8, 13, 18, 23})
		EXPECT_EQ(a[i], '-');
	// In a random UUID, character 14 is the version, 4, and character 19 holds the variant, which
	// limits it to 8, 9, a or b.
	EXPECT_EQ(a[14], '4');
	EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
}

TEST_F(PlatformTest, WideCharacterConversionRoundTrips)
{
	// Fifteen bytes in UTF-8 but nine characters: two ASCII letters, a two-byte one, two more
	// letters and a space, a three-byte sign, a space and a four-byte picture. The last one fits
	// into a single wchar_t because that type has 32 bits on Linux.
	const char *text = "Sz\xC3\xA9ne \xE2\x82\xAC \xF0\x9F\x8E\xA5";
	wchar_t wide[32];
	const size_t n = os_utf8_to_wcs(text, 0, wide, 32);
	ASSERT_EQ(n, 9u);
	EXPECT_EQ(wide[2], L'\u00e9');
	EXPECT_EQ(wide[8], wchar_t(0x1F3A5));
	// A null target only measures, and gives the same count as the real conversion. The input
	// length 0 means up to the terminator.
	EXPECT_EQ(os_utf8_to_wcs(text, 0, nullptr, 0), n);
	char back[64];
	EXPECT_EQ(os_wcs_to_utf8(wide, n, back, sizeof(back)), std::strlen(text));
	EXPECT_STREQ(back, text);
	// The text ends after the first byte of a two-byte character, so the whole conversion gives 0,
	// not the part that was valid.
	EXPECT_EQ(os_utf8_to_wcs("bad \xC3", 0, wide, 32), 0u);
	EXPECT_EQ(os_utf8_to_wcs("\xC0\x80", 0, wide, 32), 0u) << "overlong forms are refused";
}

TEST_F(PlatformTest, InjectedSystemValues)
{
	standin_set_free_disk_space("/rec", 100);
	// The longest matching folder wins: files under /rec/fast get its own value, the rest of /rec
	// gets 100.
	standin_set_free_disk_space("/rec/fast", 52428800);
	EXPECT_EQ(os_get_free_disk_space("/rec/slow/file.mkv"), 100);
	EXPECT_EQ(os_get_free_disk_space("/rec/fast/file.mkv"), 52428800);
	EXPECT_EQ(os_get_free_disk_space("/rec"), 100);
	EXPECT_NE(os_get_free_disk_space("/recordings"), 100) << "prefixes match whole folders";

	standin_set_cpu_usage(12.5);
	os_cpu_usage_info_t *cpu = os_cpu_usage_info_start();
	EXPECT_EQ(os_cpu_usage_info_query(cpu), 12.5);
	os_cpu_usage_info_destroy(cpu);
	standin_set_resident_size(123456);
	EXPECT_EQ(os_get_proc_resident_size(), 123456u);
	// Zero is a value that can be injected, distinct from no value: only the reset below brings
	// the system's own figure back.
	standin_set_sys_total_size(0);
	EXPECT_EQ(os_get_sys_total_size(), 0u);
	standin_set_cores(4, 8);
	EXPECT_EQ(os_get_physical_cores(), 4);
	EXPECT_EQ(os_get_logical_cores(), 8);

	standin_reset();
	EXPECT_GT(os_get_sys_total_size(), 0u);
	EXPECT_GT(os_get_proc_resident_size(), 0u);
	EXPECT_GE(os_get_logical_cores(), 1);
	cpu = os_cpu_usage_info_start();
	EXPECT_GE(os_cpu_usage_info_query(cpu), 0.0);
	os_cpu_usage_info_destroy(cpu);
	EXPECT_EQ(os_cpu_usage_info_query(nullptr), 0.0);
}

TEST_F(PlatformTest, SleepInhibitionIsObservable)
{
	os_inhibit_t *inhibit = os_inhibit_sleep_create("VYN Video/audio");
	EXPECT_TRUE(os_inhibit_sleep_set_active(inhibit, true));
	EXPECT_TRUE(os_inhibit_sleep_set_active(inhibit, false));
	EXPECT_TRUE(os_inhibit_sleep_set_active(inhibit, true));
	os_inhibit_sleep_destroy(inhibit);
	EXPECT_FALSE(os_inhibit_sleep_set_active(nullptr, true));

	const standin_inhibit_call *calls = nullptr;
	// Three calls switch the state, and destroying the object while it is active adds a fourth
	// entry that switches it off. The call on null returns false and adds none.
	ASSERT_EQ(standin_sleep_inhibit_calls(&calls), 4u);
	const bool expected[] = {true, false, true, false};
	for (size_t i = 0; i < 4; i++) {
		EXPECT_STREQ(calls[i].reason, "VYN Video/audio");
		EXPECT_EQ(calls[i].active, expected[i]) << i;
	}
}

TEST_F(PlatformTest, ManualEventReleasesWaitersOnOtherThreads)
{
	os_event_t *event = nullptr;
	ASSERT_EQ(os_event_init(&event, OS_EVENT_TYPE_MANUAL), 0);
	// Either order of the threads works: a signal sent before the wait begins is kept by the
	// manual event. The join comes before the destroy, so the waiter is finished with the event by
	// then.
	std::thread waiter([event] { EXPECT_EQ(os_event_wait(event), 0); });
	EXPECT_EQ(os_event_signal(event), 0);
	waiter.join();
	EXPECT_EQ(os_event_wait(event), 0) << "a manual event stays signalled";
	os_event_destroy(event);
	EXPECT_EQ(os_event_wait(nullptr), -1);
}

TEST_F(PlatformTest, DlsymUsesTheDynamicLinker)
{
	// A null name opens the running program itself, through which the symbols of its loaded
	// libraries are found too.
	void *self = dlopen(nullptr, RTLD_NOW);
	EXPECT_NE(os_dlsym(self, "bmalloc"), nullptr);
	EXPECT_EQ(os_dlsym(self, "no_such_symbol_here"), nullptr);
	EXPECT_EQ(os_dlsym(nullptr, "bmalloc"), nullptr);
	dlclose(self);
}

} // namespace

TEST(StandinSleep, SkippedPausesAreRecordedAndForgottenWhenSkippingStarts)
{
	// Turning skipping on clears the record, so entries from earlier tests can't change the
	// counts. It is turned off at the end because no fixture resets it here.
	standin_sleep_skip(true);
	os_sleep_ms(3000);
	os_sleep_ms(7);
	ASSERT_EQ(standin_sleep_count(), 2u);
	EXPECT_EQ(standin_sleep_at(0), 3000u);
	EXPECT_EQ(standin_sleep_at(1), 7u);
	// An index past the last entry gives 0.
	EXPECT_EQ(standin_sleep_at(2), 0u);
	standin_sleep_skip(false);
	os_sleep_ms(1);
	EXPECT_EQ(standin_sleep_count(), 2u) << "real pauses are not recorded";
	standin_sleep_skip(true);
	EXPECT_EQ(standin_sleep_count(), 0u);
	standin_sleep_skip(false);
}
