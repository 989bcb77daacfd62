#pragma once

#include "harness/http-test-server.hpp"
#include "harness/temp-root.hpp"
#include "shell/http-request.hpp"
#include "shell/signed-update-file.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <util/config-file.h>

#include <QByteArray>
#include <QDir>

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

// A test home whose update service is a local server that signs with the test key.
class UpdateServiceTest : public TempRootTest {
protected:
	void SetUp() override
	{
		InitHttpGlobal();
		UpdateTestSigner::Get().Install(root);
		SetUpdateServiceUrl(server.url(""));
		QDir().mkpath(root.userPath("updates"));
		config_open(&global, root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
	}
	void TearDown() override
	{
		config_close(global);
		SetUpdateServiceUrl(std::string());
	}

	HttpTestServer server;
	config_t *global = nullptr;
};
