/*
 * Checks that an account's secrets stay with the right profile while profiles are duplicated,
 * renamed, removed or switched. Secrets are kept per profile folder: Stored reads them from the
 * store, while CurrentRefreshToken reads the account in use. Each test changes the profile and
 * then compares the two.
 */
#include "main-window/switching-fixture.hpp"
#include "services/account-fixture.hpp"

#include <QAction>
#include <QDialog>
#include <QLineEdit>

namespace {

struct ProfileCredentialsTest : SwitchingFixture {
	void SetUp() override
	{
		// The account type is registered before a profile names it, and the first account is set
		// after "Untitled" is opened, so that it belongs to that profile.
		SwitchingFixture::SetUp();
		RegisterTestAccount();
		WriteProfile("Second", "[General]\nName=Second Profile\n[Auth]\nType=Test Account Service\n");
		store.Set("Second", kTestService, "RefreshToken", "second-refresh");
		OpenCurrent("Untitled", "Untitled");

		auto account = std::make_shared<TestAccount>(Auth::Def{kTestService, Auth::Type::StreamKeyAccount});
		account->refreshToken = "first-refresh";
		account->token = "first-token";
		main->SetAccount(account);
	}
	void TearDown() override
	{
		// Lets go of the account before the base fixture is torn down.
		main->SetAccount(nullptr);
		SwitchingFixture::TearDown();
	}

	std::string Stored(const char *profile, const char *key = "RefreshToken")
	{
		return store.Get(profile, kTestService, key).value_or("<none>");
	}
	std::string CurrentRefreshToken() const
	{
		// The cast gives null both for no account and for one of another type.
		auto *account = dynamic_cast<TestAccount *>(main->Account().get());
		return account ? account->refreshToken : "<no account>";
	}

	FakeCredentialStore store;
};

std::function<void(QWidget *)> Type(const QString &text)
{
	// The text is captured by value because the function runs later, when the dialog opens.
	return [text](QWidget *w) {
		w->findChild<QLineEdit *>()->setText(text);
		qobject_cast<QDialog *>(w)->accept();
	};
}

} // namespace

// The copy gets the refresh token and the token, and the original keeps its own.
TEST_F(ProfileCredentialsTest, ADuplicateKeepsAWorkingAccount)
{
	ASSERT_TRUE(main->DuplicateProfile("Copy"));
	EXPECT_EQ(GlobalValue("ProfileDir"), "Copy");
	EXPECT_EQ(CurrentRefreshToken(), "first-refresh");
	EXPECT_EQ(Stored("Copy"), "first-refresh");
	EXPECT_EQ(Stored("Copy", "Token"), "first-token");
	EXPECT_EQ(Stored("Untitled"), "first-refresh");
	EXPECT_EQ(Stored("Second"), "second-refresh");
}

TEST_F(ProfileCredentialsTest, ARenameMovesTheSecrets)
{
	ModalAnswerer answerer;
	answerer.then(Type("Renamed"));
	QMetaObject::invokeMethod(main.get(), "on_actionRenameProfile_triggered");
	ASSERT_EQ(GlobalValue("ProfileDir"), "Renamed");
	EXPECT_EQ(CurrentRefreshToken(), "first-refresh");
	EXPECT_EQ(Stored("Renamed"), "first-refresh");
	EXPECT_EQ(Stored("Untitled"), "<none>");
}

TEST_F(ProfileCredentialsTest, ARemovedProfileLeavesNoSecretAndTheNextKeepsItsOwn)
{
	QMetaObject::invokeMethod(main.get(), "on_actionRemoveProfile_triggered", Q_ARG(bool, true));
	ASSERT_EQ(GlobalValue("ProfileDir"), "Second");
	EXPECT_EQ(Stored("Untitled"), "<none>");
	EXPECT_EQ(Stored("Untitled", "Token"), "<none>");
	EXPECT_EQ(Stored("Second"), "second-refresh") << "the removed profile's account is not filed under the next";
	EXPECT_EQ(CurrentRefreshToken(), "second-refresh");

	// "Third" becomes current first, so "Second Profile" is then deleted while not in use; its
	// secret under the folder "Second" must go too.
	main->DeleteProfile("Untitled");
	ASSERT_TRUE(main->NewProfile("Third"));
	main->DeleteProfile("Second Profile");
	EXPECT_EQ(Stored("Second"), "<none>");
}

TEST_F(ProfileCredentialsTest, ASwitchFilesTheAccountUnderTheProfileItBelongsTo)
{
	main->RefreshProfiles();
	// The menu is searched by display name, the store by folder name.
	QAction *second = Entry(main->ui->profileMenu, "Second Profile");
	ASSERT_NE(second, nullptr);
	second->trigger();
	ASSERT_EQ(GlobalValue("ProfileDir"), "Second");
	EXPECT_EQ(Stored("Untitled"), "first-refresh");
	EXPECT_EQ(Stored("Second"), "second-refresh");
	EXPECT_EQ(CurrentRefreshToken(), "second-refresh");
}
