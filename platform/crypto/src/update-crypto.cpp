/*
 * Checks RSA signatures with OpenSSL, computes BLAKE2b digests and draws random numbers from the
 * kernel. The random functions build on each other: GetInstallGUID takes its digits from
 * SecureRandom32, which goes through SecureRandomBytes. A digest object is updated and then
 * finished once, and a failure at any step sticks.
 */
#include "update-crypto.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <blake2.h>
#include <sys/random.h>

#include <cerrno>
#include <mutex>

namespace {

struct KeyDeleter {
	void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

struct BioDeleter {
	void operator()(BIO *bio) const { BIO_free(bio); }
};

struct ContextDeleter {
	void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool VerifyUpdateSignature(std::string_view pemPublicKey, std::string_view data, std::string_view signature)
{
	// The size limit protects the cast to int below: a negative length would make OpenSSL measure
	// the text with strlen, and a string_view need not end in a null.
	if (pemPublicKey.empty() || signature.empty() || pemPublicKey.size() > INT_MAX)
		return false;
	std::unique_ptr<BIO, BioDeleter> bio(
	    BIO_new_mem_buf(pemPublicKey.data(), static_cast<int>(pemPublicKey.size())));
	if (!bio)
		return false;
	std::unique_ptr<EVP_PKEY, KeyDeleter> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
	if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
		return false;

	std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
	// Belongs to the context and is freed with it.
	EVP_PKEY_CTX *keyContext = nullptr;
	if (!context || EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha512(), nullptr, key.get()) != 1 ||
	    EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING) <= 0)
		return false;
	// A mismatch gives 0 and other errors may give a negative number, so only exactly 1 counts as
	// valid.
	return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.data()),
				signature.size(), reinterpret_cast<const unsigned char *>(data.data()),
				data.size()) == 1;
}

struct Blake2bDigest::State {
	blake2b_state blake;
};

Blake2bDigest::Blake2bDigest(size_t outputLength) : state(std::make_unique<State>()), outputLength(outputLength)
{
	failed = outputLength < 1 || outputLength > BLAKE2B_OUTBYTES || blake2b_init(&state->blake, outputLength) != 0;
}

Blake2bDigest::~Blake2bDigest() = default;

bool Blake2bDigest::Update(const void *data, size_t size)
{
	if (failed)
		return false;
	if (size && blake2b_update(&state->blake, static_cast<const uint8_t *>(data), size) != 0)
		failed = true;
	return !failed;
}

std::optional<std::string> Blake2bDigest::FinalHex()
{
	uint8_t digest[BLAKE2B_OUTBYTES];
	if (failed || blake2b_final(&state->blake, digest, outputLength) != 0) {
		failed = true;
		return std::nullopt;
	}
	failed = true; // a digest is finished only once
	static const char digits[] = "0123456789abcdef";
	std::string hex;
	for (size_t i = 0; i < outputLength; i++) {
		// High half first: byte 0x3F becomes "3" then "f", so 20 bytes give 40 digits.
		hex += digits[digest[i] >> 4];
		hex += digits[digest[i] & 0xF];
	}
	return hex;
}

bool SecureRandomBytes(void *buffer, size_t size)
{
	auto *out = static_cast<uint8_t *>(buffer);
	while (size > 0) {
		// May return fewer bytes than asked for, or be interrupted by a signal; the loop then asks
		// for the rest.
		const ssize_t got = getrandom(out, size, 0);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		out += got;
		size -= static_cast<size_t>(got);
	}
	return true;
}

bool SecureRandom32(uint32_t &value)
{
	return SecureRandomBytes(&value, sizeof(value));
}

std::string GetInstallGUID(config_t *config)
{
	// Held from the lookup to the store, so a second thread finds the first one's identifier
	// instead of making another.
	static std::mutex mutex;
	std::lock_guard lock(mutex);

	const char *stored = config_get_string(config, "General", "InstallGUID");
	if (stored && *stored)
		return stored;

	static const char digits[] = "0123456789abcdef";
	std::string guid;
	for (int i = 0; i < 40; i++) {
		uint32_t value = 0;
		if (!SecureRandom32(value))
			return std::string();
		// A value of 0xA3000000 shifted by 28 leaves 10, which is "a".
		guid += digits[value >> 28];
	}
	config_set_string(config, "General", "InstallGUID", guid.c_str());
	return guid;
}
