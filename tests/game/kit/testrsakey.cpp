#include "game/kit/testrsakey.h"

#include "app/core/crypt.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

namespace qentest {
namespace {

std::string decimalParam(EVP_PKEY* key, const char* name)
{
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1)
        throw std::runtime_error(std::string("RSA key without ") + name);
    char* text = BN_bn2dec(value);
    std::string decimal(text);
    OPENSSL_free(text);
    BN_free(value);
    return decimal;
}

TestRsaKey generate()
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr),
                                                                        &EVP_PKEY_CTX_free);
    EVP_PKEY* raw = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), 1024) != 1 ||
        EVP_PKEY_keygen(context.get(), &raw) != 1)
        throw std::runtime_error("RSA key generation failed");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, &EVP_PKEY_free);
    return { decimalParam(raw, OSSL_PKEY_PARAM_RSA_N), decimalParam(raw, OSSL_PKEY_PARAM_RSA_E),
             decimalParam(raw, OSSL_PKEY_PARAM_RSA_D), decimalParam(raw, OSSL_PKEY_PARAM_RSA_FACTOR1),
             decimalParam(raw, OSSL_PKEY_PARAM_RSA_FACTOR2) };
}

}

const TestRsaKey& TestRsaKey::get()
{
    static const TestRsaKey key = generate();
    return key;
}

void TestRsaKey::install()
{
    const TestRsaKey& key = get();
    g_crypt.rsaSetPublicKey(key.n, key.e);
    g_crypt.rsaSetPrivateKey(key.p, key.q, key.d);
}

}
