#include "resources/secrets/secretprotector.h"

#include "resources/secrets/secretfiles.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fstream>
#include <memory>

#include <unistd.h>

namespace secretprotector {

namespace {

constexpr std::string_view Entropy = "quennith-app-vault-blob-entry-2";

std::function<std::optional<Identity>()>& identitySource()
{
    static std::function<std::optional<Identity>()> source;
    return source;
}

std::string associatedData(const Identity& identity)
{
    std::string data(Entropy);
    data += '\0';
    data += identity.machineId;
    data += '\0';
    data += std::to_string(identity.userId);
    return data;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}

std::optional<Identity> currentIdentity()
{
    if (identitySource())
        return identitySource()();
    std::ifstream in("/etc/machine-id");
    std::string machineId;
    std::getline(in, machineId);
    while (!machineId.empty() && (machineId.back() == ' ' || machineId.back() == '\r' || machineId.back() == '\t'))
        machineId.pop_back();
    if (machineId.empty())
        return std::nullopt;
    return Identity{ machineId, static_cast<uint32_t>(::geteuid()) };
}

void setIdentitySource(std::function<std::optional<Identity>()> source) { identitySource() = std::move(source); }

std::optional<std::string> seal(std::string_view key, std::string_view plain, const Identity& identity)
{
    if (key.size() != KeySize)
        return std::nullopt;
    std::string out(NonceSize + plain.size() + TagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    if (RAND_bytes(bytes, NonceSize) != 1)
        return std::nullopt;
    const std::string aad = associatedData(identity);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), bytes) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), bytes + NonceSize, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), bytes + NonceSize + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, bytes + NonceSize + plain.size()) != 1)
        return std::nullopt;
    return out;
}

std::optional<std::string> open(std::string_view key, std::string_view sealed, const Identity& identity)
{
    if (key.size() != KeySize || sealed.size() < NonceSize + TagSize + 1)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    const size_t cipherSize = sealed.size() - NonceSize - TagSize;
    unsigned char tag[TagSize];
    std::copy(bytes + NonceSize + cipherSize, bytes + sealed.size(), tag);
    const std::string aad = associatedData(identity);
    std::string plain(cipherSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    const bool opened =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), bytes) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &length, bytes + NonceSize, static_cast<int>(cipherSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + length, &finalLength) == 1;
    if (!opened) {
        secretfiles::wipe(plain);
        return std::nullopt;
    }
    return plain;
}

}
