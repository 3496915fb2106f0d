#include "updater/sha256.h"

#include <openssl/evp.h>

namespace qen::updater {

Sha256::Sha256()
{
    m_context = EVP_MD_CTX_new();
    if (m_context && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(m_context);
        m_context = nullptr;
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::update(const void* data, size_t length)
{
    if (!m_context || length == 0)
        return;
    EVP_DigestUpdate(m_context, data, length);
}

std::string Sha256::finishHex()
{
    if (!m_context)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool done = EVP_DigestFinal_ex(m_context, digest, &size) == 1;
    // The context is spent either way.
    EVP_MD_CTX_free(m_context);
    m_context = nullptr;
    if (!done)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 15]);
    }
    return hex;
}

std::string sha256Hex(const void* data, size_t length)
{
    Sha256 hasher;
    hasher.update(data, length);
    return hasher.finishHex();
}

} // namespace qen::updater
