#pragma once

/* Signature checks of update files, their digests and the system's secure random numbers. */
#include <util/config-file.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/* Whether signature is an RSA PKCS#1 v1.5 signature with SHA-512 over the whole of data, made
 * with the private half of the PEM public key. Any key that is not an RSA public key fails. */
bool VerifyUpdateSignature(std::string_view pemPublicKey, std::string_view data, std::string_view signature);

/* BLAKE2b with a chosen output length (1 to 64 bytes). */
class Blake2bDigest {
public:
	explicit Blake2bDigest(size_t outputLength = 20);
	~Blake2bDigest();
	Blake2bDigest(const Blake2bDigest &) = delete;
	Blake2bDigest &operator=(const Blake2bDigest &) = delete;

	bool Update(const void *data, size_t size);
	/* Lower-case hexadecimal digits of the digest; nothing after a failure. Ends the digest. */
	std::optional<std::string> FinalHex();

private:
	struct State;
	std::unique_ptr<State> state;
	size_t outputLength;
	bool failed = false;
};

/* Fills the buffer from the system's secure generator; false when it cannot. */
bool SecureRandomBytes(void *buffer, size_t size);
/* One value of the system's secure generator; false when it cannot give one. */
bool SecureRandom32(uint32_t &value);

/* The installation identifier: "General"/"InstallGUID" of the configuration when set and not
 * empty; otherwise 40 new hexadecimal digits, each from the top 4 bits of a secure random
 * 32-bit value, stored there (saved with the configuration's next save). Safe to call from
 * several threads: all of them get the same identifier. */
std::string GetInstallGUID(config_t *config);
