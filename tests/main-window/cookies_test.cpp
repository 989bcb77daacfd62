/*
 * Follows the browser panels' cookie store through a profile's life: opened on first use, flushed
 * when closed, copied when the profile is duplicated and emptied when it is removed. The CookieId
 * in the profile's Panels section ties these together, as it names both the folder on disk and the
 * path given to the store. The fixture puts a fake panel behind the global browserPanelInterface,
 * and the tests read what the fake recorded, even for stores already destroyed.
 */
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/switching-fixture.hpp"

#include <standin/fake-browser-panel.hpp>

#include <QFile>

namespace {

struct CookiesTest : SwitchingFixture {
	FakeBrowserPanel panel;

	void SetUp() override
	{
		SwitchingFixture::SetUp();
		OpenCurrent("Untitled", "Untitled");
		browserPanelInterface = &panel;
	}

	// The manager is destroyed while the interface still points at the fake, and the pointer is
	// cleared before the fake itself ends with the fixture.
	void TearDown() override
	{
		DestroyPanelCookieManager();
		browserPanelInterface = nullptr;
		SwitchingFixture::TearDown();
	}

	std::string CookieId(config_t *config) const
	{
		const char *id = config_get_string(config, "Panels", "CookieId");
		// An unset value reads as null, which std::string cannot be built from, so it becomes an
		// empty string.
		return id ? id : "";
	}

	QString StoreFolder(const std::string &id) const
	{
		return root.userPath("plugin_config/vyn-browser/vyn_profile_cookies/") + QString::fromStdString(id);
	}
};

} // namespace

TEST_F(CookiesTest, OneStoreOfTheProfileIsOpenedOnceTheBrowserIsReady)
{
	panel.SetInitialised(false);
	VYNBasic::InitBrowserPanelSafeBlock();
	// The second call must find the store already open: one wait and one store are expected in
	// total.
	VYNBasic::InitBrowserPanelSafeBlock();

	const std::string id = CookieId(main->Config());
	ASSERT_EQ(id.size(), 16u);
	// Spaces are allowed because identifiers can be padded with them, as in "   ABCDEF0123456": 3
	// spaces and 13 digits make 16 characters.
	EXPECT_EQ(id.find_first_not_of(" 0123456789ABCDEF"), std::string::npos);
	EXPECT_EQ(panel.WaitCalls(), 1);
	ASSERT_EQ(panel.CookieStores().size(), 1u);
	EXPECT_EQ(panel.CookieStores()[0]->storagePath, "vyn_profile_cookies/" + id);
	EXPECT_FALSE(panel.CookieStores()[0]->persistSessionCookies);
	EXPECT_NE(PanelCookieManager(), nullptr);
}

TEST_F(CookiesTest, ClosingFlushesTheStoreAndTheNextUseOpensItAgain)
{
	VYNBasic::InitBrowserPanelSafeBlock();
	DeletePanelCookies();
	DestroyPanelCookieManager();
	// Closing twice must do nothing more; the flush count below stays at 1.
	DestroyPanelCookieManager();

	auto first = panel.CookieStores().at(0);
	EXPECT_EQ(first->deletions, (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
	EXPECT_EQ(first->flushes, 1);
	EXPECT_TRUE(first->destroyed);
	EXPECT_EQ(PanelCookieManager(), nullptr);

	VYNBasic::InitBrowserPanelSafeBlock();
	EXPECT_EQ(panel.CookieStores().size(), 2u);
}

// The copy takes over the old identifier, and the current profile gets a fresh one whose folder
// receives the files. The Cache subfolder is left behind.
TEST_F(CookiesTest, DuplicateCopiesTheStoreAndSwapsTheIdentifiers)
{
	config_set_string(main->Config(), "Panels", "CookieId", "   ABCDEF0123456");
	QDir().mkpath(StoreFolder("   ABCDEF0123456") + "/Cache");
	ASSERT_TRUE(TempRoot::writeFile(StoreFolder("   ABCDEF0123456") + "/Cookies", "session"));
	ASSERT_TRUE(TempRoot::writeFile(StoreFolder("   ABCDEF0123456") + "/Cache/blob", "skipped"));

	ConfigHandle copy;
	copy.Open(Path("basic/profiles/Copy.ini").c_str(), CONFIG_OPEN_ALWAYS);
	DuplicateCurrentCookieProfile(copy);

	EXPECT_EQ(CookieId(copy), "   ABCDEF0123456");
	const std::string fresh = CookieId(main->Config());
	ASSERT_EQ(fresh.size(), 16u);
	EXPECT_NE(fresh, "   ABCDEF0123456");
	EXPECT_EQ(TempRoot::readFile(StoreFolder(fresh) + "/Cookies"), "session");
	EXPECT_FALSE(QDir(StoreFolder(fresh) + "/Cache").exists());
}

TEST_F(CookiesTest, DuplicateWithoutAStoreFolderStillSwapsTheIdentifiers)
{
	config_set_string(main->Config(), "Panels", "CookieId", "0000000000000001");
	ConfigHandle copy;
	copy.Open(Path("basic/profiles/Copy.ini").c_str(), CONFIG_OPEN_ALWAYS);
	DuplicateCurrentCookieProfile(copy);

	EXPECT_EQ(CookieId(copy), "0000000000000001");
	EXPECT_NE(CookieId(main->Config()), "0000000000000001");
	// With nothing to copy, no folder is made for the new identifier.
	EXPECT_FALSE(QDir(StoreFolder(CookieId(main->Config()))).exists());
}

TEST_F(CookiesTest, WithoutTheBrowserModuleNothingHappens)
{
	browserPanelInterface = nullptr;
	config_set_string(main->Config(), "Panels", "CookieId", "0000000000000001");
	ConfigHandle copy;
	copy.Open(Path("basic/profiles/Copy.ini").c_str(), CONFIG_OPEN_ALWAYS);

	VYNBasic::InitBrowserPanelSafeBlock();
	DuplicateCurrentCookieProfile(copy);
	EXPECT_EQ(PanelCookieManager(), nullptr);
	EXPECT_EQ(CookieId(copy), "");
	EXPECT_EQ(CookieId(main->Config()), "0000000000000001");
	EXPECT_TRUE(panel.CookieStores().empty());
}

TEST_F(CookiesTest, ProfileSwitchClosesTheStoreAndRemovalDeletesItsCookiesFirst)
{
	WriteProfile("Second", "[General]\nName=Second Profile\n");
	main->RefreshProfiles();

	VYNBasic::InitBrowserPanelSafeBlock();
	Entry(main->ui->profileMenu, "Second Profile")->trigger();
	auto first = panel.CookieStores().at(0);
	EXPECT_TRUE(first->destroyed);
	EXPECT_EQ(first->flushes, 1);
	// A switch closes the store but keeps its cookies; only the removal further down deletes them.
	EXPECT_TRUE(first->deletions.empty());

	VYNBasic::InitBrowserPanelSafeBlock();
	// Read before the removal, after which this profile is no longer the current one.
	const std::string secondId = CookieId(main->Config());
	ModalAnswerer answerer;
	answerer.press(QMessageBox::Yes);
	QMetaObject::invokeMethod(main.get(), "on_actionRemoveProfile_triggered");
	auto second = panel.CookieStores().at(1);
	EXPECT_EQ(second->storagePath, "vyn_profile_cookies/" + secondId);
	EXPECT_EQ(second->deletions.size(), 1u);
	EXPECT_TRUE(second->destroyed);
}
