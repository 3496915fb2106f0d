#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace loopback {

// A key pair made for tests. Login blocks are raw RSA: the block read as a
// big-endian number, raised to the exponent modulo n, no padding.
class RsaKeyPair
{
public:
    // Throws std::runtime_error when OpenSSL cannot make the key.
    static std::shared_ptr<const RsaKeyPair> generate(int bits = 1024);
    // The public half as a client gets it, in decimal; empty when a text is
    // not a decimal number. Such a key only encrypts.
    static std::shared_ptr<const RsaKeyPair> publicKey(const std::string& modulus, const std::string& exponent);
    ~RsaKeyPair();
    RsaKeyPair(const RsaKeyPair&) = delete;
    RsaKeyPair& operator=(const RsaKeyPair&) = delete;

    // The public key as the client's settings take it.
    std::string modulusDecimal() const;
    std::string exponentDecimal() const;
    // Bytes of the modulus: the size of a login block.
    size_t size() const;

    // False, leaving the block as it was, when the block is not the key's
    // size or not below the modulus.
    bool decrypt(uint8_t* block, size_t size) const;
    // The client's side, for tests that play the client.
    bool encrypt(uint8_t* block, size_t size) const;

private:
    RsaKeyPair() = default;
    bool apply(uint8_t* block, size_t size, const BIGNUM* exponent) const;

    BIGNUM* m_n{ nullptr };
    BIGNUM* m_e{ nullptr };
    BIGNUM* m_d{ nullptr };
};

}
