#pragma once

#include "harness/log-capture.hpp"
#include "main-window/profile-test-window.hpp"
#include "services/oauth.hpp"

#include <standin/fake-credential-store.hpp>
#include <util/config-file.h>

#include <functional>
#include <memory>
#include <string>

// An OAuth account whose renewed sign-in is scripted and whose docks are counted.
class TestAccount : public OAuthStreamKey {
public:
	explicit TestAccount(const Def &d) : OAuthStreamKey(d) {}

	using OAuth::expireTime;
	using OAuth::GetToken;
	using OAuth::refreshToken;
	using OAuth::scopeVer;
	using OAuth::token;
	using OAuthStreamKey::streamKey;

	void LoadUI() override { loadUICalls++; }
	bool RetryLogin() override
	{
		retryCalls++;
		return retryResult;
	}
	void Save() { SaveInternal(); }
	bool Load() { return LoadInternal(); }

	int loadUICalls = 0;
	int retryCalls = 0;
	bool retryResult = false;
};

inline const char *const kTestService = "Test Account Service";

// The test service is registered once per process, as the main window registers its own.
inline void RegisterTestAccount()
{
	static const bool done = [] {
		const Auth::Def def = {kTestService, Auth::Type::StreamKeyAccount, false, true};
		OAuth::RegisterOAuth(
		    def, [def] { return std::make_shared<TestAccount>(def); }, nullptr, nullptr);
		return true;
	}();
	(void)done;
}

// A main window over a temporary root whose profile "Evening Show" lives in the folder "Evening",
// with the in-memory credential store in place and the token clock fixed.
struct AccountTest : ProfileTest {
	static constexpr uint64_t kNow = 1'700'000'000;

	void SetUp() override
	{
		ProfileTest::SetUp();
		RegisterTestAccount();
		SetOAuthClock([] { return kNow; });
		main = MakeWindow();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		ASSERT_TRUE(main->InitBasicConfig());
	}
	void TearDown() override
	{
		main->SetAccount(nullptr);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		SetOAuthClock(nullptr);
		ProfileTest::TearDown();
	}

	TestAccount *Account() const { return dynamic_cast<TestAccount *>(main->Account().get()); }
	std::string Stored(const char *key) { return store.Get("Evening", kTestService, key).value_or("<none>"); }
	QByteArray ProfileText() const { return TempRoot::readFile(profileFile("basic.ini")); }

	FakeCredentialStore store;
	std::unique_ptr<ProfileTestWindow> main;
};
