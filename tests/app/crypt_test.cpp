#include "app/core/crypt.h"
#include "app/stdext/exception.h"

#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "qen-crypt-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(m_path); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string flipByte(const std::string& sealed, size_t index)
{
    std::string bytes = Crypt::base64Decode(sealed);
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return Crypt::base64Encode(bytes);
}

}

TEST(CryptDigest, Sha256KnownAnswers)
{
    struct Case { std::string text; const char* digest; };
    const Case cases[] = {
        { "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crypt::sha256(c.text), c.digest) << c.text;
}

TEST(CryptDigest, Crc32KnownAnswersWithoutLeadingZeros)
{
    struct Case { const char* text; bool upper; const char* sum; };
    const Case cases[] = {
        { "", false, "0" },
        { "123456789", false, "cbf43926" },
        { "123456789", true, "CBF43926" },
        { "ae", false, "e7ddce" },
        { "ae", true, "E7DDCE" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crypt::crc32(c.text, c.upper), c.sum) << c.text;
}

TEST(CryptDigest, BytesToHexKeepsLeadingZeros)
{
    const uint8_t bytes[] = { 0x00, 0x0f, 0xa0, 0xff };
    EXPECT_EQ(stdext::bytes_to_hex(bytes, sizeof bytes), "000fa0ff");
}

TEST(CryptUUID, NameBasedKnownAnswer)
{
    const auto dns = boost::uuids::string_generator()("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(boost::uuids::to_string(Crypt::nameUUID(dns, "python.org")), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
}

TEST(CryptUUID, RandomUUIDsAreVersion4InCanonicalForm)
{
    Crypt crypt("/nonexistent/unused.key");
    const std::regex canonical("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const std::string a = crypt.genUUID();
    const std::string b = crypt.genUUID();
    EXPECT_TRUE(std::regex_match(a, canonical)) << a;
    EXPECT_TRUE(std::regex_match(b, canonical)) << b;
    EXPECT_NE(a, b);
}

TEST(CryptUUID, ParsesLooseTextForms)
{
    const std::string canonical = "0123abcd-4567-89ef-0123-456789abcdef";
    for (const char* text : { "0123abcd-4567-89ef-0123-456789abcdef", "0123ABCD-4567-89EF-0123-456789ABCDEF",
                              "{0123abcd-4567-89ef-0123-456789abcdef}", "0123abcd4567-89ef-0123456789abcd-ef",
                              "0123abcd456789ef0123456789abcdef" }) {
        const auto uuid = Crypt::parseUUID(text);
        ASSERT_TRUE(uuid) << text;
        EXPECT_EQ(boost::uuids::to_string(*uuid), canonical) << text;
    }
    for (const char* text : { "", "0123abcd-4567-89ef-0123-456789abcde", "0123abcd-4567-89ef-0123-456789abcdeg",
                              "{0123abcd-4567-89ef-0123-456789abcdef", "0123abcd-4567-89ef-0123-456789abcdef0" })
        EXPECT_FALSE(Crypt::parseUUID(text)) << text;
}

TEST(CryptBase64, RoundTripsAndRejectsMalformedText)
{
    for (const std::string& bytes : { std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                     std::string("\0\xff\x10", 3) })
        EXPECT_EQ(Crypt::base64Decode(Crypt::base64Encode(bytes)), bytes);
    EXPECT_EQ(Crypt::base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Crypt::base64Decode("Zm9vYg=="), "foob");

    for (const char* text : { "Zm8", "Zm8=Zm8=", "Zm 8", "Zm8\n", "====", "Z===", "Zm-_" })
        EXPECT_THROW(Crypt::base64Decode(text), stdext::exception) << text;
}

TEST(CryptRsa, TextbookKeyKnownAnswer)
{
    Crypt crypt("/nonexistent/unused.key");
    crypt.rsaSetPublicKey("3233", "17");
    crypt.rsaSetPrivateKey("61", "53", "2753");
    ASSERT_EQ(crypt.rsaGetSize(), 2);

    uint8_t block[2] = { 0x00, 65 };
    ASSERT_TRUE(crypt.rsaEncrypt(block, 2));
    EXPECT_EQ(block[0] << 8 | block[1], 2790);
    ASSERT_TRUE(crypt.rsaDecrypt(block, 2));
    EXPECT_EQ(block[0] << 8 | block[1], 65);
}

TEST(CryptRsa, RefusesWrongSizesAndBlocksNotBelowTheModulus)
{
    Crypt crypt("/nonexistent/unused.key");
    crypt.rsaSetPublicKey("3233", "17");

    uint8_t shortBlock[1] = { 7 };
    EXPECT_FALSE(crypt.rsaEncrypt(shortBlock, 1));
    EXPECT_EQ(shortBlock[0], 7);

    // 3233 itself and 0xffff are not below the modulus.
    for (uint16_t value : { 3233, 0xffff }) {
        uint8_t block[2] = { static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value) };
        EXPECT_FALSE(crypt.rsaEncrypt(block, 2)) << value;
        EXPECT_EQ(block[0] << 8 | block[1], value);
    }
    // No private key yet.
    uint8_t block[2] = { 0, 65 };
    EXPECT_FALSE(crypt.rsaDecrypt(block, 2));
    EXPECT_EQ(block[1], 65);
}

TEST(CryptRsa, CallsBeforeAKeyFailQuietly)
{
    Crypt crypt("/nonexistent/unused.key");
    EXPECT_EQ(crypt.rsaGetSize(), 0);
    uint8_t block[1] = { 1 };
    EXPECT_FALSE(crypt.rsaEncrypt(block, 0));
    EXPECT_FALSE(crypt.rsaDecrypt(block, 0));
    EXPECT_FALSE(crypt.rsaEncrypt(nullptr, 0));

    crypt.rsaSetPrivateKey("61", "53", "2753");
    EXPECT_EQ(crypt.rsaGetSize(), 0);
}

TEST(CryptRsa, MalformedKeyTextKeepsTheOldKey)
{
    Crypt crypt("/nonexistent/unused.key");
    crypt.rsaSetPublicKey("3233", "17");
    crypt.rsaSetPrivateKey("61", "53", "2753");

    const std::pair<const char*, const char*> badPublic[] = {
        { "", "17" }, { "12x", "17" }, { "-3233", "17" }, { "3233", "" }, { "1", "17" }, { "0", "3" }, { "3233", "0" },
        { " 3233", "17" },
    };
    for (const auto& [n, e] : badPublic)
        crypt.rsaSetPublicKey(n, e);
    crypt.rsaSetPrivateKey("61", "53", "abc");
    crypt.rsaSetPrivateKey("61", "53", "0");

    uint8_t block[2] = { 0x00, 65 };
    ASSERT_TRUE(crypt.rsaEncrypt(block, 2));
    EXPECT_EQ(block[0] << 8 | block[1], 2790);
    ASSERT_TRUE(crypt.rsaDecrypt(block, 2));
    EXPECT_EQ(block[1], 65);
}

TEST(CryptRsa, AgreesWithOpenSslRawRsa)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_RSA_gen(1024), EVP_PKEY_free);
    ASSERT_TRUE(pkey);
    auto decimal = [&](const char* name) {
        BIGNUM* bn = nullptr;
        EVP_PKEY_get_bn_param(pkey.get(), name, &bn);
        char* text = BN_bn2dec(bn);
        std::string out = text;
        OPENSSL_free(text);
        BN_free(bn);
        return out;
    };
    Crypt crypt("/nonexistent/unused.key");
    crypt.rsaSetPublicKey(decimal(OSSL_PKEY_PARAM_RSA_N), decimal(OSSL_PKEY_PARAM_RSA_E));
    crypt.rsaSetPrivateKey(decimal(OSSL_PKEY_PARAM_RSA_FACTOR1), decimal(OSSL_PKEY_PARAM_RSA_FACTOR2),
                           decimal(OSSL_PKEY_PARAM_RSA_D));
    ASSERT_EQ(crypt.rsaGetSize(), 128);

    std::vector<uint8_t> plain(128);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7 + 1);
    plain[0] = 0; // below the modulus

    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr),
                                                                     EVP_PKEY_CTX_free);
    ASSERT_EQ(EVP_PKEY_encrypt_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING), 1);
    std::vector<uint8_t> expected(128);
    size_t expectedSize = expected.size();
    ASSERT_EQ(EVP_PKEY_encrypt(ctx.get(), expected.data(), &expectedSize, plain.data(), plain.size()), 1);

    std::vector<uint8_t> block = plain;
    ASSERT_TRUE(crypt.rsaEncrypt(block.data(), 128));
    EXPECT_EQ(block, expected);
    ASSERT_TRUE(crypt.rsaDecrypt(block.data(), 128));
    EXPECT_EQ(block, plain);
}

class CryptSealing : public testing::Test
{
protected:
    fs::path keyFile() const { return m_dir.path() / "keys" / "settings.key"; }

    TempDir m_dir;
};

TEST_F(CryptSealing, RoundTripsAndKeepsTheKeyAcrossRestarts)
{
    std::vector<std::pair<std::string, std::string>> sealed;
    std::string machine;
    {
        Crypt crypt(keyFile());
        for (const std::string& text : { std::string(), std::string("secret"), std::string("\0\x01\xff", 3),
                                        std::string(1000, 'x') }) {
            sealed.emplace_back(text, crypt.encrypt(text, true));
            EXPECT_EQ(crypt.decrypt(sealed.back().second, true), text);
        }
        machine = crypt.getMachineUUID();
    }

    struct stat st{};
    ASSERT_EQ(::stat(keyFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, static_cast<off_t>(Crypt::KeySize));
    ASSERT_EQ(::stat(keyFile().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A later run reads the same key file and is given the saved machine UUID.
    Crypt restarted(keyFile());
    ASSERT_TRUE(restarted.setMachineUUID(machine));
    for (const auto& [text, form] : sealed)
        EXPECT_EQ(restarted.decrypt(form, true), text);
}

TEST_F(CryptSealing, DamagedOrForeignTextsOpenToEmpty)
{
    Crypt crypt(keyFile());
    crypt.getMachineUUID();
    const std::string sealed = crypt.encrypt("password", true);
    const size_t size = Crypt::base64Decode(sealed).size();
    for (size_t i = 0; i < size; ++i)
        EXPECT_EQ(crypt.decrypt(flipByte(sealed, i), true), "") << "byte " << i;

    // Too short to hold nonce and tag, from one byte upwards.
    for (const char* text : { "", "QQ==", "QUI=", "QUJD", "QUJDRA==" })
        EXPECT_EQ(crypt.decrypt(text, true), "") << text;

    // Sealed under another user's key.
    Crypt other(m_dir.path() / "other.key");
    EXPECT_EQ(other.decrypt(sealed, true), "");
    // Sealed with the machine UUID, opened without it.
    EXPECT_EQ(crypt.decrypt(sealed, false), "");
}

TEST_F(CryptSealing, MalformedBase64Throws)
{
    Crypt crypt(keyFile());
    EXPECT_THROW(crypt.decrypt("not base64!", true), stdext::exception);
    EXPECT_THROW(crypt.setMachineUUID("abc"), stdext::exception);
}

TEST_F(CryptSealing, MachineUUIDSurvivesARestart)
{
    std::string stored;
    std::string password;
    {
        Crypt crypt(keyFile());
        stored = crypt.getMachineUUID();
        EXPECT_EQ(crypt.getMachineUUID(), stored);
        password = crypt.encrypt("hunter2", true);
    }

    Crypt fresh(keyFile());
    EXPECT_EQ(fresh.decrypt(password, true), "");
    EXPECT_FALSE(fresh.setMachineUUID(""));
    ASSERT_TRUE(fresh.setMachineUUID(stored));
    EXPECT_EQ(fresh.decrypt(password, true), "hunter2");
    EXPECT_EQ(fresh.getMachineUUID(), stored);

    // A sealed 36-character text that is no UUID, or a text of another length.
    EXPECT_FALSE(fresh.setMachineUUID(fresh.encrypt(std::string(36, 'z'), false)));
    EXPECT_FALSE(fresh.setMachineUUID(fresh.encrypt("0123abcd-4567-89ef-0123-456789abcdef0", false)));
    EXPECT_FALSE(fresh.setMachineUUID(flipByte(stored, 20)));
    EXPECT_EQ(fresh.decrypt(password, true), "hunter2");
}

TEST_F(CryptSealing, AValueSealedBeforeTheMachineUUIDWasAskedForOpensAfterARestart)
{
    std::string stored;
    std::string password;
    {
        Crypt crypt(keyFile());
        EXPECT_FALSE(crypt.setMachineUUID(""));
        password = crypt.encrypt("pw", true);
        stored = crypt.getMachineUUID();
        EXPECT_EQ(crypt.decrypt(password, true), "pw");
    }
    Crypt fresh(keyFile());
    ASSERT_TRUE(fresh.setMachineUUID(stored));
    EXPECT_EQ(fresh.decrypt(password, true), "pw");
}

TEST_F(CryptSealing, DamagedKeyFileIsMovedAsideAndReplaced)
{
    fs::create_directories(keyFile().parent_path());
    std::ofstream(keyFile()) << "short";

    Crypt crypt(keyFile());
    EXPECT_EQ(crypt.decrypt(crypt.encrypt("value", false), false), "value");
    EXPECT_EQ(fs::file_size(keyFile()), Crypt::KeySize);
    std::ifstream aside(keyFile().string() + ".damaged");
    std::string kept;
    aside >> kept;
    EXPECT_EQ(kept, "short");
}

TEST_F(CryptSealing, UnusableKeyLocationFailsWithoutThrowing)
{
    // The key's folder is a regular file.
    std::ofstream(m_dir.path() / "keys") << "x";
    Crypt crypt(keyFile());
    EXPECT_EQ(crypt.encrypt("value", true), "");
    EXPECT_EQ(crypt.getMachineUUID(), "");
}

namespace {

class ScopedEnv
{
public:
    explicit ScopedEnv(const char* name) : m_name(name)
    {
        if (const char* value = std::getenv(name))
            m_saved = value;
    }
    ~ScopedEnv()
    {
        if (m_saved)
            ::setenv(m_name, m_saved->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

}

TEST(CryptKeyFile, DefaultFollowsXdgDataHome)
{
    ScopedEnv xdg("XDG_DATA_HOME");
    ScopedEnv home("HOME");
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(Crypt::defaultKeyFile(), fs::path("/data/home/Quennith74-keys/settings.key"));
    // A relative value is ignored, as the XDG rule says.
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(Crypt::defaultKeyFile(), fs::path("/home/player/.local/share/Quennith74-keys/settings.key"));
}
