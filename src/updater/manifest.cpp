#include "updater/manifest.h"

#include "updater/json.h"

#include <openssl/evp.h>

#include <string_view>

namespace qen::updater {

namespace {

constexpr size_t MaxFiles = 64;
constexpr size_t MaxPathBytes = 200;
constexpr size_t MaxVersionBytes = 64;
constexpr uint64_t MaxExeSize = 536870912;
constexpr size_t MaxUrlBytes = 512;

ManifestCheck failed(ManifestStatus status, std::string error)
{
    ManifestCheck check;
    check.status = status;
    check.error = std::move(error);
    return check;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool urlCharacter(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("._~:/?&=%+-").find(c) != std::string_view::npos;
}

bool validExeUrl(const std::string& url, const std::string& root)
{
    if (url.empty() || url.size() > MaxUrlBytes || root.empty() || url.compare(0, root.size(), root) != 0)
        return false;
    for (const char c : url) {
        if (!urlCharacter(c))
            return false;
    }
    return url.find("..") == std::string::npos;
}

} // namespace

bool isLowerHex(const char* text, size_t length, size_t n)
{
    if (!text || length != n)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool parseBuildId(const std::string& text, BuildId& out)
{
    if (text.size() < 23 || text[8] != '-' || text[17] != '-')
        return false;
    int32_t date = 0;
    for (size_t i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        date = date * 10 + (text[i] - '0');
    }
    if (!isLowerHex(text.data() + 9, 8, 8))
        return false;
    const std::string platform = text.substr(18);
    if (!((text.size() == 23 && platform == "linux") || (text.size() == 25 && platform == "windows")))
        return false;
    const int32_t year = date / 10000;
    const int32_t month = date / 100 % 100;
    const int32_t day = date % 100;
    if (year < 2020 || year > 2999 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    out.text = text;
    out.date = date;
    out.platform = platform;
    return true;
}

bool verifyEd25519(const uint8_t* publicKey, const uint8_t* message, size_t messageLength, const uint8_t* signature,
                   size_t signatureLength)
{
    if (!publicKey || !signature || signatureLength != 64 || (!message && messageLength > 0))
        return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, 32);
    if (!key)
        return false;
    bool valid = false;
    if (EVP_MD_CTX* context = EVP_MD_CTX_new()) {
        static const uint8_t none = 0;
        valid = EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1
                && EVP_DigestVerify(context, signature, signatureLength, message ? message : &none, messageLength) == 1;
        EVP_MD_CTX_free(context);
    }
    EVP_PKEY_free(key);
    return valid;
}

bool base64Decode(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    if (text.empty() || text.size() % 4 != 0)
        return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t group = 0; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        const int a = base64Value(text[group]);
        const int b = base64Value(text[group + 1]);
        if (a < 0 || b < 0)
            return false;
        const char third = text[group + 2];
        const char fourth = text[group + 3];
        if (third == '=') {
            if (!last || fourth != '=')
                return false;
            out.push_back(static_cast<uint8_t>(a << 2 | b >> 4));
            continue;
        }
        const int c = base64Value(third);
        if (c < 0)
            return false;
        if (fourth == '=') {
            if (!last)
                return false;
            out.push_back(static_cast<uint8_t>(a << 2 | b >> 4));
            out.push_back(static_cast<uint8_t>((b & 15) << 4 | c >> 2));
            continue;
        }
        const int d = base64Value(fourth);
        if (d < 0)
            return false;
        out.push_back(static_cast<uint8_t>(a << 2 | b >> 4));
        out.push_back(static_cast<uint8_t>((b & 15) << 4 | c >> 2));
        out.push_back(static_cast<uint8_t>((c & 3) << 6 | d));
    }
    return true;
}

ManifestCheck parseManifest(const char* data, size_t length, const uint8_t* publicKey, const ManifestRules& rules)
{
    if (!data || length == 0 || length > MaxManifestBytes)
        return failed(ManifestStatus::Malformed, "size");
    JsonValue root;
    std::string error;
    if (!parseJson(data, length, root, error))
        return failed(ManifestStatus::Malformed, error);
    const JsonValue* latest = root.find("latest");
    const JsonValue* signature = root.find("signature");
    if (!latest || latest->type != JsonValue::Type::Object || !signature || signature->type != JsonValue::Type::String)
        return failed(ManifestStatus::Malformed, "shape");
    std::vector<uint8_t> signatureBytes;
    if (!base64Decode(signature->text, signatureBytes) || signatureBytes.size() != 64)
        return failed(ManifestStatus::BadSignature, "signature encoding");
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (!verifyEd25519(publicKey, bytes + latest->rawStart, latest->rawEnd - latest->rawStart, signatureBytes.data(),
                       signatureBytes.size()))
        return failed(ManifestStatus::BadSignature, "signature mismatch");

    // Only the signed object is read from here on.
    ManifestCheck check;
    Manifest& manifest = check.manifest;
    const JsonValue* buildId = latest->find("buildId");
    BuildId id;
    if (!buildId || buildId->type != JsonValue::Type::String || !parseBuildId(buildId->text, id))
        return failed(ManifestStatus::BadBuildId, "buildId");
    manifest.buildId = id.text;
    manifest.date = id.date;
    manifest.platform = id.platform;
    const JsonValue* version = latest->find("version");
    if (version && version->type == JsonValue::Type::String && version->text.size() <= MaxVersionBytes)
        manifest.version = version->text;
    const JsonValue* files = latest->find("files");
    if (!files || files->type != JsonValue::Type::Array || files->items.size() > MaxFiles)
        return failed(ManifestStatus::BadFiles, "files");
    for (const JsonValue& entry : files->items) {
        if (entry.type != JsonValue::Type::Object)
            return failed(ManifestStatus::BadFiles, "file entry");
        const JsonValue* path = entry.find("path");
        if (!path || path->type != JsonValue::Type::String || path->text.empty() || path->text.size() > MaxPathBytes)
            return failed(ManifestStatus::BadFiles, "file path");
        ManifestFile file;
        file.path = path->text;
        if (const JsonValue* sha = entry.find("sha256"); sha && sha->type == JsonValue::Type::String)
            file.sha256 = sha->text;
        if (const JsonValue* url = entry.find("url"); url && url->type == JsonValue::Type::String)
            file.url = url->text;
        if (const JsonValue* size = entry.find("size"); !size || !size->toUnsigned(file.size))
            file.size = 0;
        manifest.files.push_back(file);
        // The executable is the entry that carries its name; names never
        // differ, so there is no separate name rule.
        if (manifest.exeIndex >= 0 || file.path != rules.exeName)
            continue;
        if (!isLowerHex(file.sha256, 64))
            return failed(ManifestStatus::BadFiles, "exe sha256");
        if (file.size < 1 || file.size > MaxExeSize)
            return failed(ManifestStatus::BadFiles, "exe size");
        if (!validExeUrl(file.url, rules.rootUrl))
            return failed(ManifestStatus::BadFiles, "exe url");
        manifest.exeIndex = static_cast<int32_t>(manifest.files.size() - 1);
    }
    return check;
}

} // namespace qen::updater

namespace qen::updater {

Judgement Manifest::judgeOnline(const BuildId& running, const std::string& maxSeen, bool startedUpdated) const
{
    if (platform != running.platform)
        return { CheckAction::Required, Verdict::OtherPlatform };
    if (date < running.date)
        return { CheckAction::Continue, Verdict::OlderThanThisBuild };
    BuildId seen;
    if (!maxSeen.empty() && parseBuildId(maxSeen, seen) && date < seen.date)
        return { CheckAction::Continue, Verdict::OlderThanSeen };
    if (buildId == running.text)
        return { CheckAction::Continue, Verdict::UpToDate };
    if (startedUpdated)
        return { CheckAction::Continue, Verdict::StartedUpdated };
    if (exeIndex < 0)
        return { CheckAction::Continue, Verdict::NewerWithoutExe };
    return { CheckAction::Update, Verdict::NewerWithExe };
}

} // namespace qen::updater
