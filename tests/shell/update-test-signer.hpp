#pragma once

#include "harness/temp-root.hpp"
#include "shell/signed-update-file.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <QByteArray>

#include <string>

// An RSA key pair made for the test run only; its public half replaces the bundle's key file.
class UpdateTestSigner {
public:
	static UpdateTestSigner &Get()
	{
		static UpdateTestSigner signer;
		return signer;
	}

	// Hexadecimal PKCS#1 v1.5 SHA-512 signature of data.
	std::string SignHex(const std::string &data) const
	{
		EVP_MD_CTX *context = EVP_MD_CTX_new();
		size_t size = 0;
		std::string signature;
		const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
		if (EVP_DigestSignInit(context, nullptr, EVP_sha512(), nullptr, key) == 1 &&
		    EVP_DigestSign(context, nullptr, &size, bytes, data.size()) == 1) {
			signature.resize(size);
			EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &size, bytes,
				       data.size());
			signature.resize(size);
		}
		EVP_MD_CTX_free(context);
		return QByteArray::fromStdString(signature).toHex().toStdString();
	}

	std::string PublicPem() const
	{
		BIO *bio = BIO_new(BIO_s_mem());
		PEM_write_bio_PUBKEY(bio, key);
		char *data = nullptr;
		const long size = BIO_get_mem_data(bio, &data);
		std::string pem(data, size_t(size));
		BIO_free(bio);
		return pem;
	}

	// Puts the public key into the test's bundle and makes the next check read it.
	void Install(const TempRoot &root) const
	{
		TempRoot::writeFile(root.bundleResource("VYNPublicRSAKey.pem"), QByteArray::fromStdString(PublicPem()));
		ForgetUpdatePublicKey();
	}

private:
	UpdateTestSigner() : key(EVP_RSA_gen(2048)) {}
	~UpdateTestSigner() { EVP_PKEY_free(key); }

	EVP_PKEY *key;
};
