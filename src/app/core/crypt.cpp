#include "app/core/crypt.h"

#include "app/core/logger.h"
#include "app/stdext/durablefile.h"
#include "app/stdext/exception.h"
#include "app/stdext/format.h"
#include "app/stdext/string.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/nil_generator.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

Crypt g_crypt;

namespace {

constexpr size_t NonceSize = 12;
constexpr size_t TagSize = 16;
constexpr std::string_view BindingName = "settings value";
// OpenSSL takes int lengths; settings values are far shorter.
constexpr size_t MaxTextSize = 64 * 1024 * 1024;

struct CtxFree
{
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

struct BnFree
{
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;

// Digits only: BN_dec2bn alone takes a sign and stops quietly at the first
// stray character.
BnPtr parseDecimal(const std::string& text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return nullptr;
    BIGNUM* bn = nullptr;
    if (BN_dec2bn(&bn, text.c_str()) != static_cast<int>(text.size())) {
        BN_free(bn);
        return nullptr;
    }
    return BnPtr(bn);
}

// The temporary key files of processes killed before they linked theirs.
void removeLeftoverKeys(const std::filesystem::path& keyFile)
{
    const std::string prefix = keyFile.filename().string() + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(keyFile.parent_path().empty() ? "." : keyFile.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (!file.starts_with(prefix) || !file.ends_with(".tmp") || file.size() <= prefix.size() + 4)
            continue;
        const std::string pid = file.substr(prefix.size(), file.size() - prefix.size() - 4);
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9)
            continue;
        if (stdext::process_is_gone(std::stol(pid)))
            ::unlink(it->path().c_str());
    }
}

void replace(BIGNUM*& slot, BnPtr value)
{
    BN_clear_free(slot);
    slot = value.release();
}

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool readAll(int fd, uint8_t* out, size_t size)
{
    while (size > 0) {
        ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string errnoText(int err) { return std::generic_category().message(err); }

// Boost's pure generator draws from the operating system (getrandom).
boost::uuids::uuid randomUUID()
{
    thread_local boost::uuids::random_generator generator;
    return generator();
}

}

Crypt::Crypt() = default;

Crypt::Crypt(std::filesystem::path keyFile) : m_keyFile(std::move(keyFile)) {}

Crypt::~Crypt()
{
    BN_free(m_n);
    BN_free(m_e);
    clearPrivateKey();
    if (m_key)
        OPENSSL_cleanse(m_key->data(), m_key->size());
}

void Crypt::clearPrivateKey()
{
    replace(m_d, nullptr);
    replace(m_p, nullptr);
    replace(m_q, nullptr);
}

std::string Crypt::genUUID()
{
    return boost::uuids::to_string(randomUUID());
}

const boost::uuids::uuid& Crypt::machineUUID()
{
    // Drawn on first use, so that the UUID saved later is the one values
    // were sealed under before.
    if (m_machineUUID.is_nil()) {
        m_machineUUID = randomUUID();
        m_machineUUIDText.clear();
    }
    return m_machineUUID;
}

std::string Crypt::getMachineUUID()
{
    machineUUID();
    // Sealing draws a fresh nonce; keep one text so that repeated calls agree.
    if (m_machineUUIDText.empty())
        m_machineUUIDText = encrypt(boost::uuids::to_string(m_machineUUID), false);
    return m_machineUUIDText;
}

bool Crypt::setMachineUUID(const std::string& text)
{
    if (text.empty())
        return false;
    const std::string plain = decrypt(text, false);
    if (plain.size() != 36)
        return false;
    const auto uuid = parseUUID(plain);
    if (!uuid)
        return false;
    m_machineUUID = *uuid;
    m_machineUUIDText = text;
    return true;
}

boost::uuids::uuid Crypt::bindingTag(bool useMachineUUID)
{
    return nameUUID(useMachineUUID ? machineUUID() : boost::uuids::nil_uuid(), BindingName);
}

std::string Crypt::encrypt(std::string_view text, bool useMachineUUID)
{
    if (text.size() > MaxTextSize) {
        g_logger.error("Unable to encrypt: text too long");
        return {};
    }
    const Key* k = key();
    if (!k)
        return {};

    std::string out(NonceSize + text.size() + TagSize, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    if (RAND_bytes(bytes, NonceSize) != 1) {
        g_logger.error("Unable to encrypt: no random nonce");
        return {};
    }

    const boost::uuids::uuid tag = bindingTag(useMachineUUID);
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k->data(), bytes) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, tag.data, static_cast<int>(tag.size())) == 1;
    if (ok && !text.empty())
        ok = EVP_EncryptUpdate(ctx.get(), bytes + NonceSize, &len, reinterpret_cast<const uint8_t*>(text.data()),
                               static_cast<int>(text.size())) == 1;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), bytes + NonceSize + text.size(), &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, TagSize, bytes + NonceSize + text.size()) == 1;
    if (!ok) {
        g_logger.error("Unable to encrypt: cipher failure");
        return {};
    }
    return base64Encode(out);
}

std::string Crypt::decrypt(std::string_view text, bool useMachineUUID)
{
    std::string sealed = base64Decode(text);
    if (sealed.size() < NonceSize + TagSize)
        return {};
    const Key* k = key();
    if (!k)
        return {};

    auto* bytes = reinterpret_cast<uint8_t*>(sealed.data());
    const size_t size = sealed.size() - NonceSize - TagSize;
    std::string plain(size, '\0');
    const boost::uuids::uuid tag = bindingTag(useMachineUUID);
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k->data(), bytes) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, tag.data, static_cast<int>(tag.size())) == 1;
    if (ok && size > 0)
        ok = EVP_DecryptUpdate(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()), &len, bytes + NonceSize,
                               static_cast<int>(size)) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, TagSize, bytes + NonceSize + size) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<uint8_t*>(plain.data()) + size, &len) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return {};
    }
    return plain;
}

const Crypt::Key* Crypt::key()
{
    if (!m_key) {
        if (m_keyFile.empty())
            m_keyFile = defaultKeyFile();
        if (m_keyFile.empty()) {
            g_logger.error("Unable to find a home directory for the key file");
            return nullptr;
        }
        m_key = loadKey();
    }
    return m_key ? &*m_key : nullptr;
}

std::optional<Crypt::Key> Crypt::loadKey()
{
    removeLeftoverKeys(m_keyFile);
    const std::string name = m_keyFile.string();
    Fd fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return createKey();
        g_logger.error("Unable to open key file '{}': {}", name, errnoText(errno));
        return std::nullopt;
    }

    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(KeySize)) {
        // Keep the damaged file for inspection; values sealed under it are
        // lost either way, but new ones can be kept again.
        const std::string aside = name + ".damaged";
        if (std::rename(name.c_str(), aside.c_str()) != 0) {
            g_logger.error("Key file '{}' is damaged and cannot be moved aside: {}", name, errnoText(errno));
            return std::nullopt;
        }
        g_logger.error("Key file '{}' is damaged, moved it to '{}'", name, aside);
        return createKey();
    }
    if ((st.st_mode & 077) != 0) {
        g_logger.warning("Key file '{}' was readable by others, restricting it to its owner", name);
        ::fchmod(fd.get(), S_IRUSR | S_IWUSR);
    }

    Key k{};
    if (!readAll(fd.get(), k.data(), k.size())) {
        g_logger.error("Unable to read key file '{}': {}", name, errnoText(errno));
        return std::nullopt;
    }
    return k;
}

std::optional<Crypt::Key> Crypt::createKey()
{
    const std::string name = m_keyFile.string();
    std::error_code ec;
    const std::filesystem::path dir = m_keyFile.parent_path();
    if (!dir.empty()) {
        const bool created = std::filesystem::create_directories(dir, ec);
        if (ec) {
            g_logger.error("Unable to create key directory '{}': {}", dir.string(), ec.message());
            return std::nullopt;
        }
        if (created)
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    }

    Key k{};
    if (RAND_priv_bytes(k.data(), static_cast<int>(k.size())) != 1) {
        g_logger.error("Unable to create key file '{}': no random source", name);
        return std::nullopt;
    }

    // Written aside and linked into place, so the key file is either absent
    // or whole, and a second process that got there first wins.
    const std::string temp = stdext::format("{}.{}.tmp", name, ::getpid());
    {
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!fd.valid()) {
            g_logger.error("Unable to create key file '{}': {}", temp, errnoText(errno));
            return std::nullopt;
        }
        if (!writeAll(fd.get(), k.data(), k.size()) || ::fsync(fd.get()) != 0) {
            g_logger.error("Unable to write key file '{}': {}", temp, errnoText(errno));
            ::unlink(temp.c_str());
            return std::nullopt;
        }
    }
    const int linked = ::link(temp.c_str(), name.c_str());
    const int linkErr = errno;
    ::unlink(temp.c_str());
    std::string syncError;
    if (linked == 0 && !stdext::sync_directory(dir, &syncError))
        g_logger.warning("Unable to flush the folder of key file '{}': {}", name, syncError);
    if (linked != 0) {
        OPENSSL_cleanse(k.data(), k.size());
        if (linkErr == EEXIST)
            return loadKey();
        g_logger.error("Unable to create key file '{}': {}", name, errnoText(linkErr));
        return std::nullopt;
    }
    return k;
}

std::filesystem::path Crypt::defaultKeyFile()
{
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) {
            const passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : nullptr;
        }
        if (!home || !home[0])
            return {};
        base = std::filesystem::path(home) / ".local" / "share";
    }
    return base / "Quennith74-keys" / "settings.key";
}

void Crypt::rsaSetPublicKey(const std::string& n, const std::string& e)
{
    BnPtr bn = parseDecimal(n);
    BnPtr be = parseDecimal(e);
    if (!bn || !be || BN_cmp(bn.get(), BN_value_one()) <= 0 || BN_is_zero(be.get())) {
        g_logger.error("Invalid RSA public key, keeping the previous key");
        return;
    }
    replace(m_n, std::move(bn));
    replace(m_e, std::move(be));
}

void Crypt::rsaSetPrivateKey(const std::string& p, const std::string& q, const std::string& d)
{
    if (!m_n) {
        g_logger.error("RSA private key set before the public key");
        return;
    }
    BnPtr bp = parseDecimal(p);
    BnPtr bq = parseDecimal(q);
    BnPtr bd = parseDecimal(d);
    if (!bp || !bq || !bd || BN_is_zero(bd.get())) {
        g_logger.error("Invalid RSA private key, keeping the previous key");
        return;
    }
    BN_set_flags(bd.get(), BN_FLG_CONSTTIME);
    replace(m_d, std::move(bd));
    replace(m_p, std::move(bp));
    replace(m_q, std::move(bq));
}

void Crypt::rsaClear()
{
    clearPrivateKey();
    replace(m_n, nullptr);
    replace(m_e, nullptr);
}

int Crypt::rsaGetSize() const
{
    return m_n ? BN_num_bytes(m_n) : 0;
}

bool Crypt::rsaEncrypt(uint8_t* buffer, int size)
{
    return rsaApply(buffer, size, m_e);
}

bool Crypt::rsaDecrypt(uint8_t* buffer, int size)
{
    return rsaApply(buffer, size, m_d);
}

bool Crypt::rsaApply(uint8_t* buffer, int size, const BIGNUM* exponent)
{
    if (!m_n || !exponent || !buffer || size != rsaGetSize())
        return false;

    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    BnPtr in(BN_bin2bn(buffer, size, nullptr));
    BnPtr out(BN_new());
    if (!ctx || !in || !out || BN_cmp(in.get(), m_n) >= 0)
        return false;
    if (BN_mod_exp(out.get(), in.get(), exponent, m_n, ctx.get()) != 1)
        return false;
    return BN_bn2binpad(out.get(), buffer, size) == size;
}

std::string Crypt::crc32(std::string_view text, bool upperCase)
{
    const uLong sum = ::crc32_z(0L, reinterpret_cast<const Bytef*>(text.data()), text.size());
    std::string hex = stdext::to_hex_string(sum);
    if (upperCase)
        std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return std::toupper(c); });
    return hex;
}

std::string Crypt::sha256(std::string_view text)
{
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return {};
    return stdext::bytes_to_hex(digest, length);
}

void Crypt::xorCrypt(std::string& buffer, std::string_view key)
{
    if (key.empty())
        return;
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<char>(buffer[i] ^ key[i % key.size()]);
}

boost::uuids::uuid Crypt::nameUUID(const boost::uuids::uuid& ns, std::string_view name)
{
    return boost::uuids::name_generator_sha1(ns)(name.data(), name.size());
}

std::optional<boost::uuids::uuid> Crypt::parseUUID(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    std::string digits;
    for (char c : text) {
        if (c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    if (digits.size() != 32)
        return std::nullopt;
    try {
        return boost::uuids::string_generator()(digits);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string Crypt::base64Encode(std::string_view bytes)
{
    if (bytes.size() > MaxTextSize)
        throw stdext::exception("base64 input too long");
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<uint8_t*>(out.data()),
                                  reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

std::string Crypt::base64Decode(std::string_view text)
{
    // EVP_DecodeBlock skips blanks and does not check the padding, so the
    // text is checked here first.
    static constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() > MaxTextSize)
        throw stdext::exception("invalid base64 text: too long");
    if (text.size() % 4 != 0)
        throw stdext::exception("invalid base64 text: length is not a multiple of 4");
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    for (size_t i = 0; i < text.size() - padding; ++i)
        if (Alphabet.find(text[i]) == std::string_view::npos)
            throw stdext::exception("invalid base64 text: unexpected character");

    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<uint8_t*>(out.data()),
                                  reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        throw stdext::exception("invalid base64 text");
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

namespace stdext {

std::string bytes_to_hex(const uint8_t* bytes, size_t length)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string out(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = Digits[bytes[i] >> 4];
        out[2 * i + 1] = Digits[bytes[i] & 0x0f];
    }
    return out;
}

}
