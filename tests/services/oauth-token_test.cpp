/*
 * Sends GetToken of a test account to a local HTTP server and checks the form it posts, the token
 * fields it leaves behind, the failure box and the log. Each test prepares the account's stored
 * fields and the server's reply, then calls GetToken, mostly through Call(), which also reports
 * whether a box came up. Expiry times are written relative to the fixture's kNow, so the limits
 * can be tested to the second.
 */
#include "harness/english-locale.hpp"
#include "harness/http-test-server.hpp"
#include "harness/modal-answerer.hpp"
#include "services/account-fixture.hpp"
#include "shell/http-request.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

struct OAuthTokenTest : AccountTest {
	void SetUp() override
	{
		AccountTest::SetUp();
		locale = std::make_unique<EnglishLocale>(root.home());
		// One test compares the full English text of a box, so a locale that failed to load stops
		// the test here.
		ASSERT_TRUE(locale->loaded());
		account = std::make_shared<TestAccount>(Auth::Def{kTestService, Auth::Type::StreamKeyAccount});
	}
	void TearDown() override
	{
		// The time-out test shrinks this unit to 10 ms. It is not held by the fixture, so it is
		// put back here for the tests that follow.
		SetHttpTimeoutUnit(1000ms);
		account.reset();
		locale.reset();
		AccountTest::TearDown();
	}

	// Runs the call with one box answered if it comes; tells whether it came.
	bool Call(const std::string &code, bool retry, bool &boxShown, const std::string &clientId = "client-7")
	{
		ModalAnswerer answerer;
		// The box is optional: a good reply, or a call with retry set, brings none.
		answerer.press(QMessageBox::Ok).ifShown();
		const bool result = account->GetToken(server.url("/token").c_str(), clientId, 1, code, retry);
		boxShown = !answerer.seen().isEmpty();
		// front() needs an entry. Without a box, boxText keeps what it held before.
		if (boxShown)
			boxText = answerer.seen().front().text;
		return result;
	}

	std::unique_ptr<EnglishLocale> locale;
	QString boxText;

	HttpTestServer server;
	std::shared_ptr<TestAccount> account;
};

} // namespace

TEST_F(OAuthTokenTest, TokensAreKeptExchangedOrRefreshedAsTheReplySays)
{
	struct Case {
		const char *name;
		std::string token;
		std::optional<int64_t> expiresIn; // relative to now; none: no stored expiry
		std::string code;
		int status;
		std::string reply;
		bool retry;
		// Expected.
		bool requestSent;
		std::string form;
		bool result;
		std::string tokenAfter;
		std::string refreshAfter;
		// Zero works as a marker, because a stored expiry may be any value and a failed call must
		// leave it as it was.
		uint64_t expireAfter; // 0: the stored one
		// Becomes 1, the version Call() asks for, when an exchange succeeds completely. A refresh
		// leaves it at 0.
		int scopeAfter;
		bool box;
		std::string logLine;
	};
	// The whole body is compared, so the order of the fields counts too. R0 is the refresh token
	// that the loop gives the account before each call.
	const std::string refreshForm = "action=redirect&client_id=client-7&grant_type=refresh_token&refresh_token=R0";
	const std::string exchangeForm = "action=redirect&client_id=client-7&grant_type=authorization_code&code=CODE-9";
	// A token is used as it is with five seconds left and refreshed with four. A refresh keeps R0
	// even if the reply brings another refresh token. An exchange whose reply lacks one fails, yet
	// T4 and its expiry are already stored by then and the old refresh token is gone. Error
	// replies leave the token, the refresh token and the expiry untouched.
	const Case cases[] = {
	    {"still valid at now + 5", "T0", 5, "", 200, "", false, false, "", true, "T0", "R0", 0, 0, false, ""},
	    {"refreshed at now + 4", "T0", 4, "", 200, R"({"access_token":"T1","expires_in":3600})", false, true,
	     refreshForm, true, "T1", "R0", kNow + 3600, 0, false, ""},
	    {"no expiry counts as expired", "T0", std::nullopt, "", 200, R"({"access_token":"T1","expires_in":60})",
	     false, true, refreshForm, true, "T1", "R0", kNow + 60, 0, false, ""},
	    {"code exchange", "T0", 1000, "CODE-9", 200,
	     R"({"access_token":"T2","refresh_token":"R2","expires_in":100})", false, true, exchangeForm, true, "T2",
	     "R2", kNow + 100, 1, false, ""},
	    {"refresh keeps the refresh token", "", 0, "", 200,
	     R"({"access_token":"T3","refresh_token":"R-ignored","expires_in":10})", false, true, refreshForm, true,
	     "T3", "R0", kNow + 10, 0, false, ""},
	    {"exchange without refresh token", "T0", 0, "CODE-9", 200, R"({"access_token":"T4","expires_in":10})",
	     false, true, exchangeForm, false, "T4", "", kNow + 10, 0, true,
	     "GetTokenInternal: Failed to get refresh token from remote: "},
	    {"invalid_grant with 200", "", 0, "", 200, R"({"error":"invalid_grant"})", false, true, refreshForm, false,
	     "", "R0", 0, 0, true, "GetTokenInternal: invalid_grant: "},
	    {"invalid_grant with 400", "", 0, "", 400,
	     R"({"error":"invalid_grant","error_description":"Token has been revoked."})", false, true, refreshForm,
	     false, "", "R0", 0, 0, true, "GetTokenInternal: invalid_grant: Token has been revoked."},
	    {"other error with 401 shows its description", "", 0, "", 401,
	     R"({"error":"invalid_client","error_description":"Unknown client."})", false, true, refreshForm, false, "",
	     "R0", 0, 0, true, "GetTokenInternal: invalid_client: Unknown client."},
	    {"retry set: no box, no renewed sign-in", "", 0, "", 200, R"({"error":"invalid_grant"})", true, true,
	     refreshForm, false, "", "R0", 0, 0, false, "GetTokenInternal: invalid_grant: "},
	    {"not JSON", "", 0, "", 200, "<html>", false, true, refreshForm, false, "", "R0", 0, 0, true,
	     "GetTokenInternal: Failed to parse json: "},
	    {"500 without an error object", "", 0, "", 500, "oops", false, true, refreshForm, false, "", "R0", 0, 0,
	     true, "GetTokenInternal: Failed to get token from remote: The requested URL returned error: 500"},
	    {"no expires_in", "", 0, "", 200, R"({"access_token":"T5"})", false, true, refreshForm, true, "T5", "R0",
	     kNow, 0, false, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// One account serves all the cases, so each field a call may change is set again;
		// otherwise the outcome of one case would leak into the next.
		account->token = c.token;
		account->refreshToken = "R0";
		account->scopeVer = 0;
		// No stored expiry becomes 0, whereas an expiresIn of 0 becomes kNow, a token that runs
		// out at this moment.
		account->expireTime = c.expiresIn ? kNow + *c.expiresIn : 0;
		account->retryCalls = 0;
		const uint64_t storedExpiry = account->expireTime;
		server.respond("/token",
			       HttpTestServer::Response{c.status, {"Content-Type: application/json"}, c.reply});
		// The server counts across the whole test, so only the difference belongs to this case.
		const size_t requestsBefore = server.requestCount();

		LogCapture log;
		bool box = false;
		EXPECT_EQ(Call(c.code, c.retry, box), c.result);

		EXPECT_EQ(server.requestCount() - requestsBefore, c.requestSent ? 1u : 0u);
		// Without a new request, lastRequest() would not describe this case, so the form is looked
		// at only when one was sent.
		if (c.requestSent) {
			const HttpTestServer::Request request = server.lastRequest("/token");
			EXPECT_EQ(request.method, "POST");
			EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
			EXPECT_EQ(request.body, c.form);
		}
		EXPECT_EQ(account->token, c.tokenAfter);
		EXPECT_EQ(account->refreshToken, c.refreshAfter);
		EXPECT_EQ(account->expireTime, c.expireAfter ? c.expireAfter : storedExpiry);
		EXPECT_EQ(account->scopeVer, c.scopeAfter);
		EXPECT_EQ(box, c.box);
		// Only a refused grant leads to a renewed sign-in, and only when retry is false. It is
		// tried once. Here it does not succeed, so the box still follows.
		const bool invalidGrant = c.reply.find("invalid_grant") != std::string::npos;
		EXPECT_EQ(account->retryCalls, invalidGrant && !c.retry ? 1 : 0);
		if (!c.logLine.empty()) {
			EXPECT_TRUE(log.contains(c.logLine, LOG_WARNING));
		}
		// Goes through each captured line, in the good cases as well as the failed ones, because
		// tokens, codes and the client ID must not reach the log.
		for (const std::string &line : log.texts()) {
			for (const char *secret : {"R0", "T0", "T1", "T2", "R2", "CODE-9", "client-7"})
				EXPECT_EQ(line.find(secret), std::string::npos) << line;
		}
	}
}

TEST_F(OAuthTokenTest, AFailureBoxNamesTheServiceAndTheServicesOwnReason)
{
	account->refreshToken = "R0";
	server.respond("/token", HttpTestServer::Response{
				     400, {}, R"({"error":"invalid_client","error_description":"Unknown client."})"});
	bool box = false;
	EXPECT_FALSE(Call("", false, box));
	ASSERT_TRUE(box);
	EXPECT_EQ(boxText, "Failed to authenticate with Test Account Service:\n\ninvalid_client: Unknown client.");
}

TEST_F(OAuthTokenTest, ARenewedSignInAnswersForARefusedGrant)
{
	account->refreshToken = "R0";
	// Makes the renewed sign-in succeed, so GetToken returns true although the server refused the
	// grant.
	account->retryResult = true;
	server.respond("/token", HttpTestServer::Response{400, {}, R"({"error":"invalid_grant"})"});
	// Starts as true, so that the check below proves Call() has cleared it.
	bool box = true;
	EXPECT_TRUE(Call("", false, box));
	EXPECT_FALSE(box);
	EXPECT_EQ(account->retryCalls, 1);
}

TEST_F(OAuthTokenTest, FormValuesAreEncodedOnlyWhereTheyWouldBreakTheForm)
{
	server.respond("/token", HttpTestServer::Response{200, {}, R"({"access_token":"T","refresh_token":"R"})"});
	// This form of GetToken also takes a client secret and a redirect address. The characters & =
	// + % and the space are escaped, so "id&x=1" becomes "id%26x%3D1" and cannot start a new
	// field. Colons, slashes, dots and tildes pass unchanged, as the redirect address and the code
	// show.
	ASSERT_TRUE(account->GetToken(server.url("/token").c_str(), "id&x=1", "s+e%c r", "http://127.0.0.1:5123", 1,
				      "4/0A-b_c.d~e", true));
	EXPECT_EQ(server.lastRequest("/token").body,
		  "action=redirect&client_id=id%26x%3D1&client_secret=s%2Be%25c%20r&redirect_uri=http://127.0.0.1:5123"
		  "&grant_type=authorization_code&code=4/0A-b_c.d~e");
}

TEST_F(OAuthTokenTest, AServerThatNeverAnswersFailsWithinTheTimeOut)
{
	// The server holds its reply for 60 seconds. With the unit at 10 ms the call has to give up
	// long before that, and the limit of 5 seconds leaves room for a slow machine.
	SetHttpTimeoutUnit(10ms);
	account->refreshToken = "R0";
	server.respond("/token", HttpTestServer::Response{200, {}, "{}", 60s});
	LogCapture log;
	bool box = false;
	const auto started = std::chrono::steady_clock::now();
	EXPECT_FALSE(Call("", true, box));
	EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
	EXPECT_TRUE(log.contains("GetTokenInternal: Failed to get token from remote: ", LOG_WARNING));
}

TEST_F(OAuthTokenTest, AnOutdatedScopeAsksForANewSignInFirst)
{
	account->token = "T0";
	account->refreshToken = "R0";
	account->expireTime = kNow + 1000;
	// Version 1 is stored and the call asks for 2, so a new sign-in comes first. A stored 0 does
	// not cause this: the table above starts from 0 and asks for 1 without one.
	account->scopeVer = 1;
	ModalAnswerer answerer;
	// The box is expected here, so there is no ifShown().
	answerer.press(QMessageBox::Ok);
	EXPECT_TRUE(account->GetToken(server.url("/token").c_str(), "client-7", 2, "", false));
	EXPECT_EQ(account->retryCalls, 1);
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(account->token, "T0") << "still valid, so no request";
	EXPECT_EQ(server.requestCount(), 0u);
}
