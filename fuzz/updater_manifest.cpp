// Outside bytes as a manifest: read as they are, and again with their
// "latest" object signed by a key made at start, so the rules on the signed
// content are reached too. An accepted manifest must hold what its rules say.
#include "updater/json.h"
#include "updater/manifest.h"

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const qen::updater::ManifestRules Rules{ "quennith", "https://dl.test/" };
EVP_PKEY* g_key = nullptr;
std::array<uint8_t, 32> g_public{};

std::string signatureOf(const char* data, size_t size)
{
    unsigned char signature[64];
    size_t length = sizeof(signature);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, g_key);
    EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(data), size);
    EVP_MD_CTX_free(context);
    std::string out(89, '\0');
    out.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), signature, static_cast<int>(length))));
    return out;
}

void requireSound(const qen::updater::ManifestCheck& check)
{
    if (check.status != qen::updater::ManifestStatus::Ok) {
        if (!check.manifest.files.empty() || check.manifest.exeIndex != -1 || check.error.empty())
            std::abort();
        return;
    }
    const auto& manifest = check.manifest;
    if (manifest.files.size() > 64 || manifest.exeIndex >= static_cast<int32_t>(manifest.files.size()))
        std::abort();
    if (manifest.exeIndex >= 0) {
        const auto& exe = manifest.files[static_cast<size_t>(manifest.exeIndex)];
        if (exe.path != Rules.exeName || !qen::updater::isLowerHex(exe.sha256, 64) || exe.size == 0
            || exe.url.compare(0, Rules.rootUrl.size(), Rules.rootUrl) != 0 || exe.url.find("..") != std::string::npos)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    size_t size = g_public.size();
    EVP_PKEY_get_raw_public_key(g_key, g_public.data(), &size);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    requireSound(qen::updater::parseManifest(text, size, g_public.data(), Rules));

    qen::updater::JsonValue root;
    std::string error;
    if (!qen::updater::parseJson(text, size, root, error))
        return 0;
    const qen::updater::JsonValue* latest = root.find("latest");
    if (!latest || latest->type != qen::updater::JsonValue::Type::Object)
        return 0;
    const std::string span(text + latest->rawStart, latest->rawEnd - latest->rawStart);
    const std::string signedDocument = "{\"latest\":" + span + ",\"signature\":\"" + signatureOf(span.data(), span.size()) + "\"}";
    const auto check = qen::updater::parseManifest(signedDocument.data(), signedDocument.size(), g_public.data(), Rules);
    if (check.status == qen::updater::ManifestStatus::BadSignature && signedDocument.size() <= 65536)
        std::abort();
    requireSound(check);
    return 0;
}
