#pragma once

// An Ed25519 pair made in the test, and the signed manifests it makes.
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace updatertest {

inline std::string base64(const std::vector<uint8_t>& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

class SigningKey
{
public:
    SigningKey()
    {
        m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        size_t size = m_public.size();
        EVP_PKEY_get_raw_public_key(m_key, m_public.data(), &size);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    const uint8_t* publicKey() const { return m_public.data(); }

    std::vector<uint8_t> sign(const std::string& message) const
    {
        std::vector<uint8_t> signature(64);
        size_t size = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, signature.data(), &size, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        signature.resize(size);
        return signature;
    }

    // A manifest document whose "latest" object is exactly these bytes.
    std::string manifest(const std::string& latest) const
    {
        return "{\"latest\":" + latest + ",\"signature\":\"" + base64(sign(latest)) + "\"}";
    }

private:
    EVP_PKEY* m_key{ nullptr };
    std::array<uint8_t, 32> m_public{};
};

// The "latest" object of a build with the given files array.
inline std::string latestWith(const std::string& files, const std::string& buildId = "20240315-0a1b2c3d-linux")
{
    return "{\"buildId\":\"" + buildId + "\",\"version\":\"1.2\",\"files\":" + files + "}";
}

inline std::string exeEntry(const std::string& root, const std::string& sha256, uint64_t size,
                            const std::string& name = "quennith")
{
    return "{\"path\":\"" + name + "\",\"sha256\":\"" + sha256 + "\",\"size\":" + std::to_string(size) + ",\"url\":\""
           + root + "builds/" + name + "\"}";
}

} // namespace updatertest
