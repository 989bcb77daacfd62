/*
 * Checks how Auth::Save and Auth::Load split an account between the credential store and the
 * profile's basic.ini. The tests put an account or plain config values into the main window, save
 * or load, and then look at both places and at the broadcast button. An account set by a test is
 * dropped before Auth::Load, so that what comes back can only have been rebuilt from stored data.
 */
#include "services/account-fixture.hpp"
#include "ui_VYNBasic.h"

#include <QFileInfo>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using AuthPersistenceTest = AccountTest;

// isHidden() reports an explicit hide, so the answer does not depend on the main window being on
// screen, as it would with isVisible().
bool BroadcastButtonOn(VYNBasic *main)
{
	return main->ui->broadcastButton->isEnabled() && !main->ui->broadcastButton->isHidden();
}

} // namespace

TEST_F(AuthPersistenceTest, SavingWithoutAnAccountWritesOnlyToRemoveAStoredType)
{
	const QByteArray before = ProfileText();
	// The time is kept as well as the text, because rewriting the same bytes would leave the text
	// equal.
	const QDateTime written = QFileInfo(profileFile("basic.ini")).lastModified();
	Auth::Save();
	EXPECT_EQ(ProfileText(), before) << "nothing to store: the file stays as it was";
	EXPECT_EQ(QFileInfo(profileFile("basic.ini")).lastModified(), written);

	config_set_string(main->Config(), "Auth", "Type", kTestService);
	Auth::Save();
	EXPECT_FALSE(ProfileText().contains("[Auth]"));
	EXPECT_FALSE(config_has_user_value(main->Config(), "Auth", "Type"));
}

TEST_F(AuthPersistenceTest, TokensGoToTheCredentialStoreAndTheRestToTheProfile)
{
	auto account = std::make_shared<TestAccount>(Auth::Def{kTestService, Auth::Type::StreamKeyAccount});
	// Both tokens contain the word SECRET, so a single search of the profile text shows whether
	// either of them leaked into it.
	account->refreshToken = "refresh-SECRET-1";
	account->token = "access-SECRET-2";
	account->expireTime = kNow + 3600;
	account->scopeVer = 1;
	main->SetAccount(account);
	Auth::Save();

	EXPECT_EQ(Stored("RefreshToken"), "refresh-SECRET-1");
	EXPECT_EQ(Stored("Token"), "access-SECRET-2");
	const QByteArray text = ProfileText();
	EXPECT_FALSE(text.contains("SECRET")) << text.constData();
	EXPECT_TRUE(text.contains("Type=Test Account Service"));
	EXPECT_TRUE(text.contains(QByteArray("ExpireTime=") + QByteArray::number(qulonglong(kNow + 3600))));
	EXPECT_TRUE(text.contains("ScopeVer=1"));

	main->SetAccount(nullptr);
	Auth::Load();
	ASSERT_NE(Account(), nullptr);
	EXPECT_EQ(Account()->refreshToken, "refresh-SECRET-1");
	EXPECT_EQ(Account()->token, "access-SECRET-2");
	EXPECT_EQ(Account()->expireTime, kNow + 3600);
	EXPECT_EQ(Account()->loadUICalls, 1);
	EXPECT_TRUE(BroadcastButtonOn(main.get()));
}

TEST_F(AuthPersistenceTest, AnUnusableStoredAccountStaysCurrentWithoutDocks)
{
	// Only the type is set and no token exists anywhere, so Load can create the account but has
	// nothing to sign in with.
	config_set_string(main->Config(), "Auth", "Type", kTestService);
	main->ResetBroadcastButtonState(true);
	Auth::Load();
	ASSERT_NE(Account(), nullptr) << "the account stays current";
	EXPECT_EQ(Account()->loadUICalls, 0);
	EXPECT_TRUE(BroadcastButtonOn(main.get())) << "the button is left alone";

	Auth::Save();
	EXPECT_TRUE(ProfileText().contains("Type=Test Account Service"));
	EXPECT_EQ(Stored("RefreshToken"), "");

	// A type without a registered definition gives no account at all, and unlike the case above
	// the button must go off.
	config_set_string(main->Config(), "Auth", "Type", "Unregistered");
	Auth::Load();
	EXPECT_EQ(main->Account(), nullptr);
	EXPECT_FALSE(BroadcastButtonOn(main.get()));
}

TEST_F(AuthPersistenceTest, TokensOfAnEarlierVersionMoveFromTheProfileIntoTheStore)
{
	config_set_string(main->Config(), "Auth", "Type", kTestService);
	// The tokens lie in the section named after the service. Load reads them from there; the move
	// is checked only after Save.
	config_set_string(main->Config(), kTestService, "RefreshToken", "old-refresh");
	config_set_string(main->Config(), kTestService, "Token", "old-token");
	config_set_uint(main->Config(), kTestService, "ExpireTime", kNow + 60);
	Auth::Load();
	ASSERT_NE(Account(), nullptr);
	EXPECT_EQ(Account()->refreshToken, "old-refresh");
	EXPECT_EQ(Account()->token, "old-token");
	EXPECT_EQ(Account()->loadUICalls, 1);

	Auth::Save();
	EXPECT_EQ(Stored("RefreshToken"), "old-refresh");
	EXPECT_EQ(Stored("Token"), "old-token");
	EXPECT_FALSE(ProfileText().contains("old-"));
	EXPECT_FALSE(config_has_user_value(main->Config(), kTestService, "RefreshToken"));
}

TEST_F(AuthPersistenceTest, AStoreThatRefusesATokenLeavesItInTheProfileUntilASaveWorks)
{
	auto account = std::make_shared<TestAccount>(Auth::Def{kTestService, Auth::Type::StreamKeyAccount});
	account->refreshToken = "kept-refresh";
	main->SetAccount(account);
	// A different value in the store lets the later load show which of the two places it was read
	// from.
	store.Set("Evening", kTestService, "RefreshToken", "stale-refresh");

	LogCapture log;
	store.SetFailSet(true);
	Auth::Save();
	EXPECT_TRUE(ProfileText().contains("RefreshToken=kept-refresh"));
	EXPECT_TRUE(log.contains("could not keep Test Account Service/RefreshToken", LOG_WARNING));
	// The warning names the service and the key, but the token's value must not reach the log.
	EXPECT_EQ(log.count("kept-refresh"), 0u);

	main->SetAccount(nullptr);
	Auth::Load();
	ASSERT_NE(Account(), nullptr);
	EXPECT_EQ(Account()->refreshToken, "kept-refresh") << "the profile's newer value wins over the store's";
	EXPECT_EQ(Account()->loadUICalls, 1);

	store.SetFailSet(false);
	Auth::Save();
	EXPECT_EQ(Stored("RefreshToken"), "kept-refresh");
	EXPECT_FALSE(ProfileText().contains("kept-refresh"));
}
