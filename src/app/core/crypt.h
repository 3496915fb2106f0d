#pragma once

#include <boost/uuid/uuid.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <openssl/types.h>

// Login-block RSA, digests, UUIDs and the sealing of values that scripts keep
// in their settings file.
//
// Sealed values are AES-256-GCM under a random per-user key that lives in a
// file only the user can read, outside the write directory, so a copied
// settings folder does not carry its own key. The machine UUID (or the nil
// UUID) is bound in as associated data: a value sealed for one machine UUID
// does not open under another.
class Crypt
{
public:
    static constexpr size_t KeySize = 32;

    Crypt();
    explicit Crypt(std::filesystem::path keyFile);
    ~Crypt();
    Crypt(const Crypt&) = delete;
    Crypt& operator=(const Crypt&) = delete;

    std::string genUUID();
    bool setMachineUUID(const std::string& text);
    std::string getMachineUUID();

    std::string encrypt(std::string_view text, bool useMachineUUID);
    // The empty string when the text does not open; malformed base64 throws.
    std::string decrypt(std::string_view text, bool useMachineUUID);

    // A text that is not a decimal number logs an error and keeps the old key.
    void rsaSetPublicKey(const std::string& n, const std::string& e);
    void rsaSetPrivateKey(const std::string& p, const std::string& q, const std::string& d);
    // Forgets both keys: nothing is encrypted until a new key is set.
    void rsaClear();
    // 0 until a public key is set.
    int rsaGetSize() const;
    // Raw RSA of the whole block in place; the block read as a big-endian
    // number must be below the modulus.
    bool rsaEncrypt(uint8_t* buffer, int size);
    bool rsaDecrypt(uint8_t* buffer, int size);

    static std::string crc32(std::string_view text, bool upperCase);
    static std::string sha256(std::string_view text);
    static void xorCrypt(std::string& buffer, std::string_view key);

    // Name-based UUID, version 5 (SHA-1).
    static boost::uuids::uuid nameUUID(const boost::uuids::uuid& ns, std::string_view name);
    // Hex digits of either case, "-" anywhere, optional surrounding braces.
    static std::optional<boost::uuids::uuid> parseUUID(std::string_view text);

    static std::string base64Encode(std::string_view bytes);
    // Standard alphabet with padding; anything else throws stdext::exception.
    static std::string base64Decode(std::string_view text);

    // ${XDG_DATA_HOME:-~/.local/share}/Quennith74-keys/settings.key
    static std::filesystem::path defaultKeyFile();
    const std::filesystem::path& getKeyFile() const { return m_keyFile; }

private:
    using Key = std::array<uint8_t, KeySize>;

    const Key* key();
    std::optional<Key> loadKey();
    std::optional<Key> createKey();
    const boost::uuids::uuid& machineUUID();
    boost::uuids::uuid bindingTag(bool useMachineUUID);
    bool rsaApply(uint8_t* buffer, int size, const BIGNUM* exponent);
    void clearPrivateKey();

    boost::uuids::uuid m_machineUUID{};
    std::string m_machineUUIDText;
    BIGNUM* m_n{ nullptr };
    BIGNUM* m_e{ nullptr };
    BIGNUM* m_d{ nullptr };
    BIGNUM* m_p{ nullptr };
    BIGNUM* m_q{ nullptr };
    std::filesystem::path m_keyFile;
    std::optional<Key> m_key;
};

extern Crypt g_crypt;

namespace stdext {

std::string bytes_to_hex(const uint8_t* bytes, size_t length);

}
