/*
 * Opens the general page on prepared theme folders, branch lists, language files and config
 * values, then checks which rows its combos get and which one is selected. Entries turns a combo
 * into text and data pairs so that a whole list is compared at once, and PrintTo makes a mismatch
 * readable. The files and keys must be in place before Open, which fills the page from them. The
 * branch list, the updater flag and the video state outlive a test, so TearDown resets them.
 */
#include "settings-fixture.hpp"

#include "harness/log-capture.hpp"
#include "shell/update-branches.hpp"

#include <QStandardItemModel>

#include <vector>

namespace {

struct Entry {
	QString text;
	QString data;
	bool operator==(const Entry &) const = default;
};

// Data is read as a string, so a row without data gives an empty one.
std::vector<Entry> Entries(QComboBox *combo)
{
	std::vector<Entry> entries;
	for (int i = 0; i < combo->count(); i++)
		entries.push_back({combo->itemText(i), combo->itemData(i).toString()});
	return entries;
}

// gtest finds this through the namespace of Entry, so the two must stay together.
void PrintTo(const Entry &entry, std::ostream *os)
{
	*os << '{' << entry.text.toStdString() << ", " << entry.data.toStdString() << '}';
}

struct GeneralPageTest : SettingsTest {
	void TearDown() override
	{
		// The branch list is the run's own; later tests get the built-in one alone again.
		AppUpdateBranches().ReplaceUpdateBranches("[]");
		Launch().updaterDisabled = false;
		standin_set_video_active(false);
		SettingsTest::TearDown();
	}

	// The assertion needs a void function, and a failed write ends only this helper, not the
	// calling test.
	void Theme(const QString &folder, const char *name)
	{
		ASSERT_TRUE(TempRoot::writeFile(folder + "/" + name, "QWidget { }\n"));
	}
};

} // namespace

TEST_F(GeneralPageTest, ThemesComeFromTheUserFolderFirstThenTheBundle)
{
	const QString user = root.userPath("themes");
	const QString bundle = root.bundleResource("themes");
	// Without the bundle's own themes, only the files written here can be listed.
	QDir(bundle).removeRecursively();
	QDir().mkpath(user);
	Theme(bundle, "Yami.qss");
	Theme(bundle, "System.qss");
	Theme(bundle, "Default.qss"); // shown as "Default": never listed
	Theme(user, "Mine.qss");
	Theme(user, "notes.txt");
	// A folder with the right suffix and a text file must both stay out of the list.
	QDir().mkpath(user + "/Folder.qss");

	struct Case {
		bool userYami;
		const char *current;
		std::vector<Entry> entries; // sorted by data
		const char *selected;
	};
	// The order matters: the second case adds Yami.qss to the user folder, where it stays. The
	// user's file then replaces the bundled one, and the entry loses its "(Default)" mark.
	const Case cases[] = {
	    {false, "Yami", {{"Mine", "Mine"}, {"System", "System"}, {"Yami (Default)", "Yami"}}, "Yami"},
	    {true, "System", {{"Mine", "Mine"}, {"System", "System"}, {"Yami", "Yami"}}, "System"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.current);
		if (c.userYami)
			Theme(user, "Yami.qss");
		config_set_string(global, "General", "CurrentTheme3", c.current);
		Open();
		// The rows are sorted here, so their order in the combo is not part of the check.
		std::vector<Entry> entries = Entries(Form().theme);
		std::sort(entries.begin(), entries.end(),
			  [](const Entry &a, const Entry &b) { return a.data < b.data; });
		EXPECT_EQ(entries, c.entries);
		EXPECT_EQ(Form().theme->currentData().toString(), c.selected);
		EXPECT_EQ(dialog->openingTheme, c.current);
	}

	// The marked default is saved under its bare name, and a later Cancel keeps it.
	QFile::remove(user + "/Yami.qss");
	// Another theme is stored first, so that choosing Yami is a real change.
	config_set_string(global, "General", "CurrentTheme3", "System");
	Open();
	Form().theme->setCurrentIndex(Form().theme->findData("Yami"));
	EXPECT_EQ(Form().theme->currentText(), "Yami (Default)");
	Apply();
	EXPECT_STREQ(config_get_string(global, "General", "CurrentTheme3"), "Yami");
	EXPECT_EQ(dialog->openingTheme, "Yami");
}

TEST_F(GeneralPageTest, UpdateChannelsListVisibleBranchesAndSelectTheStoredOne)
{
	AppUpdateBranches().ReplaceUpdateBranches(R"([
		{"name": "beta", "display_name": "Beta", "description": "b", "enabled": true, "visible": true, "macos": true},
		{"name": "hidden", "display_name": "Hidden", "description": "h", "enabled": true, "visible": false, "macos": true},
		{"name": "off", "display_name": "Off", "description": "o", "enabled": false, "visible": true, "macos": true}
	])");
	const Entry stable{"Stable - Stable releases (Default)", "stable"};
	// The text for beta is not built from the name and description given above, while the one for
	// off is, with a prefix because it is disabled.
	const Entry beta{"Beta / Release Candidates - Versions that may be unstable, for testing", "beta"};
	const Entry off{"(Disabled) Off - o", "off"};

	struct Case {
		const char *stored; // null: not stored
		std::vector<Entry> entries;
		const char *selected;
	};
	// The case with nothing stored must run first, since the later ones leave their value in the
	// config. A hidden branch is listed only while it is the stored one.
	const Case cases[] = {
	    {nullptr, {stable, beta, off}, "stable"},
	    {"", {stable, beta, off}, "stable"},
	    {"nosuch", {stable, beta, off}, "stable"},
	    {"beta", {stable, beta, off}, "beta"},
	    {"hidden", {stable, beta, {"Hidden - h", "hidden"}, off}, "hidden"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.stored ? c.stored : "(none)");
		if (c.stored)
			config_set_string(global, "General", "UpdateBranch", c.stored);
		Open();
		QComboBox *box = Form().updateChannelBox;
		EXPECT_EQ(Entries(box), c.entries);
		EXPECT_EQ(box->currentData().toString(), c.selected);

		// The disabled branch cannot be chosen.
		auto *model = qobject_cast<QStandardItemModel *>(box->model());
		// Whether a single row is enabled is known to the model's items, not to the combo.
		ASSERT_NE(model, nullptr);
		for (int i = 0; i < box->count(); i++)
			EXPECT_EQ(model->item(i)->isEnabled(), box->itemData(i) != "off") << i;
	}
}

TEST_F(GeneralPageTest, MultiviewLayoutsKeepTheirOrderAcrossDiscards)
{
	// Value 5 comes before 4, so the stored 4 is found at row 5.
	const std::vector<int> order = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9};
	config_set_int(global, "BasicWindow", "MultiviewLayout", 4);
	Open();
	// Repeated rounds would show a reload that appends rows, as the count would pass 10.
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		QComboBox *layouts = Form().multiviewLayout;
		ASSERT_EQ(layouts->count(), 10);
		std::vector<int> data;
		for (int i = 0; i < layouts->count(); i++) {
			data.push_back(layouts->itemData(i).toInt());
			// A text that still begins with "Basic." is an untranslated key.
			EXPECT_FALSE(layouts->itemText(i).startsWith("Basic.")) << i;
		}
		EXPECT_EQ(data, order);
		EXPECT_EQ(layouts->currentIndex(), 5);
		EXPECT_EQ(layouts->itemText(5), "Horizontal, Top (24 Scenes)");

		// A user edit, then No to keeping it: the page is loaded again.
		layouts->setCurrentIndex(0);
		EXPECT_TRUE(dialog->generalModified);
		// The answer is queued before the question is asked. After No the stored layout is
		// selected again, which the next round checks.
		answerer.press(QMessageBox::No);
		EXPECT_TRUE(dialog->AskToApplyChanges());
	}

	config_set_int(global, "BasicWindow", "MultiviewLayout", 42);
	Open();
	// No row has the value 42, so nothing is selected.
	EXPECT_EQ(Form().multiviewLayout->currentIndex(), -1);
}

TEST_F(GeneralPageTest, LanguagesAreSortedByNameAndLockedWhileVideoRuns)
{
	// The file is deliberately out of order: sorting by name gives Deutsch, English, Français and
	// puts en-US at row 1.
	ASSERT_TRUE(TempRoot::writeFile(root.bundleResource("locale.ini"),
					"[fr-FR]\nName=Français\n[en-US]\nName=English\n[de-DE]\nName=Deutsch\n"));
	for (bool videoActive : {false, true}) {
		SCOPED_TRACE(videoActive);
		standin_set_video_active(videoActive);
		Open();
		EXPECT_EQ(Entries(Form().language),
			  (std::vector<Entry>{{"Deutsch", "de-DE"}, {"English", "en-US"}, {"Français", "fr-FR"}}));
		EXPECT_EQ(Form().language->currentData().toString(), "en-US");
		EXPECT_EQ(dialog->loadedLanguageIndex, 1);
		EXPECT_EQ(Form().language->isEnabled(), !videoActive);
	}
}

TEST_F(GeneralPageTest, UnreadableLanguageListLeavesTheCurrentLanguageAlone)
{
	ASSERT_TRUE(QFile::remove(root.bundleResource("locale.ini")));
	// The capture must exist before Open, which writes the warning.
	LogCapture log;
	Open();
	ASSERT_EQ(Form().language->count(), 1);
	EXPECT_EQ(Form().language->currentData().toString(), "en-US");
	EXPECT_FALSE(Form().language->currentText().isEmpty());
	EXPECT_TRUE(log.contains("could not list the languages: Could not find locale.ini path", LOG_WARNING));
}

TEST_F(GeneralPageTest, UpdaterGroupIsHiddenWhenTheUpdaterIsOff)
{
	for (bool disabled : {false, true}) {
		Launch().updaterDisabled = disabled;
		Open();
		EXPECT_EQ(Form().updateSettingsGroupBox->isHidden(), disabled);
	}
}
