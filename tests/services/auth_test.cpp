/*
 * Checks the registry that maps a service name to an account definition. Both tests fill it
 * through RegisterOnce, then query it by name through AuthType, External and Create.
 */
#include "services/auth.hpp"
#include "services/restream-auth.hpp"
#include "services/twitch-auth.hpp"
#include "services/youtube-api-wrappers.hpp"

#include <gtest/gtest.h>

namespace {

// The registry lives for the whole process; fill it once, as the main window does.
void RegisterOnce()
{
	// The initialiser of a function-local static runs on the first call only, so the tests can run
	// alone or in either order without registering twice.
	static bool done = [] {
		RegisterTwitchAuth();
		RegisterRestreamAuth();
		RegisterYoutubeAuth();
		return true;
	}();
	(void)done;
}

} // namespace

TEST(AuthRegistry, ServicesAreMatchedByTheFirstDefinitionTheirNameContains)
{
	RegisterOnce();
	struct Case {
		const char *service;
		Auth::Type type;
		bool external;
		bool account;
	} cases[] = {
	    {"YouTube - HLS", Auth::Type::LinkedAccount, true, true},
	    {"YouTube - RTMPS", Auth::Type::LinkedAccount, true, true},
	    {"My Restream Server", Auth::Type::StreamKeyAccount, false, true},
	    {"Twitch", Auth::Type::StreamKeyAccount, false, true},
	    {"twitch", Auth::Type::NoAccount, false, false},
	    {"", Auth::Type::NoAccount, false, false},
	};
	// Matching is by substring and respects case: "My Restream Server" finds Restream, while
	// "twitch" finds nothing, so its type is NoAccount and Create returns null.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.service);
		EXPECT_EQ(Auth::AuthType(c.service), c.type);
		EXPECT_EQ(Auth::External(c.service), c.external);
		EXPECT_EQ(Auth::Create(c.service) != nullptr, c.account);
	}
}

TEST(AuthRegistry, YouTubeAccountsAreApiClientsOfTheMatchedDefinition)
{
	RegisterOnce();
	std::shared_ptr<Auth> account = Auth::Create("YouTube - RTMPS");
	auto *youtube = dynamic_cast<YoutubeApiWrappers *>(account.get());
	ASSERT_NE(youtube, nullptr);
	// "YouTube - RTMP" is registered first and is contained in the name.
	EXPECT_EQ(youtube->service(), "YouTube - RTMP");
	EXPECT_TRUE(youtube->broadcastFlow());
	EXPECT_TRUE(youtube->GetBroadcastId().isEmpty());

	// With no API error to translate, the call returns false and must leave the caller's text
	// alone.
	QString message = "unchanged";
	EXPECT_FALSE(youtube->GetTranslatedError(message));
	EXPECT_EQ(message, "unchanged");

	EXPECT_EQ(dynamic_cast<YoutubeApiWrappers *>(Auth::Create("Twitch").get()), nullptr);
}
