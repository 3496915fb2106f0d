#include "game/server/peer/rsakeypair.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace loopback {

namespace {

std::string decimal(const BIGNUM* value)
{
    char* text = BN_bn2dec(value);
    std::string out = text ? text : "";
    OPENSSL_free(text);
    return out;
}

}

std::shared_ptr<const RsaKeyPair> RsaKeyPair::generate(int bits)
{
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (!key)
        throw std::runtime_error("RSA key generation failed");
    std::shared_ptr<RsaKeyPair> pair(new RsaKeyPair);
    const bool read = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &pair->m_n) == 1
        && EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &pair->m_e) == 1
        && EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &pair->m_d) == 1;
    EVP_PKEY_free(key);
    if (!read)
        throw std::runtime_error("RSA key parameters could not be read");
    BN_set_flags(pair->m_d, BN_FLG_CONSTTIME);
    return pair;
}

std::shared_ptr<const RsaKeyPair> RsaKeyPair::publicKey(const std::string& modulus, const std::string& exponent)
{
    std::shared_ptr<RsaKeyPair> pair(new RsaKeyPair);
    const auto parse = [](const std::string& text, BIGNUM** out) {
        return !text.empty() && BN_dec2bn(out, text.c_str()) == static_cast<int>(text.size());
    };
    if (!parse(modulus, &pair->m_n) || !parse(exponent, &pair->m_e))
        return nullptr;
    return pair;
}

RsaKeyPair::~RsaKeyPair()
{
    BN_free(m_n);
    BN_free(m_e);
    BN_clear_free(m_d);
}

std::string RsaKeyPair::modulusDecimal() const
{
    return decimal(m_n);
}

std::string RsaKeyPair::exponentDecimal() const
{
    return decimal(m_e);
}

size_t RsaKeyPair::size() const
{
    return static_cast<size_t>(BN_num_bytes(m_n));
}

bool RsaKeyPair::decrypt(uint8_t* block, size_t size) const
{
    return m_d && apply(block, size, m_d);
}

bool RsaKeyPair::encrypt(uint8_t* block, size_t size) const
{
    return apply(block, size, m_e);
}

bool RsaKeyPair::apply(uint8_t* block, size_t size, const BIGNUM* exponent) const
{
    if (size != this->size())
        return false;
    BN_CTX* context = BN_CTX_new();
    BIGNUM* input = BN_bin2bn(block, static_cast<int>(size), nullptr);
    BIGNUM* output = BN_new();
    const bool ok = context && input && output && BN_cmp(input, m_n) < 0
        && BN_mod_exp(output, input, exponent, m_n, context) == 1
        && BN_bn2binpad(output, block, static_cast<int>(size)) == static_cast<int>(size);
    BN_clear_free(input);
    BN_clear_free(output);
    BN_CTX_free(context);
    return ok;
}

}
