/*
 * Checks the updater's crypto helpers against OpenSSL and against known or repeated results.
 * TestKey makes keys at run time and signs a body, so the signature test needs no stored secret
 * and can alter one input at a time. The digest test compares one large update with the same bytes
 * fed in blocks. The install GUID tests work on a real config file below a temporary root, and the
 * random tests look only for values that differ between calls.
 */
#include "harness/temp-root.hpp"

#include <update-crypto.hpp>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <set>
#include <thread>

namespace {

// A key pair made for the test run only.
struct TestKey {
	// Takes ownership of the key, which the destructor frees, so a key must be handed to one
	// TestKey only.
	explicit TestKey(EVP_PKEY *key) : key(key) {}
	~TestKey() { EVP_PKEY_free(key); }

	std::string PublicPem() const
	{
		BIO *bio = BIO_new(BIO_s_mem());
		PEM_write_bio_PUBKEY(bio, key);
		char *data = nullptr;
		// The pointer leads into the BIO's own memory, so the text is copied into the string
		// before BIO_free.
		const long size = BIO_get_mem_data(bio, &data);
		std::string pem(data, static_cast<size_t>(size));
		BIO_free(bio);
		return pem;
	}

	std::string Sign(const std::string &data, const EVP_MD *digest = EVP_sha512()) const
	{
		EVP_MD_CTX *context = EVP_MD_CTX_new();
		size_t size = 0;
		std::string signature;
		// With a null output buffer EVP_DigestSign reports only the largest possible size. If the
		// setup or this query fails, the signature stays empty, which the caller can test for.
		if (EVP_DigestSignInit(context, nullptr, digest, nullptr, key) == 1 &&
		    EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char *>(data.data()),
				   data.size()) == 1) {
			signature.resize(size);
			EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size,
				       reinterpret_cast<const unsigned char *>(data.data()), data.size());
			// The second call writes back the true length. An ECDSA signature can be shorter than
			// the reported maximum, so the spare bytes are cut off.
			signature.resize(size);
		}
		EVP_MD_CTX_free(context);
		return signature;
	}

	EVP_PKEY *key;
};

TEST(UpdateSignatureTest, TestKeySignatureVerifiesAndAnyChangeFails)
{
	const TestKey rsa(EVP_RSA_gen(2048));
	const TestKey other(EVP_RSA_gen(2048));
	const TestKey ec(EVP_EC_gen("P-256"));
	const std::string body = R"({"branches": [{"name": "beta"}]})";
	const std::string signature = rsa.Sign(body);
	ASSERT_FALSE(signature.empty());

	EXPECT_TRUE(VerifyUpdateSignature(rsa.PublicPem(), body, signature));

	std::string changedBody = body;
	// Turns the 'n' of "branches" into 'o'. The body keeps its length and remains valid JSON, so
	// only the signature check can notice the change.
	changedBody[5] ^= 1;
	std::string changedSignature = signature;
	changedSignature[10] ^= 1;
	EXPECT_FALSE(VerifyUpdateSignature(rsa.PublicPem(), changedBody, signature));
	EXPECT_FALSE(VerifyUpdateSignature(rsa.PublicPem(), body, changedSignature));
	EXPECT_FALSE(VerifyUpdateSignature(rsa.PublicPem(), body + " ", signature));
	EXPECT_FALSE(VerifyUpdateSignature(other.PublicPem(), body, signature));
	// Right key and right body, but hashed with SHA-256: the digest is fixed by the verifier and
	// not chosen by the signer.
	EXPECT_FALSE(VerifyUpdateSignature(rsa.PublicPem(), body, rsa.Sign(body, EVP_sha256())));
	// This signature belongs to its key and body, so the refusal comes from the key type.
	EXPECT_FALSE(VerifyUpdateSignature(ec.PublicPem(), body, ec.Sign(body)));
	EXPECT_FALSE(VerifyUpdateSignature("-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n", body,
					   signature));
	EXPECT_FALSE(VerifyUpdateSignature("", body, signature));
	EXPECT_FALSE(VerifyUpdateSignature(rsa.PublicPem(), body, ""));
}

TEST(Blake2bDigestTest, KnownValueAndBlocksGiveTheSameDigest)
{
	Blake2bDigest full(64);
	full.Update("abc", 3);
	EXPECT_EQ(full.FinalHex(), "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
				   "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
	EXPECT_EQ(full.FinalHex(), std::nullopt); // finished

	std::string data(200000, '\0');
	for (size_t i = 0; i < data.size(); i++)
		data[i] = static_cast<char>(i * 7);
	Blake2bDigest whole;
	whole.Update(data.data(), data.size());
	Blake2bDigest blocks;
	// 200000 bytes make three blocks of 65536 and a last one of 3392, which std::min keeps inside
	// the buffer.
	for (size_t at = 0; at < data.size(); at += 65536)
		blocks.Update(data.data() + at, std::min<size_t>(65536, data.size() - at));
	blocks.Update(nullptr, 0);
	const auto hex = whole.FinalHex();
	ASSERT_TRUE(hex);
	EXPECT_EQ(hex->size(), 40u);
	EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos);
	EXPECT_EQ(blocks.FinalHex(), hex);

	Blake2bDigest empty;
	EXPECT_EQ(empty.FinalHex()->size(), 40u);
	// BLAKE2b gives at most 64 bytes, so this object can never produce a digest.
	Blake2bDigest bad(65);
	EXPECT_FALSE(bad.Update("x", 1));
	EXPECT_EQ(bad.FinalHex(), std::nullopt);
}

class InstallGuidTest : public TempRootTest {
protected:
	void SetUp() override
	{
		ASSERT_EQ(config_open(&config, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
	}
	void TearDown() override { config_close(config); }

	config_t *config = nullptr;
};

TEST_F(InstallGuidTest, MadeOnceFromSecureRandomAndKept)
{
	std::string first, second;
	// Both threads ask while no GUID exists yet. Whichever comes first, they must agree on one
	// value, and it must be the one stored.
	std::thread a([&] { first = GetInstallGUID(config); });
	std::thread b([&] { second = GetInstallGUID(config); });
	a.join();
	b.join();
	EXPECT_EQ(first.size(), 40u);
	EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
	EXPECT_EQ(first, second);
	EXPECT_STREQ(config_get_string(config, "General", "InstallGUID"), first.c_str());

	// An existing value is kept whatever its form; an empty one is replaced.
	config_set_string(config, "General", "InstallGUID", "custom");
	EXPECT_EQ(GetInstallGUID(config), "custom");
	config_set_string(config, "General", "InstallGUID", "");
	const std::string fresh = GetInstallGUID(config);
	EXPECT_EQ(fresh.size(), 40u);
	EXPECT_NE(fresh, first);
}

TEST(SecureRandomTest, FillsBuffersWithFreshValues)
{
	std::set<std::string> seen;
	for (int i = 0; i < 4; i++) {
		std::string buffer(32, '\0');
		ASSERT_TRUE(SecureRandomBytes(buffer.data(), buffer.size()));
		seen.insert(buffer);
	}
	EXPECT_EQ(seen.size(), 4u);
	uint32_t a = 0, b = 0, c = 0;
	ASSERT_TRUE(SecureRandom32(a) && SecureRandom32(b) && SecureRandom32(c));
	// Fails only when all three values are equal, so a chance match of two 32-bit numbers does not
	// break the test.
	EXPECT_FALSE(a == b && b == c);
}

} // namespace
