/*
 * Checks how client credentials are scrambled and stored, how an account's stream key reaches the
 * stream service, and how the registry of sign-in services matches names. The parts are
 * independent of each other. The credentials and the registry live outside any fixture, so the
 * tests clear the first and fill the second only once.
 */
#include "services/account-fixture.hpp"
#include "services/client-credentials.hpp"
#include "shell/vyn-refs.hpp"

#include <vyn-service.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// DescrambleCredential works in place and gets no length, so the text is copied into a buffer with
// a zero byte at its end. Only that added byte is cut off again, which keeps zero bytes inside the
// text.
std::string Descrambled(std::string text, uint64_t key)
{
	std::vector<char> bytes(text.begin(), text.end());
	bytes.push_back('\0');
	DescrambleCredential(bytes.data(), key);
	return std::string(bytes.data(), bytes.size() - 1);
}

} // namespace

TEST(DescrambleCredential, EachByteTakesTheNextNibbleOfTheKeyLowestFirst)
{
	// Each byte is XORed with one nibble: '@' is 0x40, and the key 0x4321 gives 1, 2, 3, 4, hence
	// 0x41 to 0x44. In "ab\0cd" the walk turns 0x61 into 0x60 and 0x62 into 0x63, then stops. The
	// explicit lengths keep the text from being cut at its zero byte.
	struct Case {
		std::string text;
		uint64_t key;
		std::string expected;
	} cases[] = {
	    {"", 0x123456789ABCDEF0ull, ""},
	    // Nibbles 0x1, 0x2, 0x3, 0x4: key byte 0 gives its low then its high half.
	    {"@@@@", 0x4321, std::string("\x41\x42\x43\x44", 4)},
	    // After 16 bytes the key starts over.
	    {std::string(18, '0'), 0xFEDCBA9876543210ull, "0123456789:;<=>?01"},
	    // The first zero byte ends the walk; what follows stays.
	    {std::string("ab\0cd", 5), 0x11111, std::string("`c\0cd", 5)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(Descrambled(c.text, c.key), c.expected);
		// A nibble changes only the low four bits, so printable text cannot turn into a zero byte
		// that would end the second pass early.
		EXPECT_EQ(Descrambled(Descrambled(c.text, c.key), c.key), c.text) << "twice gives the text back";
	}
}

TEST(ClientCredentials, AreScrambledUntilUsed)
{
	const std::string id = "dummy-client-id-for-tests-0123456789";
	const uint64_t key = 0x0F1E2D3C4B5A6978ull;
	// Because the XOR undoes itself, the descrambling helper also serves to scramble the value
	// that is stored.
	SetClientCredential(ClientCredential::RestreamClientId, Descrambled(id, key), key);
	EXPECT_EQ(GetClientCredential(ClientCredential::RestreamClientId), id);
	SetClientCredential(ClientCredential::RestreamClientId, "", 0);
	EXPECT_EQ(GetClientCredential(ClientCredential::RestreamClientId), "");
}

namespace {

using StreamKeyTest = AccountTest;

} // namespace

TEST_F(StreamKeyTest, TheAccountsKeyReachesTheStreamServiceBeforeStreaming)
{
	// Only Twitch gets the bandwidth test suffix, and only with bwtest set. An account without a
	// key leaves the key the user typed.
	struct Case {
		const char *service;
		std::string streamKey;
		bool bwtest;
		const char *expected;
	} cases[] = {
	    {"Twitch", "live_123", true, "live_123?bandwidthtest=true"},
	    {"Twitch", "live_123", false, "live_123"},
	    {"Restream", "re_456", true, "re_456"},
	    {"Twitch", "", true, "typed-by-user"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.service) + " " + c.streamKey);
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "key", "typed-by-user");
		vyn_data_set_bool(settings, "bwtest", c.bwtest);
		VYNService service = Adopt(vyn_service_create("rtmp_common", "stream", settings, nullptr));
		main->SetService(service);

		TestAccount account(Auth::Def{c.service, Auth::Type::StreamKeyAccount});
		account.streamKey = c.streamKey;
		account.OnStreamConfig();

		VYNData after = Adopt(vyn_service_get_settings(main->GetService()));
		EXPECT_STREQ(vyn_data_get_string(after, "key"), c.expected);
	}
}

TEST(OAuthRegistry, CookieDeletionRunsForEveryMatchAndSignInForTheFirst)
{
	// The registered functions write to this list and can outlive the test body, so it is static.
	// The static flag below keeps a repeated run from registering the names twice.
	static std::vector<std::string> calls;
	static const bool registered = [] {
		for (const char *name : {"Cookie Test - RTMP", "Cookie Test - RTMPS"}) {
			const Auth::Def def = {name, Auth::Type::LinkedAccount, true, true};
			OAuth::RegisterOAuth(
			    def, [def] { return std::make_shared<TestAccount>(def); },
			    [name](QWidget *, const std::string &service) -> std::shared_ptr<Auth> {
				    calls.push_back(std::string("login ") + name + " for " + service);
				    return nullptr;
			    },
			    [name] { calls.push_back(std::string("cookies ") + name); });
		}
		return true;
	}();
	ASSERT_TRUE(registered);

	calls.clear();
	// A registered name matches when the service name contains it. "Cookie Test - RTMPS" contains
	// both names, so both deletions run, in the order of registration.
	OAuth::DeleteCookies("Cookie Test - RTMPS");
	EXPECT_EQ(calls, (std::vector<std::string>{"cookies Cookie Test - RTMP", "cookies Cookie Test - RTMPS"}));
	calls.clear();
	OAuth::DeleteCookies("Nothing Matches");
	EXPECT_TRUE(calls.empty());

	EXPECT_EQ(OAuth::Login(nullptr, "Cookie Test - RTMPS"), nullptr);
	// The first match decides, even though its sign-in returned no account; the second is not
	// tried.
	EXPECT_EQ(calls, (std::vector<std::string>{"login Cookie Test - RTMP for Cookie Test - RTMPS"}));
	EXPECT_EQ(OAuth::Login(nullptr, "Nothing Matches"), nullptr);
	EXPECT_EQ(calls.size(), 1u);
}
