/*
 * Tests the path of a signed file from a local server to the cache: FetchSignedUpdateFile sends
 * the digest of its cached copy, checks the signature of what it gets and stores it. Signed and
 * Reply build the server's answers, and Fetch runs one request. A fetch ends in one of three ways:
 * true, false when the service has no such file, or a thrown string, which FetchError turns into a
 * return value. Several tests fill the cache with a good copy first and then change the reply, the
 * copy or the key.
 */
#include "harness/http-test-server.hpp"
#include "harness/log-capture.hpp"
#include "harness/temp-root.hpp"
#include "shell/http-request.hpp"
#include "shell/signed-update-file.hpp"
#include "update-test-signer.hpp"

#include <update-crypto.hpp>
#include <vyn.h>
#include <standin-control.h>

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <regex>

using namespace std::chrono_literals;

namespace {

// Names the same file as cachedPath(), which starts one folder further down.
const char *const CachedFile = "vyn-studio/updates/branches.json";
const char *const FilePath = "/update_studio/branches.json";

class SignedUpdateFileTest : public UpdateServiceTest {
protected:
	void TearDown() override
	{
		UpdateServiceTest::TearDown();
		// The timeout unit and the write failures outlive the fixture object, so they are put back
		// here or a test that changes them would affect the next one.
		SetHttpTimeoutUnit(1000ms);
		standin_clear_write_failures();
	}

	static HttpTestServer::Response Signed(const std::string &body)
	{
		return Reply(200, body, {"X-Signature: " + UpdateTestSigner::Get().SignHex(body)});
	}
	static HttpTestServer::Response Reply(int status, std::string body = {}, std::vector<std::string> headers = {})
	{
		HttpTestServer::Response response;
		response.status = status;
		response.body = std::move(body);
		response.headers = std::move(headers);
		return response;
	}

	bool Fetch(std::string *text)
	{
		// The text pointer may be null: the file is then still verified and cached, but not handed
		// back.
		return FetchSignedUpdateFile(global, "branches", CachedFile, UpdateServiceFileUrl(FilePath), text);
	}
	// The message the fetch throws; empty when it throws nothing.
	std::string FetchError(std::string *text = nullptr)
	{
		try {
			Fetch(text);
		} catch (const std::string &message) {
			// The fetch throws a plain std::string, not a std::exception. Any other type passes
			// through and fails the test.
			return message;
		}
		return std::string();
	}

	QString cachedPath() const { return root.userPath("updates/branches.json"); }
	QByteArray cached() const { return TempRoot::readFile(cachedPath()); }

	static std::string Digest(const std::string &data)
	{
		// Must match the digest the fetch sends in If-None-Match: 20 bytes, written as 40
		// hexadecimal digits.
		Blake2bDigest digest(20);
		digest.Update(data.data(), data.size());
		return digest.FinalHex().value_or("");
	}
};

} // namespace

TEST_F(SignedUpdateFileTest, FreshFileIsVerifiedCachedAndThenAnsweredByNotModified)
{
	const std::string body = R"([{"name": "beta", "macos": true}])";
	server.respond(FilePath, Signed(body));

	std::string text;
	ASSERT_TRUE(Fetch(&text));
	EXPECT_EQ(text, body);
	EXPECT_EQ(cached().toStdString(), body);

	auto first = server.lastRequest(FilePath);
	EXPECT_EQ(first.method, "GET");
	// Nothing is cached yet, so there is no digest to send.
	EXPECT_FALSE(first.hasHeader("If-None-Match"));
	const std::string guid = first.header("X-VYN2-GUID");
	EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9a-f]{40}"))) << guid;
	// The config started without an identifier. The one made for the first request is stored there
	// and sent again by the second.
	EXPECT_EQ(guid, config_get_string(global, "General", "InstallGUID"));

	// The service has nothing newer: the cached copy answers, unchanged.
	server.respond(FilePath, Reply(304));
	// Emptied because the 304 reply has no body: the text can only come from the cached copy.
	text.clear();
	ASSERT_TRUE(Fetch(&text));
	EXPECT_EQ(text, body);
	EXPECT_EQ(cached().toStdString(), body);
	const auto second = server.lastRequest(FilePath);
	EXPECT_EQ(second.header("If-None-Match"), Digest(body));
	EXPECT_EQ(second.header("X-VYN2-GUID"), guid);

	// A newer file replaces the cached copy.
	const std::string newer = R"([{"name": "beta", "macos": true}, {"name": "nightly", "macos": true}])";
	server.respond(FilePath, Signed(newer));
	ASSERT_TRUE(Fetch(&text));
	EXPECT_EQ(text, newer);
	EXPECT_EQ(cached().toStdString(), newer);
}

TEST_F(SignedUpdateFileTest, MissingFileGivesFalseAndServerErrorsThrow)
{
	LogCapture log;
	std::string text = "untouched";
	// The server has no response set for this path. A missing file is an ordinary outcome, so it
	// logs nothing, caches nothing and leaves the output alone.
	EXPECT_FALSE(Fetch(&text));
	EXPECT_EQ(text, "untouched");
	EXPECT_TRUE(log.lines().empty());
	EXPECT_FALSE(QFile::exists(cachedPath()));

	server.respond(FilePath, Reply(500, "oops"));
	const std::string error = FetchError(&text);
	// rfind with position 0 tests for a prefix. The reason after it isn't compared, only required
	// to be there by the size check below.
	EXPECT_EQ(error.rfind("Failed to fetch branches file: ", 0), 0u) << error;
	EXPECT_GT(error.size(), std::string("Failed to fetch branches file: ").size());

	// A success status other than 200 and 304 is no file either.
	server.respond(FilePath, Reply(204));
	// Here the transfer itself succeeded, so no reason follows the prefix.
	EXPECT_EQ(FetchError(&text), "Failed to fetch branches file: ");
	EXPECT_EQ(text, "untouched");
}

TEST_F(SignedUpdateFileTest, BadSignaturesAreRejectedAndTheCachedCopyStays)
{
	const std::string good = R"([{"name": "stable-copy"}])";
	server.respond(FilePath, Signed(good));
	// Puts a good copy in the cache, which each rejected reply below must leave as it is.
	ASSERT_TRUE(Fetch(nullptr));

	const std::string tampered = R"([{"name": "evil", "macos": true}])";
	struct Case {
		const char *what;
		std::vector<std::string> headers;
		const char *reason;
	};
	// A 2048-bit key gives a signature of 256 bytes, or 512 digits. Without the first one 511
	// remain, which can't be split into bytes.
	const std::string oddLength = UpdateTestSigner::Get().SignHex(tampered).substr(1);
	// Each row fails for one reason. The 65536 digits are valid hexadecimal and even in number, so
	// only their length is wrong, and the zz row swaps two digits to keep the length right. The
	// last row is a well-formed signature, so it gets as far as the check against the key and logs
	// a different reason.
	const Case cases[] = {
	    {"no signature", {}, "Missing or invalid signature for branches: "},
	    {"odd length", {"X-Signature: " + oddLength}, "Missing or invalid signature for branches: "},
	    {"too long", {"X-Signature: " + std::string(65536, 'a')}, "Missing or invalid signature for branches: "},
	    {"not hexadecimal",
	     {"X-Signature: zz" + UpdateTestSigner::Get().SignHex(tampered).substr(2)},
	     "Missing or invalid signature for branches: "},
	    {"signature of another body",
	     {"X-Signature: " + UpdateTestSigner::Get().SignHex(good)},
	     "Signature check failed for branches"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		server.respond(FilePath, Reply(200, tampered, c.headers));
		LogCapture log;
		std::string text;
		// The caller gets the same message in every case; only the log tells the reasons apart.
		EXPECT_EQ(FetchError(&text), "Invalid branches signature");
		EXPECT_TRUE(text.empty());
		EXPECT_TRUE(log.contains(std::string("CheckDataSignature: ") + c.reason, LOG_WARNING));
		EXPECT_EQ(cached().toStdString(), good);
		// The next request still names the good copy.
		EXPECT_EQ(server.lastRequest(FilePath).header("If-None-Match"), Digest(good));
	}

	// A body changed in transit under a signature of the original.
	HttpTestServer::Response changed = Signed(tampered);
	// Flips the lowest bit of the fourth byte, which turns the n of "name" into an o. The length
	// stays the same, so only the signature can reveal the change.
	changed.body[3] ^= 1;
	server.respond(FilePath, changed);
	EXPECT_EQ(FetchError(), "Invalid branches signature");
	EXPECT_EQ(cached().toStdString(), good);
}

TEST_F(SignedUpdateFileTest, CachedCopyIsCheckedAgainAfterNotModified)
{
	const std::string good = R"([{"name": "beta", "macos": true}])";
	server.respond(FilePath, Signed(good));
	ASSERT_TRUE(Fetch(nullptr));

	// Someone edits the cached copy; the service, told its digest, answers "not modified".
	const std::string edited = R"([{"name": "evil", "macos": true}])";
	ASSERT_TRUE(TempRoot::writeFile(cachedPath(), QByteArray::fromStdString(edited)));
	// Not modified only means that the digest sent is accepted by the service. The copy's
	// signature is checked all the same, so an edited file isn't used.
	server.respond(FilePath, Reply(304));
	LogCapture log;
	std::string text;
	EXPECT_EQ(FetchError(&text), "Invalid branches signature");
	EXPECT_TRUE(text.empty());
	EXPECT_TRUE(log.contains("CheckDataSignature: Signature check failed for branches", LOG_WARNING));
	EXPECT_EQ(server.lastRequest(FilePath).header("If-None-Match"), Digest(edited));

	// The bad copy is gone, so the next fetch asks for the whole file again.
	EXPECT_FALSE(QFile::exists(cachedPath()));
	server.respond(FilePath, Signed(good));
	ASSERT_TRUE(Fetch(&text));
	EXPECT_FALSE(server.lastRequest(FilePath).hasHeader("If-None-Match"));
	EXPECT_EQ(text, good);
}

TEST_F(SignedUpdateFileTest, NotModifiedWithoutAReadableCopyThrows)
{
	server.respond(FilePath, Signed("[]"));
	ASSERT_TRUE(Fetch(nullptr));
	// With the copy gone the request has no digest to send, but the server is set to answer 304
	// anyway, leaving no text from either side.
	ASSERT_TRUE(QFile::remove(cachedPath()));

	server.respond(FilePath, Reply(304));
	LogCapture log;
	std::string text;
	const std::string path = cachedPath().toStdString();
	EXPECT_EQ(FetchError(&text), "Could not read file '" + path + "'");
	EXPECT_TRUE(log.contains("QuickReadFile: Failed to open file '" + path + "'", LOG_WARNING));
	// Without an output nothing is read.
	EXPECT_TRUE(Fetch(nullptr));
}

TEST_F(SignedUpdateFileTest, EmptyCachedCopyIsHashedToo)
{
	server.respond(FilePath, Signed(""));
	// Starts non-empty to show that an empty file is written to the output and not skipped.
	std::string text = "x";
	ASSERT_TRUE(Fetch(&text));
	EXPECT_EQ(text, "");
	ASSERT_TRUE(QFile::exists(cachedPath()));

	server.respond(FilePath, Reply(304));
	ASSERT_TRUE(Fetch(&text));
	// An empty copy still counts as a copy: its digest is sent, whereas a missing file sends no
	// header.
	EXPECT_EQ(server.lastRequest(FilePath).header("If-None-Match"), Digest(""));
}

TEST_F(SignedUpdateFileTest, MissingPublicKeyFailsUntilTheKeyIsBack)
{
	ASSERT_TRUE(QFile::remove(root.bundleResource("VYNPublicRSAKey.pem")));
	// SetUp installed the key. Forgetting it after the file is removed makes the next check look
	// for the file again.
	ForgetUpdatePublicKey();
	server.respond(FilePath, Signed("[]"));

	LogCapture log;
	EXPECT_EQ(FetchError(), "Invalid branches signature");
	EXPECT_TRUE(log.contains("CheckDataSignature: Could not find VYN public key file!", LOG_WARNING));
	// A file that couldn't be verified must not reach the cache.
	EXPECT_FALSE(QFile::exists(cachedPath()));

	// The key is looked for again on the next fetch.
	TempRoot::writeFile(root.bundleResource("VYNPublicRSAKey.pem"),
			    QByteArray::fromStdString(UpdateTestSigner::Get().PublicPem()));
	// No second ForgetUpdatePublicKey is needed, so a failed search for the key must not be
	// remembered.
	EXPECT_TRUE(Fetch(nullptr));
}

TEST_F(SignedUpdateFileTest, FailedWriteReturnsNothing)
{
	// The signature is good here, so the failure comes from storing the file. TearDown lifts the
	// block again.
	standin_fail_writes_under(root.userPath("updates").toUtf8().constData());
	server.respond(FilePath, Signed("[]"));
	LogCapture log;
	std::string text = "untouched";
	const std::string path = cachedPath().toStdString();
	EXPECT_EQ(FetchError(&text), "Could not write file '" + path + "'");
	// The output may be filled only after the cache write has succeeded.
	EXPECT_EQ(text, "untouched");
	EXPECT_TRUE(log.contains("QuickWriteFile: Failed to write file '" + path + "'", LOG_WARNING));
	EXPECT_FALSE(QFile::exists(cachedPath()));
}

TEST_F(SignedUpdateFileTest, InstallationIdentifierIsKeptOrReplacedWhenEmpty)
{
	server.respond(FilePath, Reply(404));
	config_set_string(global, "General", "InstallGUID", "my-own-id");
	// The identifier is a request header, so the server sees it even when it has no file to give.
	EXPECT_FALSE(Fetch(nullptr));
	EXPECT_EQ(server.lastRequest(FilePath).header("X-VYN2-GUID"), "my-own-id");

	// An identifier that is set but empty is treated like a missing one: a new one is made, sent
	// and stored.
	config_set_string(global, "General", "InstallGUID", "");
	EXPECT_FALSE(Fetch(nullptr));
	const std::string fresh = server.lastRequest(FilePath).header("X-VYN2-GUID");
	EXPECT_TRUE(std::regex_match(fresh, std::regex("[0-9a-f]{40}"))) << fresh;
	EXPECT_EQ(fresh, config_get_string(global, "General", "InstallGUID"));
}

TEST_F(SignedUpdateFileTest, SlowServiceTimesOutAndNoServiceFailsClearly)
{
	// Shortens the timeouts so that the request gives up long before the 2 s delay is over.
	SetHttpTimeoutUnit(5ms);
	HttpTestServer::Response slow = Signed("[]");
	slow.delay = 2s;
	server.respond(FilePath, slow);
	EXPECT_EQ(FetchError().rfind("Failed to fetch branches file: ", 0), 0u);

	SetUpdateServiceUrl(std::string());
	// This reason is a fixed text, so the whole message can be compared, unlike the timeout's
	// above.
	EXPECT_EQ(FetchError(), "Failed to fetch branches file: no update service is set");
}
